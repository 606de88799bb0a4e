// The skin's "Video" element: the control the picture is shown in. It
// attaches to the video window behind its link, shows the skin's logo while
// nothing plays, gives the engine a native child window to draw into (or
// paints the frames it is handed where no native window exists), and turns
// clicks, double clicks, the wheel and dropped files into commands. In full
// screen it takes Esc for leaving it and keeps the program's dialogs above
// the picture.
#pragma once

#include "VodaCtl.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

class QMimeData;
class TSkinResImage;
class TVideoSurface;
class TVideoWindow;

// Where a Logo-sized picture goes in an Area-sized control: shrunk to fit
// with its aspect ratio kept (sizes rounded), never enlarged, centred with
// the halvings truncated toward zero. Empty for an empty logo.
QRect LogoRect(QSize Logo, QSize Area);

enum class TClickAction { None, PlayPause, FullScreen };

// What clicks on the video mean. A click (a press and its release at one
// spot) waits for the desktop's double-click interval and plays or pauses
// only when no second press follows in that time; a double click toggles
// full screen and nothing else. Times are milliseconds of a steady clock.
class TClickDecision {
public:
    void Clicked(int64_t Now) { FClickAt = Now; }
    // The second press of a double click: a waiting click is dropped.
    TClickAction DoubleClicked();
    // PlayPause once, when a waiting click has waited Interval.
    TClickAction Due(int64_t Now, int64_t Interval);
    bool Waiting() const { return FClickAt.has_value(); }

private:
    std::optional<int64_t> FClickAt;
};

class TSkinVideo : public TVodaControl {
public:
    // A click (press and release at one spot) and a double click.
    static constexpr std::string_view ClickCommand = "Application.OpenPlayPause";
    static constexpr std::string_view FullScreenCommand = "Video.FullScreen";

    explicit TSkinVideo(QWidget* Parent = nullptr);
    ~TSkinVideo() override;

    // Attaches to the video window under the link once the skin is loaded;
    // detaches when the link loses it.
    void EntityChanged(TEntityHolder* Sender) override;
    void SkinLoaded() override;
    // "logo": the id of an IMAGE resource shown while nothing plays.
    void LoadFromXML(const TXMLNode& Element) override;

    TVideoWindow* VideoWindow() const { return FVideoWindow; }
    // Leaves the video window (its commands go); nothing when not attached.
    void DetachVideoWindow();

    // The native child window the engine's sink draws into, made on first
    // use; it covers the whole control and is shown while video plays
    // (unless frames are painted instead).
    uintptr_t Handle();
    QWidget* Surface() const;

    bool VideoActive() const { return FVideoActive; }
    void SetVideoActive(bool Active);
    // Frames mode: the newest frame, painted into the video rectangle.
    void ShowFrame(const QImage& Frame);
    const QImage& Frame() const { return FFrame; }

    // True in a window: a left press drags the window. False in full screen.
    bool DragWindow() const { return FDragWindow; }
    void SetDragWindow(bool Value);
    // Full screen: no window dragging, and Esc in the control's window
    // leaves full screen before any key binding sees it.
    void SetFullScreenMode(bool On);
    // The control's size when the skin was loaded.
    QSize DesignSize() const { return FDesignSize; }
    // The last left press, in screen coordinates.
    QPoint MouseDownPos() const { return FMouseDownPos; }
    TSkinResImage* Logo() const { return FLogo; }

    // The panels full screen reveals at the screen edges, or none.
    TVodaControl* LeftPanel() const { return FLeftPanel; }
    TVodaControl* TopPanel() const { return FTopPanel; }
    TVodaControl* RightPanel() const { return FRightPanel; }
    TVodaControl* BottomPanel() const { return FBottomPanel; }

    // The native window shows black around the video rectangle: called
    // after the rectangle moved, so no stale picture stays in the border.
    void ClearVideoBorder();

protected:
    void Paint(QPainter& Canvas) override;
    void Resized() override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void timerEvent(QTimerEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Attach and Detach set and clear FVideoWindow.
    friend class TVideoWindow;

    void Execute(std::string_view Link);
    void AttachTo(TEntityHolder* Sender);
    void UpdateSurface();
    bool AcceptsDrop(const QMimeData* Data) const;
    void ReleaseNativeWindows();
    bool FilterFullScreenEvent(QObject* Watched, QEvent* Event);

    TVideoWindow* FVideoWindow = nullptr;
    QPoint FMouseDownPos;
    TSkinResImage* FLogo = nullptr;  // not owned: the skin's IMAGE resource
    QSize FDesignSize;
    bool FDragWindow = true;
    TVodaControl* FLeftPanel = nullptr;
    TVodaControl* FTopPanel = nullptr;
    TVodaControl* FRightPanel = nullptr;
    TVodaControl* FBottomPanel = nullptr;
    bool FVideoActive = false;

    bool FSkinLoaded = false;
    // A left press on this control that its release has not ended yet.
    bool FLeftDown = false;
    TClickDecision FClicks;
    QBasicTimer FClickTimer;
    QElapsedTimer FClock;
    // Esc leaves full screen while this is set.
    bool FFullScreen = false;
    // A window shown over full screen, waiting to be framed by the window
    // manager so that the picture can go below it.
    static constexpr int StackRetryMs = 20;
    static constexpr int StackRetries = 50;
    QPointer<QWidget> FStackAbove;
    int FStackTries = 0;
    QBasicTimer FStackTimer;
    // A frame was handed over since video started: the control paints the
    // picture and the native window stays hidden.
    bool FFramesMode = false;
    QImage FFrame;
    // Deleted before the widget base, which would otherwise delete it as a child.
    std::unique_ptr<TVideoSurface> FSurface;
    // The top-level window the native window lives in, watched so that the
    // native windows go before the window they belong to.
    QPointer<QWidget> FSurfaceOwner;
};
