// Animations on the clock, diagrams of a value's history, and resizers
// dragging their parent panel.
#include "ControlsTestUtil.h"

namespace {

TEST(AnimationFrame, ClockModuloFrameCount)
{
    struct TCase {
        int64_t Timer;
        int Count, Frame;
    };
    // Worked example: 19 mod 8 = 3, and a count of 0 gives -1, meaning no frame. 0x80000000 read
    // as 32 bits is -2^31. Since 2^31 = 3 × 715827882 + 2, the remainder counted upward is 1.
    const TCase Cases[] = {
        {19, 8, 3}, {0, 8, 0}, {8, 8, 0}, {7, 1, 0}, {5, 0, -1},
        {0x100000003LL, 8, 3},  // read as 32 bits
        {-1, 8, 7},             // a wrapped clock still counts forward
        {0x80000000LL, 3, 1},   // -2^31 mod 3 taken upward
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(AnimationFrame(C.Timer, C.Count), C.Frame) << C.Timer << " of " << C.Count;
}

class AnimationTest : public ControlsTest {};

TEST_F(AnimationTest, ShowsTheClocksFrameAndRepaintsOnTicks)
{
    AddImage("seq.bmp", FrameStrip(8, 12, 12));
    TBaseEntity* Clock = AddValue("System.Timer", 0, 19, 0);
    Build(R"X(<SKIN><IMAGE id="Img" file="seq.bmp"><AREA id="Spin" size="12,12" repeat="1,8"/></IMAGE>
            <PANEL id="Root" pos="0,0" size="60,40">
              <ANIMATION id="A" name="Spinner" pos="4,4" size="12,12" sequence="Img.Spin"/>
            </PANEL></SKIN>)X");
    auto* Animation = Find<TVodaAnimation>("A");
    ASSERT_NE(Animation, nullptr);
    EXPECT_EQ(Animation->objectName(), "aniSpinner");
    EXPECT_EQ(Animation->size(), QSize(12, 12));
    // With the clock at 19 and 8 frames, the animation shows frame 19 mod 8 = 3, and the colour at
    // its centre is that of frame 3.
    EXPECT_EQ(Animation->CurrentFrame(), 3);
    EXPECT_EQ(PixelOf(Animation, QPoint(6, 6)), FrameColor(3));
    // Each tick asks for a paint.
    QCoreApplication::processEvents();
    // At 20 the frame becomes 20 mod 8 = 4.
    Clock->Value = 20;
    Entities.Notify("System.Timer");
    EXPECT_EQ(Animation->CurrentFrame(), 4);
    EXPECT_EQ(PixelOf(Animation, QPoint(6, 6)), FrameColor(4));
    // Destroying the panel destroys the animation; the next tick has to go out without reaching
    // it.
    Root.reset();
    Entities.Notify("System.Timer");  // the destroyed animation has left the clock
}

class DiagramTest : public ControlsTest {};

TEST_F(DiagramTest, NewestSampleAtTheRightAndOnlyFourHundredColumns)
{
    TBaseEntity* Load = AddValue("Stat.Load", 0, 0, 100);
    TStringEntity* Time = AddText("System.Time", "0:00:00");
    Build(R"X(<SKIN><PANEL id="Root" pos="0,0" size="520,120" BGColor="#000000">
              <DIAGRAM id="D" pos="0,0" size="500,101" link="Stat.Load"/>
            </PANEL></SKIN>)X");
    auto* Diagram = Find<TVodaDiagram>("D");
    ASSERT_NE(Diagram, nullptr);
    EXPECT_EQ(Diagram->DiagramLink, "Stat.Load");
    // Four hundred full samples, then the newest at half.
    Load->Value = 100;
    // Each System.Time notification adds one sample, even when the time text has not changed.
    for (int I = 0; I < 400; ++I)
        Entities.Notify("System.Time");
    Load->Value = 50;
    Time->Text = "0:00:01";
    Entities.Notify("System.Time");
    // Index 0 holds the newest sample and index 399 the oldest one that is kept.
    EXPECT_EQ(Diagram->History[0], 50);
    EXPECT_EQ(Diagram->History[399], 100);

    const auto Columns = Diagram->Columns(500, 101);
    ASSERT_EQ(Columns.size(), 400u);
    // The 400 columns sit against the right edge: in a width of 500 they take X from 100 to 499.
    EXPECT_EQ(Columns.front().X, 100);
    EXPECT_EQ(Columns.back().X, 499);
    EXPECT_EQ(Columns.back().Top, 50);  // 100 - 50 × 100 / 100
    EXPECT_EQ(Columns.back().Bottom, 100);
    EXPECT_EQ(Columns.front().Top, 0);  // 100 reaches the top row

    const QImage Shot = Diagram->grab().toImage();
    const QRgb Yellow = qRgb(255, 255, 0), Black = qRgb(0, 0, 0);
    // Column 99 is left of every sample and shows the black panel; column 100 is yellow from the
    // bottom row (100) up to the top row (0).
    EXPECT_EQ(Shot.pixel(99, 100), Black);
    EXPECT_EQ(Shot.pixel(100, 100), Yellow);
    EXPECT_EQ(Shot.pixel(100, 0), Yellow);
    EXPECT_EQ(Shot.pixel(499, 50), Yellow);
    EXPECT_EQ(Shot.pixel(499, 49), Black);
}

TEST_F(DiagramTest, ValuesOutsideAPercentageStayOnTheControl)
{
    TVodaDiagram Diagram;
    Diagram.AddSample(250);
    Diagram.AddSample(-40);
    // The samples go into columns 9 to 6, newest first. Only 250, in column 6, draws anything, and
    // it is held to the top row. The values -40, 0 and 2^40 (whose low 32 bits are 0) draw
    // nothing.
    Diagram.AddSample(0);
    Diagram.AddSample(int64_t(1) << 40);  // 0 in its low 32 bits
    const auto Columns = Diagram.Columns(10, 11);
    // Columns 9..6 hold the four samples; 0 draws nothing.
    ASSERT_EQ(Columns.size(), 1u);
    EXPECT_EQ(Columns[0].X, 6);
    EXPECT_EQ(Columns[0].Top, 0);
}

TEST(ResizerNewSize, GrowsTowardTheOutsideOfItsEdge)
{
    const QPoint Press(100, 100);
    // The press is at (100, 100). Moving to x=80 goes 20 pixels left, which grows a Left edge to
    // 70 and shrinks a Right edge to 30. Moving down 20 shrinks a Top edge to 30 and grows a
    // Bottom edge to 70. Moving to x=500 would make the width negative, so it is held at the
    // minimum of 8.
    EXPECT_EQ(ResizerNewSize(TAlign::Left, 50, Press, QPoint(80, 0), 8), 70);
    EXPECT_EQ(ResizerNewSize(TAlign::Right, 50, Press, QPoint(80, 0), 8), 30);
    EXPECT_EQ(ResizerNewSize(TAlign::Top, 50, Press, QPoint(0, 120), 8), 30);
    EXPECT_EQ(ResizerNewSize(TAlign::Bottom, 50, Press, QPoint(0, 120), 8), 70);
    EXPECT_EQ(ResizerNewSize(TAlign::Left, 50, Press, QPoint(500, 0), 8), 8);
}

class ResizerTest : public ControlsTest {};

TEST_F(ResizerTest, LeftResizerWidensARightAlignedPanelAndKeepsItsOwnWidth)
{
    Build(R"X(<SKIN><PANEL id="Root" pos="0,0" size="400,200">
              <PANEL id="Side" size="100,0" align="Right">
                <RESIZER id="R" size="8,0" align="Left"/>
              </PANEL>
              <PANEL id="Rest" align="Client"/>
            </PANEL></SKIN>)X");
    auto* Side = Find<TVodaControl>("Side");
    auto* Resizer = Find<TVodaResizer>("R");
    auto* Rest = Find<TVodaControl>("Rest");
    ASSERT_NE(Resizer, nullptr);
    EXPECT_FALSE(Resizer->Vertical);
    EXPECT_EQ(Resizer->cursor().shape(), Qt::SizeHorCursor);
    // Side is aligned right with a width of 100 inside 400, so it starts at x=300, with the
    // resizer on its left edge.
    EXPECT_EQ(Side->geometry(), QRect(300, 0, 100, 200));
    EXPECT_EQ(Resizer->geometry(), QRect(0, 0, 8, 200));

    MoveTo(Resizer, QPoint(4, 50));
    // The press point (4, 50) on the resizer is x=304 in the window.
    Press(Resizer, QPoint(4, 50));
    // Thirty pixels to the left: the panel grows to the left by thirty.
    QTest::mouseMove(Window(), QPoint(274, 50));
    EXPECT_EQ(Side->geometry(), QRect(270, 0, 130, 200));
    EXPECT_EQ(Rest->width(), 270);
    // Far to the right: never narrower than the resizer.
    QTest::mouseMove(Window(), QPoint(399, 50));
    // Moving to x=399 is 95 pixels to the right, which would leave a width of 5; it is held at 8,
    // so the panel starts at 400 - 8 = 392.
    EXPECT_EQ(Side->width(), 8);
    EXPECT_EQ(Side->x(), 392);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(399, 50));
    // Moves without the button do nothing.
    QTest::mouseMove(Window(), QPoint(300, 50));
    EXPECT_EQ(Side->width(), 8);
}

TEST_F(ResizerTest, TopAndBottomResizersAreVertical)
{
    Build(R"X(<SKIN><PANEL id="Root" pos="0,0" size="300,300">
              <PANEL id="Bottom" size="0,100" align="Bottom">
                <RESIZER id="R" size="0,6" align="Top"/>
              </PANEL>
              <PANEL id="Top" size="0,50" align="Top">
                <RESIZER id="Custom" size="0,6" align="Bottom" cursor="HandPoint"/>
              </PANEL>
            </PANEL></SKIN>)X");
    auto* Resizer = Find<TVodaResizer>("R");
    auto* Bottom = Find<TVodaControl>("Bottom");
    EXPECT_TRUE(Resizer->Vertical);
    EXPECT_EQ(Resizer->cursor().shape(), Qt::SizeVerCursor);
    // The cursor attribute takes the place of the vertical size cursor.
    EXPECT_EQ(Find<TVodaResizer>("Custom")->cursor().shape(), Qt::PointingHandCursor);
    MoveTo(Resizer, QPoint(50, 3));
    // Bottom is 100 high and starts at y=200. The press at y=3 on its top resizer is y=203 in the
    // window; moving 40 up gives a height of 140 starting at y=160.
    Press(Resizer, QPoint(50, 3));
    QTest::mouseMove(Window(), QPoint(50, 203 - 40));
    EXPECT_EQ(Bottom->geometry(), QRect(0, 160, 300, 140));
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(50, 163));

    auto* Top = Find<TVodaControl>("Top");
    auto* Lower = Find<TVodaResizer>("Custom");
    // The Custom resizer covers rows 44 to 49 of Top, so the press at y=3 is y=47 in the window.
    // Moving 25 down gives a height of 75; moving to y=0 would give 3, which is held at the
    // resizer's 6.
    MoveTo(Lower, QPoint(50, 3));
    Press(Lower, QPoint(50, 3));
    QTest::mouseMove(Window(), QPoint(50, 47 + 25));
    EXPECT_EQ(Top->height(), 75);
    QTest::mouseMove(Window(), QPoint(50, 0));
    EXPECT_EQ(Top->height(), 6);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(50, 0));
}

}  // namespace
