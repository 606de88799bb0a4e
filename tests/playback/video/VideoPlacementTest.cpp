// The arithmetic beside the video window and the video control: where the
// picture goes in the control, how big the window must be for a control
// size, where it goes to centre the control, where the logo is drawn, which
// edge panels full screen shows, when the cursor goes, and what clicks mean.
#include "SkinVideo.h"
#include "VideoWindow.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <utility>
#include <vector>

namespace {

// One placement case: native video size, control area, zoom per axis in percent, pan in pixels,
// and the rectangle PlaceVideoRect must return. What labels a failure.
struct TPlaceCase {
    const char* What;
    QPoint Native, Area, Zoom, Pan;
    QRect Expected;
};

// The cases trace fit, then zoom, then pan. 640 x 480 in 1600 x 900 fits to height 900 and width
// 900 * 640 / 480 = 1200, centred at x = (1600 - 1200) / 2 = 200. Zoom 105 makes it 1260 x 945 and
// moves the corner back by half the growth: 200 - 30 = 170, and 0 - 45 / 2 = -22.
TEST(VideoPlacement, KeepsTheAspectZoomsAboutTheCentreAndPans)
{
    // Z100 means no zoom on either axis. Pan is added after centring and zoom, so the last row
    // moves (200, 0) to (210, -20).
    const QPoint Z100(100, 100), NoPan(0, 0);
    // A fitted or zoomed size of x.5 goes to the even neighbour (2.5 to 2, 3.5 to 4, 31.5 to 32),
    // while halved margins truncate toward zero. So 1920 x 800 in 1600 x 900 gets height 666.7,
    // rounded to 667, and y = 233 / 2 = 116.
    const TPlaceCase Cases[] = {
        {"4:3 in 16:9 is pillarboxed", {640, 480}, {1600, 900}, Z100, NoPan, {200, 0, 1200, 900}},
        {"zoom 105: w 1200 -> 1260, x 30 left", {640, 480}, {1600, 900}, {105, 105}, NoPan, {170, -22, 1260, 945}},
        {"2.4:1 in 16:9 is letterboxed, the halving truncates", {1920, 800}, {1600, 900}, Z100, NoPan,
         {0, 116, 1600, 667}},
        {"exact fit", {640, 480}, {640, 480}, Z100, NoPan, {0, 0, 640, 480}},
        {"odd pillar bar halves truncate", {100, 100}, {101, 50}, Z100, NoPan, {25, 0, 50, 50}},
        {"fitted height 2.5 rounds to even 2", {4, 5}, {2, 10}, Z100, NoPan, {0, 4, 2, 2}},
        {"fitted height 3.5 rounds to even 4", {4, 7}, {2, 10}, Z100, NoPan, {0, 3, 2, 4}},
        {"zoomed 10.5 rounds to even 10", {10, 10}, {10, 10}, {105, 105}, NoPan, {0, 0, 10, 10}},
        {"zoomed 31.5 rounds to even 32", {30, 30}, {30, 30}, {105, 105}, NoPan, {-1, -1, 32, 32}},
        {"zoom out: -5 / 2 truncates toward zero to -2", {10, 10}, {10, 10}, {50, 50}, NoPan, {2, 2, 5, 5}},
        {"each direction zooms on its own", {640, 480}, {1600, 900}, {200, 100}, NoPan, {-400, 0, 2400, 900}},
        {"pan moves the picture", {640, 480}, {1600, 900}, Z100, {10, -20}, {210, -20, 1200, 900}},
    };
    for (const TPlaceCase& C : Cases)
        EXPECT_EQ(PlaceVideoRect(C.Native, C.Area, C.Zoom, C.Pan), C.Expected) << C.What;
}

// A chosen aspect keeps the height and takes the ratio's width; Free fills
// the control; zoom and pan apply on top as always.
TEST(VideoPlacement, AChosenAspectReplacesTheNativeOne)
{
    struct TCase {
        const char* What;
        QPoint Native;
        TVideoAspect Aspect;
        QPoint Area, Zoom;
        QRect Expected;
    };
    const QPoint Z100(100, 100);
    using A = TVideoAspect;
    // The chosen aspect first reshapes the native size, and fitting then works as for the native
    // one. 16:9 turns 640 x 480 into 853 x 480. In 1600 x 900 that fits to 900 * 853 / 480 =
    // 1599.4, so 1599 wide. In 640 x 480 it fits to height 640 * 480 / 853 = 360.1, so 360, with y
    // = 60.
    const TCase Cases[] = {
        {"as is: 4:3 pillarboxed in 16:9", {640, 480}, A::AsIs, {1600, 900}, Z100, {200, 0, 1200, 900}},
        {"16:9 (853 x 480, rounded) in 16:9: 1599 wide", {640, 480}, A::Ratio16x9, {1600, 900}, Z100, {0, 0, 1599, 900}},
        {"16:9 letterboxed in 4:3", {640, 480}, A::Ratio16x9, {640, 480}, Z100, {0, 60, 640, 360}},
        {"4:3 of a wide video pillarboxed in 16:9", {1920, 800}, A::Ratio4x3, {1600, 900}, Z100, {200, 0, 1200, 900}},
        {"free fills any area", {640, 480}, A::Free, {1000, 300}, Z100, {0, 0, 1000, 300}},
        {"free zooms about the centre", {640, 480}, A::Free, {1000, 300}, {110, 110}, {-50, -15, 1100, 330}},
        {"no video: nothing, also free", {0, 0}, A::Free, {1000, 300}, Z100, {}},
    };
    // Pan stays at zero, so only aspect, area and zoom decide each rectangle. A zero native size
    // gives an empty rectangle even for Free, which otherwise ignores the native shape.
    for (const TCase& C : Cases)
        EXPECT_EQ(PlaceVideoRectAs(C.Native, C.Aspect, C.Area, C.Zoom, {0, 0}), C.Expected) << C.What;

    EXPECT_EQ(AspectVideoSize({640, 480}, A::Ratio16x9), QPoint(853, 480)) << "853.3 rounds to 853";
    // The width is the height times the ratio, whatever the native width: 576 * 4 / 3 = 768.
    EXPECT_EQ(AspectVideoSize({720, 576}, A::Ratio4x3), QPoint(768, 576));
    // Free leaves the native size as it is.
    EXPECT_EQ(AspectVideoSize({720, 576}, A::Free), QPoint(720, 576));
}

TEST(VideoPlacement, AspectAndScaleParameters)
{
    // Aspect names match in any letter case but must match whole. An unknown ratio such as 16:10,
    // an empty text or a trailing space gives no value.
    const std::pair<const char*, std::optional<TVideoAspect>> Aspects[] = {
        {"AsIs", TVideoAspect::AsIs}, {"asis", TVideoAspect::AsIs},     {"4:3", TVideoAspect::Ratio4x3},
        {"16:9", TVideoAspect::Ratio16x9}, {"FREE", TVideoAspect::Free}, {"16:10", std::nullopt},
        {"", std::nullopt},           {"4:3 ", std::nullopt},
    };
    for (const auto& [Text, Expected] : Aspects)
        EXPECT_EQ(ParseVideoAspect(Text), Expected) << Text;
    // Scales are plain decimal percents from 10 to 400 inclusive. A sign, a percent sign, an empty
    // text or a number too big for int gives no value, not a clamped one.
    const std::pair<const char*, std::optional<int>> Scales[] = {
        {"50", 50}, {"100", 100}, {"200", 200}, {"400", 400}, {"10", 10}, {"9", std::nullopt},
        {"401", std::nullopt}, {"-50", std::nullopt}, {"50%", std::nullopt}, {"", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [Text, Expected] : Scales)
        EXPECT_EQ(ParseVideoScale(Text), Expected) << Text;
}

TEST(VideoPlacement, NothingToPlaceGivesAnEmptyRect)
{
    // A width or height of zero or below, in the area, the video or either zoom, yields an empty
    // rectangle.
    const TPlaceCase Cases[] = {
        {"area without width", {640, 480}, {0, 900}, {100, 100}, {}, {}},
        {"area without height", {640, 480}, {1600, 0}, {100, 100}, {}, {}},
        {"negative area", {640, 480}, {-5, 900}, {100, 100}, {}, {}},
        {"video without width", {0, 480}, {1600, 900}, {100, 100}, {}, {}},
        {"video without height", {640, 0}, {1600, 900}, {100, 100}, {}, {}},
        {"zoom 0", {640, 480}, {1600, 900}, {0, 100}, {}, {}},
        {"zoom stepped below 0", {640, 480}, {1600, 900}, {100, -5}, {}, {}},
    };
    for (const TPlaceCase& C : Cases)
        EXPECT_TRUE(PlaceVideoRect(C.Native, C.Area, C.Zoom, C.Pan).isEmpty()) << C.What;
}

TEST(VideoPlacement, HugeSizesZoomsAndPansStayInRange)
{
    // Each pass pairs a native width of INT_MAX with an extreme zoom or pan, so the products and
    // sums exceed the int range. The result only has to stay non-empty with corners in order.
    for (const QPoint Zoom : {QPoint(INT_MAX, INT_MAX), QPoint(300, 300)})
        for (const QPoint Pan : {QPoint(INT_MAX, INT_MIN), QPoint(0, 0)}) {
            const QRect R = PlaceVideoRect({INT_MAX, INT_MAX / 2}, {16384, 16384}, Zoom, Pan);
            ASSERT_FALSE(R.isEmpty());
            // The corners are representable: right and bottom did not wrap.
            EXPECT_GT(R.right(), R.left());
            // QRect's bottom() is top() + height() - 1, so a one-pixel-high result passes with
            // equality.
            EXPECT_GE(R.bottom(), R.top());
        }
}

TEST(VideoWindowGeometry, ScaledVideoSizeUsesIntegerPercent)
{
    // Each side is multiplied by the percent and divided by 100 in integers, so 641 * 50 / 100 =
    // 320.5 truncates to 320 and 481 gives 240.
    EXPECT_EQ(ScaledVideoSize({640, 480}, 100), QSize(640, 480));
    EXPECT_EQ(ScaledVideoSize({640, 480}, 50), QSize(320, 240));
    EXPECT_EQ(ScaledVideoSize({641, 481}, 50), QSize(320, 240));
    // A percent of zero or below gives an empty size.
    EXPECT_EQ(ScaledVideoSize({640, 480}, 0), QSize(0, 0));
    EXPECT_EQ(ScaledVideoSize({640, 480}, -50), QSize(0, 0));
    // 3 * INT_MAX is clamped to INT_MAX, while the other side still scales normally: 480 * 3 =
    // 1440.
    EXPECT_EQ(ScaledVideoSize({INT_MAX, 480}, 300), QSize(INT_MAX, 1440));
}

TEST(VideoWindowGeometry, WindowSizeAddsTheWindowAroundTheControl)
{
    // The margin is Window minus Control: 460 - 300 = 160 and 320 - 200 = 120. Design supplies a
    // side the video lacks.
    const QSize Design(448, 260), Window(460, 320), Control(300, 200);
    // The window is 160 x 120 bigger than the control.
    EXPECT_EQ(WindowSizeForControl({640, 480}, Design, Window, Control), QSize(800, 600));
    // A zero video width takes the design width instead, 448 + 160 = 608. A zero height likewise
    // gives 260 + 120 = 380.
    EXPECT_EQ(WindowSizeForControl({0, 480}, Design, Window, Control), QSize(608, 600));
    EXPECT_EQ(WindowSizeForControl({640, 0}, Design, Window, Control), QSize(800, 380));
    EXPECT_EQ(WindowSizeForControl({0, 0}, Design, Window, Control), QSize(608, 380));
    // INT_MAX plus the margin clamps to INT_MAX instead of wrapping, while the height is 10 + 120.
    EXPECT_EQ(WindowSizeForControl({INT_MAX, 10}, Design, Window, Control), QSize(INT_MAX, 130));
}

// The control is centred on the screen and the window keeps the control's offset in it. On the
// second screen that is 1920 + (1280 - 640) / 2 - 6 = 2234 and (1024 - 480) / 2 - 20 = 252.
TEST(VideoWindowGeometry, CentringMovesTheWindowByTheControlsOffset)
{
    // Control 640 x 480 at (86, 120) in a window at (80, 100).
    EXPECT_EQ(CenteredWindowPos({86, 120, 640, 480}, {0, 0, 800, 600}, {80, 100}), QPoint(74, 40));
    // (800 - 640) / 2 = 80, minus the offset 86 - 80 = 6, gives 74, and (600 - 480) / 2 = 60 minus
    // 20 gives 40. A screen one pixel larger halves to the same 80 and 60.
    EXPECT_EQ(CenteredWindowPos({86, 120, 640, 480}, {0, 0, 801, 601}, {80, 100}), QPoint(74, 40));
    // A second screen to the right.
    EXPECT_EQ(CenteredWindowPos({86, 120, 640, 480}, {1920, 0, 1280, 1024}, {80, 100}), QPoint(2234, 252));
    // A control one pixel wider than the screen: -1 / 2 truncates to 0.
    EXPECT_EQ(CenteredWindowPos({10, 10, 801, 601}, {0, 0, 800, 600}, {0, 0}), QPoint(-10, -10));
}

TEST(VideoWindowGeometry, AWindowGrownPastTheScreenMovesBackInside)
{
    // A window overhanging an edge of Work is moved until that edge lines up. 251 + 1078 = 1329 >
    // 1280 gives x = 1280 - 1078 = 202, and 71 + 706 = 777 > 770 gives y = 770 - 706 = 64.
    const QRect Work(0, 0, 1280, 770);  // a panel below
    // A window centred on its picture, its playlist past the right edge.
    EXPECT_EQ(WindowPosInside({251, 71, 1078, 706}, Work), QPoint(202, 64));
    // A negative corner moves to the work area's own corner. On the second screen the right edge
    // is 1280 + 1920 = 3200, so x becomes 3200 - 400 = 2800.
    EXPECT_EQ(WindowPosInside({-30, -5, 400, 300}, Work), QPoint(0, 0));
    // Inside already: unchanged.
    EXPECT_EQ(WindowPosInside({100, 100, 400, 300}, Work), QPoint(100, 100));
    // Wider than the work area: that axis stays, the other moves in.
    EXPECT_EQ(WindowPosInside({-10, 600, 1300, 300}, Work), QPoint(-10, 470));
    // A second screen to the right.
    EXPECT_EQ(WindowPosInside({3100, 50, 400, 300}, {1280, 0, 1920, 1080}), QPoint(2800, 50));
}

TEST(VideoWindowPlace, PictureShrinksSoTheWindowFitsTheScreen)
{
    // Chrome is the window outside the picture. The picture may use Available minus Chrome, here
    // 1280 - 310 = 970 by 770 - 130 = 640, and it shrinks with its aspect kept until both sides
    // fit.
    const struct {
        const char* What;
        QSize Video, Chrome, Available, Expected;
    } Cases[] = {
        {"fits: unchanged", {640, 480}, {310, 130}, {1280, 770}, {640, 480}},
        {"exactly fits", {970, 640}, {310, 130}, {1280, 770}, {970, 640}},
        {"720p beside a playlist: width decides", {1280, 720}, {310, 130}, {1280, 770}, {970, 545}},
        {"tall picture: height decides", {600, 1200}, {10, 130}, {1280, 770}, {320, 640}},
        {"no room at all: unchanged", {640, 480}, {1300, 130}, {1280, 770}, {640, 480}},
        {"a thin strip keeps one pixel", {4000, 2}, {0, 0}, {100, 100}, {100, 1}},
        {"no picture", {0, 0}, {310, 130}, {1280, 770}, {0, 0}},
    };
    // For 1280 x 720 the width is the tighter limit: 970 wide and 720 * 970 / 1280 = 545.6 high,
    // truncated to 545. For 600 x 1200 in 1270 x 640 the height 640 decides and the width is 320.
    // With no room at all, or no picture, the size comes back unchanged, and a side that would
    // scale below one pixel keeps one.
    for (const auto& C : Cases)
        EXPECT_EQ(VideoSizeThatFits(C.Video, C.Chrome, C.Available), C.Expected) << C.What;
}

struct TLogoCase {
    const char* What;
    QSize Logo, Area;
    QRect Expected;
};

TEST(VideoLogo, ShrinksToFitNeverEnlargesAndCentres)
{
    // LogoRect never enlarges. A logo that fits keeps its own size and is centred with truncated
    // margins: (200 - 40) / 2 = 80 and (10 - 3) / 2 = 3. A larger logo is scaled by the smaller of
    // the two ratios, 1/3 for 300 x 300 in 200 x 100, which gives 100 x 100 at x = 50.
    const TLogoCase Cases[] = {
        {"small logo at its own size", {40, 20}, {200, 100}, {80, 40, 40, 20}},
        {"odd margins truncate", {3, 3}, {10, 10}, {3, 3, 3, 3}},
        {"same size", {200, 100}, {200, 100}, {0, 0, 200, 100}},
        {"too wide: halved", {400, 100}, {200, 100}, {0, 25, 200, 50}},
        {"too tall and wide: a third", {300, 300}, {200, 100}, {50, 0, 100, 100}},
        {"rounded size, 2.5 to even", {5, 10}, {100, 5}, {49, 0, 2, 5}},
    };
    // A 5 x 10 logo in 100 x 5 halves to 2.5 x 5, the 2.5 rounds to even 2, and it is centred at
    // (100 - 2) / 2 = 49.
    for (const TLogoCase& C : Cases)
        EXPECT_EQ(LogoRect(C.Logo, C.Area), C.Expected) << C.What;
    // An empty logo or an empty area gives an empty rectangle.
    EXPECT_TRUE(LogoRect({0, 0}, {200, 100}).isEmpty());
    EXPECT_TRUE(LogoRect({40, 20}, {0, 100}).isEmpty());
}

struct TEdgeCase {
    const char* What;
    QPoint Cursor;
    TEdgePanels Expected;
};

TEST(VideoEdgePanels, EachPanelShowsWithinItsSizeOfItsEdge)
{
    // 1280 x 800; left 52 wide, top 44 high, right 52 wide, bottom 84 high.
    const QRect Screen(0, 0, 1280, 800);
    // The panel sizes are passed in the order left, top, right, bottom.
    auto At = [&](QPoint Cursor) { return EdgePanelsAt(Cursor, Screen, 52, 44, 52, 84); };
    // The left and top panels show while the cursor is at most the panel size from that edge, so
    // columns 0 to 52 and rows 0 to 44. The right panel shows from x = 1280 - 52 = 1228 and the
    // bottom one from y = 800 - 84 = 716. A corner shows both of its panels.
    const TEdgeCase Cases[] = {
        {"middle: none", {640, 400}, {}},
        {"left edge", {0, 400}, {true, false, false, false}},
        {"left panel's last column", {52, 400}, {true, false, false, false}},
        {"just right of the left panel", {53, 400}, {}},
        {"top edge", {640, 0}, {false, true, false, false}},
        {"top panel's last row", {640, 44}, {false, true, false, false}},
        {"below the top panel", {640, 45}, {}},
        {"right edge", {1279, 400}, {false, false, true, false}},
        {"right panel's first column", {1228, 400}, {false, false, true, false}},
        {"left of the right panel", {1227, 400}, {}},
        {"bottom edge", {640, 799}, {false, false, false, true}},
        {"bottom panel's first row", {640, 716}, {false, false, false, true}},
        {"above the bottom panel", {640, 715}, {}},
        {"bottom-left corner: both", {0, 799}, {true, false, false, true}},
        {"top-right corner: both", {1279, 0}, {false, true, true, false}},
    };
    for (const TEdgeCase& C : Cases)
        EXPECT_EQ(At(C.Cursor), C.Expected) << C.What;

    // A second screen to the right: measured from its own corner.
    const TEdgePanels Second = EdgePanelsAt({1280 + 10, 1023}, {1280, 0, 1920, 1024}, 52, 44, 52, 84);
    // x = 1290 is 10 from the screen's left edge at 1280, so within 52, and y = 1023 is within 84
    // of the bottom edge at 1024.
    EXPECT_EQ(Second, (TEdgePanels{true, false, false, true}));
    // A skin without a panel passes 0: only the very edge row or column.
    const TEdgePanels Thin = EdgePanelsAt({1, 1}, Screen, 0, 0, 0, 0);
    // With every size 0, a cursor one pixel in from the corner is past every edge.
    EXPECT_EQ(Thin, TEdgePanels{});
}

TEST(VideoCursor, HiddenAfterTenTicksWithoutAMove)
{
    // Reset by a move to 10: ten ticks keep the cursor, the eleventh hides it.
    int Countdown = 10;
    // CursorTick lowers the count by one and keeps the cursor shown, so starting from 10 the ticks
    // give 9 down to 0.
    for (int Tick = 1; Tick <= 10; ++Tick) {
        const TCursorTick Step = CursorTick(Countdown);
        EXPECT_TRUE(Step.Show) << "tick " << Tick;
        EXPECT_EQ(Step.Countdown, 10 - Tick);
        Countdown = Step.Countdown;
    }
    // At zero the count stays zero and the cursor is hidden; only a move that resets the count
    // shows it again.
    for (int Tick = 0; Tick < 3; ++Tick) {
        const TCursorTick Step = CursorTick(Countdown);
        EXPECT_FALSE(Step.Show);
        EXPECT_EQ(Step.Countdown, 0);
        Countdown = Step.Countdown;
    }
    // A negative count also hides the cursor.
    EXPECT_FALSE(CursorTick(-3).Show);
}

struct TClickCase {
    const char* What;
    // Events in order: 'c' a click (release at the press spot), 'd' the
    // second press of a double click, 't' the click timer firing; each at
    // the time beside it.
    std::vector<std::pair<char, int64_t>> Events;
    // The actions expected, in order, counting only steps that returned something other than None.
    std::vector<TClickAction> Expected;
};

TEST(VideoClicks, AClickWaitsForTheDoubleClickIntervalADoubleClickOnlyGoesFullScreen)
{
    constexpr int64_t Interval = 400;
    // A click only starts a wait. Due returns PlayPause once the time since the click reaches the
    // interval (399 is too soon, 400 is enough) and ends the wait, so later ticks give nothing.
    // DoubleClicked returns FullScreen and drops any waiting click, even when no first click was
    // recorded.
    const TClickCase Cases[] = {
        {"a lone click plays or pauses once its interval is over", {{'c', 0}, {'t', 400}}, {TClickAction::PlayPause}},
        {"not before", {{'c', 0}, {'t', 399}, {'t', 400}}, {TClickAction::PlayPause}},
        {"only once", {{'c', 0}, {'t', 400}, {'t', 900}}, {TClickAction::PlayPause}},
        {"a double click only goes full screen", {{'c', 0}, {'d', 150}, {'t', 400}, {'t', 800}},
         {TClickAction::FullScreen}},
        {"the double click's release is no click: nothing waits", {{'c', 0}, {'d', 150}, {'t', 550}},
         {TClickAction::FullScreen}},
        {"two clicks further apart than the interval each play or pause", {{'c', 0}, {'t', 400}, {'c', 900}, {'t', 1300}},
         {TClickAction::PlayPause, TClickAction::PlayPause}},
        {"a double click after a lone click", {{'c', 0}, {'t', 400}, {'c', 900}, {'d', 1000}, {'t', 1300}},
         {TClickAction::PlayPause, TClickAction::FullScreen}},
        {"a double click whose first press was a drag still goes full screen", {{'d', 100}, {'t', 500}},
         {TClickAction::FullScreen}},
    };
    for (const TClickCase& C : Cases) {
        // A fresh decision for each case, so no wait carries over between cases.
        TClickDecision Decision;
        std::vector<TClickAction> Actions;
        for (const auto& [Kind, Time] : C.Events) {
            TClickAction Action = TClickAction::None;
            // A click returns no action itself; only 'd' and 't' can produce one.
            if (Kind == 'c')
                Decision.Clicked(Time);
            else if (Kind == 'd')
                Action = Decision.DoubleClicked();
            else
                Action = Decision.Due(Time, Interval);
            if (Action != TClickAction::None)
                Actions.push_back(Action);
        }
        EXPECT_EQ(Actions, C.Expected) << C.What;
        // Every case ends with nothing pending: its timer has fired or a double click has
        // cancelled it.
        EXPECT_FALSE(Decision.Waiting()) << C.What;
    }
}

}  // namespace
