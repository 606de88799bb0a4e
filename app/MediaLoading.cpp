#include "MediaLoading.h"

#include "MultiLog.h"
#include "Paths.h"
#include "PlayerDS.h"
#include "VideoWindow.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace {

// The English sentence of each reason, for a language table without it,
// and the few words a note on a skipped file gives.
struct TReasonText {
    const char* Key;
    const char* English;
    const char* Short;
};
constexpr std::array<TReasonText, 13> ReasonTexts{{
    {LoadReason::Failed, "File \"%s\" can not be loaded.", "could not be loaded"},
    {LoadReason::NotFound, "\"%s\" was not found.", "not found"},
    {LoadReason::NotMedia, "\"%s\" is not a media file.", "damaged or not a media file"},
    {LoadReason::Unreadable, "\"%s\" cannot be read: it is gone, or you may not open it.", "cannot be read"},
    {LoadReason::NoAnswer, "\"%s\" does not answer: the disk or share it is on has stopped responding.",
     "does not answer"},
    {LoadReason::MissingDecoder, "No decoder on this computer can play \"%s\".",
     "needs a decoder that is not installed"},
    {LoadReason::DiscUnplayable, "The disc \"%s\" cannot be played.", "cannot be played"},
    {LoadReason::NoConnection, "\"%s\" cannot be reached: its server does not answer or refuses it.",
     "cannot be reached"},
    {LoadReason::PlayDecoder, "\"%s\" stopped playing: its picture or sound could not be decoded.", "stopped playing"},
    {LoadReason::PlayRead, "\"%s\" stopped playing: the file could no longer be read.", "stopped playing"},
    {LoadReason::PlayOutput, "\"%s\" stopped playing: the sound or picture output failed.", "stopped playing"},
    {LoadReason::PlayFailed, "\"%s\" stopped playing because of an error.", "stopped playing"},
    {LoadReason::StreamLost, "\"%s\" stopped playing: the connection to the stream was lost.", "stopped playing"},
}};

const TReasonText& ReasonRow(std::string_view Key)
{
    for (const TReasonText& Row : ReasonTexts)
        if (Key == Row.Key)
            return Row;
    return ReasonTexts[0];
}

// The language key of a reason's few words: "Load.NotFound" has
// "Load.Skip.NotFound".
std::string SkipKey(std::string_view ReasonKey)
{
    constexpr std::string_view Load = "Load.";
    if (ReasonKey.substr(0, Load.size()) == Load)
        ReasonKey.remove_prefix(Load.size());
    return "Load.Skip." + std::string(ReasonKey);
}

// The table's text for Key, else the English one.
std::string TextFor(const TFindText& FindText, const std::string& Key, const char* English)
{
    std::optional<std::string> Text = FindText ? FindText(Key) : std::nullopt;
    return Text ? *Text : English;
}

// Text with its first "%s" (or "%d") replaced.
std::string Fill(std::string Text, std::string_view Mark, const std::string& Value)
{
    if (const size_t At = Text.find(Mark); At != std::string::npos)
        Text.replace(At, Mark.size(), Value);
    return Text;
}

// How many skipped files a note names before it only counts the rest.
// Few enough for the alert window to show them all.
constexpr size_t SkippedNamed = 3;

// The name a user knows the medium by: a disc by its folder.
std::string DisplayName(const std::string& FileName)
{
    if (IsStreamAddress(FileName))
        return std::string(StreamDisplayName(FileName));
    if (ChooseEngine(FileName) == TEngineKind::DVD)
        return DiscTitle(FileName);
    return std::string(ExtractFileName(FileName));
}

}  // namespace

TEngineKind ChooseEngine(const std::string& FileName)
{
    // A network stream is played by the main engine whatever its address
    // ends in: "http://host/clip.mov" is no QuickTime file on disk.
    if (IsStreamAddress(FileName))
        return TEngineKind::DirectShow;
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
    const TReasonText& Row = ReasonRow(Key);
    std::string Text = Fill(TextFor(FindText, Row.Key == Key ? Key : Row.Key, Row.English), "%s",
                            DisplayName(Outcome.FileName));
    if (!Outcome.Detail.empty())
        Text += "\n" + Outcome.Detail;
    return Text;
}

bool MissingLocalFile(const std::string& FileName)
{
    if (FileName.empty() || FileName.front() != '/')
        return false;
    struct stat Info {};
    return ::stat(FileName.c_str(), &Info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string NothingToPlayText(const std::vector<std::string>& Paths, const TFindText& FindText)
{
    std::string Names;
    for (const std::string& Path : Paths)
        Names += (Names.empty() ? "" : ", ") + std::string(ExtractFileName(WithoutTrailingSlashes(Path)));
    return Fill(TextFor(FindText, "Load.NothingToPlay", "No playable files in \"%s\"."), "%s", Names);
}

TFailureAction FailureActionFor(const TLoadOutcome& Outcome, TLoadCause Cause)
{
    TFailureAction Action;
    if (Outcome.Kind == TOutcomeKind::FailedWhilePlaying || Cause == TLoadCause::MovedOn) {
        Action.MoveOn = true;
        return Action;
    }
    Action.Alert = true;
    // The look-up is for a stream whose format is known and that no decoder
    // here takes; a damaged or unknown file is not one.
    Action.LookUp = Outcome.Reason == LoadReason::MissingDecoder && !Outcome.MissingCodecs.empty();
    return Action;
}

std::string SkippedNote(const std::vector<TLoadOutcome>& Skipped, const TFindText& FindText)
{
    const auto Line = [&FindText](const TLoadOutcome& Outcome) {
        const TReasonText& Row = ReasonRow(Outcome.Reason);
        return "\"" + DisplayName(Outcome.FileName) + "\": " + TextFor(FindText, SkipKey(Row.Key), Row.Short);
    };
    if (Skipped.empty())
        return {};
    if (Skipped.size() == 1)
        return Fill(TextFor(FindText, "Load.SkippedOne", "Skipped %s."), "%s", Line(Skipped.front()));
    std::string Text = Fill(TextFor(FindText, "Load.SkippedMany", "%d files were skipped:"), "%d",
                            std::to_string(Skipped.size()));
    for (size_t I = 0; I < Skipped.size() && I < SkippedNamed; ++I)
        Text += "\n" + Line(Skipped[I]);
    if (Skipped.size() > SkippedNamed)
        Text += "\n" + Fill(TextFor(FindText, "Load.SkippedMore", "and %d more."), "%d",
                            std::to_string(Skipped.size() - SkippedNamed));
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
    // An internet radio names each song as it comes: the window's title follows.
    Entities().Subscribe("Player.Title", TEntityEvent(this, &TMediaLoading::OnTitleChanged));
}

void TMediaLoading::UnregisterEntities()
{
    FreePlayer();
    Entities().Unsubscribe("Player.Play", TEntityEvent(this, &TMediaLoading::OnPlayStateChanged));
    Entities().Unsubscribe("Player.Title", TEntityEvent(this, &TMediaLoading::OnTitleChanged));
    Entities().DeleteEntity("Application.OpenPlayPause");
    Entities().DeleteEntity("Application.LoadFromPlayList");
    Entities().DeleteEntity("Application.LoadOutcome");
}

void TMediaLoading::FreePlayer()
{
    if (FPlayer && !FPlayer->FileName().empty() && FHooks.Closing)
        FHooks.Closing(*FPlayer);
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
    FCause = !FHooks.CurrentChosen || FHooks.CurrentChosen() ? TLoadCause::Chosen : TLoadCause::MovedOn;
    // A file the user picks ends a run of skipped ones: he hears of them now.
    if (FCause == TLoadCause::Chosen)
        TellSkipped();
    if (FHooks.IsMissing && FHooks.IsMissing(File)) {
        TLoadOutcome Outcome;
        Outcome.FileName = File;
        Outcome.Reason = LoadReason::NotFound;
        KeepOutcome(Outcome);
        LogWrite("-TAppManager.OnLoadFromPlayList(NotFound)");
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
    if (FHooks.Rate)
        FPlayer->SetRate(FHooks.Rate());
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
        if (FHooks.Ended)
            FHooks.Ended();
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
    auto* Window = dynamic_cast<TVideoWindow*>(Entities().GetHolder("Application.VideoWindow")->Entity);
    if (Window && FPlayer->HasVideo() && Window->OnResize)
        Window->OnResize();
    else if (Window && !FPlayer->HasVideo())
        Window->NoVideo();
    Entities().Execute("Player.Play");
    MirrorPlayState();
    Entities().SetText("Application.Title", Entities().GetText("Player.Title"));
    if (FHooks.Started)
        FHooks.Started();
    LogWrite("-TAppManager.LoadOutcome(Loaded)");
    TellSkipped();
    // It plays what it can; the first stream it cannot is looked up, unless
    // the playlist got here on its own: nothing holds an album up.
    if (!Outcome.MissingCodecs.empty() && FCause == TLoadCause::Chosen)
        ShowMissingDecoder(Outcome.MissingCodecs.front());
}

void TMediaLoading::LoadFailed(const TLoadOutcome& Outcome)
{
    LogWrite("TAppManager.LoadOutcome(Failed):" + Outcome.Reason + (Outcome.Detail.empty() ? "" : " " + Outcome.Detail));
    FreePlayer();
    FState = TSessionState::Failed;
    MirrorPlayState();
    const TFailureAction Action = FailureActionFor(Outcome, FCause);
    if (Action.MoveOn) {
        if (!SkipFailed(Outcome))
            TellSkipped();
        return;
    }
    const uint64_t Session = FSession;
    if (Action.Alert && FHooks.ShowAlert)
        FHooks.ShowAlert(OutcomeMessage(Outcome, FHooks.FindText));
    if (Session == FSession && Action.LookUp)
        ShowMissingDecoder(Outcome.MissingCodecs.front());
}

bool TMediaLoading::SkipFailed(const TLoadOutcome& Outcome)
{
    FSkipped.push_back(Outcome);
    // Once every entry has failed in a row, a repeating list has nothing
    // left to try.
    const int Count = FHooks.EntryCount ? FHooks.EntryCount() : 0;
    if (FSkipped.size() >= static_cast<size_t>(std::max(Count, 1)))
        return false;
    return FHooks.LoadNext && FHooks.LoadNext();
}

void TMediaLoading::TellSkipped()
{
    if (FSkipped.empty())
        return;
    const std::string Note = SkippedNote(FSkipped, FHooks.FindText);
    FSkipped.clear();
    if (FHooks.ShowNotice)
        FHooks.ShowNotice(Note);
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

void TMediaLoading::OnTitleChanged(TEntityHolder*)
{
    if (FState != TSessionState::Playing)
        return;
    const std::string Title = Entities().GetText("Player.Title");
    if (!Title.empty() && Title != Entities().GetText("Application.Title"))
        Entities().SetText("Application.Title", Title);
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
