// Sliders: the 64-bit pixel mapping, the thumb's place, clicks and drags
// with real pointer events (also off the control), the entity written back,
// the hover face, the filled track and resizable thumbs.
#include "ControlsTestUtil.h"

#include <limits>

namespace {

// The extremes of int64_t. Position - Min alone reaches 2^64 - 1 here, which int64_t cannot hold.
constexpr int64_t Low = std::numeric_limits<int64_t>::min();
constexpr int64_t High = std::numeric_limits<int64_t>::max();

TEST(SliderMapping, EndPixelAndSpan)
{
    struct TCase {
        int TrackStart, TrackEnd, Length, End;
        int64_t Span;
    };
    // Non-positive TrackEnd values count back from the last pixel, Length - 1, and the span is End
    // - TrackStart, never below 0. For 200 pixels: 199 - 3 = 196 and 196 - 4 = 192. For 15 pixels:
    // 14 - 10 = 4, which lies before TrackStart 10, so the span is 0.
    const TCase Cases[] = {
        {4, -3, 200, 196, 192},   // 8-pixel thumb on 200 pixels
        {0, 0, 100, 99, 99},
        {5, 150, 200, 150, 145},  // a positive end is the pixel itself
        {10, -10, 15, 4, 0},      // shorter than the thumb: no room
    };
    for (const TCase& C : Cases) {
        // The third field is false for all of these; the vertical cases further down pass true.
        const TSliderAxis Axis{C.TrackStart, C.TrackEnd, false};
        EXPECT_EQ(SliderEndPixel(Axis, C.Length), C.End);
        EXPECT_EQ(SliderSpan(Axis, C.Length), C.Span);
    }
}

TEST(SliderMapping, OffsetOfAPosition)
{
    struct TCase {
        int64_t Position, Min, Max, Span, Offset;
    };
    // Each row gives the pixel offset for a position: (Position - Min) × Span / (Max - Min),
    // truncated and held within 0..Span. For example, 333 × 192 / 1000 = 63.936 gives 63. With Min
    // = Max the offset is 0.
    const TCase Cases[] = {
        {0, 0, 1000, 192, 0},
        {1000, 0, 1000, 192, 192},
        {500, 0, 1000, 192, 96},
        {333, 0, 1000, 192, 63},                  // 63.936 truncated
        {-5, -10, 0, 192, 96},
        {-7, -10, 0, 3, 0},                       // 0.9 truncated toward zero
        {7, 7, 7, 192, 0},                        // Min = Max
        {2000, 0, 1000, 192, 192},                // beyond Max stays on the track
        {-1, 0, 1000, 192, 0},
        {High, Low, High, 192, 192},              // the full 64-bit range
        {0, Low, High, 192, 96},
        {36000000000LL, 0, 72000000000LL, 1900, 950},  // two hours of media time
    };
    // The streamed text names the failing row, because a single loop checks every case.
    for (const TCase& C : Cases)
        EXPECT_EQ(SliderOffset(C.Position, C.Min, C.Max, C.Span), C.Offset)
            << C.Position << " in " << C.Min << ".." << C.Max << " over " << C.Span;
}

TEST(SliderMapping, PositionUnderThePointer)
{
    struct TCase {
        int64_t Distance, Min, Max, Span, Position;
    };
    // These rows go the other way, from pixel to position: Min + Distance × (Max - Min) / Span,
    // held within Min..Max. For example, 1 × 1000 / 192 = 5.2 gives 5. With no track (Span 0) the
    // result is Min. For 96 of 192 over the full range: (2^64 - 1) / 2 truncates to 2^63 - 1, and
    // Low + 2^63 - 1 = -1.
    const TCase Cases[] = {
        {-4, 0, 1000, 192, 0},        // left of the track: Min
        {0, 0, 1000, 192, 0},
        {96, 0, 1000, 192, 500},
        {1, 0, 1000, 192, 5},         // 5.2 truncated
        {192, 0, 1000, 192, 1000},
        {500, 0, 1000, 192, 1000},    // past the end: Max
        {50, 5, 5, 192, 5},           // Min = Max
        {50, 0, 1000, 0, 0},          // no track: Min
        {1, -100, 0, 3, -67},         // -66.67 truncated toward zero
        {192, Low, High, 192, High},
        {0, Low, High, 192, Low},
        {96, Low, High, 192, -1},     // (2^64 - 1) / 2 above Low
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SliderPositionAt(C.Distance, C.Min, C.Max, C.Span), C.Position)
            << C.Distance << " in " << C.Min << ".." << C.Max << " over " << C.Span;
}

TEST(SliderMapping, PointerDistanceRunsUpOnVerticalSliders)
{
    // Horizontal: the distance is x - TrackStart, so 10 - 4 = 6. Vertical: it counts up from the
    // end pixel 100 - 1 - 3 = 96, so y 96 gives 0 and y 0 gives 96.
    EXPECT_EQ(SliderPointerDistance({4, -3, false}, QPoint(10, 99), QSize(200, 10)), 6);
    EXPECT_EQ(SliderPointerDistance({4, -3, true}, QPoint(99, 96), QSize(10, 100)), 0);
    EXPECT_EQ(SliderPointerDistance({4, -3, true}, QPoint(0, 0), QSize(10, 100)), 96);
}

// Solid frames of W x H, one per colour, in one column one pixel apart.
QImage SolidStrip(const std::vector<QRgb>& Colours, int W, int H)
{
    QImage Image(W, int(Colours.size()) * (H + 1), QImage::Format_RGB32);
    Image.fill(qRgb(0, 0, 0));
    for (size_t I = 0; I < Colours.size(); ++I)
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Image.setPixel(X, int(I) * (H + 1) + Y, Colours[I]);
    return Image;
}

const QRgb TrackEmpty = qRgb(40, 40, 40), TrackFull = qRgb(0, 160, 0);
const QRgb ThumbNormal = qRgb(200, 0, 0), ThumbHover = qRgb(255, 128, 0);

class SliderTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // "track.bmp" holds the empty frame, then the filled one. "thumb.bmp" holds the normal
        // face, then the hover face.
        AddImage("track.bmp", SolidStrip({TrackEmpty, TrackFull}, 200, 10));
        AddImage("thumb.bmp", SolidStrip({ThumbNormal, ThumbHover}, 8, 10));
    }

    TVodaSlider* BuildSlider(const std::string& Attributes, int64_t Min = 0, int64_t Value = 0, int64_t Max = 1000)
    {
        // The value entity is added before Build so that the SLIDER's link finds it. Each write by
        // the slider is then recorded in Handler.Values.
        Seek = AddValue("Player.Seek", Min, Value, Max, Handler.Event());
        // Tr.Line and Th.Knob have two frames each, stacked by repeat="1,2". Tr.Plain and Th.Still
        // have one frame each. Th.Wide is the stretching thumb.
        Build(R"X(<SKIN>
            <IMAGE id="Tr" file="track.bmp"><AREA id="Line" size="200,10" repeat="1,2"/>
              <AREA id="Plain" size="200,10"/></IMAGE>
            <IMAGE id="Th" file="thumb.bmp"><AREA id="Knob" size="8,10" repeat="1,2"/>
              <AREA id="Still" size="8,10"/><AREA id="Wide" size="8,10" resize="Stretch"/></IMAGE>
            <PANEL id="Root" pos="0,0" size="300,220" BGColor="#0000FF">
              <SLIDER id="S" pos="20,20" link="Player.Seek" )X" + Attributes + R"X(/>
            </PANEL></SKIN>)X");
        auto* Slider = Find<TVodaSlider>("S");
        // OnChange records the slider's Position each time it fires, so the test can compare it
        // with the entity's values.
        Slider->OnChange = [this](TVodaSlider* Sender) { Changes.push_back(Sender->Position); };
        // Another observer of the value: the slider itself must not notify.
        Entities.Subscribe("Player.Seek", TEntityEvent(&Watcher, &TWatcher::Changed));
        return Slider;
    }
    void TearDown() override
    {
        // The watcher is removed before the base fixture tears down, so no subscription points at
        // this fixture once it is gone.
        Entities.Unsubscribe("Player.Seek", TEntityEvent(&Watcher, &TWatcher::Changed));
        ControlsTest::TearDown();
    }

    struct THandler {
        std::vector<int64_t> Values;
        // The value is read at the time of the event, so Values holds each value in the order it
        // was written.
        void Handle(TEntityHolder* Sender) { Values.push_back(static_cast<TBaseEntity*>(Sender->Entity)->Value); }
        TEntityEvent Event() { return TEntityEvent(this, &THandler::Handle); }
    };
    struct TWatcher {
        int Count = 0;
        void Changed(TEntityHolder*) { ++Count; }
    };

    THandler Handler;
    TWatcher Watcher;
    std::vector<int64_t> Changes;
    TBaseEntity* Seek = nullptr;
};

TEST_F(SliderTest, EightByTenThumbOnTwoHundredPixels)
{
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" track="Tr.Plain" bar="Th.Knob")X", 0, 1000, 1000);
    // BCenter defaults to half of the 8 x 10 frame. TrackStart is 4 and TrackEnd is -(8 - 1 - 4) =
    // -3, which leaves 199 - 3 - 4 = 192 pixels of travel.
    EXPECT_EQ(Slider->BSize, QSize(8, 10));
    EXPECT_EQ(Slider->BCenter, QPoint(4, 5));
    EXPECT_EQ(Slider->TrackStart, 4);
    EXPECT_EQ(Slider->TrackEnd, -3);
    EXPECT_EQ(Slider->Span(), 192);
    // Th.Knob has a second frame, so the slider has a hover face. Tr.Plain has only one frame, so
    // the track is not filled.
    EXPECT_TRUE(Slider->BarHasHover);
    EXPECT_FALSE(Slider->TrackFilled);
    // The thumb's left edge is TrackStart + offset - BCenter.x. At the maximum value this is 4 +
    // 192 - 4 = 192, so the thumb covers columns 192..199.
    EXPECT_EQ(Slider->ThumbRect(), QRect(192, 0, 8, 10));
    const QImage Shot = Slider->grab().toImage();
    EXPECT_EQ(Shot.pixel(191, 5), TrackEmpty);
    EXPECT_EQ(Shot.pixel(192, 5), ThumbNormal);
    EXPECT_EQ(Shot.pixel(199, 5), ThumbNormal);
    Seek->Value = 0;
    // The slider follows the entity only after Notify; the thumb then returns to the start.
    Entities.Notify("Player.Seek");
    EXPECT_EQ(Slider->ThumbRect(), QRect(0, 0, 8, 10));
}

TEST_F(SliderTest, ClickAndDragWriteTheValueAndCallItsHandler)
{
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" track="Tr.Plain" bar="Th.Knob")X", 0, 500, 1000);
    // Any notifications counted while the skin was built are discarded.
    Watcher.Count = 0;
    MoveTo(Slider, QPoint(2, 5));
    // Distance 2 - 4 = -2 is held at Min.
    Press(Slider, QPoint(2, 5));  // left of TrackStart
    EXPECT_EQ(Slider->Position, 0);
    EXPECT_EQ(Seek->Value, 0);
    EXPECT_TRUE(Slider->Dragging());
    // Distance 100 - 4 = 96, and 96 × 1000 / 192 = 500.
    MoveTo(Slider, QPoint(100, 5));
    EXPECT_EQ(Seek->Value, 500);
    // The drag goes on off the control and off the window.
    MoveTo(Slider, QPoint(250, 40));
    EXPECT_EQ(Seek->Value, 1000);
    MoveTo(Slider, QPoint(-100, 40));
    EXPECT_EQ(Seek->Value, 0);
    MoveTo(Slider, QPoint(52, 5));
    // Distance 52 - 4 = 48, and 48 × 1000 / 192 = 250. The thumb's left edge lands at 4 + 48 - 4 =
    // 48.
    Release(Slider, QPoint(52, 5));
    EXPECT_EQ(Seek->Value, 250);
    EXPECT_FALSE(Slider->Dragging());
    // Moves after the release change nothing.
    MoveTo(Slider, QPoint(150, 5));
    EXPECT_EQ(Seek->Value, 250);

    // There are five writes. Each one calls the entity's handler and OnChange exactly once, in the
    // same order.
    const std::vector<int64_t> Expected{0, 500, 1000, 0, 250};
    EXPECT_EQ(Handler.Values, Expected);
    EXPECT_EQ(Changes, Expected);
    EXPECT_EQ(Watcher.Count, 0);  // the entity's owner notifies, not the slider
    EXPECT_EQ(Slider->ThumbRect().x(), 48);
}

TEST_F(SliderTest, ThumbFollowsThePointerWhereverItIsGrabbed)
{
    // Max equals the 192-pixel span, so one pixel is one unit and the thumb can land exactly under
    // each tested column from 4 to 191.
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" track="Tr.Plain" bar="Th.Knob")X", 0, 0, 192);
    MoveTo(Slider, QPoint(4, 5));
    Press(Slider, QPoint(4, 5));
    for (int X = 4; X <= 196; X += 17) {
        MoveTo(Slider, QPoint(X, 5));
        // The thumb's hot spot sits under the pointer.
        EXPECT_EQ(Slider->ThumbRect().x() + Slider->BCenter.x(), X) << X;
    }
    Release(Slider, QPoint(196, 5));
}

TEST_F(SliderTest, EqualMinAndMaxKeepTheThumbAtTheStart)
{
    // With Min = Max = 7, the offset is 0 and a press anywhere writes 7. The handler still runs
    // once.
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" track="Tr.Plain" bar="Th.Knob")X", 7, 7, 7);
    EXPECT_EQ(Slider->ThumbRect().x(), 0);
    MoveTo(Slider, QPoint(150, 5));
    Press(Slider, QPoint(150, 5));
    Release(Slider, QPoint(150, 5));
    EXPECT_EQ(Seek->Value, 7);
    EXPECT_EQ(Handler.Values, std::vector<int64_t>{7});
}

TEST_F(SliderTest, VerticalSliderHasItsMinimumAtTheBottom)
{
    TVodaSlider* Slider =
        BuildSlider(R"X(size="10,200" axis="Y" bar="Th.Knob" bsize="10,8" bcenter="5,4")X", 0, 0, 1000);
    EXPECT_TRUE(Slider->Vertical);
    EXPECT_EQ(Slider->TrackStart, 5);
    EXPECT_EQ(Slider->TrackEnd, -4);
    // 200 - 1 - 4 - 5 = 190 pixels of travel.
    EXPECT_EQ(Slider->Span(), 190);
    // At value 0 the thumb sits against the bottom edge, so its top row is 200 - 9 = 191.
    EXPECT_EQ(Slider->ThumbRect(), QRect(0, 200 - (0 + 5 + 4), 10, 8));
    MoveTo(Slider, QPoint(5, 199));
    // The end pixel is 199 - 4 = 195, so y 199 is 4 pixels beyond it and is held at Min.
    Press(Slider, QPoint(5, 199));
    EXPECT_EQ(Seek->Value, 0);
    MoveTo(Slider, QPoint(5, 0));
    EXPECT_EQ(Seek->Value, 1000);
    // 195 - 100 = 95 pixels up, and 95 × 1000 / 190 = 500.
    MoveTo(Slider, QPoint(5, 100));
    EXPECT_EQ(Seek->Value, 500);  // 95 of 190
    Release(Slider, QPoint(5, 100));
}

TEST_F(SliderTest, HoverShowsTheThumbsSecondFrame)
{
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" track="Tr.Plain" bar="Th.Knob")X", 0, 0, 1000);
    // At value 0 the thumb covers columns 0..7, so column 3 shows its face.
    EXPECT_EQ(PixelOf(Slider, QPoint(3, 5)), ThumbNormal);
    MoveTo(Slider, QPoint(100, 5));
    EXPECT_TRUE(Slider->Hover);
    EXPECT_EQ(PixelOf(Slider, QPoint(3, 5)), ThumbHover);
    // The slider is only 10 pixels high, so y 50 lies on the panel.
    MoveTo(Slider, QPoint(100, 50));  // onto the panel
    EXPECT_FALSE(Slider->Hover);
    EXPECT_EQ(PixelOf(Slider, QPoint(3, 5)), ThumbNormal);
    // A drag released off the slider does not leave it hovered.
    MoveTo(Slider, QPoint(100, 5));
    Press(Slider, QPoint(100, 5));
    MoveTo(Slider, QPoint(100, 80));
    Release(Slider, QPoint(100, 80));
    // Pending events are processed before Hover is read, so a late enter or leave cannot change
    // the result.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Slider->Hover);
    // One frame only: no hover face.
    Slider->Bar = Resources->ImageByRef("Th.Still");
    Slider->BarHasHover = false;
    MoveTo(Slider, QPoint(100, 5));
    EXPECT_EQ(PixelOf(Slider, Slider->ThumbRect().center()), ThumbNormal);
}

TEST_F(SliderTest, FilledTrackReachesTheThumbCentre)
{
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" track="Tr.Line" bar="Th.Knob")X", 0, 500, 1000);
    EXPECT_TRUE(Slider->TrackFilled);
    // A value of 500 of 1000 gives an offset of 96, and TrackStart adds 4. The filled part runs to
    // column 100.
    const int Centre = 96 + 4;
    const QImage Shot = Slider->grab().toImage();
    EXPECT_EQ(Shot.pixel(0, 0), TrackFull);
    EXPECT_EQ(Shot.pixel(Centre - 5, 0), TrackFull);  // left of the thumb
    EXPECT_EQ(Shot.pixel(Centre + 5, 0), TrackEmpty);  // right of it
    EXPECT_EQ(Shot.pixel(199, 0), TrackEmpty);
    // Disabled: neither the thumb nor the filled part.
    Entities.SetEntity("Player.Seek", nullptr);
    const QImage Off = Slider->grab().toImage();
    EXPECT_EQ(Off.pixel(0, 0), TrackEmpty);
    EXPECT_EQ(Off.pixel(Centre, 5), TrackEmpty);
}

TEST_F(SliderTest, ResizableThumbFillsItsOwnRectangle)
{
    // The thumb takes its size from bsize, so Th.Wide stretches to 16 x 20 instead of drawing its
    // 8 x 10 frame.
    TVodaSlider* Slider = BuildSlider(R"X(size="200,20" track="Tr.Plain" bar="Th.Wide" bsize="16,20")X", 0, 0, 1000);
    EXPECT_EQ(Slider->BSize, QSize(16, 20));
    EXPECT_EQ(Slider->ThumbRect(), QRect(0, 0, 16, 20));
    const QImage Shot = Slider->grab().toImage();
    EXPECT_EQ(Shot.pixel(15, 19), ThumbNormal);
    EXPECT_EQ(Shot.pixel(16, 5), TrackEmpty);
}

TEST_F(SliderTest, MarginNarrowsTheTrackAtBothEnds)
{
    // The first margin number widens both ends by 10: TrackStart 4 + 10 = 14 and TrackEnd -3 - 10
    // = -13. That leaves 199 - 13 - 14 = 172 pixels, and at the maximum the thumb's left edge is
    // 14 + 172 - 4 = 182.
    TVodaSlider* Slider = BuildSlider(R"X(size="200,10" bar="Th.Knob" margin="10,99")X", 0, 1000, 1000);
    EXPECT_EQ(Slider->TrackStart, 14);
    EXPECT_EQ(Slider->TrackEnd, -13);
    EXPECT_EQ(Slider->Span(), 172);
    EXPECT_EQ(Slider->ThumbRect().x(), 182);
}

TEST_F(SliderTest, WithoutEntityTheDefaultsHoldAndNoThumbIsDrawn)
{
    // No entity is registered as "Nobody.Here", and the slider has no track attribute.
    Build(R"X(<SKIN><IMAGE id="Th" file="thumb.bmp"><AREA id="Knob" size="8,10" repeat="1,2"/></IMAGE>
            <PANEL id="Root" pos="0,0" size="300,100" BGColor="#0000FF">
              <SLIDER id="S" pos="0,0" size="200,10" bar="Th.Knob" link="Nobody.Here"/>
            </PANEL></SKIN>)X");
    auto* Slider = Find<TVodaSlider>("S");
    EXPECT_EQ(Slider->Min, 0);
    EXPECT_EQ(Slider->Max, 1000);
    EXPECT_EQ(Slider->Position, 500);
    EXPECT_FALSE(Slider->isEnabled());
    // The thumb's centre shows the panel's blue background, so neither a thumb nor a track is
    // drawn.
    EXPECT_EQ(PixelOf(Slider, Slider->ThumbRect().center()), qRgb(0, 0, 255));
}

}  // namespace
