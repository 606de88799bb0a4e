// The meeting point of the skin's video control and the playing engine:
// it lives for the whole run as "Application.VideoWindow", holds the zoom,
// pan, native video size and full-screen state, registers the video
// commands while a control is attached, and calls the hooks the current
// engine installs. It knows no media framework.
#pragma once

#include "Entities.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class TSkinVideo;

// The rectangle of a NativeW x NativeH video inside an AreaW x AreaH area:
// letterboxed or pillarboxed to keep the aspect ratio, zoomed about the
// centre by Zoom (percent) and moved by Pan. Sizes round to nearest (ties
// to even), halvings truncate toward zero. Empty for an empty area or
// video, and for a zoom that leaves nothing to show.
QRect PlaceVideoRect(QPoint Native, QPoint Area, QPoint Zoom, QPoint Pan);

// The picture's shape a person chose for the file: the video's own, 4:3,
// 16:9, or whatever shape the control has ("Free").
enum class TVideoAspect { AsIs, Ratio4x3, Ratio16x9, Free };
// The aspect a "Video.AspectRatio" parameter names ("AsIs", "4:3", "16:9",
// "Free", in any letter case); none for anything else.
std::optional<TVideoAspect> ParseVideoAspect(std::string_view Text);
// The size the picture is shown at: its own for AsIs and Free; for 4:3 and
// 16:9 its height kept and its width made height x ratio, rounded.
QPoint AspectVideoSize(QPoint Native, TVideoAspect Aspect);
// The placement rule with a chosen aspect: Free fills the area, the others
// place AspectVideoSize; zoom and pan apply as always.
QRect PlaceVideoRectAs(QPoint Native, TVideoAspect Aspect, QPoint Area, QPoint Zoom, QPoint Pan);
// The percent of a "Video.Scale" parameter: a whole number from MinScale to
// MaxScale; none for anything else.
constexpr int MinScale = 10;
constexpr int MaxScale = 400;
std::optional<int> ParseVideoScale(std::string_view Text);

// Percent x VideoSize / 100 in each direction, in integers; never negative.
QSize ScaledVideoSize(QPoint VideoSize, int Percent);
// The window size that makes a control of ControlSize inside a window of
// WindowSize exactly Wanted; a side of 0 in Wanted means the control's
// size in the skin (DesignSize).
QSize WindowSizeForControl(QSize Wanted, QSize DesignSize, QSize WindowSize, QSize ControlSize);
// Where the window at WindowPos goes so that the control, now at
// ControlOnScreen, is centred on Screen; the halvings truncate toward zero.
QPoint CenteredWindowPos(QRect ControlOnScreen, QRect Screen, QPoint WindowPos);
// Where a window whose frame is Frame goes so that it lies wholly inside
// Available (a screen's work area): moved in on each axis where it fits,
// left where it is on an axis where it does not.
QPoint WindowPosInside(QRect Frame, QRect Available);
// The picture size that lets a window adding Chrome around the picture fit
// into Available: Video itself when it fits, else shrunk with its shape
// kept (never below 1 x 1); unchanged when nothing is left for a picture.
QSize VideoSizeThatFits(QSize Video, QSize Chrome, QSize Available);

// Which edge panels full screen shows with the cursor at Cursor on Screen:
// a panel shows while the cursor is within its width (left, right) or
// height (top, bottom) of its screen edge.
struct TEdgePanels {
    bool Left = false;
    bool Top = false;
    bool Right = false;
    bool Bottom = false;
    bool operator==(const TEdgePanels&) const = default;
};
TEdgePanels EdgePanelsAt(QPoint Cursor, QRect Screen, int LeftWidth, int TopHeight, int RightWidth, int BottomHeight);

// One timer tick of the cursor in full screen: while ticks are left the
// cursor stays and the count goes down; at 0 the cursor goes.
struct TCursorTick {
    int Countdown = 0;
    bool Show = true;
};
TCursorTick CursorTick(int Countdown);

class TVideoWindow : public TEntity {
public:
    // The name the application registers the video window under; the skin's
    // video control is linked to it.
    static constexpr std::string_view EntityName = "Application.VideoWindow";

    explicit TVideoWindow(TEntityManager* Entities);
    ~TVideoWindow() override;
    TVideoWindow(const TVideoWindow&) = delete;
    TVideoWindow& operator=(const TVideoWindow&) = delete;

    // False when a control is attached already. While one is, the video
    // commands ("Video.FullScreen", "Video.Original", "Video.ZoomX",
    // "Video.ZoomY", "Video.ZoomInc", "Video.ZoomDec", "Video.Scale",
    // "Video.AspectRatio") are registered.
    bool Attach(TSkinVideo* Control);
    // Only the attached control detaches; its commands go with it.
    void Detach(TSkinVideo* Control);
    TSkinVideo* Control() const { return FControl; }

    // The native window the engine draws into; 0 without a control.
    uintptr_t Handle() const;
    // The control's client size; (0, 0) without a control.
    QPoint VideoArea() const;
    // Resizes the window so that the control measures Percent of VideoSize
    // (in the chosen aspect).
    void SetScale(int Percent);
    // A new medium: the control at the native video size, centred on the
    // screen when the window's size changes; the scale and aspect chosen
    // for the previous file are forgotten. In full screen the window stays
    // as it is. Engines call it after setting VideoSize.
    void Layout();
    // True while nothing plays: the control shows the skin's logo; false
    // while an engine shows video.
    void ShowLogo(bool Show);
    // Ticks of "System.Timer" (100 ms) the cursor stays after the mouse
    // last moved in full screen.
    static constexpr int CursorTicks = 10;
    void ResetCursorCountdown() { FCursorCountdown = CursorTicks; }
    int CursorCountdown() const { return FCursorCountdown; }
    // True while "Video.FullScreen" is on; false without a control.
    bool FullScreen() const;
    // What the timer last decided for the cursor.
    bool CursorShown() const { return FCursorShown; }
    // The pointer moved over the control's window: the next tick reads its
    // place (a resting pointer costs the timer nothing).
    void PointerMoved() { FPointerMoved = true; }

    // Where the engine's video goes inside the control, by the placement
    // rule over the native size, the area, the zoom and the pan.
    QRect VideoRect() const;
    // The same for a picture of Native pixels (the engine's own size).
    QRect VideoRectFor(QPoint Native) const;
    // Frames mode: the newest frame, painted into VideoRect.
    void ShowFrame(const QImage& Frame);

    QPoint VideoSize = QPoint(480, 240);
    // Chosen with "Video.AspectRatio" and "Video.Scale" for the file playing;
    // kept until the next Layout (the next file).
    TVideoAspect Aspect = TVideoAspect::AsIs;
    int Scale = 100;
    QPoint Zoom = QPoint(100, 100);
    QPoint Pan = QPoint(0, 0);

    // Installed by the engine while it has video; any may be empty. The
    // mouse hooks get the cursor in the control's client coordinates.
    std::function<void()> OnAttach;
    std::function<void()> OnDetach;
    std::function<void()> OnResize;
    std::function<void(QPoint)> OnMouseMove;
    // True when the engine took the press (a DVD menu's button): the click
    // then toggles nothing.
    std::function<bool(QPoint)> OnMouseDown;
    // Installed by the application: shows or hides the mouse cursor over
    // the program's windows. Called only when the decision changes.
    std::function<void(bool)> OnShowCursor;

    // Called by the control.
    void ControlResized();
    // After Zoom or Pan changed: the engine places its video again and the
    // control clears the border around the new rectangle.
    void UpdatePlacement();

    // The window grows or shrinks so that the control measures Width x
    // Height (0 takes the control's size in the skin); the window keeps its
    // position.
    void SetControlSize(int Width, int Height);
    void KeepWindowOnScreen();
    // Moves the window, keeping its size, so that the control is centred on
    // the screen the window is on.
    void CenterOnScreen();
    // "Video.FullScreen": the control grows to the screen's size and is
    // centred on it (the rest of the window lies beyond the screen edges,
    // and the window manager is kept out of it meanwhile); back at the
    // native size at 100 %, not at the size before, the edge panels hidden.
    void ToggleFullScreen();
    // A file without video plays: the window takes back the size it had
    // before the first film of a run of films.
    void NoVideo();
    // In full screen, where the window stood before; none otherwise.
    std::optional<QRect> WindowedGeometry() const { return FullScreen() ? FWindowed : std::nullopt; }
    // No pan, zoom 100 %, the video at the chosen scale (100 % unless
    // "Video.Scale" chose another), centred: leaving full screen.
    void NativeSize();
    // Every "System.Timer" tick: outside full screen the cursor shows; in
    // full screen it goes after CursorTicks ticks without a mouse move, and
    // the edge panels show under the cursor.
    void OnTimer(TEntityHolder* Sender = nullptr);
    // In full screen, takes the window from the window manager again after
    // the toolkit gave it back (by showing it anew).
    void KeepFullScreen();

private:
    void RegisterEntities();
    void UnregisterEntities();

    void OnFullScreen(TEntityHolder* Sender);
    void OnOriginal(TEntityHolder* Sender);
    void OnZoomX(TEntityHolder* Sender);
    void OnZoomY(TEntityHolder* Sender);
    void ZoomStep(TEntityHolder* Sender);
    void OnScale(TEntityHolder* Sender);
    void OnAspect(TEntityHolder* Sender);
    void CoverScreen();
    void ApplyCursor(bool Show);
    void HideEdgePanels();

    TEntityManager* FEntities;
    std::unique_ptr<TBaseEntity> FZoomXEntity;
    std::unique_ptr<TBaseEntity> FZoomYEntity;
    // One entity under both "Video.ZoomInc" and "Video.ZoomDec".
    std::unique_ptr<TStringEntity> FZoomStepEntity;
    std::unique_ptr<TBaseEntity> FFullScreenEntity;
    std::unique_ptr<TBaseEntity> FOriginalEntity;
    std::unique_ptr<TStringEntity> FScaleEntity;
    std::unique_ptr<TStringEntity> FAspectEntity;
    TSkinVideo* FControl = nullptr;
    int FCursorCountdown = 0;
    bool FCursorShown = true;
    bool FPointerMoved = true;
    QPoint FPointer;
    std::optional<QSize> FSizeBeforeVideo;
    std::optional<QRect> FWindowed;
};
