#include "PlayerDVD.h"

#include "DvdDisc.h"
#include "DvdNavigator.h"
#include "GraphVideo.h"
#include "MultiLog.h"
#include "Paths.h"
#include "TextUtils.h"
#include "VideoWindow.h"

#include <QProcess>

#include <filesystem>

TDiscCheck CheckDisc(const std::string& Checker, const std::string& Folder, int TimeoutMs)
{
    std::error_code Error;
    if (Checker.empty() || !std::filesystem::is_regular_file(Checker, Error))
        return TDiscCheck::NotChecked;
    QProcess Trial;
    Trial.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Trial.start(QString::fromStdString(Checker),
                {QString::fromStdString(Folder), QString::number(std::max(TimeoutMs - 500, 500))});
    if (!Trial.waitForStarted(TimeoutMs))
        return TDiscCheck::NotChecked;
    if (!Trial.waitForFinished(TimeoutMs)) {
        // Still turning the disc's program over: end it, and wait (bounded)
        // so that no process of it is left behind.
        Trial.kill();
        Trial.waitForFinished(1000);
        return TDiscCheck::NeverStarts;
    }
    const std::string Said = Trial.readAllStandardOutput().trimmed().toStdString();
    if (!Said.empty())
        LogWrite("TPlayerDVD.CheckDisc:" + Said);
    if (Trial.exitStatus() != QProcess::NormalExit)
        return TDiscCheck::Fails;
    switch (Trial.exitCode()) {
    case 0:
        return TDiscCheck::Plays;
    case 3:
        return TDiscCheck::NeverStarts;
    default:
        return TDiscCheck::Fails;
    }
}

TPlayerDVD::TPlayerDVD(TPlayerContext Context) : TPlayer(Context)
{
    FGraph = MakeGraphHelper(Context);
}

TPlayerDVD::~TPlayerDVD()
{
    // Closed here, while the graph still exists.
    Close();
    FGraph.reset();
}

TVideoWindow* TPlayerDVD::VideoWindow()
{
    return FindVideoWindow(Entities());
}

namespace {

// The whole load of a disc, on the load's thread. Takes only copies.
TLoadOutcome LoadDisc(TGraphBuild& Graph, const std::string& FileName, const std::string& Checker,
                      std::atomic<bool>& Answered)
{
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::Failed;
    Outcome.Reason = LoadReason::DiscUnplayable;
    const std::string Folder = DvdFolderOf(FileName);
    const bool Scrambled = DvdScrambled(Folder);
    Answered = true;
    if (Scrambled) {
        Outcome.Detail = "the disc is encrypted";
        LogWrite("TPlayerDVD.DoLoadFile:the disc in " + Folder
                 + " is encrypted and there is no descrambling library here; not loaded");
        return Outcome;
    }
    switch (CheckDisc(Checker, Folder, TPlayerDVD::DiscCheckTimeoutMs)) {
    case TDiscCheck::Plays:
        break;
    case TDiscCheck::NotChecked:
        LogWrite("TPlayerDVD.DoLoadFile:the disc was not tried first (no " + std::string(TPlayerDVD::CheckerName) + ")");
        break;
    case TDiscCheck::NeverStarts:
        Outcome.Detail = "the disc's navigation program reaches no picture";
        LogWrite("TPlayerDVD.DoLoadFile:the disc's navigation program reaches no picture; not loaded");
        return Outcome;
    case TDiscCheck::Fails:
        Outcome.Detail = "the DVD navigator cannot read the disc";
        LogWrite("TPlayerDVD.DoLoadFile:the DVD navigator cannot read the disc in " + Folder + "; not loaded");
        return Outcome;
    }
    if (Graph.Cancelled())
        return Outcome;
    const int32_t Result = Graph.RenderFile(FileName);
    LogResult("TPlayerDVD.DoLoadFile:DSH.RenderFile=", Result);
    Graph.AnalyzeGraph();
    if (Result < 0) {
        Outcome.Detail = Graph.LastError();
        return Outcome;
    }
    Outcome.Reason.clear();
    Outcome.Kind = TOutcomeKind::Loaded;
    // Known by its label or its folder, never by "VIDEO_TS"; the label is
    // read here, off the main thread.
    Outcome.Title = DiscTitleOf(FileName);
    return Outcome;
}

}  // namespace

void TPlayerDVD::DoStartLoad(const std::string& FileName)
{
    FGraph->SetDVD(true);
    FGraph->OnComplete = [this] { OnComplete(); };
    FGraph->OnError = [this](const std::string& Reason, const std::string& Detail) { PlaybackFailed(Reason, Detail); };
    auto Answered = FWatch.Start([this, FileName] {
        // Stuck in a read: nothing is waited for.
        FGraph->CancelLoad(false);
        SettleLoad(NoAnswerOutcome(FileName));
    });
    FGraph->StartLoad(
        [FileName, Checker = FContext.ProgramFolder + CheckerName, Answered](TGraphBuild& Graph) {
            return LoadDisc(Graph, FileName, Checker, *Answered);
        },
        [this](TLoadOutcome Outcome) {
            FWatch.Stop();
            if (Outcome.Kind == TOutcomeKind::Loaded) {
                FHasVideo = FGraph->HasVideo();
                FHasAudio = FGraph->HasAudio();
                if (FHasVideo) {
                    AttachVideo();
                    if (TVideoWindow* Window = VideoWindow())
                        Window->ShowLogo(false);
                }
            } else {
                FGraph->ReleaseGraph();
            }
            SettleLoad(std::move(Outcome));
        });
}

void TPlayerDVD::DoCancelLoad()
{
    FWatch.Stop();
    FGraph->CancelLoad();
}

void TPlayerDVD::AttachVideo()
{
    AttachGraphVideo(*FGraph, VideoWindow());
}

void TPlayerDVD::PlaceVideo()
{
    TVideoWindow* Window = VideoWindow();
    if (!Window || !FHasVideo)
        return;
    // The placement rule with the aspect chosen for the disc, as the frames
    // the window paints itself are placed.
    const QRect Rect = Window->VideoRectFor(QPoint(FGraph->VideoWidth(), FGraph->VideoHeight()));
    if (!Rect.isEmpty())
        FGraph->SetVideoRect(Rect.left(), Rect.top(), Rect.width(), Rect.height());
}

void TPlayerDVD::DoClose()
{
    CloseGraphVideo(*FGraph, FHasVideo, Entities());
}

void TPlayerDVD::DoCreateEntities()
{
    FTitleMenu = std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TPlayerDVD::OnTitleMenu));
    Entities().SetEntity("DVD.TitleMenu", FTitleMenu.get());
    FInMenu = std::make_unique<TBaseEntity>(0, FGraph->DVDInMenu() ? 1 : 0, 1);
    Entities().SetEntity("DVD.InMenu", FInMenu.get());
    Entities().Subscribe("System.Timer", TEntityEvent(this, &TPlayerDVD::UpdateMenuState));
    if (!FHasVideo)
        return;
    if (TVideoWindow* Window = VideoWindow()) {
        Window->OnMouseMove = [this](QPoint At) { FGraph->DVDSelectAtPosition(At); };
        Window->OnMouseDown = [this](QPoint At) { return FGraph->DVDActivateAtPosition(At); };
        HookGraphVideo(*Window, *FGraph, [this] { PlaceVideo(); }, [this] { AttachVideo(); });
    }
}

void TPlayerDVD::DoDestroyEntities()
{
    if (FHasVideo) {
        if (TVideoWindow* Window = VideoWindow()) {
            Window->OnMouseMove = nullptr;
            Window->OnMouseDown = nullptr;
        }
        UnhookGraphVideo(*FGraph, Entities());
    }
    Entities().Unsubscribe("System.Timer", TEntityEvent(this, &TPlayerDVD::UpdateMenuState));
    Entities().SetEntity("DVD.InMenu", static_cast<TEntity*>(nullptr));
    FInMenu.reset();
    Entities().SetEntity("DVD.TitleMenu", static_cast<TEntity*>(nullptr));
    FTitleMenu.reset();
}

void TPlayerDVD::UpdateMenuState(TEntityHolder*)
{
    if (!FInMenu)
        return;
    const int64_t InMenu = FGraph->DVDInMenu() ? 1 : 0;
    if (FInMenu->Value != InMenu)
        Entities().SetValue("DVD.InMenu", InMenu);
}

void TPlayerDVD::OnTitleMenu(TEntityHolder*)
{
    DoSeek(0);
}

void TPlayerDVD::DoPlay()
{
    FGraph->Run();
}

void TPlayerDVD::DoPause()
{
    FGraph->Pause();
}

void TPlayerDVD::DoStop()
{
    FGraph->Stop();
}

void TPlayerDVD::DoSeek(int64_t Target)
{
    LogWrite("TPlayerDVD.DoSeek(" + FormatTime(Target) + ")");
    FGraph->SetPosition(Target);
}

int64_t TPlayerDVD::GetPosition()
{
    return FGraph->GetPosition();
}

int64_t TPlayerDVD::GetDuration()
{
    return FGraph->GetDuration();
}

int TPlayerDVD::DoCurrentTitle()
{
    return FGraph->DVDTitle();
}

bool TPlayerDVD::DoPlayTitleAt(int Title, int64_t Position)
{
    LogWrite("TPlayerDVD.DoPlayTitleAt(" + std::to_string(Title) + "," + FormatTime(Position) + ")");
    return FGraph->DVDPlayTitleAt(Title, Position);
}

bool TPlayerDVD::DoMenuKey(const std::string& Key)
{
    // The menu keys move between and activate the disc's menu buttons.
    return FGraph->DVDMenuKey(Key);
}
