#include "VodaSlider.h"

#include "Entities.h"
#include "SkinLayout.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <limits>

// Products of a 64-bit value range and a pixel span overflow 64 bits for
// extreme ranges; 128 bits keep them exact and give the 64-bit result
// wherever that one does not overflow.
using TWide = __int128;

namespace {

int ClampToInt(int64_t Value)
{
    return static_cast<int>(std::clamp<int64_t>(Value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Drawing coordinates: far enough off the control to be invisible, near
// enough that adding a thumb's size stays within an int.
int ClampToCoord(int64_t Value)
{
    constexpr int64_t Limit = 1 << 24;
    return static_cast<int>(std::clamp<int64_t>(Value, -Limit, Limit));
}

// A thumb is never larger than a screen; absurd sizes in a skin are cut.
constexpr int MaxThumbSide = 32767;

}  // namespace

int SliderEndPixel(const TSliderAxis& Axis, int Length)
{
    if (Axis.TrackEnd > 0)
        return Axis.TrackEnd;
    return Length - 1 + Axis.TrackEnd;
}

int64_t SliderSpan(const TSliderAxis& Axis, int Length)
{
    return std::max<int64_t>(int64_t(SliderEndPixel(Axis, Length)) - Axis.TrackStart, 0);
}

int64_t SliderOffset(int64_t Position, int64_t Min, int64_t Max, int64_t Span)
{
    if (Max == Min)
        return 0;
    const TWide Offset = (TWide(Position) - Min) * Span / (TWide(Max) - Min);
    return static_cast<int64_t>(std::clamp<TWide>(Offset, 0, Span));
}

int64_t SliderPositionAt(int64_t Distance, int64_t Min, int64_t Max, int64_t Span)
{
    if (Span <= 0)
        return Min;
    const TWide D = std::clamp<int64_t>(Distance, 0, Span);
    return static_cast<int64_t>(Min + D * (TWide(Max) - Min) / Span);
}

int64_t SliderPointerDistance(const TSliderAxis& Axis, QPoint Pointer, QSize Size)
{
    if (Axis.Vertical)
        return int64_t(Size.height()) - Axis.TrackStart - Pointer.y();
    return int64_t(Pointer.x()) - Axis.TrackStart;
}

TVodaSlider::TVodaSlider(QWidget* Parent) : TVodaControl(Parent)
{
    Draggable = false;
    setMouseTracking(true);
}

void TVodaSlider::LoadFromXML(const TXMLNode& Element)
{
    Draggable = false;
    Min = 0;
    Max = 1000;
    Position = 500;
    TVodaControl::LoadFromXML(Element);
    Vertical = SameText(Element.AttributeValue(SkinAttr::Axis.Name), "Y");

    Track = Resources ? Resources->ImageByRef(Element.AttributeValue(SkinAttr::Track.Name)) : nullptr;
    TrackFilled = Track && Track->FrameCount() > 1;

    BSize = QSize(0, 0);
    BCenter = QPoint(0, 0);
    const std::string BarRef = Element.AttributeValue(SkinAttr::Bar.Name);
    Bar = Resources && !BarRef.empty() ? Resources->ImageByRef(BarRef) : nullptr;
    if (Bar) {
        BarHasHover = Bar->FrameCount() > 1;
        BSize = Bar->FrameSize(0);
        const auto [W, H] = ParseNumberPair(Element.AttributeValue(SkinAttr::BSize.Name), BSize.width(), BSize.height());
        BSize = QSize(std::clamp(W, 0, MaxThumbSide), std::clamp(H, 0, MaxThumbSide));
        const auto [X, Y] = ParseNumberPair(Element.AttributeValue(SkinAttr::BCenter.Name), BSize.width() / 2, BSize.height() / 2);
        BCenter = QPoint(X, Y);
    }
    // The x values serve both axes. Skins may hold any 32-bit numbers here:
    // sums are taken in 64 bits and kept within an int.
    int64_t Start = BCenter.x();
    int64_t End = int64_t(BCenter.x()) - BSize.width() + 1;
    const std::string MarginText = Element.AttributeValue(SkinAttr::Margin.Name);
    if (const auto Margin = ParseSkinInt(MarginText.substr(0, MarginText.find(',')))) {
        Start += *Margin;
        End -= *Margin;
    }
    TrackStart = ClampToInt(Start);
    TrackEnd = ClampToInt(End);
    update();
}

void TVodaSlider::EntityChanged(TEntityHolder* Sender)
{
    TVodaControl::EntityChanged(Sender);
    if (const auto* Value = dynamic_cast<const TBaseEntity*>(Sender ? Sender->Entity : nullptr)) {
        Min = Value->Min;
        Max = Value->Max;
        Position = Value->Value;
        update();
    }
}

int64_t TVodaSlider::Span() const { return SliderSpan(Axis(), Vertical ? height() : width()); }

int64_t TVodaSlider::Offset() const { return SliderOffset(Position, Min, Max, Span()); }

QRect TVodaSlider::ThumbRect() const
{
    const int64_t Offset = this->Offset();
    if (Vertical)
        return {0, ClampToCoord(int64_t(height()) - (Offset + TrackStart + BCenter.y())), BSize.width(), BSize.height()};
    return {ClampToCoord(Offset + TrackStart - BCenter.x()), (height() - BSize.height()) / 2, BSize.width(),
            BSize.height()};
}

void TVodaSlider::SetPositionFromPointer(QPoint Pointer)
{
    Position = SliderPositionAt(SliderPointerDistance(Axis(), Pointer, size()), Min, Max, Span());
    update();
    QPointer<TVodaSlider> Self(this);
    if (Holder)
        if (auto* Value = dynamic_cast<TBaseEntity*>(Holder->Entity)) {
            Value->Value = Position;
            // The owner tells the other observers; the registry is not asked to.
            if (Value->OnExecute)
                Value->OnExecute(Holder);
        }
    if (Self && OnChange)
        OnChange(this);
}

void TVodaSlider::Paint(QPainter& Canvas)
{
    TVodaControl::Paint(Canvas);
    if (Track) {
        Track->DrawFrame(0, Canvas, 0, 0, width(), height());
        if (TrackFilled && isEnabled()) {
            // The filled look: frame 1 from the track's start up to the
            // thumb's centre.
            const int64_t Centre = Offset() + TrackStart;
            const QRect Filled = Vertical ? QRect(QPoint(0, static_cast<int>(std::clamp<int64_t>(height() - Centre, 0, height()))),
                                                  QPoint(width() - 1, height() - 1))
                                          : QRect(0, 0, static_cast<int>(std::clamp<int64_t>(Centre, 0, width())), height());
            if (Filled.width() > 0 && Filled.height() > 0) {
                Canvas.save();
                Canvas.setClipRect(Filled, Qt::IntersectClip);
                Track->DrawFrame(1, Canvas, 0, 0, width(), height());
                Canvas.restore();
            }
        }
    }
    if (Bar && isEnabled()) {
        const QRect Thumb = ThumbRect();
        // A resizable thumb area fills the thumb's own rectangle; an area
        // without resizing is drawn at its natural size from the corner.
        Bar->DrawFrame(Hover && BarHasHover ? 1 : 0, Canvas, Thumb.x(), Thumb.y(), Thumb.x() + Thumb.width(),
                       Thumb.y() + Thumb.height());
    }
}

void TVodaSlider::SetHover(bool Value)
{
    if (Hover == Value)
        return;
    Hover = Value;
    update();
}

void TVodaSlider::mousePressEvent(QMouseEvent* Event)
{
    TVodaControl::mousePressEvent(Event);
    if (Event->button() != Qt::LeftButton)
        return;
    FDragging = true;
    SetPositionFromPointer(Event->position().toPoint());
}

void TVodaSlider::mouseMoveEvent(QMouseEvent* Event)
{
    TVodaControl::mouseMoveEvent(Event);
    if (FDragging && (Event->buttons() & Qt::LeftButton)) {
        // Dragging goes on off the control while the button is held.
        SetPositionFromPointer(Event->position().toPoint());
        return;
    }
    FDragging = false;
    SetHover(rect().contains(Event->position().toPoint()));
}

void TVodaSlider::mouseReleaseEvent(QMouseEvent* Event)
{
    Event->accept();
    if (Event->button() == Qt::LeftButton)
        FDragging = false;
    SetHover(rect().contains(Event->position().toPoint()));
}

void TVodaSlider::enterEvent(QEnterEvent* Event)
{
    TVodaControl::enterEvent(Event);
    SetHover(true);
}

void TVodaSlider::leaveEvent(QEvent* Event)
{
    TVodaControl::leaveEvent(Event);
    SetHover(false);
}

void TVodaSlider::hideEvent(QHideEvent* Event)
{
    TVodaControl::hideEvent(Event);
    FDragging = false;
    SetHover(false);
}
