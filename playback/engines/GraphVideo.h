// What the two graph engines (files and DVD folders) share: a graph helper
// made from the engine's context, the program's video window, handing the
// graph's picture to that window and taking it back, and the watch that
// gives up a load whose file never answers.
#pragma once

#include "GraphHelper.h"
#include "Player.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class TEntityManager;
class TVideoWindow;

// A graph helper that alerts and reads settings as the engine does.
std::unique_ptr<TGraphHelper> MakeGraphHelper(const TPlayerContext& Context);

// The program's video window, or null while it has none.
TVideoWindow* FindVideoWindow(TEntityManager& Entities);

// The overlay draws into the window's native window; otherwise the window
// shows each frame the graph hands over.
void AttachGraphVideo(TGraphHelper& Graph, TVideoWindow* Window);

// On closing: the picture leaves the window (its logo shows again, when
// there was a picture) and the graph is released.
void CloseGraphVideo(TGraphHelper& Graph, bool HasVideo, TEntityManager& Entities);

// The window places the picture on a resize (Place), attaches it again to a
// new native window (Attach) and takes it back from one it loses; then it is
// laid out for the graph's video size.
void HookGraphVideo(TVideoWindow& Window, TGraphHelper& Graph, std::function<void()> Place,
                    std::function<void()> Attach);

// Undoes HookGraphVideo; the graph no longer draws into any window.
void UnhookGraphVideo(TGraphHelper& Graph, TEntityManager& Entities);

// Gives up a load, on the main thread, when its file has not answered
// (its first bytes read) in FirstAnswerMs, or the load has not ended in
// WholeMs: a stalled share or a pipe nobody writes blocks the read for good.
class TLoadWatch {
public:
    static constexpr int FirstAnswerMs = 5000;
    static constexpr int WholeMs = 40000;

    TLoadWatch();
    ~TLoadWatch();
    TLoadWatch(const TLoadWatch&) = delete;
    TLoadWatch& operator=(const TLoadWatch&) = delete;

    // The flag the load sets once the file answered.
    std::shared_ptr<std::atomic<bool>> Start(std::function<void()> GiveUp);
    // No call of GiveUp after this.
    void Stop();

private:
    void Fire(const char* Why);

    // Freed later: a timer's own call may end up freeing this watch.
    struct TLater {
        void operator()(QObject* Object) const { Object->deleteLater(); }
    };
    std::unique_ptr<QTimer, TLater> FFirstAnswer;
    std::unique_ptr<QTimer, TLater> FWhole;
    std::shared_ptr<std::atomic<bool>> FAnswered;
    std::function<void()> FGiveUp;
};

// The outcome of a load whose file does not answer.
TLoadOutcome NoAnswerOutcome(const std::string& FileName);
