#include "PlayerQT.h"

#include "MultiLog.h"
#include "SubtitleText.h"
#include "SubtitleTracks.h"
#include "TextUtils.h"
#include "SkinVideo.h"
#include "VideoWindow.h"

#include "Paths.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPlatformSurfaceEvent>
#include <QTimer>
#include <QWheelEvent>

#ifdef VALMORA_ENGINE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>

namespace {

// The library counts seconds; the movie's time values count thousandths.
constexpr int64_t MpvTimeScale = 1000;
// A movie that has neither loaded nor failed by then counts as failed.
constexpr int LoadTimeoutMs = 10000;
constexpr uint64_t EndOfFileReply = 1;
constexpr uint64_t OpenedReply = 2;
// The size a movie's picture is given until its first picture tells it.
constexpr int64_t UnknownMovieWidth = 320, UnknownMovieHeight = 240;

// Waits until the X server has done everything asked of it so far. The
// library makes its own window inside the movie window through a connection
// of its own; the movie window must exist on the server by then.
void SyncWindowSystem()
{
#ifdef VALMORA_ENGINE_XCB
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* Connection = X11 ? X11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
#endif
}

// The reason (a LoadReason key) for a movie the library did not load, from
// the library's error and whether the file can be read at all.
const char* MovieLoadReason(int Error, bool Readable)
{
    if (Error == MPV_ERROR_UNKNOWN_FORMAT)
        return LoadReason::NotMedia;
    if (Error == MPV_ERROR_LOADING_FAILED && !Readable)
        return LoadReason::Unreadable;
    return LoadReason::Failed;
}

// The reason for a movie the library stopped while playing.
const char* MoviePlayReason(int Error)
{
    switch (Error) {
    case MPV_ERROR_AO_INIT_FAILED:
    case MPV_ERROR_VO_INIT_FAILED:
        return LoadReason::PlayOutput;
    // The decoders of every stream gave up.
    case MPV_ERROR_NOTHING_TO_PLAY:
        return LoadReason::PlayDecoder;
    case MPV_ERROR_LOADING_FAILED:
    case MPV_ERROR_UNKNOWN_FORMAT:
        return LoadReason::PlayRead;
    default:
        return LoadReason::PlayFailed;
    }
}

}  // namespace

int64_t MovieSeekValue(int64_t Target, int64_t Scale)
{
    const int64_t Value = std::llround(static_cast<long double>(Target) * Scale / OneSecond);
    return Value / Scale * Scale;
}

int64_t EngineTime(int64_t MovieValue, int64_t Scale)
{
    if (Scale == 0)
        return 0;
    return std::llround(static_cast<long double>(MovieValue) / Scale * OneSecond);
}

void SeekMovie(TMovieClock& Clock, int64_t Target)
{
    if (const int64_t Scale = Clock.TimeScale(); Scale != 0)
        Clock.SetMovieTime(MovieSeekValue(Target, Scale));
}

int64_t MoviePosition(TMovieClock& Clock)
{
    const int64_t Scale = Clock.TimeScale();
    return Scale == 0 ? 0 : EngineTime(Clock.MovieTime(), Scale);
}

int64_t MovieLength(TMovieClock& Clock)
{
    const int64_t Scale = Clock.TimeScale();
    return Scale == 0 ? 10 : EngineTime(Clock.MovieDuration(), Scale);
}

// ---------------------------------------------------------------- window

TQTVideoWnd::TQTVideoWnd(QWindow* Parent) : QWindow(Parent)
{
    // A click must not take the keyboard from the skin window.
    setFlag(Qt::WindowDoesNotAcceptFocus);
}

bool TQTVideoWnd::event(QEvent* Event)
{
    if (OnMessage && OnMessage(Event))
        return true;
    return QWindow::event(Event);
}

// ---------------------------------------------------------------- watch

TNativeWindowWatch::TNativeWindowWatch(QWindow* Watched, std::function<void()> OnDestroy,
                                       std::function<void()> OnCreate)
    : FWatched(Watched), FOnDestroy(std::move(OnDestroy)), FOnCreate(std::move(OnCreate))
{
    if (Watched)
        Watched->installEventFilter(this);
}

TNativeWindowWatch::~TNativeWindowWatch()
{
    if (FWatched)
        FWatched->removeEventFilter(this);
}

bool TNativeWindowWatch::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FWatched && Event->type() == QEvent::PlatformSurface) {
        switch (static_cast<QPlatformSurfaceEvent*>(Event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            if (FOnDestroy)
                FOnDestroy();
            break;
        case QPlatformSurfaceEvent::SurfaceCreated:
            if (FOnCreate)
                FOnCreate();
            break;
        }
    }
    return false;
}

// ---------------------------------------------------------------- clock

// The library's playback time as the movie's clock: thousandths of a second
// while a movie is open, no time scale otherwise.
class TPlayerQT::TClock : public TMovieClock {
public:
    explicit TClock(TPlayerQT& Player) : FPlayer(Player) {}
    int64_t TimeScale() override
    {
        return FPlayer.FMovie && FPlayer.FQuickTime->GetProperty ? MpvTimeScale : 0;
    }
    int64_t MovieTime() override { return Read("time-pos"); }
    int64_t MovieDuration() override { return Read("duration"); }
    void SetMovieTime(int64_t Value) override
    {
        if (!FPlayer.FMovie || !FPlayer.FQuickTime->Command)
            return;
        // A negative absolute seek would count from the end of the movie.
        const std::string Seconds = std::to_string(double(std::max<int64_t>(Value, 0)) / MpvTimeScale);
        const char* Args[] = {"seek", Seconds.c_str(), "absolute", nullptr};
        FPlayer.FQuickTime->Command(FPlayer.FMovie, Args);
    }

private:
    int64_t Read(const char* Name)
    {
        double Seconds = 0;
        return FPlayer.GetDouble(Name, Seconds) ? std::llround(Seconds * MpvTimeScale) : 0;
    }
    TPlayerQT& FPlayer;
};

// ---------------------------------------------------------------- engine

TPlayerQT::TPlayerQT(TPlayerContext Context, std::vector<std::string> Candidates)
    : TPlayer(Context), FQuickTime(std::make_unique<TQTHelper>(std::move(Candidates))),
      FClock(std::make_unique<TClock>(*this))
{
}

TPlayerQT::~TPlayerQT()
{
    // Closed here, while the library and the windows still exist.
    Close();
    ReleaseMovie();
}

TVideoWindow* TPlayerQT::VideoWindow()
{
    return dynamic_cast<TVideoWindow*>(Entities().GetHolder("Application.VideoWindow")->Entity);
}

bool TPlayerQT::LoadLibrary() { return FQuickTime->Load(); }

// One load of a movie: the library's answer and the file's own facts, which
// are read on a thread of their own because a user's file may not answer.
struct TPlayerQT::TMovieLoad {
    std::string FileName;
    bool FormatRead = false;
    bool Answered = false;
    int Error = 0;
    std::string Detail;
    bool FactsIn = false;
    bool Readable = false;
    std::string Title;
    // The watchdog's timer lives on it. Deleted later: the load may end
    // inside that timer's own call.
    std::unique_ptr<QObject> Watch = std::make_unique<QObject>();
    ~TMovieLoad() { Watch.release()->deleteLater(); }
};

void TPlayerQT::DoStartLoad(const std::string& FileName)
{
    LogWrite("+TPlayerQT.DoLoadFile(" + FileName + ")");
    // The previous movie's format is no guide to this one.
    FHasVideo = FHasAudio = false;
    FMovieWidth = FMovieHeight = 0;
    FOwnOutput = false;
    std::string Detail;
    if (!OpenMovie(FileName, Detail)) {
        ReleaseMovie();
        LogWrite("-TPlayerQT.DoLoadFile(" + FileName + ")");
        TLoadOutcome Outcome;
        Outcome.Reason = LoadReason::Failed;
        Outcome.Detail = Detail;
        SettleLoad(std::move(Outcome));
        return;
    }
    FLoad = std::make_shared<TMovieLoad>();
    FLoad->FileName = FileName;
    const std::weak_ptr<TMovieLoad> Load = FLoad;
    QTimer::singleShot(LoadTimeoutMs, FLoad->Watch.get(), [this, Load] {
        if (const std::shared_ptr<TMovieLoad> Running = Load.lock(); Running && Running == FLoad)
            GiveUpLoad();
    });
    // The file's title (the player's own reading of its tags) and whether
    // it can be read at all, which tells a gone file from one the library
    // could not open. The thread ends on its own; its answer is dropped
    // when the load is no longer the one it was read for.
    std::thread([this, Load, FileName] {
        const bool Readable = FileReadable(FileName);
        std::string Title = Readable ? ReadMediaTitle(FileName) : PlayerTitle(FileName, {}, {});
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, Load, Readable, Title = std::move(Title)]() mutable {
                const std::shared_ptr<TMovieLoad> Running = Load.lock();
                if (!Running || Running != FLoad)
                    return;
                Running->FactsIn = true;
                Running->Readable = Readable;
                Running->Title = std::move(Title);
                FinishLoad();
            },
            Qt::QueuedConnection);
    }).detach();
}

void TPlayerQT::DoCancelLoad()
{
    LogWrite("TPlayerQT.DoCancelLoad(" + (FLoad ? FLoad->FileName : std::string()) + ")");
    FLoad.reset();
    ReleaseMovie();
}

bool TPlayerQT::OpenMovie(const std::string& FileName, std::string& Detail)
{
    if (!FQuickTime->Load()) {
        Detail = "the movie library cannot be loaded";
        return false;
    }
    LogWrite("TPlayerQT.DoLoadFile:Load=" + FQuickTime->LoadedFrom());
    // Without its wake-up nothing would tell that the movie loaded, and
    // without terminate its client could not be ended.
    if (!FQuickTime->Create || !FQuickTime->Initialize || !FQuickTime->Command || !FQuickTime->WaitEvent ||
        !FQuickTime->SetWakeupCallback || !FQuickTime->TerminateDestroy) {
        Detail = "the movie library lacks an entry point the engine needs";
        return false;
    }
    // The library refuses to start under a locale whose numbers are not
    // written the C way; the program itself never formats through it.
    std::setlocale(LC_NUMERIC, "C");
    FMovie = FQuickTime->CreateClient();
    if (!FMovie) {
        LogWrite("TPlayerQT.DoLoadFile:Create failed");
        Detail = "the movie library made no client";
        return false;
    }
    // Receives what is handed to the main loop while the movie is open; a
    // wake-up still queued for the previous movie went with its target.
    FWakeTarget = std::make_unique<QObject>();
    FDrainQueued = false;
    TVideoWindow* Window = VideoWindow();
    CreateMovieWindow(Window);
    if (FMovieWindow) {
        int64_t Id = static_cast<int64_t>(FMovieWindow->winId());
        if (FQuickTime->SetOption)
            FQuickTime->SetOption(FMovie, "wid", MPV_FORMAT_INT64, &Id);
        // The library's GPU output first, the plain X11 one where no GPU
        // output can start (no GPU, or only a software renderer), and that
        // one at once once a movie before found it so. Only the GPU
        // output's OpenGL flavour is tried: a failing Vulkan start closes
        // the process's descriptor 0, which may by then be someone's X
        // connection.
        FOwnOutput = Outputs && std::none_of(LibraryOptions.begin(), LibraryOptions.end(),
                                             [](const auto& Option) { return Option.first == "vo"; });
        SetOption("vo", Outputs ? Outputs->Ask() : "gpu,x11,");
        SetOption("gpu-api", "opengl");
    } else {
        // Without a window the library would open a window of its own.
        SetOption("vo", "null");
    }
    // The program has the keys, the mouse, the screen saver and the cursor;
    // the library draws the picture and plays the sound, nothing more.
    for (const auto& [Name, Value] : {std::pair{"terminal", "no"}, {"config", "no"}, {"load-scripts", "no"},
                                      {"osc", "no"}, {"input-default-bindings", "no"}, {"input-vo-keyboard", "no"},
                                      {"input-cursor", "no"}, {"input-media-keys", "no"}, {"cursor-autohide", "no"},
                                      {"stop-screensaver", "no"}, {"osd-level", "0"}, {"audio-display", "no"},
                                      {"ytdl", "no"}, {"load-stats-overlay", "no"}, {"load-osd-console", "no"},
                                      {"load-auto-profiles", "no"}, {"idle", "yes"}, {"pause", "yes"},
                                      // The end of the movie holds its last picture, so the
                                      // rewind that follows finds the movie still there.
                                      {"keep-open", "yes"},
                                      // Without a sound device the movie plays on in silence,
                                      // as with the main engine.
                                      {"audio-fallback-to-null", "yes"},
                                      // Subtitle files beside the movie, read as UTF-8 when
                                      // they are, in the user's charset otherwise.
                                      {"sub-auto", "fuzzy"}})
        SetOption(Name, Value);
    SetOption("sub-codepage", WindowsCharsetName(SubtitleReadingFrom(FContext.Settings).WindowsCharset).c_str());
    SetOption("sub-delay", std::to_string(SubtitleOffsetMs(FContext.Settings) / 1000.0).c_str());
    // The subtitles' look as the settings give it, as the main engine draws them.
    const TSubtitleLook Look = SubtitleLookFrom(Setting("Subtitles.Font"),
                                                static_cast<int>(DecimalFromText(Setting("Subtitles.Size"), 16)),
                                                static_cast<uint32_t>(DecimalFromText(Setting("Subtitles.Color"), 65535)));
    char Colour[16];
    std::snprintf(Colour, sizeof Colour, "#%06X", static_cast<unsigned>(Look.Rgb & 0xFFFFFF));
    SetOption("sub-color", Colour);
    SetOption("sub-font", Look.Font.c_str());
    // The library's sizes are for a 720-line picture; the player's for 200 lines a size unit.
    SetOption("sub-font-size", std::to_string(Look.Size * 720 / 200).c_str());
    for (const auto& [Name, Value] : LibraryOptions)
        SetOption(Name.c_str(), Value.c_str());
    const int Init = FQuickTime->Initialize(FMovie);
    LogResult("TPlayerQT.DoLoadFile:Initialize=", Init);
    if (Init < 0) {
        Detail = ErrorText(Init);
        return false;
    }
    if (FQuickTime->ObserveProperty)
        FQuickTime->ObserveProperty(FMovie, EndOfFileReply, "eof-reached", MPV_FORMAT_FLAG);
    // The library waits, once the file is open, until the engine has read
    // its streams: a file whose only stream no output takes would be ended,
    // its streams forgotten, by the time the engine reads them otherwise.
    if (FQuickTime->HookAdd && FQuickTime->HookContinue)
        FQuickTime->HookAdd(FMovie, OpenedReply, "on_preloaded", 0);
    FQuickTime->SetWakeupCallback(FMovie, &TPlayerQT::WakeUp, this);
    const char* Args[] = {"loadfile", FileName.c_str(), nullptr};
    const int Loaded = FQuickTime->Command(FMovie, Args);
    LogResult("TPlayerQT.DoLoadFile:loadfile=", Loaded);
    if (Loaded < 0) {
        Detail = ErrorText(Loaded);
        return false;
    }
    return true;
}

void TPlayerQT::LibraryAnswered(int Error, std::string Detail)
{
    FLoad->Answered = true;
    FLoad->Error = Error;
    FLoad->Detail = std::move(Detail);
    if (Error != 0) {
        LogResult("TPlayerQT.DoLoadFile:EndFile=", Error);
        // Nothing of the movie stays while the load waits for the file's facts.
        ReleaseMovie();
    }
    FinishLoad();
}

bool TPlayerQT::FinishLoad()
{
    if (!FLoad || !FLoad->Answered || !FLoad->FactsIn)
        return false;
    TLoadOutcome Outcome;
    const std::string FileName = FLoad->FileName;
    if (FLoad->Error == 0) {
        Outcome.Kind = TOutcomeKind::Loaded;
        Outcome.Title = std::move(FLoad->Title);
    } else {
        Outcome.Kind = TOutcomeKind::Failed;
        Outcome.Reason = MovieLoadReason(FLoad->Error, FLoad->Readable);
        Outcome.Detail = std::move(FLoad->Detail);
    }
    FLoad.reset();
    if (Outcome.Kind == TOutcomeKind::Loaded) {
        TakeLoadedMovie();
        // The library's events that came meanwhile were left waiting.
        QueueDrain();
    }
    LogWrite("-TPlayerQT.DoLoadFile(" + FileName + ")");
    SettleLoad(std::move(Outcome));
    return true;
}

void TPlayerQT::GiveUpLoad()
{
    const std::string FileName = FLoad->FileName;
    LogWrite("TPlayerQT.DoLoadFile: " + FileName + " did not load in time");
    FLoad.reset();
    ReleaseMovie();
    LogWrite("-TPlayerQT.DoLoadFile(" + FileName + ")");
    TLoadOutcome Outcome;
    Outcome.Reason = LoadReason::NoAnswer;
    Outcome.Detail = "the movie library did not answer in " + std::to_string(LoadTimeoutMs / 1000) + " s";
    SettleLoad(std::move(Outcome));
}

void TPlayerQT::TakeLoadedMovie()
{
    if (FHasVideo) {
        // A movie whose control went meanwhile shows when the next one comes.
        if (FParentWindow) {
            PlaceMovie();
            if (TVideoWindow* Window = VideoWindow())
                Window->ShowLogo(false);
        }
    } else {
        FSurfaceWatch.reset();
        FMovieWindow.reset();
        FParentWindow.reset();
    }
}

void TPlayerQT::VideoReconfigured()
{
    // The picture's own size, turned and shaped as shown.
    int64_t Width = 0, Height = 0;
    if (!FHasVideo || !GetInt("dwidth", Width) || !GetInt("dheight", Height) || Width <= 0 || Height <= 0 ||
        Width > INT32_MAX || Height > INT32_MAX || (Width == FMovieWidth && Height == FMovieHeight))
        return;
    LogWrite("TPlayerQT.VideoReconfigured:" + std::to_string(Width) + "x" + std::to_string(Height));
    FMovieWidth = static_cast<int32_t>(Width);
    FMovieHeight = static_cast<int32_t>(Height);
    if (TVideoWindow* Window = VideoWindow(); Window && !FLoad) {
        Window->VideoSize = QPoint(FMovieWidth, FMovieHeight);
        Window->Layout();
    }
}

void TPlayerQT::ReadMovieFormat()
{
    // The file's tracks, not the ones playing: on a machine without sound
    // output the library drops the audio track it could not open.
    int64_t Count = 0, Width = 0, Height = 0, Rotation = 0;
    bool VideoTrack = false;
    GetInt("track-list/count", Count);
    FHasAudio = false;
    for (int64_t I = 0; I < std::min<int64_t>(Count, 64); ++I) {
        const std::string Track = "track-list/" + std::to_string(I) + "/";
        const std::string Type = GetText((Track + "type").c_str());
        if (Type == "audio")
            FHasAudio = true;
        else if (Type == "video" && Width <= 0 && GetText((Track + "albumart").c_str()) != "yes") {
            VideoTrack = true;
            GetInt((Track + "demux-w").c_str(), Width);
            GetInt((Track + "demux-h").c_str(), Height);
            // The library shows a film stored on its side upright by itself;
            // the window takes the upright size.
            GetInt((Track + "demux-rotation").c_str(), Rotation);
        }
    }
    std::tie(Width, Height) = TurnedSize(static_cast<int>(std::clamp<int64_t>(Width, 0, INT32_MAX)),
                                         static_cast<int>(std::clamp<int64_t>(Height, 0, INT32_MAX)),
                                         static_cast<int>(Rotation % 360));
    // Some streams tell their size only with their first picture: the movie
    // still has video, and its window must stay, since the library is
    // about to draw into it. The size follows at the picture (VideoReconfigured).
    if (VideoTrack && (Width <= 0 || Height <= 0))
        std::tie(Width, Height) = std::pair(UnknownMovieWidth, UnknownMovieHeight);
    FMovieWidth = static_cast<int32_t>(Width);
    FMovieHeight = static_cast<int32_t>(Height);
    FHasVideo = FMovieWidth > 0 && FMovieHeight > 0 && FMovieWindow;
    LogWrite("TPlayerQT.DoLoadFile:Movie=" + std::to_string(FMovieWidth) + "x" + std::to_string(FMovieHeight) +
             (Rotation % 360 != 0 ? ", turned " + std::to_string(Rotation % 360) : std::string()) +
             (FHasAudio ? " with sound" : " without sound"));
}

void TMovieOutputs::Seen(const std::string& Output)
{
    // The X11 output after asking for the GPU one first: the GPU output did
    // not start. The GPU output after asking for the X11 one: the X11 one
    // did not, and the GPU output is worth its try again.
    if (Output == "x11")
        FGpuRefused = true;
    else if (Output == "gpu")
        FGpuRefused = false;
}

void TPlayerQT::NoteOutput(const std::string& Output)
{
    if (!FOwnOutput || !Outputs || Output.empty())
        return;
    const bool Refused = Outputs->GpuRefused();
    Outputs->Seen(Output);
    if (Outputs->GpuRefused() != Refused)
        LogWrite(std::string("TPlayerQT.Output: later movies ask for ") + Outputs->Ask());
}

void TPlayerQT::CreateMovieWindow(TVideoWindow* Window)
{
    if (!AdoptParent(Window))
        return;
    FMovieWindow = std::make_unique<TQTVideoWnd>(FParentWindow.get());
    // A single pixel until the movie has loaded, so that a load that fails
    // never covers the logo. Shown all the same: the library's picture does
    // not come back into a window that was hidden when its output started.
    FMovieWindow->setGeometry(0, 0, 1, 1);
    FMovieWindow->show();
    SyncWindowSystem();
}

bool TPlayerQT::AdoptParent(TVideoWindow* Window)
{
    const uintptr_t Handle = Window ? Window->Handle() : 0;
    if (!Handle)
        return false;
    FParentWindow.reset(QWindow::fromWinId(static_cast<WId>(Handle)));
    // Closing the skin window destroys the control's native window with
    // everything inside it, the library's window included, while the
    // library still draws: the movie steps out first and comes back into
    // the native window made when the skin window shows again.
    QWidget* Surface = Window->Control() ? Window->Control()->Surface() : nullptr;
    QWindow* Native = Surface ? Surface->windowHandle() : nullptr;
    if (!FSurfaceWatch || FSurfaceWatch->Watched() != Native)
        FSurfaceWatch = std::make_unique<TNativeWindowWatch>(
            Native, [this] { DetachMovie(); },
            [this] { QMetaObject::invokeMethod(FWakeTarget.get(), [this] { AttachMovie(); }, Qt::QueuedConnection); });
    return FParentWindow != nullptr;
}

void TPlayerQT::DetachMovie()
{
    // The control's native window is about to go (a new skin, or its
    // window closes): the movie
    // window, with the library's picture in it, waits hidden outside it.
    if (!FMovieWindow || !FParentWindow)
        return;
    FMovieWindow->hide();
    FMovieWindow->setParent(nullptr);
    FParentWindow.reset();
}

void TPlayerQT::AttachMovie()
{
    TVideoWindow* Window = VideoWindow();
    if (!FMovieWindow || FParentWindow || !AdoptParent(Window))
        return;
    FMovieWindow->setParent(FParentWindow.get());
    FMovieWindow->show();
    SyncWindowSystem();
    // A movie still loading is placed once it has loaded.
    if (FLoad)
        return;
    Window->VideoSize = QPoint(FMovieWidth, FMovieHeight);
    Window->ShowLogo(false);
    PlaceMovie();
}

void TPlayerQT::ReleaseMovie()
{
    if (FMovie) {
        // No wake-up may reach the main loop for a client that is gone.
        if (FQuickTime->SetWakeupCallback)
            FQuickTime->SetWakeupCallback(FMovie, nullptr, nullptr);
        // Returns once the library's threads for it have ended.
        FQuickTime->DestroyClient(FMovie);
        FMovie = nullptr;
    }
    FWakeTarget.reset();
    FSurfaceWatch.reset();
    FMovieWindow.reset();
    FParentWindow.reset();
    FQuickTime->Unload();
}

void TPlayerQT::DoClose()
{
    ReleaseMovie();
    if (TVideoWindow* Window = VideoWindow())
        Window->ShowLogo(true);
}

void TPlayerQT::DoCreateEntities()
{
    if (FHasAudio) {
        Entities().Subscribe("Audio.Volume", TEntityEvent(this, &TPlayerQT::ApplyVolume));
        Entities().Subscribe("Audio.Mute", TEntityEvent(this, &TPlayerQT::ApplyVolume));
        ApplyVolume();
    }
    if (!FHasVideo)
        return;
    if (FMovieWindow)
        FMovieWindow->OnMessage = [this](QEvent* Event) { return ForwardMessage(Event); };
    if (TVideoWindow* Window = VideoWindow()) {
        Window->OnResize = [this] { PlaceMovie(); };
        Window->OnAttach = [this] { AttachMovie(); };
        Window->OnDetach = [this] { DetachMovie(); };
        Window->VideoSize = QPoint(FMovieWidth, FMovieHeight);
        Window->Layout();
    }
}

void TPlayerQT::DoDestroyEntities()
{
    if (FHasAudio) {
        Entities().Unsubscribe("Audio.Volume", TEntityEvent(this, &TPlayerQT::ApplyVolume));
        Entities().Unsubscribe("Audio.Mute", TEntityEvent(this, &TPlayerQT::ApplyVolume));
    }
    if (!FHasVideo)
        return;
    if (FMovieWindow)
        FMovieWindow->OnMessage = nullptr;
    if (TVideoWindow* Window = VideoWindow()) {
        Window->OnResize = nullptr;
        Window->OnAttach = nullptr;
        Window->OnDetach = nullptr;
    }
}

void TPlayerQT::PlaceMovie()
{
    TVideoWindow* Window = VideoWindow();
    if (!Window || !FMovieWindow)
        return;
    const QRect Rect =
        PlaceVideoRect(QPoint(FMovieWidth, FMovieHeight), Window->VideoArea(), Window->Zoom, Window->Pan);
    if (!Rect.isEmpty())
        FMovieWindow->setGeometry(Rect);
}

bool TPlayerQT::ForwardMessage(QEvent* Event)
{
    TVideoWindow* Window = VideoWindow();
    QWidget* Control = Window ? Window->Control() : nullptr;
    if (!Control || !FMovieWindow)
        return false;
    // The movie window lies at its geometry inside the control's surface,
    // which covers the control.
    const QPointF Offset = FMovieWindow->geometry().topLeft();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* Mouse = static_cast<QMouseEvent*>(Event);
        const QPointF Local = Mouse->position() + Offset;
        QMouseEvent Forwarded(Mouse->type(), Local, Local, Mouse->globalPosition(), Mouse->button(), Mouse->buttons(),
                              Mouse->modifiers(), Mouse->pointingDevice());
        QCoreApplication::sendEvent(Control, &Forwarded);
        return true;
    }
    case QEvent::Wheel: {
        const auto* Wheel = static_cast<QWheelEvent*>(Event);
        QWheelEvent Forwarded(Wheel->position() + Offset, Wheel->globalPosition(), Wheel->pixelDelta(),
                              Wheel->angleDelta(), Wheel->buttons(), Wheel->modifiers(), Wheel->phase(),
                              Wheel->inverted(), Wheel->source(), Wheel->pointingDevice());
        QCoreApplication::sendEvent(Control, &Forwarded);
        return true;
    }
    default:
        // The library takes no input of its own: nothing else is passed on.
        return false;
    }
}

void TPlayerQT::ApplyVolume(TEntityHolder*)
{
    // The program's volume (0..100) and mute switch, as the main engine
    // follows them.
    if (!FMovie || !FQuickTime->SetProperty)
        return;
    double Volume = double(std::clamp<int64_t>(Entities().GetValue("Audio.Volume"), 0, 100));
    FQuickTime->SetProperty(FMovie, "volume", MPV_FORMAT_DOUBLE, &Volume);
    SetFlag("mute", Entities().GetValue("Audio.Mute") > 0);
}

double TPlayerQT::LibraryVolume()
{
    double Volume = -1;
    int Mute = 0;
    if (!GetDouble("volume", Volume))
        return -1;
    if (FQuickTime->GetProperty && FQuickTime->GetProperty(FMovie, "mute", MPV_FORMAT_FLAG, &Mute) >= 0 && Mute)
        return 0;
    return Volume;
}

void TPlayerQT::DoSetRate(double Rate)
{
    if (FMovie && FQuickTime->SetProperty)
        FQuickTime->SetProperty(FMovie, "speed", MPV_FORMAT_DOUBLE, &Rate);
}

void TPlayerQT::DoShowText(const std::string& Text)
{
    if (!FMovie || !FQuickTime->Command || !FHasVideo)
        return;
    // Shown until the next text replaces it or an empty one clears it; the
    // last number lets it show although the library's own display is off.
    const char* Args[] = {"show-text", Text.c_str(), Text.empty() ? "1" : "100000", "0", nullptr};
    FQuickTime->Command(FMovie, Args);
}

std::string TPlayerQT::DoNextSubtitle()
{
    if (!FMovie || !FQuickTime->Command)
        return {};
    const char* Args[] = {"cycle", "sub", nullptr};
    FQuickTime->Command(FMovie, Args);
    int64_t Track = 0;
    if (!FQuickTime->GetProperty || FQuickTime->GetProperty(FMovie, "sid", MPV_FORMAT_INT64, &Track) < 0 || Track <= 0)
        return {};
    return "Track " + std::to_string(Track);
}

int TPlayerQT::DoSubtitleCount()
{
    int64_t Count = 0;
    if (!FMovie || !FQuickTime->GetProperty
        || FQuickTime->GetProperty(FMovie, "track-list/count", MPV_FORMAT_INT64, &Count) < 0)
        return 0;
    int Subtitles = 0;
    for (int64_t I = 0; I < Count; ++I) {
        const std::string Name = "track-list/" + std::to_string(I) + "/type";
        char* Type = nullptr;
        if (FQuickTime->GetProperty(FMovie, Name.c_str(), MPV_FORMAT_STRING, &Type) >= 0 && Type) {
            Subtitles += std::string_view(Type) == "sub";
            if (FQuickTime->Free)
                FQuickTime->Free(Type);
        }
    }
    return Subtitles;
}

void TPlayerQT::DoSetSubtitleOffset(int64_t Ms)
{
    double Seconds = static_cast<double>(Ms) / 1000.0;
    if (FMovie && FQuickTime->SetProperty)
        FQuickTime->SetProperty(FMovie, "sub-delay", MPV_FORMAT_DOUBLE, &Seconds);
}

void TPlayerQT::DoFrameStep() { RunCommand("frame-step"); }

void TPlayerQT::DoFrameBack() { RunCommand("frame-back-step"); }

void TPlayerQT::RunCommand(const char* Name)
{
    if (!FMovie || !FQuickTime->Command)
        return;
    const char* Args[] = {Name, nullptr};
    FQuickTime->Command(FMovie, Args);
}

void TPlayerQT::DoPlay() { SetFlag("pause", false); }

void TPlayerQT::DoPause() { SetFlag("pause", true); }

void TPlayerQT::DoSeek(int64_t Target)
{
    LogWrite("TPlayerQT.DoSeek(" + std::to_string(Target) + ")");
    SeekMovie(*FClock, Target);
}

int64_t TPlayerQT::GetPosition() { return MoviePosition(*FClock); }

int64_t TPlayerQT::GetDuration() { return MovieLength(*FClock); }

void TPlayerQT::WakeUp(void* Data)
{
    // The library's thread: nothing but a post to the main loop.
    static_cast<TPlayerQT*>(Data)->QueueDrain();
}

void TPlayerQT::QueueDrain()
{
    // Once until the main loop has drained.
    if (!FWakeTarget || FDrainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        FWakeTarget.get(),
        [this] {
            FDrainQueued = false;
            DrainEvents();
        },
        Qt::QueuedConnection);
}

void TPlayerQT::DrainEvents()
{
    // Settling the load, the end of the movie and an error may each free
    // the engine: each is the last thing a drain does, and whatever events
    // are left wait for the next one.
    while (FMovie && FQuickTime->WaitEvent) {
        // A movie that loaded waits for its file's facts; its later events
        // are read once it has been told as loaded.
        if (FLoad && FLoad->Answered)
            return;
        const mpv_event* Event = FQuickTime->WaitEvent(FMovie, 0);
        switch (Event->event_id) {
        case MPV_EVENT_NONE:
            return;
        case MPV_EVENT_HOOK:
            if (Event->reply_userdata == OpenedReply && FLoad && !FLoad->FormatRead) {
                ReadMovieFormat();
                FLoad->FormatRead = true;
            }
            FQuickTime->HookContinue(FMovie, static_cast<const mpv_event_hook*>(Event->data)->id);
            break;
        case MPV_EVENT_FILE_LOADED:
            if (FLoad) {
                // Without the library's wait, at once: it may end the file
                // soon after.
                if (!FLoad->FormatRead)
                    ReadMovieFormat();
                const std::string Output = GetText("current-vo");
                LogWrite("TPlayerQT.DoLoadFile:Output=" + Output);
                NoteOutput(Output);
                LibraryAnswered(0, {});
                return;
            }
            break;
        case MPV_EVENT_END_FILE: {
            const auto* End = static_cast<const mpv_event_end_file*>(Event->data);
            const int Error = End && End->error < 0 ? End->error : 0;
            if (FLoad) {
                LibraryAnswered(Error < 0 ? Error : MPV_ERROR_GENERIC,
                                Error < 0 ? ErrorText(Error) : "the movie ended before it loaded");
                return;
            }
            if (End && End->reason == MPV_END_FILE_REASON_ERROR && !FFileName.empty()) {
                LogResult("TPlayerQT.DrainEvents:EndFile=", Error);
                PlaybackFailed(MoviePlayReason(Error), ErrorText(Error));
                return;
            }
            break;
        }
        case MPV_EVENT_VIDEO_RECONFIG:
            // The output starts with the first picture, which may come after
            // the movie was told as loaded.
            NoteOutput(GetText("current-vo"));
            VideoReconfigured();
            break;
        case MPV_EVENT_SHUTDOWN:
            // Nothing else comes from a library that shut down.
            if (FLoad)
                LibraryAnswered(MPV_ERROR_GENERIC, "the movie library shut down");
            else if (!FFileName.empty())
                PlaybackFailed(LoadReason::PlayFailed, "the movie library shut down");
            return;
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* Property = static_cast<const mpv_event_property*>(Event->data);
            if (Event->reply_userdata == EndOfFileReply && Property && Property->format == MPV_FORMAT_FLAG &&
                *static_cast<const int*>(Property->data) && !FFileName.empty()) {
                QueueDrain();
                OnComplete();
                return;
            }
            break;
        }
        default:
            break;
        }
    }
}

std::string TPlayerQT::ErrorText(int Error)
{
    if (FQuickTime->ErrorString)
        if (const char* Text = FQuickTime->ErrorString(Error))
            return Text;
    return "error " + std::to_string(Error);
}

void TPlayerQT::SetOption(const char* Name, const char* Value)
{
    if (!FQuickTime->SetOptionString)
        return;
    if (const int Error = FQuickTime->SetOptionString(FMovie, Name, Value); Error < 0)
        LogWrite(std::string("TPlayerQT.SetOption(") + Name + "=" + Value + ")=" + std::to_string(Error));
}

void TPlayerQT::SetFlag(const char* Name, bool Value)
{
    if (!FMovie || !FQuickTime->SetProperty)
        return;
    int Flag = Value ? 1 : 0;
    FQuickTime->SetProperty(FMovie, Name, MPV_FORMAT_FLAG, &Flag);
}

bool TPlayerQT::GetDouble(const char* Name, double& Value)
{
    return FMovie && FQuickTime->GetProperty && FQuickTime->GetProperty(FMovie, Name, MPV_FORMAT_DOUBLE, &Value) >= 0;
}

bool TPlayerQT::GetInt(const char* Name, int64_t& Value)
{
    return FMovie && FQuickTime->GetProperty && FQuickTime->GetProperty(FMovie, Name, MPV_FORMAT_INT64, &Value) >= 0;
}

std::string TPlayerQT::GetText(const char* Name)
{
    char* Text = nullptr;
    if (!FMovie || !FQuickTime->GetProperty || !FQuickTime->Free ||
        FQuickTime->GetProperty(FMovie, Name, MPV_FORMAT_STRING, &Text) < 0 || !Text)
        return {};
    std::string Result = Text;
    FQuickTime->Free(Text);
    return Result;
}
