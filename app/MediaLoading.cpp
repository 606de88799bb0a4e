#include "MediaLoading.h"

#include "MultiLog.h"
#include "Paths.h"
#include "PlayerDS.h"
#include "VideoWindow.h"

#include <array>
#include <utility>

namespace {

// The English sentence of each reason, for a language table without it.
struct TReasonText {
    const char* Key;
    const char* English;
};
constexpr std::array<TReasonText, 10> ReasonTexts{{
    {LoadReason::Failed, "File \"%s\" can not be loaded."},
    {LoadReason::NotMedia, "\"%s\" is not a media file."},
    {LoadReason::Unreadable, "\"%s\" cannot be read: it is gone, or you may not open it."},
    {LoadReason::NoAnswer, "\"%s\" does not answer: the disk or share it is on has stopped responding."},
    {LoadReason::MissingDecoder, "No decoder on this computer can play \"%s\"."},
    {LoadReason::DiscUnplayable, "The disc \"%s\" cannot be played."},
    {LoadReason::PlayDecoder, "\"%s\" stopped playing: its picture or sound could not be decoded."},
    {LoadReason::PlayRead, "\"%s\" stopped playing: the file could no longer be read."},
    {LoadReason::PlayOutput, "\"%s\" stopped playing: the sound or picture output failed."},
    {LoadReason::PlayFailed, "\"%s\" stopped playing because of an error."},
}};

// The name a user knows the medium by: a disc by its folder.
std::string DisplayName(const std::string& FileName)
{
    if (ChooseEngine(FileName) == TEngineKind::DVD)
        return DiscTitle(FileName);
    return std::string(ExtractFileName(FileName));
}

}  // namespace

TEngineKind ChooseEngine(const std::string& FileName)
{
    const std::string Ext = UpperFileExt(FileName);
    if (Ext == ".IFO")
        return TEngineKind::DVD;
    if (Ext == ".MOV")
        return TEngineKind::QuickTime;
    return TEngineKind::DirectShow;
}

std::string LoadFailureText(const std::string& FileName)
{
    return "File \"" + std::string(ExtractFileName(FileName)) + "\" can not be loaded.";
}

std::string OutcomeMessage(const TLoadOutcome& Outcome, const TFindText& FindText)
{
    const std::string Key = Outcome.Reason.empty() ? std::string(LoadReason::Failed) : Outcome.Reason;
    std::optional<std::string> Sentence = FindText ? FindText(Key) : std::nullopt;
    if (!Sentence) {
        for (const TReasonText& Row : ReasonTexts)
            if (Key == Row.Key)
                Sentence = Row.English;
    }
    if (!Sentence)
        Sentence = ReasonTexts[0].English;
    std::string Text = *Sentence;
    if (const size_t At = Text.find("%s"); At != std::string::npos)
        Text.replace(At, 2, DisplayName(Outcome.FileName));
    if (!Outcome.Detail.empty())
        Text += "\n" + Outcome.Detail;
    return Text;
}

TMediaLoading::TMediaLoading(TPlayerContext Context, TEngineFactory MakeEngine, TMediaLoadingHooks Hooks)
    : FContext(std::move(Context)), FMakeEngine(std::move(MakeEngine)), FHooks(std::move(Hooks))
{
}

TMediaLoading::~TMediaLoading()
{
    FPlayer.reset();
}

void TMediaLoading::RegisterEntities()
{
    Entities().SetEntity("Application.OpenPlayPause",
                         std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TMediaLoading::OnOpenPlayPause)));
    Entities().SetEntity("Application.LoadFromPlayList",
                         std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TMediaLoading::OnLoadFromPlayList)));
    Entities().SetEntity("Application.LoadOutcome",
                         std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TMediaLoading::OnOutcome)));
    // The play button follows the player whoever changes it: the end of a
    // film pauses through the queue, a skin may bind "Player.Pause" itself.
    Entities().Subscribe("Player.Play", TEntityEvent(this, &TMediaLoading::OnPlayStateChanged));
}

void TMediaLoading::UnregisterEntities()
{
    FreePlayer();
    Entities().Unsubscribe("Player.Play", TEntityEvent(this, &TMediaLoading::OnPlayStateChanged));
    Entities().DeleteEntity("Application.OpenPlayPause");
    Entities().DeleteEntity("Application.LoadFromPlayList");
    Entities().DeleteEntity("Application.LoadOutcome");
}

void TMediaLoading::FreePlayer()
{
    FPlayer.reset();
    FOutcomes.clear();
    FState = TSessionState::Idle;
    if (FHooks.IdleTitle)
        Entities().SetText("Application.Title", FHooks.IdleTitle());
}

void TMediaLoading::MirrorPlayState()
{
    Entities().SetValue("Application.OpenPlayPause", Entities().GetValue("Player.Play"));
}

void TMediaLoading::OnLoadFromPlayList(TEntityHolder*)
{
    LogWrite("+TAppManager.OnLoadFromPlayList");
    // The running session, whatever it is doing, is superseded.
    FreePlayer();
    ++FSession;
    const std::string File = FHooks.CurrentFile ? FHooks.CurrentFile() : std::string();
    if (File.empty()) {
        MirrorPlayState();
        LogWrite("-TAppManager.OnLoadFromPlayList(Empty)");
        return;
    }
    FPlayer = FMakeEngine(ChooseEngine(File));
    if (!FPlayer) {
        TLoadOutcome Outcome;
        Outcome.FileName = File;
        KeepOutcome(Outcome);
        LogWrite("-TAppManager.OnLoadFromPlayList(Error)");
        return;
    }
    FState = TSessionState::Loading;
    FPlayer->OnOutcome = [this](const TLoadOutcome& Outcome) { KeepOutcome(Outcome); };
    FPlayer->LoadFile(File);
    LogWrite("-TAppManager.OnLoadFromPlayList");
}

void TMediaLoading::KeepOutcome(const TLoadOutcome& Outcome)
{
    FOutcomes.emplace_back(FSession, Outcome);
    Entities().PushToQueue("Application.LoadOutcome");
}

void TMediaLoading::OnOutcome(TEntityHolder*)
{
    if (FOutcomes.empty())
        return;
    auto [Session, Outcome] = std::move(FOutcomes.front());
    FOutcomes.erase(FOutcomes.begin());
    if (Session != FSession) {
        LogWrite("TAppManager.LoadOutcome:of a superseded load, dropped");
        return;
    }
    switch (Outcome.Kind) {
    case TOutcomeKind::Loaded:
        Loaded(Outcome);
        break;
    case TOutcomeKind::Failed:
        LoadFailed(Outcome);
        break;
    case TOutcomeKind::Ended:
        FState = TSessionState::Ended;
        break;
    case TOutcomeKind::FailedWhilePlaying:
        PlayFailed(Outcome);
        break;
    }
}

void TMediaLoading::Loaded(const TLoadOutcome& Outcome)
{
    LogWrite("+TAppManager.LoadOutcome(Loaded)");
    FState = TSessionState::Playing;
    if (FPlayer->HasVideo()) {
        auto* Window = dynamic_cast<TVideoWindow*>(Entities().GetHolder("Application.VideoWindow")->Entity);
        if (Window && Window->OnResize)
            Window->OnResize();
    }
    Entities().Execute("Player.Play");
    MirrorPlayState();
    Entities().SetText("Application.Title", Entities().GetText("Player.Title"));
    LogWrite("-TAppManager.LoadOutcome(Loaded)");
    // It plays what it can; the first stream it cannot is looked up.
    if (!Outcome.MissingCodecs.empty())
        ShowMissingDecoder(Outcome.MissingCodecs.front());
}

void TMediaLoading::LoadFailed(const TLoadOutcome& Outcome)
{
    LogWrite("TAppManager.LoadOutcome(Failed):" + Outcome.Reason + (Outcome.Detail.empty() ? "" : " " + Outcome.Detail));
    FreePlayer();
    FState = TSessionState::Failed;
    MirrorPlayState();
    const uint64_t Session = FSession;
    if (FHooks.ShowAlert)
        FHooks.ShowAlert(OutcomeMessage(Outcome, FHooks.FindText));
    // Only a file that is there but that nothing here plays is looked up.
    if (Session == FSession && Outcome.Reason == LoadReason::MissingDecoder && !Outcome.MissingCodecs.empty())
        ShowMissingDecoder(Outcome.MissingCodecs.front());
}

void TMediaLoading::PlayFailed(const TLoadOutcome& Outcome)
{
    LogWrite("TAppManager.LoadOutcome(FailedWhilePlaying):" + Outcome.Reason + " " + Outcome.Detail);
    FState = TSessionState::Failed;
    MirrorPlayState();
    // As at the end of a file: the playlist goes on, and the message stays
    // beside it instead of holding it up.
    Entities().PushToQueue("PlayList.Load(Next)");
    if (FHooks.ShowNotice)
        FHooks.ShowNotice(OutcomeMessage(Outcome, FHooks.FindText));
}

void TMediaLoading::ShowMissingDecoder(const std::string& Key)
{
    LogWrite("TPlayerDS.ReportMissingCodec(" + Key + ")");
    if (!FHooks.ShowModalById)
        return;
    Entities().SetEntity("WebRequest.Link", std::make_unique<TStringEntity>(CodecLookupAddress(Key)));
    FHooks.ShowModalById("WebRequest");
    Entities().DeleteEntity("WebRequest.Link");
}

void TMediaLoading::OnPlayStateChanged(TEntityHolder*)
{
    // Only a change is passed on, so that the mirror's own notification
    // does not repeat for every tick of an unchanged state.
    if (Entities().GetValue("Application.OpenPlayPause") != Entities().GetValue("Player.Play"))
        MirrorPlayState();
}

void TMediaLoading::OnOpenPlayPause(TEntityHolder*)
{
    if (FPlayer && !FPlayer->FileName().empty()) {
        FPlayer->TogglePlayPause();
        MirrorPlayState();
    } else if (!FPlayer) {
        Entities().Execute("PlayList.Load(Selected)");
    }
}
