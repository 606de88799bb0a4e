// The playback engine every medium is played through. TPlayer owns what all
// engines share: the "Player.*" entities the skin, keys and menus address,
// the play/pause state, relative seeking by the configured steps, frame
// stepping, the position shown ten times a second and the reaction to the
// end of the medium. Engines override only the Do* operations and the two
// time queries; nothing here knows a media framework.
#pragma once

#include "Entities.h"
#include "LoadOutcome.h"
#include "PlaybackRate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class TAdvancedINIFile;

// Media times are 100 ns units.
constexpr int64_t OneSecond = 10'000'000;

// What an engine needs from the program around it.
struct TPlayerContext {
    TEntityManager* Entities = nullptr;
    TAdvancedINIFile* Settings = nullptr;
    // A message for the user ("E:..." for a failing backend step); may be
    // empty. It is shown after the engine's call has returned, never inside it.
    std::function<void(const std::string&)> ShowAlert;
    // The program's folder, where decoders shipped with it live ("Codecs/").
    std::string ProgramFolder;
    // The playlist's entry after the one playing, when it may follow it
    // without a gap (a local file this engine plays); empty otherwise. May
    // be empty.
    std::function<std::string()> NextFile;
    // The engine went on into that entry by itself (FileName): the playlist
    // makes it current without loading it. May be empty.
    std::function<void(const std::string& FileName)> PlayedOn;
};

class TPlayer {
public:
    explicit TPlayer(TPlayerContext Context);
    virtual ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    // Starts loading a medium, closing any previous one and cancelling a
    // load still running. The outcome reaches OnOutcome once, on the main
    // thread: an engine that needs no time tells it before this returns,
    // the others later. Nothing is registered until the medium has loaded.
    void LoadFile(const std::string& FileName);
    // Closes the medium if one is loaded, or cancels its load; idempotent.
    // Engines whose destructor releases resources DoClose needs call it
    // themselves.
    void Close();
    void Play();
    void Pause();
    void TogglePlayPause();
    // Seeks by a signed number of seconds given as text; text that is not
    // a number seeks to the current position.
    void SeekBy(const std::string& Seconds);
    // The end of the medium: queues pause, rewind and the next entry.
    void OnComplete();

    // The speed the medium plays at, 1 being normal (PlayableRate): kept
    // from one medium to the next, applied as each one loads.
    void SetRate(double Rate);
    double Rate() const { return FRate; }
    // A short text over the picture; "" removes it. Engines that draw no
    // picture of their own ignore it.
    virtual void DoShowText(const std::string& /*Text*/) {}
    // Subtitles: the next track after the one shown, none after the last.
    // Returns the name of the track now shown, "" for none.
    virtual std::string DoNextSubtitle() { return {}; }
    // The subtitle tracks the medium has (files beside it and its own).
    virtual int DoSubtitleCount() { return 0; }
    // Subtitles show this many milliseconds later (negative: earlier).
    virtual void DoSetSubtitleOffset(int64_t /*Ms*/) {}

    // Told each outcome: the load's (Loaded or Failed), then Ended or
    // FailedWhilePlaying. The player calls it last, so it may free the player.
    std::function<void(const TLoadOutcome&)> OnOutcome;

    // The loaded medium; empty while loading and when closed.
    const std::string& FileName() const { return FFileName; }
    // The medium being loaded; empty when no load runs.
    const std::string& LoadingFileName() const { return FLoadingFile; }
    bool Loading() const { return FLoadRunning; }
    bool HasVideo() const { return FHasVideo; }
    bool HasAudio() const { return FHasAudio; }
    bool Playing() const { return FPlay && FPlay->Value > 0; }

    // Engine operations. An engine that loads in the background overrides
    // DoStartLoad and DoCancelLoad; one that loads at once only DoLoadFile.
    virtual void DoStartLoad(const std::string& FileName);
    // A running load is dropped: its outcome must not be settled any more.
    virtual void DoCancelLoad() {}
    virtual bool DoLoadFile(const std::string& FileName);
    virtual void DoClose() {}
    virtual void DoCreateEntities() {}
    virtual void DoDestroyEntities() {}
    virtual void DoPlay() {}
    virtual void DoPause() {}
    virtual void DoStop() {}
    virtual void DoSeek(int64_t /*Target*/) {}
    virtual void DoFrameStep();
    virtual void DoFrameBack();
    // A menu key ("Up", "Down", "Left", "Right", "Select") while no popup
    // menu is open: an engine showing a menu of its own (a DVD's) moves
    // through it and answers true; the others ignore it.
    virtual bool DoMenuKey(const std::string& /*Key*/) { return false; }
    // Plays at Rate from where the medium stands (a loaded medium only).
    virtual void DoSetRate(double /*Rate*/) {}
    // The disc's title playing, 1 and up; 0 for a medium without titles
    // and while a disc shows a menu.
    virtual int DoCurrentTitle() { return 0; }
    // Plays Title of a disc from Position; false when the engine cannot.
    virtual bool DoPlayTitleAt(int /*Title*/, int64_t /*Position*/) { return false; }
    virtual int64_t GetPosition() { return 0; }
    virtual int64_t GetDuration() { return 60 * OneSecond; }
    // A live stream has no length: its time counts up from the start.
    virtual bool HasLength() { return true; }
    // Each tick of the position display while a medium is loaded.
    virtual void DoTick() {}
    // Whether a seek can land: a stream without a length, or a server that
    // refuses ranges, cannot be moved about in.
    virtual bool CanSeek() { return true; }

protected:
    TEntityManager& Entities() { return *FContext.Entities; }
    // The settings text of Key; empty without a settings store.
    std::string Setting(const std::string& Key);
    // The end of a load the engine started, on the main thread. A load that
    // was cancelled meanwhile is not settled. Loaded registers the player's
    // entities; anything else leaves the player closed. Tells OnOutcome last.
    void SettleLoad(TLoadOutcome Outcome);
    // How full a network stream's queue is, 0..100; shown until it is 100.
    void ShowBuffering(int Percent) { FBufferPercent = Percent; }
    // An error while the medium plays: playback stops and OnOutcome is told
    // (Reason a LoadReason key, Detail the framework's words). Last call.
    void PlaybackFailed(const std::string& Reason, const std::string& Detail);

    TPlayerContext FContext;
    std::string FFileName;
    std::string FLoadingFile;
    bool FLoadRunning = false;
    int64_t FFrameDuration = 0;
    bool FHasVideo = false;
    bool FHasAudio = false;
    double FRate = 1.0;
    int FBufferPercent = 100;

private:
    void CreateEntities();
    void DestroyEntities();
    void UpdatePosition(TEntityHolder* Sender);
    void OnSeek(TEntityHolder* Sender);
    void OnSeekTo(TEntityHolder* Sender);
    // Whether the medium takes a seek; one it cannot take is traced.
    bool SeekAllowed();
    // "Player.FrameStep" and "Player.FrameBack": the frame steps of "Player.SeekTo".
    void OnFrameKey(TEntityHolder* Sender);
    void OnPlay(TEntityHolder* Sender);
    void OnPause(TEntityHolder* Sender);
    void SetPlayState(bool Playing);
    void Tell(const TLoadOutcome& Outcome);

    std::unique_ptr<TBaseEntity> FSeek;
    std::unique_ptr<TBaseEntity> FPlay;
    std::unique_ptr<TBaseEntity> FPause;
};

// What the position controls show: the seek slider's value and maximum
// and the two time texts. A medium without a length leaves the slider
// empty and shows NoLengthText for its length, while its time counts up.
inline constexpr const char* NoLengthText = "-:--:--";
// While a network stream fills its queue the time text shows how full it
// is instead ("Buffering 45%").
struct TTimeDisplay {
    int64_t SeekValue = 0;
    int64_t SeekMax = 0;
    std::string Position;
    std::string Duration;
};
TTimeDisplay TimeDisplayFor(int64_t Position, int64_t Duration, bool HasLength, int BufferPercent = 100);

// The title shown for a medium: "artist - title" when the tags name a
// title, the file name without its folder otherwise.
std::string PlayerTitle(const std::string& FileName, const std::string& TagArtist, const std::string& TagTitle);
// The title of a medium from its tags (PlayerTitle). Reads the file: an
// engine loading in the background calls it there.
std::string ReadMediaTitle(const std::string& FileName);

// Degrees clockwise a stream's picture is turned for showing, from its
// "image-orientation" tag ("rotate-90", "flip-rotate-270", ...; a phone's
// upright film is stored on its side with such a tag); 0 for no tag and for
// anything else.
int OrientationDegrees(std::string_view Tag);
// The width and height a Width x Height picture takes once turned by
// Degrees clockwise: a quarter turn either way swaps them.
std::pair<int, int> TurnedSize(int Width, int Height, int Degrees);
