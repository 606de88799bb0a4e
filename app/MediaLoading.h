// Turns the playlist's current entry into a playing engine, and gives the
// skin's main play button its meaning. The playlist never talks to a player:
// it queues "Application.LoadFromPlayList", and this unit frees the previous
// engine, creates the one that suits the file and starts its load. The load
// is a session with one outcome: loaded (play starts), failed (the user is
// told why, and which decoder is missing where that is why), and later ended
// or failed while playing (the playlist goes on). Each outcome is acted on
// from the command queue, outside the engine's own call, and only while its
// session is the current one: a newer load supersedes it.
#pragma once

#include "Player.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class TEngineKind { DirectShow, DVD, QuickTime };

// ".IFO" is a DVD, ".MOV" a QuickTime movie, anything else the main engine;
// the extension is compared ignoring letter case, the content is not probed.
// A network address always goes to the main engine.
TEngineKind ChooseEngine(const std::string& FileName);

// "File "name" can not be loaded." with the name without its folder.
std::string LoadFailureText(const std::string& FileName);

// The language table's text for a key, none when it has none.
using TFindText = std::function<std::optional<std::string>(std::string_view Key)>;

// What a user reads of a failed outcome: the reason's sentence with the file
// name (without its folder) in quotes, from the language table or else in
// English, then the framework's words on a line of their own.
std::string OutcomeMessage(const TLoadOutcome& Outcome, const TFindText& FindText);

// Who made the playlist's current entry current: the user, picking this
// very file (a double click, the one file opened), or the playlist moving on
// (the end of a file, Next, the first entry of an album just opened).
enum class TLoadCause { Chosen, MovedOn };

// What the player does about an outcome that is a failure.
struct TFailureAction {
    bool Alert = false;   // a message the user closes before anything else
    bool LookUp = false;  // then the missing decoder's look-up window
    bool MoveOn = false;  // the playlist goes on, the failure told in a note
};
// A file the user picked is reported with the alert; one the playlist moved
// on to never holds the album up behind a window.
TFailureAction FailureActionFor(const TLoadOutcome& Outcome, TLoadCause Cause);

// The note for entries the playlist went past without playing them: each
// file's name with a few words of why, the first few of a long run and how
// many more there were.
std::string SkippedNote(const std::vector<TLoadOutcome>& Skipped, const TFindText& FindText);

// What a user reads when what he opened held nothing to play: "No
// playable files in" the names, without their folders.
std::string NothingToPlayText(const std::vector<std::string>& Paths, const TFindText& FindText);

// A local path that names nothing (no such file or folder): no engine is
// worth starting for it. Addresses are never missing.
bool MissingLocalFile(const std::string& FileName);

// Where a session stands.
enum class TSessionState { Idle, Loading, Playing, Ended, Failed };

struct TMediaLoadingHooks {
    // The playlist's current entry.
    std::function<std::string()> CurrentFile;
    // The application's title while nothing plays.
    std::function<std::string()> IdleTitle;
    TFindText FindText;
    // A message the user closes before anything else happens (modal).
    std::function<void(const std::string&)> ShowAlert;
    // A message that stays while playback goes on (not modal).
    std::function<void(const std::string&)> ShowNotice;
    // Shows a skin window by id and returns when it has closed.
    std::function<void(const std::string&)> ShowModalById;
    // Whether the user picked the current entry himself.
    std::function<bool()> CurrentChosen;
    // Makes the playlist's next entry current and queues its load; false
    // at the end of a list that does not repeat.
    std::function<bool()> LoadNext;
    // Whether a file is plainly not there.
    std::function<bool(const std::string&)> IsMissing;
    // How many entries the playlist holds.
    std::function<int()> EntryCount;
    // The speed each new engine starts at.
    std::function<double()> Rate;
    // A medium has loaded and plays.
    std::function<void()> Started;
    // The loaded medium is about to be closed (another load, the end).
    std::function<void(TPlayer&)> Closing;
    // The medium played to its end.
    std::function<void()> Ended;
};

class TMediaLoading {
public:
    using TEngineFactory = std::function<std::unique_ptr<TPlayer>(TEngineKind)>;

    TMediaLoading(TPlayerContext Context, TEngineFactory MakeEngine, TMediaLoadingHooks Hooks);
    ~TMediaLoading();
    TMediaLoading(const TMediaLoading&) = delete;
    TMediaLoading& operator=(const TMediaLoading&) = delete;

    // Registers "Application.LoadFromPlayList", "Application.LoadOutcome"
    // and "Application.OpenPlayPause".
    void RegisterEntities();
    // Frees the engine and removes the names.
    void UnregisterEntities();

    // Frees the engine (closing its medium or cancelling its load) and
    // shows the idle title.
    void FreePlayer();
    TPlayer* Player() const { return FPlayer.get(); }
    TSessionState State() const { return FState; }
    // Counts the sessions begun; an outcome names the one it belongs to.
    uint64_t Session() const { return FSession; }

    void OnLoadFromPlayList(TEntityHolder* Sender = nullptr);
    void OnOpenPlayPause(TEntityHolder* Sender = nullptr);

private:
    TEntityManager& Entities() { return *FContext.Entities; }
    void MirrorPlayState();
    void OnPlayStateChanged(TEntityHolder* Sender);
    void OnTitleChanged(TEntityHolder* Sender);
    // From the engine: kept, and acted on from the queue.
    void KeepOutcome(const TLoadOutcome& Outcome);
    // "Application.LoadOutcome": the outcome kept, if its session is current.
    void OnOutcome(TEntityHolder* Sender);
    void Loaded(const TLoadOutcome& Outcome);
    void LoadFailed(const TLoadOutcome& Outcome);
    void PlayFailed(const TLoadOutcome& Outcome);
    // The web look-up window for the first missing decoder; last call of
    // an outcome, since anything may happen while it is open.
    void ShowMissingDecoder(const std::string& Key);
    // Goes past a file the playlist moved on to; false when there is no
    // entry left to try.
    bool SkipFailed(const TLoadOutcome& Outcome);
    // The note on the files gone past, if any, once their run has ended.
    void TellSkipped();

    TPlayerContext FContext;
    TEngineFactory FMakeEngine;
    TMediaLoadingHooks FHooks;
    std::unique_ptr<TPlayer> FPlayer;
    TSessionState FState = TSessionState::Idle;
    uint64_t FSession = 0;
    TLoadCause FCause = TLoadCause::Chosen;
    // The run of entries gone past without playing, told when it ends.
    std::vector<TLoadOutcome> FSkipped;
    // Outcomes waiting for the queue, each with its session.
    std::vector<std::pair<uint64_t, TLoadOutcome>> FOutcomes;
};
