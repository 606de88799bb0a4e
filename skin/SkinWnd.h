// Skin windows: every WINDOW element of a skin becomes a borderless
// top-level form (TSkinForm) hosting a skinned control (TSkinWindow) that
// fills it and carries the element's attributes and children. The pair
// gives the skin the window's whole look: its shape from the background's
// mask, a resizing band along the edges, a minimum size, dragging with edge
// snapping and wheel commands. Keeping the screen saver away is the
// desktop's business: it follows "System.SupressScreenSaver" in the registry.
#pragma once

#include "VodaCtl.h"

#include <QPointer>

#include <functional>
#include <memory>

class QKeyEvent;
class TSkinWindow;

class TSkinForm : public QWidget {
public:
    TSkinForm();
    ~TSkinForm() override;

    int MinWidth = 50;
    int MinHeight = 50;
    int ResizerMargin = 0;  // 0: no resizing with the mouse
    TSkinWindow* Window = nullptr;  // not owned: the window owns the form
    TSkinResMenu* PopupMenu = nullptr;

    QColor Color() const;
    void SetColor(const QColor& Value);

    // A size change by the program: sides below the minimum become the
    // minimum; the window control follows at once.
    void SetFormSize(int Width, int Height);
    // Where a point relative to the form's top-left corner lies on the
    // resizing band.
    THitTest HitTest(QPoint Point) const;

    // The user's resizing: Edge is where the mouse went down, Cursor the
    // screen position; moves keep the minimum size with the opposite edge
    // fixed.
    void BeginResize(THitTest Edge, QPoint Cursor);
    void ResizeTo(QPoint Cursor);
    void EndResize() { FResizeEdge = THitTest::Client; }
    bool Resizing() const { return FResizeEdge != THitTest::Client; }

    // Key presses anywhere in the form, seen before the focused control
    // (Focus), once per press; true when the key was used and the control
    // is not to get it.
    std::function<bool(QKeyEvent&, QWidget& Focus)> OnKeyDown;
    // A key or mouse press reached the form or one of its controls.
    std::function<void()> OnInput;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    // The key press seen last and the control it was seen at, to tell its
    // way up through the parents from a new press.
    const QEvent* FKeyEvent = nullptr;
    quint64 FKeyTime = 0;
    QPointer<QWidget> FKeyWidget;

    THitTest FResizeEdge = THitTest::Client;
    QRect FResizeStart;
    QPoint FResizeCursor;
};

class TSkinWindow : public TVodaControl {
public:
    // A window is always top-level: Parent is not used.
    explicit TSkinWindow(QWidget* Parent = nullptr);
    ~TSkinWindow() override;

    void LoadFromXML(const TXMLNode& Element) override;

    // Fills the form's client area after the form changed size.
    void FitToForm();

    std::unique_ptr<TSkinForm> Form;

protected:
    void Resized() override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // False for a WINDOW element built inside another window: it lives in
    // its parent like a panel, and its own form neither hosts nor resizes it.
    bool HostedByForm() const;

    QCursor FSkinCursor;
};
