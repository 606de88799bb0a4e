// Resizers: a strip the user drags to resize its parent panel along the
// axis its alignment gives; the parent's own alignment moves its siblings.
#pragma once

#include "VodaCtl.h"

// The parent's new size along the axis: StartSize grown by the pointer's
// travel from Press to Cursor toward the outside of the edge the resizer
// sits on, never below MinSize.
int ResizerNewSize(TAlign Align, int StartSize, QPoint Press, QPoint Cursor, int MinSize);

class TVodaResizer : public TVodaControl {
public:
    explicit TVodaResizer(QWidget* Parent = nullptr);

    void LoadFromXML(const TXMLNode& Element) override;

    bool Vertical = false;
    QPoint PressPoint;
    int StartSize = 0;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    bool FResizing = false;
};
