// The geometry rules of skinned controls and windows, kept apart from the
// widgets so they can be checked on plain numbers: attribute numbers, the
// align-and-anchor layout a parent runs over its children, window dragging
// with edge snapping, the resize band and the minimum size.
//
// Rectangles here follow the skin's convention: right = x + width and
// bottom = y + height (QRect::right() is one less, so it is never used).
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// A decimal integer with an optional sign and leading blanks, nothing after
// it, within 32 bits; none otherwise.
std::optional<int> ParseSkinInt(std::string_view Text);
// Two numbers split at the first comma ("6,-6"); a missing or unparsable
// number takes its default.
std::pair<int, int> ParseNumberPair(std::string_view Text, int DefaultFirst, int DefaultSecond);

enum class TAlign { None, Top, Bottom, Left, Right, Client };

struct TAnchors {
    bool Left = true;
    bool Top = true;
    bool Right = false;
    bool Bottom = false;
    bool operator==(const TAnchors&) const = default;
};

// One child as the layout sees it.
struct TLayoutItem {
    QRect Bounds;  // in: the current bounds; out: the bounds after layout
    TAlign Align = TAlign::None;
    TAnchors Anchors;
    bool Visible = true;  // hidden aligned children take no room
    // What the anchors hold, recorded whenever the bounds or the anchors are
    // set from outside the layout: per axis the original width (both sides
    // anchored), left (far side only) or centre (neither side).
    QPoint AnchorRules;
    // The parent size at that time; 0 on an axis means nothing to follow
    // (the default left-and-top anchors).
    QSize OriginalParentSize;
};

// Records the anchor rules of Item for a parent of size ParentSize.
void UpdateAnchorRules(TLayoutItem& Item, QSize ParentSize);

// Lays out the children of a parent of size ParentSize: the aligned ones
// first (Top, Bottom, Left, Right, Client, each group stacked from the edge
// inwards in the order of its positions before alignment, ties in child
// order), then the unaligned ones by their anchors.
void AlignItems(std::vector<TLayoutItem>& Items, QSize ParentSize);

// Where a dragged window ends up: Proposed is its new top-left corner, Work
// the desktop's work area, ScreenWidth the screen's width; edges within
// ScreenWidth / 50 pixels of the work area's edges snap onto them.
QPoint SnapToWorkArea(QPoint Proposed, QSize FormSize, const QRect& Work, int ScreenWidth);

// The skin pixel a pointer position lies in. On a screen of ratio 2 a
// position falls between whole skin pixels (59.5 is the right half of pixel
// 59), and rounding it would hand it to the pixel beside.
QPointF SkinPixelAt(QPointF Position);

// Where the mouse is on a skin form with a resize band of Margin pixels.
enum class THitTest { Client, Transparent, Top, Bottom, Left, Right, TopLeft, TopRight, BottomLeft, BottomRight };

// The form's answer for a point relative to its top-left corner.
THitTest FormHitTest(QPoint Point, QSize FormSize, int Margin);
// The window control's answer: Transparent inside the band (the form
// beneath handles it), Client elsewhere.
THitTest WindowHitTest(QPoint Point, QSize Size, int Margin);

// A size change made by the program: each side below its minimum becomes
// the minimum.
QSize ApplyMinSize(QSize Size, QSize MinSize);
// The form's rectangle while the user drags an edge or corner (Edge) by
// Delta from where it started (Start). A side that would fall below its
// minimum is pushed back from the edge being dragged, so the opposite edge
// stays where it is.
QRect DragResize(const QRect& Start, THitTest Edge, QPoint Delta, QSize MinSize);

// Where a window that should stand at Wanted is put so that a person can
// reach all of it: on the one of Screens (their work areas, the primary
// first) it shares most with, else on the primary one, no larger than that
// work area and wholly inside it. Unchanged when no screen is known.
QRect PlaceOnScreens(QRect Wanted, const std::vector<QRect>& Screens);
