// Controls that react to the pointer: hover is tracked from enter, move and
// leave events, and the window is not dragged from them.
#pragma once

#include "VodaCtl.h"

class TVodaActiveControl : public TVodaControl {
public:
    explicit TVodaActiveControl(QWidget* Parent = nullptr);

    bool Hover() const { return FHover; }

protected:
    // Called whenever Hover changes; the base does nothing.
    virtual void HoverChanged() {}
    void SetHover(bool Value);
    // Whether a point in control coordinates is on the control (its shape
    // when a mask cuts it).
    bool IsOnControl(QPoint Point) const;

    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    bool FHover = false;
};
