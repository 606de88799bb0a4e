// The geometry rules on plain numbers: attribute numbers, the align-and-
// anchor layout, drag snapping, the resize band and the minimum size.
#include "SkinLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(SkinNumbers, PairsSplitAtTheFirstCommaAndFallBackPerNumber)
{
    struct TCase {
        const char* Text;
        int First, Second;
    } Cases[] = {
        {"6,6", 6, 6},       {"-68,1", -68, 1},  {"", 5, 7},        {"12", 12, 7},
        {"x,3", 5, 3},       {"3,", 3, 7},       {"1,2,3", 1, 7},   {" 4, 9", 4, 9},
        {"4 ,9", 5, 9},      {"+8,-0", 8, 0},    {"99999999999,1", 5, 1}, {"-2147483648,2147483647", INT32_MIN, INT32_MAX},
        {"0x10,$10", 5, 7},  {"-,+", 5, 7},
    };
    for (const TCase& C : Cases) {
        const auto [First, Second] = ParseNumberPair(C.Text, 5, 7);
        EXPECT_EQ(First, C.First) << C.Text;
        EXPECT_EQ(Second, C.Second) << C.Text;
    }
}

TLayoutItem Aligned(TAlign Align, QRect Bounds, bool Visible = true)
{
    TLayoutItem Item;
    Item.Align = Align;
    Item.Bounds = Bounds;
    Item.Visible = Visible;
    return Item;
}

TEST(SkinAlign, TopChildrenStackFromTheTopAndKeepTheirHeights)
{
    // A "size 0,25 align Top" panel first, then two more TOP panels.
    std::vector<TLayoutItem> Items{Aligned(TAlign::Top, {5, 5, 455, 25}), Aligned(TAlign::Top, {5, 5, 10, 10}),
                                   Aligned(TAlign::Top, {5, 5, 10, 7})};
    AlignItems(Items, {460, 320});
    EXPECT_EQ(Items[0].Bounds, QRect(0, 0, 460, 25));
    EXPECT_EQ(Items[1].Bounds, QRect(0, 25, 460, 10));
    EXPECT_EQ(Items[2].Bounds, QRect(0, 35, 460, 7));
    // Laid out again the order holds: the positions now say the same.
    AlignItems(Items, {300, 200});
    EXPECT_EQ(Items[0].Bounds, QRect(0, 0, 300, 25));
    EXPECT_EQ(Items[2].Bounds, QRect(0, 35, 300, 7));
}

TEST(SkinAlign, GroupsTakeTheRoomInTheOrderTopBottomLeftRightClient)
{
    // Listed in reverse order on purpose: the order of groups is fixed.
    std::vector<TLayoutItem> Items{
        Aligned(TAlign::Client, {0, 0, 1, 1}), Aligned(TAlign::Right, {0, 0, 30, 1}),
        Aligned(TAlign::Left, {0, 0, 20, 1}),  Aligned(TAlign::Bottom, {0, 0, 1, 15}),
        Aligned(TAlign::Top, {0, 0, 1, 10}),   Aligned(TAlign::Top, {0, 0, 1, 99}, false),
    };
    AlignItems(Items, {200, 100});
    EXPECT_EQ(Items[4].Bounds, QRect(0, 0, 200, 10));
    EXPECT_EQ(Items[3].Bounds, QRect(0, 85, 200, 15));
    EXPECT_EQ(Items[2].Bounds, QRect(0, 10, 20, 75));
    EXPECT_EQ(Items[1].Bounds, QRect(170, 10, 30, 75));
    EXPECT_EQ(Items[0].Bounds, QRect(20, 10, 150, 75));
    EXPECT_EQ(Items[5].Bounds, QRect(0, 0, 1, 99)) << "a hidden aligned child is left alone";
}

TEST(SkinAlign, StackingFollowsThePositionsBeforeAlignment)
{
    // Bottom: the larger bottom edge is outermost; Left: the smaller left;
    // Right: the larger right edge; equal keys keep the child order.
    std::vector<TLayoutItem> Items{
        Aligned(TAlign::Bottom, {0, 10, 1, 5}),  Aligned(TAlign::Bottom, {0, 50, 1, 8}),
        Aligned(TAlign::Left, {40, 0, 6, 1}),    Aligned(TAlign::Left, {10, 0, 4, 1}),
        Aligned(TAlign::Right, {100, 0, 3, 1}),  Aligned(TAlign::Right, {100, 0, 2, 1}),
    };
    AlignItems(Items, {200, 100});
    EXPECT_EQ(Items[1].Bounds, QRect(0, 92, 200, 8));
    EXPECT_EQ(Items[0].Bounds, QRect(0, 87, 200, 5));
    EXPECT_EQ(Items[3].Bounds, QRect(0, 0, 4, 87));
    EXPECT_EQ(Items[2].Bounds, QRect(4, 0, 6, 87));
    EXPECT_EQ(Items[4].Bounds, QRect(197, 0, 3, 87));
    EXPECT_EQ(Items[5].Bounds, QRect(195, 0, 2, 87));
}

TEST(SkinAlign, ClientKeepsItsOwnSizeWhenNoRoomIsLeft)
{
    std::vector<TLayoutItem> Items{Aligned(TAlign::Top, {0, 0, 1, 80}), Aligned(TAlign::Bottom, {0, 0, 1, 40}),
                                   Aligned(TAlign::Client, {3, 3, 33, 44})};
    AlignItems(Items, {100, 100});
    EXPECT_EQ(Items[2].Bounds, QRect(0, 80, 100, 44));
}

TLayoutItem Anchored(QRect Bounds, TAnchors Anchors, QSize Parent)
{
    TLayoutItem Item;
    Item.Bounds = Bounds;
    Item.Anchors = Anchors;
    UpdateAnchorRules(Item, Parent);
    return Item;
}

TEST(SkinAnchors, ChildrenFollowTheEdgesTheyAreAnchoredTo)
{
    const QSize Old(460, 320), New(500, 400);
    std::vector<TLayoutItem> Items{
        // pos "6,6" size "-6,-6": both margins kept.
        Anchored({6, 6, 448, 308}, {true, true, true, true}, Old),
        // pos "-68,1": follows the right edge.
        Anchored({392, 1, 5, 5}, {false, true, true, false}, Old),
        // default anchors: nothing moves.
        Anchored({5, 5, 5, 5}, {}, Old),
        // no anchors: the centre keeps its proportional place.
        Anchored({75, 40, 50, 20}, {false, false, false, false}, {200, 100}),
        // HORIZONTAL: floats horizontally, fixed to the top.
        Anchored({100, 30, 60, 10}, {false, true, false, false}, Old),
    };
    AlignItems(Items, New);
    EXPECT_EQ(Items[0].Bounds, QRect(6, 6, 488, 388));
    EXPECT_EQ(Items[1].Bounds, QRect(432, 1, 5, 5));
    EXPECT_EQ(Items[2].Bounds, QRect(5, 5, 5, 5));
    // centre (100, 50) of 200 x 100 scaled to 500 x 400: (250, 200).
    EXPECT_EQ(Items[3].Bounds, QRect(225, 190, 50, 20));
    // centre x 130 of 460 → 130 × 500 / 460 = 141.3 → 141.
    EXPECT_EQ(Items[4].Bounds, QRect(141 - 30, 30, 60, 10));
    // Back to the old size: everything where it started.
    AlignItems(Items, Old);
    EXPECT_EQ(Items[0].Bounds, QRect(6, 6, 448, 308));
    EXPECT_EQ(Items[1].Bounds, QRect(392, 1, 5, 5));
    EXPECT_EQ(Items[4].Bounds, QRect(100, 30, 60, 10));
}

TEST(SkinAnchors, ProportionalCentresRoundToTheNearestPixel)
{
    // centre 25 of 100 in 130: 32.5 rounds away from zero to 33.
    std::vector<TLayoutItem> Items{Anchored({20, 0, 10, 10}, {false, true, false, false}, {100, 100})};
    AlignItems(Items, {130, 100});
    EXPECT_EQ(Items[0].Bounds.x(), 33 - 5);
}

TEST(SkinAnchors, AParentWithoutSizeGivesNothingToFollow)
{
    std::vector<TLayoutItem> Items{Anchored({0, 0, 10, 10}, {true, true, true, true}, {0, 0})};
    AlignItems(Items, {300, 300});
    EXPECT_EQ(Items[0].Bounds, QRect(0, 0, 10, 10));
}

TEST(SkinDrag, EdgesSnapOntoTheWorkArea)
{
    // A 1000-pixel screen: d = 20. Work area with a task bar at the bottom.
    const QRect Work(0, 0, 1000, 760);
    const QSize Form(300, 200);
    struct TCase {
        QPoint Proposed, Expected;
    } Cases[] = {
        {{19, 19}, {0, 0}},          // both near the top-left corner
        {{20, 100}, {20, 100}},      // exactly d away: no snap
        {{-19, 300}, {0, 300}},      // beyond the left edge too
        {{681, 100}, {700, 100}},    // right edge 981: within 19 of 1000
        {{719, 100}, {700, 100}},    // right edge 1019, beyond the work area
        {{680, 100}, {680, 100}},    // right edge 980: 20 away
        {{400, 545}, {400, 560}},    // bottom edge 745 near 760
        {{10, 545}, {0, 560}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SnapToWorkArea(C.Proposed, Form, Work, 1000), C.Expected) << C.Proposed.x() << "," << C.Proposed.y();
    // A form as wide as the work area: the right test comes last and wins.
    EXPECT_EQ(SnapToWorkArea({5, 5}, {1010, 100}, Work, 1000), QPoint(-10, 0));
    // The work area need not start at the origin.
    EXPECT_EQ(SnapToWorkArea({110, 60}, Form, QRect(100, 50, 800, 600), 1000), QPoint(100, 50));
}

TEST(SkinHitTest, TheBandDecidesEdgesAndCornersInOrder)
{
    const QSize Size(460, 320);
    struct TCase {
        QPoint Point;
        THitTest Expected;
    } Cases[] = {
        {{3, 3}, THitTest::TopLeft},     {{5, 5}, THitTest::TopLeft},        {{6, 6}, THitTest::Client},
        {{100, 0}, THitTest::Top},       {{100, 313}, THitTest::Client},     {{100, 314}, THitTest::Bottom},
        {{0, 100}, THitTest::Left},      {{453, 100}, THitTest::Client},     {{454, 100}, THitTest::Right},
        {{459, 0}, THitTest::TopRight},  {{0, 319}, THitTest::BottomLeft},   {{459, 319}, THitTest::BottomRight},
        {{230, 160}, THitTest::Client},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(FormHitTest(C.Point, Size, 6), C.Expected) << C.Point.x() << "," << C.Point.y();
    // A form narrower than both bands: right takes precedence over left,
    // bottom over top, corners over both.
    EXPECT_EQ(FormHitTest({4, 20}, {8, 100}, 6), THitTest::Right);
    EXPECT_EQ(FormHitTest({20, 4}, {100, 8}, 6), THitTest::Bottom);
    EXPECT_EQ(FormHitTest({4, 4}, {8, 8}, 6), THitTest::BottomRight);
}

TEST(SkinHitTest, WithoutResizerEverythingIsClient)
{
    for (QPoint P : {QPoint(0, 0), QPoint(459, 319), QPoint(0, 319), QPoint(200, 0)}) {
        EXPECT_EQ(FormHitTest(P, {460, 320}, 0), THitTest::Client);
        EXPECT_EQ(WindowHitTest(P, {460, 320}, 0), THitTest::Client);
    }
    EXPECT_EQ(WindowHitTest({5, 100}, {460, 320}, 6), THitTest::Transparent);
    EXPECT_EQ(WindowHitTest({100, 315}, {460, 320}, 6), THitTest::Transparent);
    EXPECT_EQ(WindowHitTest({6, 6}, {460, 320}, 6), THitTest::Client);
}

TEST(SkinResize, DraggedEdgesStopAtTheMinimumWithTheOppositeEdgeFixed)
{
    const QRect Start(410, 240, 460, 320);  // right 870, bottom 560
    const QSize Min(400, 280);
    // Right edge dragged far to the left: width 400, left stays.
    EXPECT_EQ(DragResize(Start, THitTest::Right, {-200, 0}, Min), QRect(410, 240, 400, 320));
    // Left edge dragged to the right: right edge stays at 870.
    EXPECT_EQ(DragResize(Start, THitTest::Left, {200, 0}, Min), QRect(470, 240, 400, 320));
    EXPECT_EQ(DragResize(Start, THitTest::Left, {30, 0}, Min), QRect(440, 240, 430, 320));
    // Top edge down: bottom stays at 560.
    EXPECT_EQ(DragResize(Start, THitTest::Top, {0, 100}, Min), QRect(410, 280, 460, 280));
    // Bottom-left corner up and right: left side and bottom side move.
    EXPECT_EQ(DragResize(Start, THitTest::BottomLeft, {300, -300}, Min), QRect(470, 240, 400, 280));
    // Top-right corner: top and right move.
    EXPECT_EQ(DragResize(Start, THitTest::TopRight, {-300, 300}, Min), QRect(410, 280, 400, 280));
    // Growing is free; the other axis of an edge is untouched.
    EXPECT_EQ(DragResize(Start, THitTest::BottomRight, {40, 50}, Min), QRect(410, 240, 500, 370));
    EXPECT_EQ(DragResize(Start, THitTest::Right, {10, 99}, Min), QRect(410, 240, 470, 320));
}

TEST(SkinResize, ProgramSizesBelowTheMinimumBecomeTheMinimum)
{
    EXPECT_EQ(ApplyMinSize({30, 300}, {50, 50}), QSize(50, 300));
    EXPECT_EQ(ApplyMinSize({460, 10}, {400, 280}), QSize(460, 280));
}

}  // namespace

TEST(PlaceOnScreens, AWindowIsWhollyOnTheScreenItSharesMost)
{
    const std::vector<QRect> Screens{QRect(0, 0, 1280, 770), QRect(1280, 0, 1920, 1050)};
    struct TCase {
        const char* What;
        QRect Wanted;
        QRect Placed;
    };
    const TCase Cases[] = {
        {"on the primary screen", {100, 80, 840, 500}, {100, 80, 840, 500}},
        {"on the second screen", {2000, 300, 840, 500}, {2000, 300, 840, 500}},
        {"mostly off the left edge", {-700, 100, 840, 500}, {0, 100, 840, 500}},
        {"across both, more on the second", {1000, 100, 840, 500}, {1280, 100, 840, 500}},
        {"the screen it was on is gone", {5000, 4000, 840, 500}, {440, 270, 840, 500}},
        {"above the top edge", {300, -480, 840, 500}, {300, 0, 840, 500}},
        {"a full-screen film's size on the small screen", {-200, -60, 1700, 900}, {0, 0, 1280, 770}},
        {"a full-screen film's size on the large screen", {1280, 0, 1920, 1080}, {1280, 0, 1920, 1050}},
        {"below the work area, into the panel", {100, 600, 840, 500}, {100, 270, 840, 500}},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(PlaceOnScreens(Case.Wanted, Screens), Case.Placed) << Case.What;
    EXPECT_EQ(PlaceOnScreens({7, 9, 10, 10}, {}), QRect(7, 9, 10, 10)) << "no screens known: as it was";
}
