// Sliders: a thumb on a track showing a 64-bit value entity (seek position,
// volume) and writing it back while the user drags. The pixel mapping is
// kept in plain functions so it can be checked on numbers.
#pragma once

#include "VodaCtl.h"

#include <cstdint>
#include <functional>

// The axis of a slider as the mapping sees it: the thumb centre's offset
// from the start of the axis at the minimum (TrackStart) and at the maximum
// (TrackEnd: the pixel itself when positive, counted back from the far end
// when 0 or less).
struct TSliderAxis {
    int TrackStart = 0;
    int TrackEnd = 0;
    bool Vertical = false;
};

// The pixel of the thumb centre at the maximum for a control Length pixels
// long along the axis.
int SliderEndPixel(const TSliderAxis& Axis, int Length);
// Pixels between the minimum and the maximum; never negative (a control
// shorter than its thumb has no room to move it).
int64_t SliderSpan(const TSliderAxis& Axis, int Length);
// The thumb centre's distance from TrackStart for Position, truncated toward
// zero; 0 when Max equals Min. Positions outside Min..Max stay on the track.
int64_t SliderOffset(int64_t Position, int64_t Min, int64_t Max, int64_t Span);
// The position under the pointer at Distance pixels from TrackStart: the
// distance is clamped to the track, the value truncated toward zero; Min
// when the track has no length.
int64_t SliderPositionAt(int64_t Distance, int64_t Min, int64_t Max, int64_t Span);
// The pointer's distance from TrackStart along the axis; vertical sliders
// have their minimum at the bottom.
int64_t SliderPointerDistance(const TSliderAxis& Axis, QPoint Pointer, QSize Size);

class TVodaSlider : public TVodaControl {
public:
    explicit TVodaSlider(QWidget* Parent = nullptr);

    void LoadFromXML(const TXMLNode& Element) override;
    void EntityChanged(TEntityHolder* Sender) override;

    TSliderAxis Axis() const { return {TrackStart, TrackEnd, Vertical}; }
    int64_t Span() const;
    int64_t Offset() const;
    // The thumb's rectangle in control coordinates.
    QRect ThumbRect() const;
    // Takes the position from a pointer in control coordinates, writes it
    // to the linked value entity and reports the change.
    void SetPositionFromPointer(QPoint Pointer);
    bool Dragging() const { return FDragging; }

    int TrackStart = 0;
    int TrackEnd = 0;
    QPoint BCenter;
    TImagePack* Track = nullptr;  // not owned
    TImagePack* Bar = nullptr;    // not owned
    QSize BSize{0, 0};
    bool TrackFilled = false;
    bool BarHasHover = false;
    bool Hover = false;
    std::function<void(TVodaSlider*)> OnChange;
    int64_t Min = 0;
    int64_t Max = 1000;
    int64_t Position = 500;
    bool Vertical = false;

protected:
    void Paint(QPainter& Canvas) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void SetHover(bool Value);

    bool FDragging = false;
};
