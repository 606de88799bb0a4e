/*
 * Lets the user drag a strip to resize its parent widget along one axis. LoadFromXML takes the
 * axis from the alignment (top or bottom means vertical) and sets a matching resize cursor unless
 * the skin names one. A press records the global pointer position and the parent's size along that
 * axis. Each move while a button is held turns the pointer's travel into a new size through
 * ResizerNewSize, applied through SetBounds when the parent is a skin control. Release ends
 * resizing only once no button is still down.
 */
#include "VodaResizer.h"

#include "SkinVocabulary.h"
#include "XMLTree.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdint>
#include <limits>

int ResizerNewSize(TAlign Align, int StartSize, QPoint Press, QPoint Cursor, int MinSize)
{
    int64_t Travel;
    switch (Align) {
    case TAlign::Top:
        Travel = int64_t(Press.y()) - Cursor.y();
        break;
    case TAlign::Bottom:
        Travel = int64_t(Cursor.y()) - Press.y();
        break;
    case TAlign::Left:
        Travel = int64_t(Press.x()) - Cursor.x();
        break;
    default:
        // Right and unaligned resizers grow the parent to the right.
        Travel = int64_t(Cursor.x()) - Press.x();
        break;
    }
    // Travel is taken in 64 bits so far-off coordinates cannot overflow. Example: a Top resizer
    // pressed at y 500 and dragged to y 460 with StartSize 200 gives 240.
    const int64_t Size = std::max<int64_t>(StartSize + Travel, MinSize);
    return static_cast<int>(std::min<int64_t>(Size, std::numeric_limits<int>::max()));
}

TVodaResizer::TVodaResizer(QWidget* Parent) : TVodaControl(Parent) { Draggable = false; }

void TVodaResizer::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);
    Vertical = Align() == TAlign::Top || Align() == TAlign::Bottom;
    if (Element.AttributeValue(SkinAttr::Cursor.Name).empty())
        setCursor(Vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor);
}

void TVodaResizer::mousePressEvent(QMouseEvent* Event)
{
    TVodaControl::mousePressEvent(Event);
    // Global coordinates are used because the strip can move with its parent while resizing, and
    // local ones would shift under the pointer.
    PressPoint = Event->globalPosition().toPoint();
    if (QWidget* Parent = parentWidget())
        StartSize = Vertical ? Parent->height() : Parent->width();
    FResizing = true;
}

void TVodaResizer::mouseMoveEvent(QMouseEvent* Event)
{
    TVodaControl::mouseMoveEvent(Event);
    QWidget* Parent = parentWidget();
    if (!FResizing || Event->buttons() == Qt::NoButton || !Parent)
        return;
    const QPoint Cursor = Event->globalPosition().toPoint();
    // The resizer's own thickness is the floor, so the parent never becomes thinner than the
    // strip.
    const int NewSize = ResizerNewSize(Align(), StartSize, PressPoint, Cursor, Vertical ? height() : width());
    const QSize Size = Vertical ? QSize(Parent->width(), NewSize) : QSize(NewSize, Parent->height());
    if (Size == Parent->size())
        return;
    if (auto* Panel = dynamic_cast<TVodaControl*>(Parent))
        Panel->SetBounds(Panel->x(), Panel->y(), Size.width(), Size.height());
    else
        Parent->resize(Size);
}

void TVodaResizer::mouseReleaseEvent(QMouseEvent* Event)
{
    Event->accept();
    if (Event->buttons() == Qt::NoButton)
        FResizing = false;
}
