// The engine for QuickTime movies (".MOV"): the movie library of TQTHelper,
// loaded for each movie and unloaded after it, draws into a child window of
// its own inside the video control. Times go through the movie's time scale
// (the library's seconds count 1000 to the second); clicks on the movie reach
// the video control as clicks on the control itself, and the end of the
// movie goes on to the playlist's next entry as with the main engine.
// A movie loads without holding up the main thread: the library opens it on
// its own threads and says by an event whether it loaded; an error that
// stops the movie later reaches the program as a failure while playing.
#pragma once

#include "Player.h"
#include "QTHelper.h"

#include <QPointer>
#include <QWindow>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TVideoWindow;

// A movie's own times: values counted in its time scale (per second).
class TMovieClock {
public:
    virtual ~TMovieClock() = default;
    // 0 when the movie has no time scale (nothing loaded).
    virtual int64_t TimeScale() = 0;
    virtual int64_t MovieTime() = 0;
    virtual int64_t MovieDuration() = 0;
    virtual void SetMovieTime(int64_t Value) = 0;
};

// The movie time a seek to Target (100 ns units) sets: rounded into the
// scale, then truncated to a whole second. Scale must not be 0.
int64_t MovieSeekValue(int64_t Target, int64_t Scale);
// A movie time in 100 ns units, rounded; 0 for a scale of 0.
int64_t EngineTime(int64_t MovieValue, int64_t Scale);

// The engine's times over a clock. A clock without a time scale reports a
// duration of 10 units and position 0, and takes no seek.
void SeekMovie(TMovieClock& Clock, int64_t Target);
int64_t MoviePosition(TMovieClock& Clock);
int64_t MovieLength(TMovieClock& Clock);

// The movie's own child window. Every event it gets goes first to
// OnMessage, which says whether it took it.
class TQTVideoWnd : public QWindow {
public:
    explicit TQTVideoWnd(QWindow* Parent);
    std::function<bool(QEvent*)> OnMessage;

protected:
    bool event(QEvent* Event) override;
};

// Tells when a window's native window goes (before) and when a new one
// came (after), so that windows living inside it can step out and back in.
class TNativeWindowWatch : public QObject {
public:
    TNativeWindowWatch(QWindow* Watched, std::function<void()> OnDestroy, std::function<void()> OnCreate);
    ~TNativeWindowWatch() override;
    QWindow* Watched() const { return FWatched; }
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QPointer<QWindow> FWatched;
    std::function<void()> FOnDestroy;
    std::function<void()> FOnCreate;
};

// Which video output the library is asked for, learned from what the
// movies before got in this process. The GPU output comes first with the
// plain X11 one behind it; where the GPU output gave way (no GPU, or only a
// software renderer) later movies ask for the X11 output at once: every
// refused GPU start leaves descriptors of the GL driver open in the process.
class TMovieOutputs {
public:
    // The "vo" value for the next movie.
    const char* Ask() const { return FGpuRefused ? "x11," : "gpu,x11,"; }
    // The output ("current-vo") a movie that asked for Ask() got; empty
    // and other outputs (a movie without a picture) tell nothing.
    void Seen(const std::string& Output);
    bool GpuRefused() const { return FGpuRefused; }

private:
    bool FGpuRefused = false;
};

class TPlayerQT : public TPlayer {
public:
    // The library is looked for among Candidates.
    explicit TPlayerQT(TPlayerContext Context, std::vector<std::string> Candidates = DefaultMovieLibraryCandidates());
    ~TPlayerQT() override;

    // Loads the movie library now (a movie's load would otherwise do it);
    // false when it cannot be loaded, so another engine can take the file.
    bool LoadLibrary();
    // Makes the library's client and starts it loading; the outcome comes
    // from the library's events, or from the watchdog when none came.
    void DoStartLoad(const std::string& FileName) override;
    // Ends the client of a load that is still running; nothing is settled.
    void DoCancelLoad() override;
    void DoClose() override;
    void DoCreateEntities() override;
    void DoDestroyEntities() override;
    void DoPlay() override;
    void DoPause() override;
    void DoSeek(int64_t Target) override;
    // One real frame on or back: a seek would land on the whole second.
    void DoFrameStep() override;
    void DoFrameBack() override;
    int64_t GetPosition() override;
    int64_t GetDuration() override;
    void DoSetRate(double Rate) override;
    void DoShowText(const std::string& Text) override;
    std::string DoNextSubtitle() override;
    int DoSubtitleCount() override;
    void DoSetSubtitleOffset(int64_t Ms) override;

    int32_t MovieWidth() const { return FMovieWidth; }
    int32_t MovieHeight() const { return FMovieHeight; }
    // The movie's window while a movie with video is open, or none.
    TQTVideoWnd* MovieWindow() const { return FMovieWindow.get(); }
    const TQTHelper& QuickTime() const { return *FQuickTime; }
    // The library's events so far: the end of the movie among them. Runs on
    // the main thread whenever the library wakes it.
    void DrainEvents();
    // The library's volume (0..100; 0 while muted), -1 without a movie.
    double LibraryVolume();

    // Options (name, value) the library gets after the engine's own, for
    // each movie loaded from now on: where the sound goes, for example
    // ("ao", "audio-device").
    std::vector<std::pair<std::string, std::string>> LibraryOptions;
    // What the video outputs of earlier movies taught; the program shares
    // one for its life, since the library stays in the process.
    std::shared_ptr<TMovieOutputs> Outputs = std::make_shared<TMovieOutputs>();

private:
    class TClock;
    friend class TClock;
    struct TMovieLoad;

    TVideoWindow* VideoWindow();
    // Makes the client and issues the load; false (with why in Detail)
    // when the library cannot start.
    bool OpenMovie(const std::string& FileName, std::string& Detail);
    // The library said whether the movie loaded (Error 0) or not.
    void LibraryAnswered(int Error, std::string Detail);
    // Settles the load once both the library and the file's facts are in;
    // true when it did, and then the engine may be gone.
    bool FinishLoad();
    // Nothing came in time: the load fails.
    void GiveUpLoad();
    void TakeLoadedMovie();
    // The first picture (or a new one) gave the movie its size.
    void VideoReconfigured();
    void ReadMovieFormat();
    // Notes which video output the library took for the movie window.
    void NoteOutput(const std::string& Output);
    // Reads the library's remaining events on a later turn of the main loop.
    void QueueDrain();
    std::string ErrorText(int Error);
    void CreateMovieWindow(TVideoWindow* Window);
    // Takes the control's native window as the movie window's parent.
    bool AdoptParent(TVideoWindow* Window);
    // The video control goes and another comes (a new skin): the movie
    // window follows.
    void DetachMovie();
    void AttachMovie();
    void ReleaseMovie();
    void PlaceMovie();
    // Mouse input on the movie goes on to the video control.
    bool ForwardMessage(QEvent* Event);
    void SetOption(const char* Name, const char* Value);
    void SetFlag(const char* Name, bool Value);
    void RunCommand(const char* Name);
    bool GetDouble(const char* Name, double& Value);
    bool GetInt(const char* Name, int64_t& Value);
    std::string GetText(const char* Name);
    static void WakeUp(void* Data);
    void ApplyVolume(TEntityHolder* Sender = nullptr);

    mpv_handle* FMovie = nullptr;
    // The load under way; its watchdog and the reading of the file's facts
    // hold on to it only weakly, so dropping it cancels them.
    std::shared_ptr<TMovieLoad> FLoad;
    int32_t FMovieWidth = 0;
    int32_t FMovieHeight = 0;
    // The engine chose the movie's video output itself (it has a window
    // and no "vo" of LibraryOptions stands in for its choice).
    bool FOwnOutput = false;
    std::unique_ptr<TQTHelper> FQuickTime;
    std::unique_ptr<TClock> FClock;
    // The video control's native window as a parent; it is not destroyed
    // with its wrapper. The movie window goes first.
    std::unique_ptr<QWindow> FParentWindow;
    std::unique_ptr<TQTVideoWnd> FMovieWindow;
    // The control's native window, which may go and come back.
    std::unique_ptr<TNativeWindowWatch> FSurfaceWatch;
    // Receives the library's wake-ups on the main thread.
    std::unique_ptr<QObject> FWakeTarget;
    std::atomic<bool> FDrainQueued{false};
};
