#include "VodaActive.h"

#include <QMouseEvent>

TVodaActiveControl::TVodaActiveControl(QWidget* Parent) : TVodaControl(Parent)
{
    Draggable = false;
    // Moves without a button are needed to see the pointer come back after
    // it left during a press.
    setMouseTracking(true);
}

void TVodaActiveControl::SetHover(bool Value)
{
    if (FHover == Value)
        return;
    FHover = Value;
    HoverChanged();
}

bool TVodaActiveControl::IsOnControl(QPoint Point) const
{
    const QRegion Shape = mask();
    return Shape.isEmpty() ? rect().contains(Point) : Shape.contains(Point);
}

void TVodaActiveControl::mousePressEvent(QMouseEvent* Event)
{
    TVodaControl::mousePressEvent(Event);
    SetHover(IsOnControl(Event->position().toPoint()));
}

// While a button is held the toolkit keeps sending moves here even off the
// control and holds back the leave event until the release; the pointer's
// place decides hover so that a press dragged off the control ends at once.
void TVodaActiveControl::mouseMoveEvent(QMouseEvent* Event)
{
    TVodaControl::mouseMoveEvent(Event);
    SetHover(IsOnControl(Event->position().toPoint()));
}

void TVodaActiveControl::mouseReleaseEvent(QMouseEvent* Event)
{
    // Taken here: the panels beneath have nothing to do with it.
    Event->accept();
    SetHover(IsOnControl(Event->position().toPoint()));
}

void TVodaActiveControl::enterEvent(QEnterEvent* Event)
{
    TVodaControl::enterEvent(Event);
    SetHover(true);
}

void TVodaActiveControl::leaveEvent(QEvent* Event)
{
    TVodaControl::leaveEvent(Event);
    SetHover(false);
}

void TVodaActiveControl::hideEvent(QHideEvent* Event)
{
    TVodaControl::hideEvent(Event);
    // A hidden control gets no leave event; it must not come back hovered.
    SetHover(false);
}
