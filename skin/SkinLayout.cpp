/*
 * Provides the layout arithmetic for skinned windows: integers and number pairs parsed from skin
 * attributes, child items placed by alignment and anchors, and the geometry of moving, resizing
 * and placing a form across screens. UpdateAnchorRules records each item's anchor data against the
 * parent size of that moment. AlignItems later stacks the aligned items into the remaining room,
 * then uses PlaceAnchored to re-derive each unaligned item from those records for the new parent
 * size. The window helpers keep no state and work only on the values passed in.
 */
#include "SkinLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

// Accepts leading spaces or tabs, one optional sign and then digits only. Trailing blanks, an
// empty text or a bare sign give nullopt.
std::optional<int> ParseSkinInt(std::string_view Text)
{
    size_t I = 0;
    while (I < Text.size() && (Text[I] == ' ' || Text[I] == '\t'))
        ++I;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == '-' || Text[I] == '+')) {
        Negative = Text[I] == '-';
        ++I;
    }
    if (I == Text.size())
        return std::nullopt;
    int64_t Value = 0;
    for (; I < Text.size(); ++I) {
        const char C = Text[I];
        if (C < '0' || C > '9')
            return std::nullopt;
        Value = Value * 10 + (C - '0');
        // Letting the magnitude reach INT_MAX + 1 is what allows "-2147483648" to parse. The check
        // below then rejects "+2147483648", and longer texts fail here before the int64 can
        // overflow.
        if (Value > int64_t(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (Negative)
        Value = -Value;
    if (Value > std::numeric_limits<int>::max() || Value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(Value);
}

// With "3,4", First is 3 and Second is 4. With "3" there is no comma, so substr keeps the whole
// text as First and Second takes DefaultSecond. With ",5", First is empty and takes DefaultFirst.
// Each half falls back on its own.
std::pair<int, int> ParseNumberPair(std::string_view Text, int DefaultFirst, int DefaultSecond)
{
    const size_t Comma = Text.find(',');
    const std::string_view First = Text.substr(0, Comma);
    const std::string_view Second = Comma == std::string_view::npos ? std::string_view() : Text.substr(Comma + 1);
    return {ParseSkinInt(First).value_or(DefaultFirst), ParseSkinInt(Second).value_or(DefaultSecond)};
}

namespace {

// A * B / C rounded half away from zero, as the anchor rules scale centres.
int MulDiv(int A, int B, int C)
{
    // A zero divisor gives -1 instead of dividing.
    if (C == 0)
        return -1;
    const int64_t Product = int64_t(A) * B;
    const int64_t Half = (C < 0 ? -int64_t(C) : int64_t(C)) / 2;
    const bool Negative = (Product < 0) != (C < 0);
    // Rounds the magnitude, then restores the sign: MulDiv(5, 3, 2) gives (15 + 1) / 2 = 8, and
    // MulDiv(-5, 3, 2) gives -8.
    const int64_t Magnitude = ((Product < 0 ? -Product : Product) + Half) / (C < 0 ? -int64_t(C) : int64_t(C));
    const int64_t Result = Negative ? -Magnitude : Magnitude;
    return static_cast<int>(std::clamp<int64_t>(Result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The key that orders children of one alignment from the edge inwards.
int StackKey(const QRect& R, TAlign Align)
{
    switch (Align) {
    case TAlign::Top: return R.y();
    // Negated edges make the item nearest the bottom (or right) edge sort first, so stacking
    // starts at that edge.
    case TAlign::Bottom: return -(R.y() + R.height());
    case TAlign::Left: return R.x();
    case TAlign::Right: return -(R.x() + R.width());
    default: return 0;
    }
}

void PlaceAnchored(TLayoutItem& Item, QSize ParentSize)
{
    int Left = Item.Bounds.x(), Top = Item.Bounds.y();
    int Width = Item.Bounds.width(), Height = Item.Bounds.height();
    const TAnchors& A = Item.Anchors;
    // A zero original width means no horizontal rule was recorded, and the item keeps its x and
    // width.
    if (Item.OriginalParentSize.width() != 0) {
        const int Original = Item.OriginalParentSize.width();
        if (A.Right) {
            // Both sides anchored keeps both margins: with an original parent of 400 and width
            // 100, a new parent of 500 gives width 500 - (400 - 100) = 200.
            if (A.Left)
                Width = ParentSize.width() - (Original - Item.AnchorRules.x());
            else
                Left = ParentSize.width() - (Original - Item.AnchorRules.x());
        } else if (!A.Left) {
            // Not anchored on either side scales the recorded centre: centre 200 in 400 becomes
            // 300 in 600, and the left edge is that minus half the width. A left-only anchor
            // leaves Left unchanged.
            Left = MulDiv(Item.AnchorRules.x(), ParentSize.width(), Original) - Width / 2;
        }
    }
    if (Item.OriginalParentSize.height() != 0) {
        const int Original = Item.OriginalParentSize.height();
        if (A.Bottom) {
            if (A.Top)
                Height = ParentSize.height() - (Original - Item.AnchorRules.y());
            else
                Top = ParentSize.height() - (Original - Item.AnchorRules.y());
        } else if (!A.Top) {
            Top = MulDiv(Item.AnchorRules.y(), ParentSize.height(), Original) - Height / 2;
        }
    }
    Item.Bounds = QRect(Left, Top, Width, Height);
}

}  // namespace

void UpdateAnchorRules(TLayoutItem& Item, QSize ParentSize)
{
    const TAnchors& A = Item.Anchors;
    // Default anchors clear the original size, and PlaceAnchored takes a zero size as "leave this
    // item where it is".
    if (A == TAnchors{}) {
        Item.OriginalParentSize = QSize(0, 0);
        return;
    }
    const QRect& B = Item.Bounds;
    // The rule stored depends on the anchors: the width when both sides are anchored, the left
    // edge for right-only, and the centre otherwise (left-only also stores the centre, but
    // PlaceAnchored does not read it). The vertical rule follows the same pattern.
    Item.AnchorRules.setX(A.Right ? (A.Left ? B.width() : B.x()) : B.x() + B.width() / 2);
    Item.AnchorRules.setY(A.Bottom ? (A.Top ? B.height() : B.y()) : B.y() + B.height() / 2);
    Item.OriginalParentSize = ParentSize;
}

void AlignItems(std::vector<TLayoutItem>& Items, QSize ParentSize)
{
    // The room still free for aligned children.
    int Left = 0, Top = 0, Right = ParentSize.width(), Bottom = ParentSize.height();
    // Each group takes its room before the next: in a 300x200 parent, a top item 20 high gets
    // (0,0,300,20), a bottom item 30 high gets (0,170,300,30), and a client item gets what is
    // left, (0,20,300,150).
    constexpr std::array Order{TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client};
    std::vector<size_t> Group;
    for (TAlign Align : Order) {
        Group.clear();
        for (size_t I = 0; I < Items.size(); ++I)
            if (Items[I].Align == Align && Items[I].Visible)
                Group.push_back(I);
        // The sort is stable, so items at the same edge position keep their order in Items.
        std::stable_sort(Group.begin(), Group.end(), [&](size_t A, size_t B) {
            return StackKey(Items[A].Bounds, Align) < StackKey(Items[B].Bounds, Align);
        });
        for (size_t I : Group) {
            TLayoutItem& Item = Items[I];
            int Width = Right - Left;
            // Side-aligned items keep their own width, and top or bottom items keep their own
            // height. When the free room has gone negative, every item keeps its own size. Several
            // client items all get the same remaining rectangle.
            if (Width < 0 || Align == TAlign::Left || Align == TAlign::Right)
                Width = Item.Bounds.width();
            int Height = Bottom - Top;
            if (Height < 0 || Align == TAlign::Top || Align == TAlign::Bottom)
                Height = Item.Bounds.height();
            int X = Left, Y = Top;
            switch (Align) {
            case TAlign::Top: Top += Height; break;
            case TAlign::Bottom: Bottom -= Height; Y = Bottom; break;
            case TAlign::Left: Left += Width; break;
            case TAlign::Right: Right -= Width; X = Right; break;
            default: break;
            }
            Item.Bounds = QRect(X, Y, Width, Height);
        }
    }
    // Unaligned items are placed last from their anchor rules against the full parent size,
    // ignoring the room the aligned items took.
    for (TLayoutItem& Item : Items)
        if (Item.Align == TAlign::None)
            PlaceAnchored(Item, ParentSize);
}

QPointF SkinPixelAt(QPointF Position)
{
    // floor, not truncation: -0.5 maps to pixel -1, not 0.
    return {std::floor(Position.x()), std::floor(Position.y())};
}

QPoint SnapToWorkArea(QPoint Proposed, QSize FormSize, const QRect& Work, int ScreenWidth)
{
    // The snap distance is 1/50 of the screen width, about 38 pixels on a 1920-wide screen.
    const int D = ScreenWidth / 50;
    const int WorkRight = Work.x() + Work.width(), WorkBottom = Work.y() + Work.height();
    int Left = Proposed.x(), Top = Proposed.y();
    if (std::abs(Left - Work.x()) < D)
        Left = Work.x();
    if (std::abs(Top - Work.y()) < D)
        Top = Work.y();
    // The right and bottom tests run after the left and top ones, so when a form is close to both
    // edges the right and bottom alignment wins.
    if (std::abs(Left + FormSize.width() - WorkRight) < D)
        Left = WorkRight - FormSize.width();
    if (std::abs(Top + FormSize.height() - WorkBottom) < D)
        Top = WorkBottom - FormSize.height();
    return {Left, Top};
}

THitTest FormHitTest(QPoint Point, QSize FormSize, int Margin)
{
    const int X = Point.x(), Y = Point.y();
    // Each border band is Margin pixels deep: with height 100 and Margin 5, rows 0 to 4 are top
    // and rows 95 to 99 are bottom. On a form smaller than two margins, bottom and right override
    // top and left.
    const bool Top = Y < Margin, Bottom = Y > FormSize.height() - Margin - 1;
    const bool Left = X < Margin, Right = X > FormSize.width() - Margin - 1;
    // Later tests take precedence: corners over edges.
    THitTest Result = THitTest::Client;
    if (Top) Result = THitTest::Top;
    if (Bottom) Result = THitTest::Bottom;
    if (Left) Result = THitTest::Left;
    if (Right) Result = THitTest::Right;
    if (Top && Left) Result = THitTest::TopLeft;
    if (Top && Right) Result = THitTest::TopRight;
    if (Bottom && Left) Result = THitTest::BottomLeft;
    if (Bottom && Right) Result = THitTest::BottomRight;
    return Result;
}

THitTest WindowHitTest(QPoint Point, QSize Size, int Margin)
{
    const int X = Point.x(), Y = Point.y();
    // Anything within Margin of an edge counts as outside the window.
    if (X < Margin || Y < Margin || X > Size.width() - Margin - 1 || Y > Size.height() - Margin - 1)
        return THitTest::Transparent;
    return THitTest::Client;
}

QSize ApplyMinSize(QSize Size, QSize MinSize)
{
    return {std::max(Size.width(), MinSize.width()), std::max(Size.height(), MinSize.height())};
}

QRect DragResize(const QRect& Start, THitTest Edge, QPoint Delta, QSize MinSize)
{
    const bool MovesLeft = Edge == THitTest::Left || Edge == THitTest::TopLeft || Edge == THitTest::BottomLeft;
    const bool MovesRight = Edge == THitTest::Right || Edge == THitTest::TopRight || Edge == THitTest::BottomRight;
    const bool MovesTop = Edge == THitTest::Top || Edge == THitTest::TopLeft || Edge == THitTest::TopRight;
    const bool MovesBottom = Edge == THitTest::Bottom || Edge == THitTest::BottomLeft || Edge == THitTest::BottomRight;
    int Left = Start.x(), Top = Start.y();
    int Right = Start.x() + Start.width(), Bottom = Start.y() + Start.height();
    if (MovesLeft) Left += Delta.x();
    if (MovesRight) Right += Delta.x();
    if (MovesTop) Top += Delta.y();
    if (MovesBottom) Bottom += Delta.y();
    // Only the dragged edge is pushed back to keep the minimum: width 100 with the left edge
    // dragged +80 and minimum 50 gives Left = Right - 50, and the right edge stays put.
    if (Right - Left < MinSize.width()) {
        if (MovesLeft)
            Left = Right - MinSize.width();
        else
            Right = Left + MinSize.width();
    }
    if (Bottom - Top < MinSize.height()) {
        if (MovesTop)
            Top = Bottom - MinSize.height();
        else
            Bottom = Top + MinSize.height();
    }
    return {Left, Top, Right - Left, Bottom - Top};
}

QRect PlaceOnScreens(QRect Wanted, const std::vector<QRect>& Screens)
{
    if (Screens.empty())
        return Wanted;
    const QRect* Home = &Screens.front();
    int64_t Most = 0;
    for (const QRect& Screen : Screens) {
        const QRect Shared = Wanted.intersected(Screen);
        const int64_t Area = Shared.isEmpty() ? 0 : int64_t(Shared.width()) * Shared.height();
        // The strict comparison means ties keep the earlier screen, and a rectangle that overlaps
        // no screen goes to the first one.
        if (Area > Most) {
            Most = Area;
            Home = &Screen;
        }
    }
    // The size is first cut to fit the chosen screen, so the clamps below always have a valid
    // range and the result lies wholly inside that screen.
    const QSize Size = Wanted.size().boundedTo(Home->size());
    const int X = std::clamp(Wanted.x(), Home->x(), Home->x() + Home->width() - Size.width());
    const int Y = std::clamp(Wanted.y(), Home->y(), Home->y() + Home->height() - Size.height());
    return {QPoint(X, Y), Size};
}
