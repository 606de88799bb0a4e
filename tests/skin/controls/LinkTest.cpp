// Links: colours and underline with the pointer, the address taken from a
// text entity, cutting to the width, and "System.Execute" on a click.
#include "ControlsTestUtil.h"

#include <optional>

namespace {

class LinkTest : public ControlsTest {
protected:
    // The "System.Execute" entity is registered before the skin is built, so its event is routed
    // to Recorder and each click shows up in Recorder.Calls. The caller's attributes are spliced
    // into the LINK element, which sits at 10,10 on a white 200 x 40 panel.
    TVodaLink* BuildLink(const std::string& Attributes)
    {
        Execute = AddText("System.Execute", "", Recorder.Event());
        Build(R"X(<SKIN><PANEL id="Root" pos="0,0" size="200,40" BGColor="#FFFFFF">
                  <LINK id="L" pos="10,10" )X" + Attributes + R"X(/>
                </PANEL></SKIN>)X");
        return Find<TVodaLink>("L");
    }
    // The first and last columns of the link holding a pixel of Colour, or
    // without a colour any pixel that is not the white background.
    static std::pair<int, int> InkSpan(QWidget* Control, std::optional<QRgb> Colour = {})
    {
        // The scan runs column by column. Once a column holds a match, First stays at that column
        // and Last moves to each later matching column. When nothing matches, both stay -1.
        const QImage Shot = Control->grab().toImage();
        int First = -1, Last = -1;
        for (int X = 0; X < Shot.width(); ++X)
            for (int Y = 0; Y < Shot.height(); ++Y)
                if (Colour ? Shot.pixel(X, Y) == *Colour : Shot.pixel(X, Y) != qRgb(255, 255, 255)) {
                    if (First < 0)
                        First = X;
                    Last = X;
                }
        return {First, Last};
    }
    // Any matching pixel moves First off -1, so this asks only whether the colour appears anywhere
    // in the grab.
    static bool HasColour(QWidget* Control, QRgb Colour) { return InkSpan(Control, Colour).first >= 0; }

    TRecorder Recorder;
    TStringEntity* Execute = nullptr;
};

TEST_F(LinkTest, ClickOpensTheAddressThroughSystemExecute)
{
    // The address has its own brackets. The expected call shows it passed into
    // "System.Execute(...)" unchanged, without escaping.
    TVodaLink* Link = BuildLink(R"X(size="150,16" URL="https://example.org/a(b)")X");
    EXPECT_EQ(Link->cursor().shape(), Qt::PointingHandCursor);
    MoveTo(Link, QPoint(70, 5));
    Press(Link, QPoint(70, 5));
    // A press alone runs nothing. The command is recorded only when the button is released over
    // the link.
    EXPECT_TRUE(Recorder.Calls.empty());
    Release(Link, QPoint(70, 5));
    EXPECT_EQ(Recorder.Calls, std::vector<std::string>{"System.Execute(https://example.org/a(b))"});
}

TEST_F(LinkTest, ColoursFollowThePointer)
{
    TVodaLink* Link = BuildLink(R"X(size="150,16" URL="Valmora")X");
    // A fixed family and size make the painted glyphs, and so the colours found in the grab, the
    // same on every run.
    Link->setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    EXPECT_TRUE(HasColour(Link, qRgb(0, 0, 0)));
    MoveTo(Link, QPoint(70, 5));
    EXPECT_TRUE(Link->Underline);
    // Under the pointer, the text turns underlined and blue, and no black pixel is left.
    EXPECT_TRUE(HasColour(Link, qRgb(0, 0, 255)));
    EXPECT_FALSE(HasColour(Link, qRgb(0, 0, 0)));
    Press(Link, QPoint(70, 5));
    EXPECT_TRUE(HasColour(Link, qRgb(255, 0, 0)));
    Release(Link, QPoint(70, 5));
    // After the release the pressed red is gone, while the pointer is still over the link.
    EXPECT_FALSE(HasColour(Link, qRgb(255, 0, 0)));
    MoveTo(Link, QPoint(170, 5));  // onto the panel
    EXPECT_FALSE(Link->Underline);
    EXPECT_TRUE(HasColour(Link, qRgb(0, 0, 0)));
    EXPECT_FALSE(HasColour(Link, qRgb(0, 0, 255)));
}

TEST_F(LinkTest, PressDraggedOffOpensNothing)
{
    TVodaLink* Link = BuildLink(R"X(size="150,16" URL="x")X");
    MoveTo(Link, QPoint(70, 5));
    Press(Link, QPoint(70, 5));
    MoveTo(Link, QPoint(170, 5));
    // The button is released off the link after a press on it. This records nothing, clears the
    // hover and returns FontColor to black.
    Release(Link, QPoint(170, 5));
    EXPECT_TRUE(Recorder.Calls.empty());
    EXPECT_FALSE(Link->Hover());
    EXPECT_EQ(Link->FontColor, QColor(0, 0, 0));
    // A right click shows the menu, if any, and opens nothing.
    MoveTo(Link, QPoint(70, 5));
    Press(Link, QPoint(70, 5), Qt::RightButton);
    Release(Link, QPoint(70, 5), Qt::RightButton);
    EXPECT_TRUE(Recorder.Calls.empty());
}

TEST_F(LinkTest, EmptyAddressComesOnceFromTheTextEntity)
{
    AddText("Info.Homepage", "home.example");
    TVodaLink* Link = BuildLink(R"X(size="150,16" link="Info.Homepage")X");
    // The link has no URL attribute, so after a paint URL holds the entity's text. The second
    // grab, after the entity changes, shows that the address is not read again.
    Link->grab();
    EXPECT_EQ(Link->URL, "home.example");
    Entities.SetText("Info.Homepage", "elsewhere.example");
    Link->grab();
    EXPECT_EQ(Link->URL, "home.example");
    MoveTo(Link, QPoint(70, 5));
    Press(Link, QPoint(70, 5));
    Release(Link, QPoint(70, 5));
    EXPECT_EQ(Recorder.Calls, std::vector<std::string>{"System.Execute(home.example)"});
}

TEST_F(LinkTest, LongAddressIsCutAndCentred)
{
    TVodaLink* Link = BuildLink(R"X(size="60,16" URL="https://a.very.long.example.org/path/to/somewhere")X");
    const QFont Font(QStringLiteral("DejaVu Sans"), 9);
    Link->setFont(Font);
    const QFontMetrics Metrics(Font, Link);
    // The expected text is cut with the same ShortenText, the same font metrics and the control's
    // full width of 60.
    const std::string Shown = ShortenText(Link->URL, 60, [&](std::string_view Text) {
        return Metrics.horizontalAdvance(QString::fromUtf8(Text.data(), qsizetype(Text.size())));
    });
    // At least one kept character plus the three dots.
    ASSERT_GE(Shown.size(), 4u);
    EXPECT_EQ(Shown.substr(Shown.size() - 3), "...");
    // rfind at position 0 returns 0 only if URL begins with the kept part, so the cut keeps a
    // prefix of the address.
    EXPECT_EQ(Link->URL.rfind(Shown.substr(0, Shown.size() - 3), 0), 0u);
    // The ink sits in the middle: equal room on both sides, give or take
    // the glyphs' own side bearings.
    const auto [First, Last] = InkSpan(Link);
    ASSERT_GE(First, 0);
    // The control spans columns 0..59, so 59 - Last is the blank room on the right. It must match
    // the room on the left within 3 pixels.
    EXPECT_NEAR(First, 59 - Last, 3);
}

}  // namespace
