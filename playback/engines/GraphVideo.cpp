/*
 * Gives the graph engines their shared video and load-watch plumbing. The video window is looked
 * up by name in the entity manager, and the graph's picture reaches it either as a native window
 * handle (overlay) or frame by frame through OnFrame. CloseGraphVideo and UnhookGraphVideo undo
 * that hand-over. TLoadWatch runs two single-shot timers and calls the caller's give-up at most
 * once per Start.
 */
#include "GraphVideo.h"

#include "Entities.h"
#include "MultiLog.h"
#include "VideoWindow.h"

#include <QTimer>

std::unique_ptr<TGraphHelper> MakeGraphHelper(const TPlayerContext& Context)
{
    TGraphContext GraphContext;
    GraphContext.ShowAlert = Context.ShowAlert;
    GraphContext.Settings = Context.Settings;
    return std::make_unique<TGraphHelper>(GraphContext);
}

TVideoWindow* FindVideoWindow(TEntityManager& Entities)
{
    TEntityHolder* Holder = Entities.GetHolder("Application.VideoWindow");
    // Null also when the holder's entity is not a TVideoWindow.
    return Holder ? dynamic_cast<TVideoWindow*>(Holder->Entity) : nullptr;
}

void AttachGraphVideo(TGraphHelper& Graph, TVideoWindow* Window)
{
    if (!Window)
        return;
    if (Graph.VideoOutput() == TVideoOutput::Overlay)
        Graph.SetOwner(Window->Handle());
    else
        Graph.OnFrame = [Window](const QImage& Frame) { Window->ShowFrame(Frame); };
}

void CloseGraphVideo(TGraphHelper& Graph, bool HasVideo, TEntityManager& Entities)
{
    if (HasVideo) {
        // The picture is taken out of the window before the graph is released.
        Graph.SetOwner(0);
        Graph.OnFrame = nullptr;
        if (TVideoWindow* Window = FindVideoWindow(Entities))
            Window->ShowLogo(true);
    }
    Graph.ReleaseGraph();
}

void HookGraphVideo(TVideoWindow& Window, TGraphHelper& Graph, std::function<void()> Place,
                    std::function<void()> Attach)
{
    Window.OnResize = std::move(Place);
    Window.OnAttach = std::move(Attach);
    // Graph is captured by reference; UnhookGraphVideo clears this before the graph can go.
    Window.OnDetach = [&Graph] { Graph.SetOwner(0); };
    Window.VideoSize = QPoint(Graph.VideoWidth(), Graph.VideoHeight());
    Window.Layout();
}

void UnhookGraphVideo(TGraphHelper& Graph, TEntityManager& Entities)
{
    if (TVideoWindow* Window = FindVideoWindow(Entities)) {
        Window->OnResize = nullptr;
        Window->OnAttach = nullptr;
        Window->OnDetach = nullptr;
    }
    Graph.SetOwner(0);
}

TLoadWatch::TLoadWatch() : FFirstAnswer(new QTimer), FWhole(new QTimer)
{
    FFirstAnswer->setSingleShot(true);
    FWhole->setSingleShot(true);
    // Precise: a coarse timer may fire a few percent early.
    FFirstAnswer->setTimerType(Qt::PreciseTimer);
    QObject::connect(FFirstAnswer.get(), &QTimer::timeout, [this] {
        // Fires only while the current load has not set its flag; FWhole fires whatever the flag.
        if (FAnswered && !*FAnswered)
            Fire("the file did not answer in time");
    });
    QObject::connect(FWhole.get(), &QTimer::timeout, [this] { Fire("the load did not end in time"); });
}

TLoadWatch::~TLoadWatch()
{
    Stop();
}

std::shared_ptr<std::atomic<bool>> TLoadWatch::Start(std::function<void()> GiveUp)
{
    // A fresh flag on each Start, so a late write from an earlier load's copy cannot count for
    // this one.
    FAnswered = std::make_shared<std::atomic<bool>>(false);
    FGiveUp = std::move(GiveUp);
    FFirstAnswer->start(FirstAnswerMs);
    FWhole->start(WholeMs);
    return FAnswered;
}

void TLoadWatch::Stop()
{
    FFirstAnswer->stop();
    FWhole->stop();
}

void TLoadWatch::Fire(const char* Why)
{
    LogWrite(std::string("TLoadWatch:") + Why);
    // Stopping first keeps the other timer from firing as well.
    Stop();
    // Last: the engine may be freed by what follows.
    if (auto GiveUp = std::exchange(FGiveUp, nullptr))
        GiveUp();
}

TLoadOutcome NoAnswerOutcome(const std::string& FileName)
{
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::Failed;
    Outcome.FileName = FileName;
    Outcome.Reason = LoadReason::NoAnswer;
    return Outcome;
}
