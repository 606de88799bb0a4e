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

std::shared_ptr<std::atomic<bool>> TLoadWatch::Start(std::function<void()> GiveUp)
{
    Stop();
    FContext = std::make_unique<QObject>();
    auto Answered = std::make_shared<std::atomic<bool>>(false);
    auto Fire = [GiveUp = std::move(GiveUp), this](const char* Why) {
        LogWrite(std::string("TLoadWatch:") + Why);
        Stop();
        GiveUp();  // last: may free this
    };
    QTimer::singleShot(FirstAnswerMs, FContext.get(), [Answered, Fire] {
        if (!*Answered)
            Fire("the file did not answer in time");
    });
    QTimer::singleShot(WholeMs, FContext.get(), [Fire] { Fire("the load did not end in time"); });
    return Answered;
}

void TLoadWatch::Stop()
{
    // Later: Stop may come from one of the context's own timers.
    if (FContext)
        FContext.release()->deleteLater();
}

TLoadOutcome NoAnswerOutcome(const std::string& FileName)
{
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::Failed;
    Outcome.FileName = FileName;
    Outcome.Reason = LoadReason::NoAnswer;
    return Outcome;
}
