#include "VideoWindow.h"

#include "FullScreenWindow.h"
#include "SkinVideo.h"
#include "SkinWnd.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// Placed coordinates and sizes are cut to this magnitude: a huge video size
// or zoom from outside must not overflow the rectangle's corners.
constexpr double PlaceLimit = double(1 << 28);

// Round to nearest, ties to even (the default floating-point rounding).
int RoundToInt(double Value)
{
    return static_cast<int>(std::nearbyint(std::clamp(Value, -PlaceLimit, PlaceLimit)));
}

int CutToPlaceLimit(int64_t Value)
{
    return static_cast<int>(std::clamp<int64_t>(Value, -int64_t(PlaceLimit), int64_t(PlaceLimit)));
}

int CutToInt(int64_t Value)
{
    return static_cast<int>(std::clamp<int64_t>(Value, INT_MIN, INT_MAX));
}

int CutToSide(int64_t Value)
{
    return static_cast<int>(std::clamp<int64_t>(Value, 0, INT_MAX));
}

constexpr std::string_view FullScreenName = "Video.FullScreen";
constexpr std::string_view OriginalName = "Video.Original";
constexpr std::string_view ZoomXName = "Video.ZoomX";
constexpr std::string_view ZoomYName = "Video.ZoomY";
constexpr std::string_view ZoomIncName = "Video.ZoomInc";
constexpr std::string_view ZoomDecName = "Video.ZoomDec";
constexpr std::string_view ScaleName = "Video.Scale";
constexpr std::string_view AspectName = "Video.AspectRatio";
constexpr int ZoomStepPercent = 5;
constexpr std::string_view TimerName = "System.Timer";

QScreen* ScreenOf(const QWidget* Window)
{
    if (QScreen* Screen = Window ? Window->screen() : nullptr)
        return Screen;
    return QGuiApplication::primaryScreen();
}

}  // namespace

QRect PlaceVideoRect(QPoint Native, QPoint Area, QPoint Zoom, QPoint Pan)
{
    if (Area.x() <= 0 || Area.y() <= 0 || Native.x() <= 0 || Native.y() <= 0)
        return {};
    const double Rw = double(Native.x()) / Area.x();
    const double Rh = double(Native.y()) / Area.y();
    int X, Y, W, H;
    if (Rh <= Rw) {
        // Relatively wider than the area: full width, bars above and below.
        X = 0;
        W = Area.x();
        H = RoundToInt(Native.y() / Rw);
        Y = (Area.y() - H) / 2;
    } else {
        Y = 0;
        H = Area.y();
        W = RoundToInt(Native.x() / Rh);
        X = (Area.x() - W) / 2;
    }
    const int ZoomedW = RoundToInt(double(W) * Zoom.x() / 100);
    const int ZoomedH = RoundToInt(double(H) * Zoom.y() / 100);
    // A zoom of 0 % or below (the zoom steps do not stop at the slider's
    // range) leaves nothing to place.
    if (ZoomedW <= 0 || ZoomedH <= 0)
        return {};
    const int Left = CutToPlaceLimit(int64_t(X) - (ZoomedW - W) / 2 + Pan.x());
    const int Top = CutToPlaceLimit(int64_t(Y) - (ZoomedH - H) / 2 + Pan.y());
    return QRect(Left, Top, ZoomedW, ZoomedH);
}

std::optional<TVideoAspect> ParseVideoAspect(std::string_view Text)
{
    const std::pair<std::string_view, TVideoAspect> Names[] = {{"AsIs", TVideoAspect::AsIs},
                                                               {"4:3", TVideoAspect::Ratio4x3},
                                                               {"16:9", TVideoAspect::Ratio16x9},
                                                               {"Free", TVideoAspect::Free}};
    for (const auto& [Name, Aspect] : Names)
        if (SameText(Text, Name))
            return Aspect;
    return std::nullopt;
}

QPoint AspectVideoSize(QPoint Native, TVideoAspect Aspect)
{
    switch (Aspect) {
    case TVideoAspect::Ratio4x3: return QPoint(RoundToInt(Native.y() * 4.0 / 3.0), Native.y());
    case TVideoAspect::Ratio16x9: return QPoint(RoundToInt(Native.y() * 16.0 / 9.0), Native.y());
    case TVideoAspect::AsIs:
    case TVideoAspect::Free: break;
    }
    return Native;
}

QRect PlaceVideoRectAs(QPoint Native, TVideoAspect Aspect, QPoint Area, QPoint Zoom, QPoint Pan)
{
    if (Native.x() <= 0 || Native.y() <= 0)
        return {};
    // A picture of the area's own shape fills it.
    return PlaceVideoRect(Aspect == TVideoAspect::Free ? Area : AspectVideoSize(Native, Aspect), Area, Zoom, Pan);
}

std::optional<int> ParseVideoScale(std::string_view Text)
{
    if (Text.empty() || Text.size() > 4 || Text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int Percent = 0;
    for (char C : Text)
        Percent = Percent * 10 + (C - '0');
    if (Percent < MinScale || Percent > MaxScale)
        return std::nullopt;
    return Percent;
}

QSize ScaledVideoSize(QPoint VideoSize, int Percent)
{
    return QSize(CutToSide(int64_t(Percent) * VideoSize.x() / 100), CutToSide(int64_t(Percent) * VideoSize.y() / 100));
}

QSize WindowSizeForControl(QSize Wanted, QSize DesignSize, QSize WindowSize, QSize ControlSize)
{
    const int64_t Width = Wanted.width() == 0 ? DesignSize.width() : Wanted.width();
    const int64_t Height = Wanted.height() == 0 ? DesignSize.height() : Wanted.height();
    return QSize(CutToSide(Width + WindowSize.width() - ControlSize.width()),
                 CutToSide(Height + WindowSize.height() - ControlSize.height()));
}

QPoint CenteredWindowPos(QRect ControlOnScreen, QRect Screen, QPoint WindowPos)
{
    const int64_t Left = Screen.x() + (int64_t(Screen.width()) - ControlOnScreen.width()) / 2;
    const int64_t Top = Screen.y() + (int64_t(Screen.height()) - ControlOnScreen.height()) / 2;
    return QPoint(CutToInt(WindowPos.x() + Left - ControlOnScreen.x()),
                  CutToInt(WindowPos.y() + Top - ControlOnScreen.y()));
}

QPoint WindowPosInside(QRect Frame, QRect Available)
{
    auto Inside = [](int64_t Pos, int64_t Size, int64_t Start, int64_t Length) {
        if (Size > Length)
            return Pos;
        return std::clamp(Pos, Start, Start + Length - Size);
    };
    return QPoint(CutToInt(Inside(Frame.x(), Frame.width(), Available.x(), Available.width())),
                  CutToInt(Inside(Frame.y(), Frame.height(), Available.y(), Available.height())));
}

QSize VideoSizeThatFits(QSize Video, QSize Chrome, QSize Available)
{
    const int64_t RoomWidth = int64_t(Available.width()) - Chrome.width();
    const int64_t RoomHeight = int64_t(Available.height()) - Chrome.height();
    if (Video.width() <= 0 || Video.height() <= 0 || RoomWidth <= 0 || RoomHeight <= 0)
        return Video;
    if (Video.width() <= RoomWidth && Video.height() <= RoomHeight)
        return Video;
    // The side that overflows most decides; the other follows its ratio.
    if (RoomWidth * Video.height() <= RoomHeight * Video.width())
        return QSize(CutToSide(RoomWidth), CutToSide(std::max<int64_t>(1, RoomWidth * Video.height() / Video.width())));
    return QSize(CutToSide(std::max<int64_t>(1, RoomHeight * Video.width() / Video.height())), CutToSide(RoomHeight));
}

TEdgePanels EdgePanelsAt(QPoint Cursor, QRect Screen, int LeftWidth, int TopHeight, int RightWidth, int BottomHeight)
{
    // Measured from the screen's own corner, so a second screen works alike.
    const int64_t X = int64_t(Cursor.x()) - Screen.x();
    const int64_t Y = int64_t(Cursor.y()) - Screen.y();
    TEdgePanels Panels;
    Panels.Left = X <= LeftWidth;
    Panels.Top = Y <= TopHeight;
    Panels.Right = int64_t(Screen.width()) - RightWidth <= X;
    Panels.Bottom = int64_t(Screen.height()) - BottomHeight <= Y;
    return Panels;
}

TCursorTick CursorTick(int Countdown)
{
    if (Countdown > 0)
        return {Countdown - 1, true};
    return {0, false};
}

// ---------------------------------------------------------------- window

TVideoWindow::TVideoWindow(TEntityManager* Entities) : FEntities(Entities) {}

TVideoWindow::~TVideoWindow()
{
    if (FControl)
        FControl->DetachVideoWindow();
    // The application takes the entity away first; should it not, the
    // registry must not keep pointing at a freed object.
    if (FEntities) {
        TEntityHolder* Holder = FEntities->GetHolder(EntityName);
        if (Holder->Entity == this)
            FEntities->SetEntity(EntityName, static_cast<TEntity*>(nullptr));
    }
}

bool TVideoWindow::Attach(TSkinVideo* Control)
{
    if (FControl || !Control)
        return false;
    FControl = Control;
    Control->FVideoWindow = this;
    if (OnAttach)
        OnAttach();
    RegisterEntities();
    if (FEntities)
        FEntities->Subscribe(TimerName, TEntityEvent(this, &TVideoWindow::OnTimer));
    UpdatePlacement();
    return true;
}

void TVideoWindow::Detach(TSkinVideo* Control)
{
    if (!FControl || Control != FControl)
        return;
    if (FEntities)
        FEntities->Unsubscribe(TimerName, TEntityEvent(this, &TVideoWindow::OnTimer));
    // A cursor hidden in full screen must not stay hidden without the control.
    ApplyCursor(true);
    if (FullScreen())
        FControl->SetFullScreenMode(false);
    UnregisterEntities();
    // The engine may still take its output off the control's window here.
    if (OnDetach)
        OnDetach();
    FControl->FVideoWindow = nullptr;
    FControl = nullptr;
}

void TVideoWindow::RegisterEntities()
{
    if (!FEntities)
        return;
    FFullScreenEntity = std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TVideoWindow::OnFullScreen));
    FOriginalEntity = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TVideoWindow::OnOriginal));
    FZoomXEntity = std::make_unique<TBaseEntity>(50, Zoom.x(), 300, TEntityEvent(this, &TVideoWindow::OnZoomX));
    FZoomYEntity = std::make_unique<TBaseEntity>(50, Zoom.y(), 300, TEntityEvent(this, &TVideoWindow::OnZoomY));
    FZoomStepEntity = std::make_unique<TStringEntity>(std::string(), TEntityEvent(this, &TVideoWindow::ZoomStep));
    FScaleEntity = std::make_unique<TStringEntity>(std::string(), TEntityEvent(this, &TVideoWindow::OnScale));
    FAspectEntity = std::make_unique<TStringEntity>(std::string(), TEntityEvent(this, &TVideoWindow::OnAspect));
    FEntities->SetEntity(FullScreenName, FFullScreenEntity.get());
    FEntities->SetEntity(OriginalName, FOriginalEntity.get());
    FEntities->SetEntity(ZoomXName, FZoomXEntity.get());
    FEntities->SetEntity(ZoomYName, FZoomYEntity.get());
    FEntities->SetEntity(ZoomIncName, FZoomStepEntity.get());
    FEntities->SetEntity(ZoomDecName, FZoomStepEntity.get());
    FEntities->SetEntity(ScaleName, FScaleEntity.get());
    FEntities->SetEntity(AspectName, FAspectEntity.get());
}

void TVideoWindow::UnregisterEntities()
{
    if (!FEntities)
        return;
    // Only slots still holding our entities are emptied: a name taken over
    // by someone else meanwhile keeps its new entity.
    auto Take = [this](std::string_view Name, TEntity* Entity) {
        if (Entity && FEntities->GetHolder(Name)->Entity == Entity)
            FEntities->SetEntity(Name, static_cast<TEntity*>(nullptr));
    };
    Take(AspectName, FAspectEntity.get());
    FAspectEntity.reset();
    Take(ScaleName, FScaleEntity.get());
    FScaleEntity.reset();
    Take(FullScreenName, FFullScreenEntity.get());
    FFullScreenEntity.reset();
    Take(OriginalName, FOriginalEntity.get());
    FOriginalEntity.reset();
    Take(ZoomIncName, FZoomStepEntity.get());
    Take(ZoomDecName, FZoomStepEntity.get());
    FZoomStepEntity.reset();
    Take(ZoomXName, FZoomXEntity.get());
    Take(ZoomYName, FZoomYEntity.get());
    FZoomXEntity.reset();
    FZoomYEntity.reset();
}

uintptr_t TVideoWindow::Handle() const { return FControl ? FControl->Handle() : 0; }

QPoint TVideoWindow::VideoArea() const
{
    return FControl ? QPoint(FControl->width(), FControl->height()) : QPoint(0, 0);
}

void TVideoWindow::SetScale(int Percent)
{
    if (!FControl)
        return;
    QSize Size = ScaledVideoSize(AspectVideoSize(VideoSize, Aspect), Percent);
    // A picture larger than the screen would push the window's controls
    // off it: the window is made as large as the screen allows instead.
    QWidget* Window = FControl->OwnerForm();
    if (QScreen* Screen = ScreenOf(Window); Screen && !FullScreen()) {
        const QSize Chrome = Window->frameGeometry().size() - FControl->size();
        Size = VideoSizeThatFits(Size, Chrome, Screen->availableGeometry().size());
    }
    SetControlSize(Size.width(), Size.height());
    KeepWindowOnScreen();
}

void TVideoWindow::Layout()
{
    // What was chosen for the previous file does not carry over.
    Aspect = TVideoAspect::AsIs;
    Scale = 100;
    if (!FControl)
        return;
    // The next film of a full-screen evening plays in full screen too; its
    // own size waits for the window to come back.
    if (FullScreen()) {
        Pan = QPoint(0, 0);
        UpdatePlacement();
        return;
    }
    QWidget* Window = FControl->OwnerForm();
    const QSize Before = Window ? Window->size() : QSize();
    if (!FSizeBeforeVideo && Window)
        FSizeBeforeVideo = Before;
    SetScale(100);
    // A window whose size stays also stays where the user put it.
    if (!Window || Window->size() != Before)
        CenterOnScreen();
    else
        KeepWindowOnScreen();
}

void TVideoWindow::NoVideo()
{
    const std::optional<QSize> Size = std::exchange(FSizeBeforeVideo, std::nullopt);
    QWidget* Window = FControl ? FControl->OwnerForm() : nullptr;
    if (!Size || !Window || FullScreen() || Window->size() == *Size)
        return;
    if (auto* Form = dynamic_cast<TSkinForm*>(Window))
        Form->SetFormSize(Size->width(), Size->height());
    else
        Window->resize(*Size);
    KeepWindowOnScreen();
}

void TVideoWindow::ShowLogo(bool Show)
{
    if (FControl)
        FControl->SetVideoActive(!Show);
}

QRect TVideoWindow::VideoRect() const { return VideoRectFor(VideoSize); }

QRect TVideoWindow::VideoRectFor(QPoint Native) const { return PlaceVideoRectAs(Native, Aspect, VideoArea(), Zoom, Pan); }

void TVideoWindow::ShowFrame(const QImage& Frame)
{
    if (FControl)
        FControl->ShowFrame(Frame);
}

void TVideoWindow::ControlResized() { UpdatePlacement(); }

void TVideoWindow::UpdatePlacement()
{
    if (OnResize)
        OnResize();
    if (FControl)
        FControl->ClearVideoBorder();
}

void TVideoWindow::SetControlSize(int Width, int Height)
{
    if (!FControl)
        return;
    QWidget* Window = FControl->OwnerForm();
    if (!Window)
        return;
    const QSize Size =
        WindowSizeForControl(QSize(Width, Height), FControl->DesignSize(), Window->size(), FControl->size());
    // A skin form keeps its minimum size and lays its window out at once.
    if (auto* Form = dynamic_cast<TSkinForm*>(Window))
        Form->SetFormSize(Size.width(), Size.height());
    else
        Window->resize(Size);
}

void TVideoWindow::CenterOnScreen()
{
    if (!FControl)
        return;
    QWidget* Window = FControl->OwnerForm();
    QScreen* Screen = ScreenOf(Window);
    if (!Window || !Screen)
        return;
    const QRect Control(FControl->mapToGlobal(QPoint(0, 0)), FControl->size());
    Window->move(CenteredWindowPos(Control, Screen->geometry(), Window->pos()));
    KeepWindowOnScreen();
}

void TVideoWindow::KeepWindowOnScreen()
{
    QWidget* Window = FControl ? FControl->OwnerForm() : nullptr;
    QScreen* Screen = ScreenOf(Window);
    if (!Window || !Screen || FullScreen())
        return;
    // The picture centred can push the rest of the window (a playlist
    // beside it) past the screen's edge: the whole window stays reachable.
    const QRect Frame(Window->pos(), Window->frameGeometry().size());
    const QPoint Inside = WindowPosInside(Frame, Screen->availableGeometry());
    if (Inside != Window->pos())
        Window->move(Inside);
}

bool TVideoWindow::FullScreen() const { return FFullScreenEntity && FFullScreenEntity->Value > 0; }

void TVideoWindow::ToggleFullScreen()
{
    if (!FEntities)
        return;
    // Any positive value counts as full screen, so a stray value still
    // toggles to a defined state.
    const int64_t Value = FEntities->GetValue(FullScreenName) > 0 ? 0 : 1;
    FEntities->SetValue(FullScreenName, Value);
    QWidget* Window = FControl ? FControl->OwnerForm() : nullptr;
    if (Value == 1) {
        if (Window)
            FWindowed = QRect(Window->pos(), Window->size());
        ResetCursorCountdown();
        PointerMoved();
        if (FControl)
            FControl->SetFullScreenMode(true);
        CoverScreen();
    } else {
        HideEdgePanels();
        ApplyCursor(true);
        GiveToWindowManager(Window, [this] { NativeSize(); });
        if (FControl)
            FControl->SetFullScreenMode(false);
    }
}

void TVideoWindow::NativeSize()
{
    Pan = QPoint(0, 0);
    Zoom = QPoint(100, 100);
    if (FEntities) {
        FEntities->SetValue(ZoomXName, 100);
        FEntities->SetValue(ZoomYName, 100);
    }
    if (FControl) {
        SetScale(Scale);
        CenterOnScreen();
    }
    UpdatePlacement();
}

void TVideoWindow::KeepFullScreen()
{
    QWidget* Window = FControl ? FControl->OwnerForm() : nullptr;
    if (FullScreen() && Window && !BypassesWindowManager(Window))
        CoverScreen();
}

void TVideoWindow::CoverScreen()
{
    // The control covers the screen and the rest of the window lies beyond
    // its edges, where no window manager may push it back from.
    QWidget* Window = FControl ? FControl->OwnerForm() : nullptr;
    TakeFromWindowManager(Window, [this, Window] {
        if (QScreen* Screen = ScreenOf(Window)) {
            SetControlSize(Screen->geometry().width(), Screen->geometry().height());
            CenterOnScreen();
        }
    });
}

void TVideoWindow::OnTimer(TEntityHolder*)
{
    QWidget* Window = FControl ? FControl->window() : nullptr;
    if (!FullScreen() || !Window || !Window->isActiveWindow()) {
        ApplyCursor(true);
        return;
    }
    const TCursorTick Tick = CursorTick(FCursorCountdown);
    FCursorCountdown = Tick.Countdown;
    bool Show = Tick.Show;

    QScreen* Screen = ScreenOf(Window);
    const QRect Area = Screen ? Screen->geometry() : QRect();
    auto Side = [](TVodaControl* Panel, bool Horizontal) {
        return Panel ? (Horizontal ? Panel->width() : Panel->height()) : 0;
    };
    if (FPointerMoved) {
        FPointerMoved = false;
        FPointer = QCursor::pos();
    }
    const TEdgePanels Panels = EdgePanelsAt(FPointer, Area, Side(FControl->LeftPanel(), true),
                                            Side(FControl->TopPanel(), false), Side(FControl->RightPanel(), true),
                                            Side(FControl->BottomPanel(), false));
    auto Reveal = [](TVodaControl* Panel, bool Visible) {
        if (!Panel || Panel->isVisible() == Visible)
            return;
        Panel->setVisible(Visible);
        // Above the picture, which lives in a native window of its own.
        if (Visible)
            Panel->raise();
    };
    Reveal(FControl->LeftPanel(), Panels.Left);
    Reveal(FControl->TopPanel(), Panels.Top);
    Reveal(FControl->RightPanel(), Panels.Right);
    Reveal(FControl->BottomPanel(), Panels.Bottom);
    // A revealed panel is there to be used: the cursor stays over it.
    for (TVodaControl* Panel : {FControl->LeftPanel(), FControl->TopPanel(), FControl->RightPanel(), FControl->BottomPanel()})
        if (Panel && Panel->isVisible())
            Show = true;
    ApplyCursor(Show);
}

void TVideoWindow::ApplyCursor(bool Show)
{
    // Only changes are passed on: the timer decides ten times a second.
    if (Show == FCursorShown)
        return;
    FCursorShown = Show;
    if (OnShowCursor)
        OnShowCursor(Show);
}

void TVideoWindow::HideEdgePanels()
{
    if (!FControl)
        return;
    for (TVodaControl* Panel : {FControl->LeftPanel(), FControl->TopPanel(), FControl->RightPanel(), FControl->BottomPanel()})
        if (Panel)
            Panel->hide();
}

void TVideoWindow::OnFullScreen(TEntityHolder*) { ToggleFullScreen(); }

void TVideoWindow::OnOriginal(TEntityHolder*)
{
    // The original size is 100 %, whatever scale was chosen before.
    Scale = 100;
    NativeSize();
}

void TVideoWindow::OnScale(TEntityHolder*)
{
    const std::optional<int> Percent = ParseVideoScale(FScaleEntity ? FScaleEntity->Text : std::string());
    if (!Percent)
        return;
    Scale = *Percent;
    // In full screen the choice waits for the window to come back.
    if (!FullScreen())
        SetScale(Scale);
    UpdatePlacement();
}

void TVideoWindow::OnAspect(TEntityHolder*)
{
    const std::optional<TVideoAspect> Chosen = ParseVideoAspect(FAspectEntity ? FAspectEntity->Text : std::string());
    if (!Chosen)
        return;
    // The window keeps its size; the picture takes the new shape inside it.
    Aspect = *Chosen;
    UpdatePlacement();
}

void TVideoWindow::OnZoomX(TEntityHolder*)
{
    if (FZoomXEntity)
        Zoom.setX(CutToInt(FZoomXEntity->Value));
    UpdatePlacement();
}

void TVideoWindow::OnZoomY(TEntityHolder*)
{
    if (FZoomYEntity)
        Zoom.setY(CutToInt(FZoomYEntity->Value));
    UpdatePlacement();
}

void TVideoWindow::ZoomStep(TEntityHolder* Sender)
{
    if (!FEntities || !Sender)
        return;
    Zoom = QPoint(CutToInt(FEntities->GetValue(ZoomXName)), CutToInt(FEntities->GetValue(ZoomYName)));
    // The holder's name tells the two commands apart; the step does not stop
    // at the slider's range.
    int Step = 0;
    if (SameText(Sender->Name, ZoomIncName))
        Step = ZoomStepPercent;
    else if (SameText(Sender->Name, ZoomDecName))
        Step = -ZoomStepPercent;
    Zoom = QPoint(CutToInt(int64_t(Zoom.x()) + Step), CutToInt(int64_t(Zoom.y()) + Step));
    FEntities->SetValue(ZoomXName, Zoom.x());
    FEntities->SetValue(ZoomYName, Zoom.y());
    UpdatePlacement();
}
