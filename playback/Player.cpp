/*
 * TPlayer carries one medium from loading to closing. LoadFile closes whatever is open, marks a
 * load as running and hands it to DoStartLoad. SettleLoad then records the outcome and, on
 * success, creates the entities that the controls and key map act through. Play, Pause, seeks and
 * frame steps go from those entities to the Do… hooks; the base hooks accept any file as 25 frames
 * a second with audio and video. UpdatePosition runs on the system timer, and every outcome
 * reaches the listener through Tell. Close undoes all of this: it cancels a running load, destroys
 * the entities and calls DoClose.
 */
#include "Player.h"

#include "MediaInfo.h"
#include "MultiLog.h"
#include "Paths.h"
#include "Settings.h"
#include "Streams.h"
#include "TextUtils.h"

#include <charconv>
#include <string>
#include <utility>

TPlayer::TPlayer(TPlayerContext Context) : FContext(Context)
{
    LogWrite("+TPlayer.Create");
    LogWrite("-TPlayer.Create");
}

TPlayer::~TPlayer()
{
    LogWrite("+TPlayer.Destroy");
    // Engines close in their own destructor while their backend still
    // exists; this catches a base player used directly.
    Close();
    LogWrite("-TPlayer.Destroy");
}

std::string TPlayer::Setting(const std::string& Key)
{
    return FContext.Settings ? FContext.Settings->ReadString(Key) : std::string();
}

bool TPlayer::DoLoadFile(const std::string&)
{
    // With 25 frames a second, a frame step moves the position by OneSecond / 25.
    FFrameDuration = OneSecond / 25;
    FHasVideo = true;
    FHasAudio = true;
    return true;
}

void TPlayer::DoFrameStep()
{
    // A frame step is a plain seek of one frame duration from the current position, forward here
    // and backward in DoFrameBack.
    DoSeek(GetPosition() + FFrameDuration);
}

void TPlayer::DoFrameBack()
{
    DoSeek(GetPosition() - FFrameDuration);
}

void TPlayer::LoadFile(const std::string& FileName)
{
    LogWrite("+TPlayer.LoadFile(" + FileName + ")");
    // Closing first means a second LoadFile cancels a running load and tears down the previous
    // medium before FLoadingFile is replaced.
    Close();
    FLoadingFile = FileName;
    FLoadRunning = true;
    // The flag is raised before this call because DoStartLoad may settle at once, as the base
    // does, and SettleLoad drops outcomes when no load is running.
    DoStartLoad(FileName);
}

void TPlayer::DoStartLoad(const std::string& FileName)
{
    TLoadOutcome Outcome;
    Outcome.Kind = DoLoadFile(FileName) ? TOutcomeKind::Loaded : TOutcomeKind::Failed;
    SettleLoad(std::move(Outcome));
}

void TPlayer::SetRate(double Rate)
{
    // The rate is kept even with nothing loaded, and SettleLoad applies it to the next file when
    // it is not 1.
    FRate = PlayableRate(Rate);
    if (!FFileName.empty())
        DoSetRate(FRate);
}

void TPlayer::SettleLoad(TLoadOutcome Outcome)
{
    // An outcome that arrives after Close or a newer LoadFile finds the flag cleared, so it cannot
    // install a file that is no longer wanted.
    if (!FLoadRunning) {
        LogWrite("TPlayer.SettleLoad:no load is running; outcome dropped");
        return;
    }
    FLoadRunning = false;
    // The outcome takes the name, and FLoadingFile is left empty for the next load.
    Outcome.FileName = std::exchange(FLoadingFile, {});
    if (Outcome.Kind == TOutcomeKind::Loaded) {
        FFileName = Outcome.FileName;
        // Entities exist only while FFileName is set; Close relies on this pairing before it calls
        // DestroyEntities.
        CreateEntities();
        // A title from the outcome wins. Otherwise the file's tags are read, so artist "A" with
        // title "T" shows as "A - T".
        Entities().SetText("Player.Title", Outcome.Title.empty() ? ReadMediaTitle(FFileName) : Outcome.Title);
        if (FRate != 1.0)
            DoSetRate(FRate);
        LogWrite("-TPlayer.LoadFile");
    } else {
        // Any kind other than Loaded is reported as Failed, and LoadReason::Failed is used when no
        // reason was given.
        Outcome.Kind = TOutcomeKind::Failed;
        if (Outcome.Reason.empty())
            Outcome.Reason = LoadReason::Failed;
        LogWrite("-TPlayer.LoadFile(Error) " + Outcome.Reason + (Outcome.Detail.empty() ? "" : ": " + Outcome.Detail));
    }
    Tell(Outcome);
}

void TPlayer::PlaybackFailed(const std::string& Reason, const std::string& Detail)
{
    // Failures with nothing loaded are ignored.
    if (FFileName.empty())
        return;
    LogWrite("TPlayer.PlaybackFailed(" + Reason + "):" + Detail);
    // Playing is checked before DoStop and SetPlayState run.
    if (FHasVideo && Playing())
        Entities().SetValue("System.SupressScreenSaver", 0);
    DoStop();
    SetPlayState(false);
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::FailedWhilePlaying;
    // FFileName stays set: the medium remains loaded after the failure, so Close still does the
    // full teardown.
    Outcome.FileName = FFileName;
    Outcome.Reason = Reason.empty() ? LoadReason::PlayFailed : Reason;
    Outcome.Detail = Detail;
    Tell(Outcome);
}

void TPlayer::Tell(const TLoadOutcome& Outcome)
{
    // A copy: the listener may free this player.
    if (auto Listener = OnOutcome)
        Listener(Outcome);
}

std::string PlayerTitle(const std::string& FileName, const std::string& TagArtist, const std::string& TagTitle)
{
    // Without a tag title only the file name is shown, and an artist given alone is dropped.
    if (TagTitle.empty())
        return std::string(ExtractFileName(FileName));
    return TagArtist + " - " + TagTitle;
}

std::string ReadMediaTitle(const std::string& FileName)
{
    // A stream's address is no file here, whatever this folder holds.
    if (IsStreamAddress(FileName))
        return StreamDisplayName(FileName);
    auto Stream = TFileStream::Open(FileName, TFileMode::Read);
    if (!Stream)
        return PlayerTitle(FileName, {}, {});
    TMediaInformer Informer(*Stream);
    Informer.Identify();
    return PlayerTitle(FileName, Informer.Artist, Informer.Title);
}

void TPlayer::CreateEntities()
{
    TEntityManager& E = Entities();
    // The seek bar's maximum is the duration only when the medium has a length, and 0 otherwise.
    // FSeek, FPlay and FPause are owned here and lent to the manager.
    FSeek = std::make_unique<TBaseEntity>(0, 0, HasLength() ? GetDuration() : 0, TEntityEvent(this, &TPlayer::OnSeek));
    E.SetEntity("Player.Seek", FSeek.get());
    E.SetEntity("Player.SeekTo", std::make_unique<TStringEntity>("", TEntityEvent(this, &TPlayer::OnSeekTo)));
    E.SetEntity("Player.Position", std::make_unique<TStringEntity>("0:00:00"));
    E.SetEntity("Player.Duration", std::make_unique<TStringEntity>("0:00:00"));
    E.SetEntity("Player.Title", std::make_unique<TStringEntity>("-"));
    FPlay = std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TPlayer::OnPlay));
    E.SetEntity("Player.Play", FPlay.get());
    FPause = std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TPlayer::OnPause));
    E.SetEntity("Player.Pause", FPause.get());
    // The key map's names for the frame steps.
    E.SetEntity("Player.FrameStep", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TPlayer::OnFrameKey)));
    E.SetEntity("Player.FrameBack", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TPlayer::OnFrameKey)));
    E.Subscribe("System.Timer", TEntityEvent(this, &TPlayer::UpdatePosition));
    DoCreateEntities();
}

void TPlayer::DestroyEntities()
{
    TEntityManager& E = Entities();
    // The engine's entities go first, then the timer subscription, so UpdatePosition is
    // unsubscribed before FSeek is reset.
    DoDestroyEntities();
    E.Unsubscribe("System.Timer", TEntityEvent(this, &TPlayer::UpdatePosition));
    // The manager gets a null entity before the owned one is freed, so it keeps no pointer to
    // freed memory; Play and Pause below follow the same order.
    E.SetEntity("Player.Seek", static_cast<TEntity*>(nullptr));
    FSeek.reset();
    for (const char* Name : {"Player.FrameBack", "Player.FrameStep", "Player.SeekTo", "Player.Title", "Player.Position", "Player.Duration"})
        E.DeleteEntity(Name);
    E.SetEntity("Player.Play", static_cast<TEntity*>(nullptr));
    E.SetEntity("Player.Pause", static_cast<TEntity*>(nullptr));
    FPlay.reset();
    FPause.reset();
}

void TPlayer::Close()
{
    if (FLoadRunning) {
        FLoadRunning = false;
        DoCancelLoad();
        LogWrite("-TPlayer.LoadFile(Cancelled) " + std::exchange(FLoadingFile, {}));
    }
    if (FFileName.empty())
        return;
    // A medium closed while playing video must not keep the screen awake.
    if (Playing() && FHasVideo)
        Entities().SetValue("System.SupressScreenSaver", 0);
    DestroyEntities();
    DoClose();
    FFileName.clear();
}

void TPlayer::SetPlayState(bool Playing)
{
    // Pause and Play always hold opposite values, and both are notified so that controls bound to
    // either one repaint.
    FPause->Value = Playing ? 0 : 1;
    Entities().Notify("Player.Pause");
    FPlay->Value = Playing ? 1 : 0;
    Entities().Notify("Player.Play");
}

void TPlayer::Play()
{
    if (FFileName.empty())
        return;
    // Music alone leaves the screen saver alone: only a picture keeps the
    // screen on.
    if (FHasVideo)
        Entities().SetValue("System.SupressScreenSaver", 1);
    DoPlay();
    SetPlayState(true);
}

void TPlayer::Pause()
{
    if (FFileName.empty())
        return;
    if (FHasVideo)
        Entities().SetValue("System.SupressScreenSaver", 0);
    DoPause();
    SetPlayState(false);
}

void TPlayer::TogglePlayPause()
{
    if (Playing())
        Pause();
    else
        Play();
}

void TPlayer::OnPlay(TEntityHolder*)
{
    Play();
}

void TPlayer::OnPause(TEntityHolder*)
{
    Pause();
}

void TPlayer::OnSeek(TEntityHolder*)
{
    if (!FFileName.empty() && SeekAllowed())
        DoSeek(Entities().GetValue("Player.Seek"));
}

bool TPlayer::SeekAllowed()
{
    if (CanSeek())
        return true;
    LogWrite("TPlayer.Seek:the medium cannot be seeked in");
    return false;
}

void TPlayer::OnFrameKey(TEntityHolder* Sender)
{
    // Both keys go through SeekTo, so the pause and frame logic lives in one place.
    Entities().Execute(SameText(Sender->Name, "Player.FrameBack") ? "Player.SeekTo(-Frame)" : "Player.SeekTo(+Frame)");
}

void TPlayer::OnSeekTo(TEntityHolder*)
{
    if (FFileName.empty())
        return;
    const std::string Param = Entities().GetText("Player.SeekTo");
    // A step forward plays on; everything else moves the position.
    if (!SameText(Param, "+Frame") && !SeekAllowed())
        return;
    if (SameText(Param, "+Frame")) {
        Pause();
        DoFrameStep();
    } else if (SameText(Param, "-Frame")) {
        Pause();
        DoFrameBack();
    } else if (SameText(Param, "+Step")) {
        SeekBy("+" + Setting("Seek.KeySeek"));
    } else if (SameText(Param, "-Step")) {
        SeekBy("-" + Setting("Seek.KeySeek"));
    } else if (SameText(Param, "+Jump")) {
        SeekBy("+" + Setting("Seek.KeyJump"));
    } else if (SameText(Param, "-Jump")) {
        SeekBy("-" + Setting("Seek.KeyJump"));
    } else if (Param == "0") {
        DoSeek(0);
    }
}

void TPlayer::SeekBy(const std::string& Seconds)
{
    // Whole text or nothing: "10" and "+10" and "-5" count, "abc" or "5x" is 0.
    std::string_view Text = Seconds;
    if (!Text.empty() && Text.front() == '+')
        Text.remove_prefix(1);
    int64_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // For example, "+10" seeks 10 seconds forward, while "5x", or an empty setting that leaves
    // only "+", gives 0 and seeks to the current position.
    if (Error != std::errc() || End != Text.data() + Text.size())
        Value = 0;
    if (SeekAllowed())
        DoSeek(Value * OneSecond + GetPosition());
}

void TPlayer::UpdatePosition(TEntityHolder*)
{
    const bool Loaded = !FFileName.empty();
    // With nothing loaded the display shows 0 of 0, counts as having a length and is 100%
    // buffered, so it shows no buffering text.
    TTimeDisplay Shown = TimeDisplayFor(Loaded ? GetPosition() : 0, Loaded ? GetDuration() : 0, !Loaded || HasLength(),
                                        Loaded ? FBufferPercent : 100);
    // What has not changed is not told again: every notification repaints
    // the controls that show it, ten times a second even while paused.
    if (FSeek->Value != Shown.SeekValue || FSeek->Max != Shown.SeekMax) {
        FSeek->Value = Shown.SeekValue;
        FSeek->Max = Shown.SeekMax;
        Entities().SetValue("Player.Seek", Shown.SeekValue);
    }
    for (auto& [Name, Text] : {std::pair{"Player.Position", &Shown.Position}, std::pair{"Player.Duration", &Shown.Duration}})
        if (*Text != Entities().GetText(Name))
            Entities().SetText(Name, std::move(*Text));
    if (Loaded)
        DoTick();
}

TTimeDisplay TimeDisplayFor(int64_t Position, int64_t Duration, bool HasLength, int BufferPercent)
{
    TTimeDisplay Shown;
    // A percentage from 0 to 99 replaces the position, so 42 shows "Buffering 42%"; a negative
    // value or 100 shows the time.
    Shown.Position = BufferPercent >= 0 && BufferPercent < 100 ? "Buffering " + std::to_string(BufferPercent) + "%"
                                                               : FormatTime(Position);
    if (!HasLength) {
        // Without a length, SeekValue and SeekMax keep their defaults and only the duration text
        // changes.
        Shown.Duration = NoLengthText;
        return Shown;
    }
    Shown.SeekValue = Position;
    Shown.SeekMax = Duration;
    Shown.Duration = FormatTime(Duration);
    return Shown;
}

void TPlayer::OnComplete()
{
    LogWrite("+TPlayer.OnComplete");
    // These are queued in order: pause, rewind to 0 through SeekTo, then the playlist's next
    // entry.
    Entities().PushToQueue("Player.Pause");
    Entities().PushToQueue("Player.SeekTo(0)");
    Entities().PushToQueue("PlayList.Load(Next)");
    LogWrite("-TPlayer.OnComplete");
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::Ended;
    Outcome.FileName = FFileName;
    Tell(Outcome);
}

int OrientationDegrees(std::string_view Tag)
{
    // A mirrored picture turns the same way; the mirror keeps its size.
    if (Tag.substr(0, 5) == "flip-")
        Tag.remove_prefix(5);
    for (const int Degrees : {0, 90, 180, 270})
        if (Tag == "rotate-" + std::to_string(Degrees))
            return Degrees;
    return 0;
}

std::pair<int, int> TurnedSize(int Width, int Height, int Degrees)
{
    // Negative angles are normalised first, so -90 becomes 270 and 1920×1080 turns into 1080×1920.
    const int Turn = (Degrees % 360 + 360) % 360;
    if (Turn == 90 || Turn == 270)
        return {Height, Width};
    return {Width, Height};
}
