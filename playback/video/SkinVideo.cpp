#include "SkinVideo.h"

#include "Entities.h"
#include "FullScreenWindow.h"
#include "PList.h"
#include "SkinRes.h"
#include "SkinVocabulary.h"
#include "VideoWindow.h"
#include "XMLTree.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QWheelEvent>

#ifdef VALMORA_VIDEO_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// The window the engine's sink draws into. The toolkit never paints it
// (paint-on-screen without a paint engine), so nothing is drawn over the
// sink's picture; on X11 the server fills it with black wherever it is
// exposed or cleared. Mouse events pass on to the video control beneath.
class TVideoSurface : public QWidget {
public:
    explicit TVideoSurface(QWidget* Parent) : QWidget(Parent)
    {
        // The control and the window stay as they are: only this child
        // becomes a window of the windowing system.
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Moves without a button go on to the control as well.
        setMouseTracking(true);
        setAutoFillBackground(false);
    }

    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

namespace {

#ifdef VALMORA_VIDEO_XCB
xcb_connection_t* X11Connection()
{
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? X11->connection() : nullptr;
}
#endif

void SetBlackBackground(WId Window)
{
#ifdef VALMORA_VIDEO_XCB
    xcb_connection_t* Connection = X11Connection();
    if (!Connection || !Window)
        return;
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    const uint32_t Black = Screen ? Screen->black_pixel : 0;
    xcb_change_window_attributes(Connection, static_cast<xcb_window_t>(Window), XCB_CW_BACK_PIXEL, &Black);
    xcb_clear_area(Connection, 0, static_cast<xcb_window_t>(Window), 0, 0, 0, 0);
    xcb_flush(Connection);
#else
    (void)Window;
#endif
}

// Fills Area of the window with its background (black), without an expose.
void ClearArea(WId Window, const QRegion& Area)
{
#ifdef VALMORA_VIDEO_XCB
    xcb_connection_t* Connection = X11Connection();
    if (!Connection || !Window)
        return;
    for (const QRect& Part : Area)
        xcb_clear_area(Connection, 0, static_cast<xcb_window_t>(Window), static_cast<int16_t>(Part.x()),
                       static_cast<int16_t>(Part.y()), static_cast<uint16_t>(Part.width()),
                       static_cast<uint16_t>(Part.height()));
    xcb_flush(Connection);
#else
    (void)Window;
    (void)Area;
#endif
}

// The local files of a drop in drop order; other addresses are not files.
std::vector<std::string> DroppedFiles(const QMimeData* Data)
{
    std::vector<std::string> Paths;
    if (!Data || !Data->hasUrls())
        return Paths;
    for (const QUrl& Url : Data->urls())
        if (Url.isLocalFile())
            if (const QString Path = Url.toLocalFile(); !Path.isEmpty())
                Paths.push_back(QFile::encodeName(Path).toStdString());
    return Paths;
}

}  // namespace

QRect LogoRect(QSize Logo, QSize Area)
{
    if (Logo.width() <= 0 || Logo.height() <= 0)
        return {};
    const double Scale =
        std::min(double(std::max(Area.width(), 0)) / Logo.width(), double(std::max(Area.height(), 0)) / Logo.height());
    QSize Drawn = Logo;
    if (Scale < 1)
        Drawn = QSize(static_cast<int>(std::nearbyint(Logo.width() * Scale)),
                      static_cast<int>(std::nearbyint(Logo.height() * Scale)));
    return QRect((Area.width() - Drawn.width()) / 2, (Area.height() - Drawn.height()) / 2, Drawn.width(),
                 Drawn.height());
}

TClickAction TClickDecision::DoubleClicked()
{
    FClickAt.reset();
    return TClickAction::FullScreen;
}

TClickAction TClickDecision::Due(int64_t Now, int64_t Interval)
{
    if (!FClickAt || Now - *FClickAt < Interval)
        return TClickAction::None;
    FClickAt.reset();
    return TClickAction::PlayPause;
}

TSkinVideo::TSkinVideo(QWidget* Parent) : TVodaControl(Parent)
{
    // Moves without a button matter too: they wake the cursor in full screen.
    setMouseTracking(true);
    FClock.start();
    // On the application, and after the skin window's own key preview (the
    // window is made before its controls), so this filter hears a key
    // first. Installed once here: a filter installed while a key is being
    // filtered would make the application hand that key on twice.
    if (qApp)
        qApp->installEventFilter(this);
}

TSkinVideo::~TSkinVideo()
{
    DetachVideoWindow();
    if (qApp)
        qApp->removeEventFilter(this);
}

void TSkinVideo::LoadFromXML(const TXMLNode& Element)
{
    TVodaControl::LoadFromXML(Element);
    FLogo = nullptr;
    if (const std::string Id = Element.AttributeValue(SkinAttr::Logo.Name); !Id.empty() && Resources)
        FLogo = dynamic_cast<TSkinResImage*>(Resources->FindResource(TSkinResKind::Image, Id));
    update();
}

void TSkinVideo::SkinLoaded()
{
    TVodaControl::SkinLoaded();
    FDesignSize = size();
    FSkinLoaded = true;
    AttachTo(Holder);
    ShowHint = false;
    FLeftPanel = FindControl("LeftVideoPanel");
    FTopPanel = FindControl("TopVideoPanel");
    FRightPanel = FindControl("RightVideoPanel");
    FBottomPanel = FindControl("BottomVideoPanel");
    setAcceptDrops(true);
}

void TSkinVideo::EntityChanged(TEntityHolder* Sender)
{
    TVodaControl::EntityChanged(Sender);
    if (FVideoWindow && (!Sender || Sender->Entity != FVideoWindow))
        DetachVideoWindow();
    // While the skin is still being built the control waits: it attaches
    // once, complete, when the skin is loaded.
    if (!FVideoWindow && FSkinLoaded)
        AttachTo(Sender);
}

void TSkinVideo::AttachTo(TEntityHolder* Sender)
{
    if (auto* Window = Sender ? dynamic_cast<TVideoWindow*>(Sender->Entity) : nullptr)
        Window->Attach(this);
}

void TSkinVideo::DetachVideoWindow()
{
    if (FVideoWindow)
        FVideoWindow->Detach(this);
}

uintptr_t TSkinVideo::Handle()
{
    if (!FSurface) {
        // The native window makes the control's other children (the edge
        // panels) windows too, so that they stay above the video; none of
        // them may turn the control and the skin window into windows.
        for (QObject* Child : children())
            if (Child->isWidgetType())
                static_cast<QWidget*>(Child)->setAttribute(Qt::WA_DontCreateNativeAncestors);
        FSurface = std::make_unique<TVideoSurface>(this);
        FSurface->setGeometry(rect());
        // Below the edge panels, which are children of the control too.
        FSurface->lower();
        SetBlackBackground(FSurface->winId());
        UpdateSurface();
        // Watched through the application-wide filter.
        FSurfaceOwner = OwnerForm();
    }
    return static_cast<uintptr_t>(FSurface->winId());
}

QWidget* TSkinVideo::Surface() const { return FSurface.get(); }

bool TSkinVideo::eventFilter(QObject* Watched, QEvent* Event)
{
    if (FFullScreen && FilterFullScreenEvent(Watched, Event))
        return true;
    // A skin window leaves its form before the form is destroyed; the native
    // windows in the control must not outlive the form's own window.
    if (Watched == FSurfaceOwner && Event->type() == QEvent::ChildRemoved)
        if (QObject* Child = static_cast<QChildEvent*>(Event)->child(); Child && Child->isWidgetType())
            if (static_cast<QWidget*>(Child)->isAncestorOf(this))
                ReleaseNativeWindows();
    return TVodaControl::eventFilter(Watched, Event);
}

void TSkinVideo::ReleaseNativeWindows()
{
    // The engine lets go of the window first: its sink must not draw into a
    // window that is gone.
    DetachVideoWindow();
    FSurfaceOwner = nullptr;
    // The native window and the panels made native with it are freed while
    // the window they belong to still exists.
    destroy(false, true);
    FSurface.reset();
}

void TSkinVideo::UpdateSurface()
{
    if (FSurface)
        FSurface->setVisible(FVideoActive && !FFramesMode);
}

void TSkinVideo::SetVideoActive(bool Active)
{
    FVideoActive = Active;
    if (!Active) {
        // The next video decides again how it is shown.
        FFramesMode = false;
        FFrame = QImage();
    }
    UpdateSurface();
    update();
}

void TSkinVideo::ShowFrame(const QImage& Frame)
{
    FFrame = Frame;
    if (!FFramesMode) {
        FFramesMode = true;
        UpdateSurface();
    }
    update();
}

void TSkinVideo::SetDragWindow(bool Value)
{
    FDragWindow = Value;
    Draggable = Value;
}

void TSkinVideo::SetFullScreenMode(bool On)
{
    SetDragWindow(!On);
    FFullScreen = On;
}

namespace {

// A window of the program that the window manager stacks: skin windows and
// dialogs, not menus and tips (which stack above everything by themselves).
bool IsStackedWindow(const QWidget* Widget)
{
    if (!Widget->isWindow())
        return false;
    const Qt::WindowType Type = Widget->windowType();
    return Type != Qt::Popup && Type != Qt::ToolTip && Type != Qt::SplashScreen && Type != Qt::Desktop;
}

}  // namespace

bool TSkinVideo::FilterFullScreenEvent(QObject* Watched, QEvent* Event)
{
    if (!Watched->isWidgetType() || !FVideoWindow || !FVideoWindow->FullScreen())
        return false;
    auto* Target = static_cast<QWidget*>(Watched);
    QWidget* Own = window();
    switch (Event->type()) {
    case QEvent::KeyPress: {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        if (Target->window() != Own || Key->key() != Qt::Key_Escape || Key->modifiers() != Qt::NoModifier)
            return false;
        Execute(FullScreenCommand);
        return true;
    }
    case QEvent::Show:
        if (Target == Own) {
            // Shown again by the toolkit (a change of its window flags hides
            // and shows it): the window manager has it again and must lose
            // it again.
            QTimer::singleShot(0, this, [this] {
                if (FVideoWindow)
                    FVideoWindow->KeepFullScreen();
            });
        } else if (IsStackedWindow(Target)) {
            // A dialog opened from full screen: the picture goes below it
            // once the window manager has framed it.
            FStackAbove = Target;
            FStackTries = 0;
            FStackTimer.start(StackRetryMs, this);
        }
        return false;
    case QEvent::MouseMove:
    case QEvent::Enter:
        // Over the picture, a panel or a button of one: the edge panels
        // follow the pointer.
        if (Target->window() == Own)
            FVideoWindow->PointerMoved();
        return false;
    case QEvent::Hide:
        if (Target != Own && IsStackedWindow(Target)) {
            const QWidgetList Windows = QApplication::topLevelWidgets();
            const bool OtherShown = std::any_of(Windows.begin(), Windows.end(), [&](QWidget* Window) {
                return Window != Own && Window != Target && Window->isVisible() && IsStackedWindow(Window);
            });
            if (!OtherShown)
                StackOnTop(Own);
        }
        return false;
    default:
        return false;
    }
}

void TSkinVideo::ClearVideoBorder()
{
    if (!FSurface || !FSurface->internalWinId())
        return;
    const QRect Video = FVideoWindow ? FVideoWindow->VideoRect() : QRect();
    ClearArea(FSurface->internalWinId(), QRegion(FSurface->rect()) - QRegion(Video));
}

void TSkinVideo::Paint(QPainter& Canvas)
{
    TVodaControl::Paint(Canvas);
    if (FVideoActive) {
        if (FFramesMode && !FFrame.isNull() && FVideoWindow)
            if (const QRect Target = FVideoWindow->VideoRect(); !Target.isEmpty())
                Canvas.drawImage(Target, FFrame);
        return;
    }
    if (!FLogo || !FLogo->Bitmap || FLogo->Bitmap->isNull())
        return;
    const QRect Target = LogoRect(FLogo->Bitmap->size(), size());
    if (Target.isEmpty())
        return;
    // The skin's double-size picture on a screen that draws from it; only a
    // logo shrunk to fit is smoothed, one at its size stays sharp.
    const int Scale = ArtScale(Canvas.device()->devicePixelRatioF(), FLogo->Double != nullptr);
    const QImage& Picture = Scale == 2 ? *FLogo->Double : *FLogo->Bitmap;
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, Target.size() * Scale != Picture.size());
    Canvas.drawImage(Target, Picture);
}

void TSkinVideo::Resized()
{
    TVodaControl::Resized();
    if (FSurface)
        FSurface->setGeometry(rect());
    if (FVideoWindow)
        FVideoWindow->ControlResized();
}

void TSkinVideo::Execute(std::string_view Link)
{
    if (Resources && Resources->Entities)
        Resources->Entities->Execute(Link);
}

void TSkinVideo::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton) {
        TVodaControl::mousePressEvent(Event);
        return;
    }
    // In a window the press drags it; in full screen it does not.
    if (FDragWindow)
        TVodaControl::mousePressEvent(Event);
    FMouseDownPos = Event->globalPosition().toPoint();
    const bool Taken = FVideoWindow && FVideoWindow->OnMouseDown && FVideoWindow->OnMouseDown(Event->position().toPoint());
    FLeftDown = !Taken;
    Event->accept();
}

void TSkinVideo::mouseMoveEvent(QMouseEvent* Event)
{
    TVodaControl::mouseMoveEvent(Event);
    if (FVideoWindow) {
        FVideoWindow->ResetCursorCountdown();
        FVideoWindow->PointerMoved();
        if (FVideoWindow->OnMouseMove)
            FVideoWindow->OnMouseMove(Event->position().toPoint());
    }
    Event->accept();
}

void TSkinVideo::mouseReleaseEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) {
        const bool Click = FLeftDown && Event->globalPosition().toPoint() == FMouseDownPos;
        FLeftDown = false;
        // A drag moved the window under the cursor: the cursor is elsewhere
        // on the screen and nothing is executed. A click waits to see
        // whether it is the first half of a double click.
        if (Click) {
            FClicks.Clicked(FClock.elapsed());
            FClickTimer.start(QApplication::doubleClickInterval(), Qt::PreciseTimer, this);
        }
    }
    Event->accept();
}

void TSkinVideo::mouseDoubleClickEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) {
        // The release that ends the double click is no click of its own.
        FLeftDown = false;
        FClickTimer.stop();
        if (FClicks.DoubleClicked() == TClickAction::FullScreen)
            Execute(FullScreenCommand);
    }
    Event->accept();
}

void TSkinVideo::timerEvent(QTimerEvent* Event)
{
    if (Event->timerId() == FStackTimer.timerId()) {
        if (!FStackAbove || StackBelow(window(), FStackAbove) || ++FStackTries >= StackRetries)
            FStackTimer.stop();
        return;
    }
    if (Event->timerId() != FClickTimer.timerId()) {
        TVodaControl::timerEvent(Event);
        return;
    }
    FClickTimer.stop();
    const int64_t Interval = QApplication::doubleClickInterval();
    if (FClicks.Due(FClock.elapsed(), Interval) == TClickAction::PlayPause)
        Execute(ClickCommand);
    else if (FClicks.Waiting())
        // A timer may fire a little early: the click waits out the rest.
        FClickTimer.start(1, Qt::PreciseTimer, this);
}

void TSkinVideo::wheelEvent(QWheelEvent* Event)
{
    // Handled here: the window's own wheel commands do not run as well.
    Event->accept();
    const QPoint Delta = Event->angleDelta();
    // Only turns of the vertical wheel count: a sideways wheel and the empty
    // start and end events of touchpad scrolling do not.
    if (Delta.y() == 0 && (Delta.x() != 0 || Event->phase() != Qt::NoScrollPhase))
        return;
    Execute(Delta.y() > 0 ? "Audio.VolumeUp" : "Audio.VolumeDown");
}

namespace {

TPlayList* PlayListOf(const TSkinResManager* Resources)
{
    if (!Resources || !Resources->Entities)
        return nullptr;
    return dynamic_cast<TPlayList*>(Resources->Entities->GetHolder(TPlayList::EntityName)->Entity);
}

}  // namespace

bool TSkinVideo::AcceptsDrop(const QMimeData* Data) const
{
    return PlayListOf(Resources) && !DroppedFiles(Data).empty();
}

void TSkinVideo::dragEnterEvent(QDragEnterEvent* Event)
{
    if (AcceptsDrop(Event->mimeData()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TSkinVideo::dragMoveEvent(QDragMoveEvent* Event)
{
    if (AcceptsDrop(Event->mimeData()))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TSkinVideo::dropEvent(QDropEvent* Event)
{
    const std::vector<std::string> Paths = DroppedFiles(Event->mimeData());
    TPlayList* List = PlayListOf(Resources);
    if (Paths.empty() || !List) {
        Event->ignore();
        return;
    }
    // The dropped files replace the list and the first of them plays.
    Event->acceptProposedAction();
    if (List->ReplaceWith(Paths))
        Execute("PlayList.Load(Next)");
}
