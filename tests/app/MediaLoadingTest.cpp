/*
 * Tests the media loading session. TMediaLoading picks an engine kind for a file, creates the
 * engine through a factory and starts its load. It acts on the load's outcome only when the entity
 * queue runs: playing, alerting, opening the missing-decoder window or moving the playlist on.
 * TScriptedEngine is a TPlayer that logs create, load, play, pause, stop, cancel and free into a
 * shared vector and settles when told, so tests compare whole call sequences. TMediaLoadingFixture
 * wires the session to an entity manager and to hooks that record alerts, notices and modal
 * windows and walk an album; the free functions for engines, messages and failure actions are
 * checked alone.
 */
#include "MediaLoading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

// An engine whose load settles when the test says so, or at once when told
// to; it records its life in the shared log.
class TScriptedEngine : public TPlayer {
public:
    // Logs into a vector the fixture owns, which outlives every engine; when AtOnce holds an
    // outcome, each load of this engine settles inside DoStartLoad.
    TScriptedEngine(TPlayerContext Context, std::vector<std::string>& Log, std::optional<TLoadOutcome> AtOnce)
        : TPlayer(Context), FLog(Log), FAtOnce(std::move(AtOnce))
    {
        FLog.push_back("create");
    }
    // Logs "free" after Close, so the log shows when the session let go of an engine relative to
    // the next "create".
    ~TScriptedEngine() override
    {
        Close();
        FLog.push_back("free");
    }
    void DoStartLoad(const std::string& FileName) override
    {
        FLog.push_back("load " + FileName);
        // Settling inside the load call mimics a load that finishes at once; the session must
        // still defer acting on it to the queue.
        if (FAtOnce)
            Settle(*FAtOnce);
    }
    void DoCancelLoad() override { FLog.push_back("cancel"); }
    void DoPlay() override { FLog.push_back("play"); }
    void DoPause() override { FLog.push_back("pause"); }
    void DoStop() override { FLog.push_back("stop"); }

    // What a background load would tell on the main thread.
    void Settle(TLoadOutcome Outcome)
    {
        // Clears FHasVideo before handing the outcome to SettleLoad, as the main-thread report of
        // a finished background load would.
        FHasVideo = false;
        SettleLoad(std::move(Outcome));
    }
    // Reports a decoder failure during playback; the session words it as "…could not be decoded."
    // followed by this detail, as a later test checks.
    void FailWhilePlaying() { PlaybackFailed(LoadReason::PlayDecoder, "decoder: broken frame"); }
    // Ends playback through OnComplete, the path the end of a file takes.
    void End() { OnComplete(); }

private:
    std::vector<std::string>& FLog;
    std::optional<TLoadOutcome> FAtOnce;
};

// Builds an outcome from kind, reason and missing-codec keys; FileName stays empty unless a test
// sets it.
TLoadOutcome Outcome(TOutcomeKind Kind, const char* Reason = "", std::vector<std::string> Missing = {})
{
    TLoadOutcome Result;
    Result.Kind = Kind;
    Result.Reason = Reason;
    Result.MissingCodecs = std::move(Missing);
    return Result;
}

struct TMediaLoadingFixture : ::testing::Test {
    TMediaLoadingFixture()
    {
        // Engines and session share this context, so all of them use the fixture's entity manager.
        Context.Entities = &Entities;
        // The title, timer and playlist-load entities the session uses are fixture members, so
        // tests read the window title and the playlist's commands directly.
        Entities.SetEntity("Application.Title", &Title);
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("PlayList.Load", &PlayListLoad);
        TMediaLoadingHooks Hooks;
        // Read when a load starts, so setting Current before Execute decides which file the next
        // LoadFromPlayList opens.
        Hooks.CurrentFile = [this] { return Current; };
        Hooks.IdleTitle = [] { return std::string("Valmora Media Player 0.1"); };
        Hooks.ShowAlert = [this](const std::string& Text) { Alerts.push_back(Text); };
        Hooks.ShowNotice = [this](const std::string& Text) { Notices.push_back(Text); };
        // Records the window id with the WebRequest.Link text read while the window counts as
        // open, then runs WhileModal there, as commands arriving during a modal window's own loop
        // would.
        Hooks.ShowModalById = [this](const std::string& Id) {
            Modals.push_back(Id + " " + Entities.GetText("WebRequest.Link"));
            if (WhileModal)
                WhileModal();
        };
        Hooks.CurrentChosen = [this] { return Chosen; };
        // Steps like a playlist: with two entries and Index 1, the next index 2 is past the end,
        // so it returns false unless Repeat wraps to 0. The load is pushed to the queue, not run,
        // so each step happens on a queue pass.
        Hooks.LoadNext = [this] {
            if (Album.empty())
                return false;
            if (++Index >= static_cast<int>(Album.size())) {
                if (!Repeat)
                    return false;
                Index = 0;
            }
            Current = Album[static_cast<size_t>(Index)];
            Entities.PushToQueue("Application.LoadFromPlayList");
            return true;
        };
        Hooks.EntryCount = [this] { return static_cast<int>(Album.size()); };
        // Any path containing "missing" counts as absent, so such entries are passed over without
        // an engine.
        Hooks.IsMissing = [this](const std::string& File) { return File.find("missing") != std::string::npos; };
        // Records each requested kind and gives the engine OutcomeFor(Current) when set, else
        // AtOnce; Engines keeps the pointers to count and inspect creations.
        Loading = std::make_unique<TMediaLoading>(
            Context,
            [this](TEngineKind Kind) {
                Kinds.push_back(Kind);
                auto Engine = std::make_unique<TScriptedEngine>(Context, Log, OutcomeFor ? OutcomeFor(Current) : AtOnce);
                Engines.push_back(Engine.get());
                return Engine;
            },
            std::move(Hooks));
        Loading->RegisterEntities();
    }
    ~TMediaLoadingFixture() override
    {
        // Unregisters the session before clearing the fixture's entities, so no name is left
        // pointing at a member about to be destroyed.
        Loading->UnregisterEntities();
        for (const char* Name : {"Application.Title", "System.Timer", "PlayList.Load"})
            Entities.SetEntity(Name, static_cast<TEntity*>(nullptr));
    }
    // A load from the playlist and everything it queued.
    void Load(const std::string& File)
    {
        Current = File;
        Entities.Execute("Application.LoadFromPlayList");
        Entities.ProcessQueue();
    }
    // The cast holds because the factory only builds TScriptedEngine.
    TScriptedEngine* Engine() { return static_cast<TScriptedEngine*>(Loading->Player()); }

    TEntityManager Entities;
    TPlayerContext Context;
    TStringEntity Title{""};
    TBaseEntity Timer{0, 0, 0};
    std::vector<std::string> PlayListCommands;
    // Records each PlayList.Load text; for "Next" it steps the album like the playlist, marking
    // the load as not picked by the user and wrapping to the first entry only with Repeat.
    void OnPlayListLoad(TEntityHolder*)
    {
        PlayListCommands.push_back(PlayListLoad.Text);
        // An album moves on as the playlist would.
        if (PlayListLoad.Text == "Next" && !Album.empty()) {
            Chosen = false;
            if (Index + 1 < static_cast<int>(Album.size()) || Repeat) {
                Index = (Index + 1) % static_cast<int>(Album.size());
                Current = Album[static_cast<size_t>(Index)];
                Entities.PushToQueue("Application.LoadFromPlayList");
            }
        }
    }
    // Its event calls OnPlayListLoad on this fixture whenever the session sets its text.
    TStringEntity PlayListLoad{"", TEntityEvent(this, &TMediaLoadingFixture::OnPlayListLoad)};
    std::unique_ptr<TMediaLoading> Loading;
    std::vector<std::string> Log;
    std::vector<std::string> Alerts;
    std::vector<std::string> Notices;
    std::vector<std::string> Modals;
    std::function<void()> WhileModal;
    std::vector<TEngineKind> Kinds;
    std::vector<TScriptedEngine*> Engines;
    std::string Current;
    // Each load settles as Loaded at once unless a test changes this; reset() leaves the engine
    // loading until the test calls Settle.
    std::optional<TLoadOutcome> AtOnce = Outcome(TOutcomeKind::Loaded);
    // The outcome of each file, when set; else AtOnce for all.
    std::function<std::optional<TLoadOutcome>(const std::string&)> OutcomeFor;
    // A playlist the loading moves on through; the user picked its current
    // entry when Chosen.
    std::vector<std::string> Album;
    // -1 means no entry is current, so the first LoadNext moves to entry 0.
    int Index = -1;
    // True means the current file was picked by the user, so a failure alerts and the list stays;
    // PlayAlbum clears it.
    bool Chosen = true;
    bool Repeat = false;
    // Plays Album from its first entry as the playlist would after it was
    // opened, running the queue until it is quiet.
    void PlayAlbum()
    {
        // Starts at entry 0 as a load the playlist made itself, so later failures in the album
        // move on instead of alerting.
        Chosen = false;
        Index = 0;
        Load(Album.front());
    }
};

TEST(ChooseEngine, ByExtensionIgnoringCase)
{
    // Only the extension of the last path part decides, in any case: a ".mov" folder does not make
    // its file QuickTime, and a file without extension goes to DirectShow.
    const std::pair<const char*, TEngineKind> Cases[] = {
        {"/dvd/VIDEO_TS/VIDEO_TS.IFO", TEngineKind::DVD}, {"/dvd/video_ts/video_ts.ifo", TEngineKind::DVD},
        {"/films/clip.Mov", TEngineKind::QuickTime},      {"/films/clip.avi", TEngineKind::DirectShow},
        {"/films/no extension", TEngineKind::DirectShow}, {"/films.mov/clip", TEngineKind::DirectShow},
        // Streams go to the main engine whatever their address ends in.
        {"http://127.0.0.1:8000/clip.MOV", TEngineKind::DirectShow},
        {"https://example.org/VIDEO_TS.IFO", TEngineKind::DirectShow},
    };
    for (const auto& [File, Kind] : Cases)
        EXPECT_EQ(ChooseEngine(File), Kind) << File;
}

TEST(OutcomeMessage, LeadsWithTheReasonsSentence)
{
    struct TCase {
        const char* Reason;
        const char* Detail;
        std::optional<std::string> Table;  // the language table's text
        const char* Expected;
    };
    // A known reason gives its own sentence with the bare file name; an empty or unknown reason
    // falls back to "can not be loaded"; a detail follows on a new line; a table text replaces the
    // English one, %s taking the bare name so the table's own quotes are used.
    const TCase Cases[] = {
        {LoadReason::NotMedia, "", std::nullopt, "\"clip.avi\" is not a media file."},
        {LoadReason::MissingDecoder, "", std::nullopt, "No decoder on this computer can play \"clip.avi\"."},
        {LoadReason::Failed, "E:Pad.Link(decodebin,videorenderer)", std::nullopt,
         "File \"clip.avi\" can not be loaded.\nE:Pad.Link(decodebin,videorenderer)"},
        {"", "", std::nullopt, "File \"clip.avi\" can not be loaded."},
        {"Load.Unheard", "", std::nullopt, "File \"clip.avi\" can not be loaded."},
        {LoadReason::NotMedia, "", std::string("«%s» — не медиафайл."), "«clip.avi» — не медиафайл."},
        {LoadReason::PlayRead, "filesrc: Could not read.", std::nullopt,
         "\"clip.avi\" stopped playing: the file could no longer be read.\nfilesrc: Could not read."},
    };
    for (const TCase& C : Cases) {
        TLoadOutcome Outcome;
        Outcome.FileName = "/films/clip.avi";
        Outcome.Reason = C.Reason;
        Outcome.Detail = C.Detail;
        // Ignores the key and returns the case's table text, or nullopt to keep the English text.
        const TFindText Find = [&C](std::string_view) { return C.Table; };
        EXPECT_EQ(OutcomeMessage(Outcome, Find), C.Expected) << C.Reason;
    }
    // A disc is named by its folder, not by "VIDEO_TS.IFO".
    TLoadOutcome Disc;
    // The disc is named by the folder above VIDEO_TS, here Holiday.
    Disc.FileName = "/media/Holiday/VIDEO_TS/VIDEO_TS.IFO";
    Disc.Reason = LoadReason::DiscUnplayable;
    EXPECT_EQ(OutcomeMessage(Disc, {}), "The disc \"Holiday\" cannot be played.");
    // A stream is named by its address's last part, or its server.
    const std::pair<const char*, const char*> Streams[] = {
        {"http://127.0.0.1:8000/live/radio.mp3?id=7", "\"radio.mp3\" stopped playing: the connection to the stream was lost."},
        {"http://radio.example:8000/", "\"radio.example:8000\" stopped playing: the connection to the stream was lost."},
    };
    // A stream is named by its last path part without the query, e.g. radio.mp3 from
    // …/live/radio.mp3?id=7, or by host and port when the path is empty.
    for (const auto& [Address, Expected] : Streams) {
        TLoadOutcome Lost;
        Lost.FileName = Address;
        Lost.Reason = LoadReason::StreamLost;
        EXPECT_EQ(OutcomeMessage(Lost, {}), Expected);
    }
    TLoadOutcome Unreached;
    Unreached.FileName = "https://example.org/list.m3u8";
    Unreached.Reason = LoadReason::NoConnection;
    EXPECT_EQ(OutcomeMessage(Unreached, {}), "\"list.m3u8\" cannot be reached: its server does not answer or refuses it.");
}

TEST_F(TMediaLoadingFixture, LoadPlaysAndMirrorsThePlayState)
{
    // An outcome settled at once gives create, load, play, with the title set to the bare file
    // name and the play/pause button at 1.
    Load("/music/Song.mp3");
    EXPECT_EQ(Log, (std::vector<std::string>{"create", "load /music/Song.mp3", "play"}));
    EXPECT_EQ(Loading->State(), TSessionState::Playing);
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
    EXPECT_EQ(Title.Text, "Song.mp3");

    // Each press toggles the engine, and the button's value mirrors it: 1 playing, 0 paused.
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(Log.back(), "pause");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(Log.back(), "play");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
}

TEST_F(TMediaLoadingFixture, TheWindowTitleFollowsARadiosSongs)
{
    Load("http://127.0.0.1:8000/radio");
    EXPECT_EQ(Title.Text, "radio");
    Entities.SetText("Player.Title", "Artist - Second Song");
    EXPECT_EQ(Title.Text, "Artist - Second Song");
    // Nothing playing, nothing followed: the idle title stays.
    Loading->FreePlayer();
    EXPECT_EQ(Title.Text, "Valmora Media Player 0.1");
}

TEST_F(TMediaLoadingFixture, PlayButtonFollowsPausesFromElsewhere)
{
    Load("/films/clip.avi");
    ASSERT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
    // The end of a film pauses through the queue, not through the button.
    Entities.Execute("Player.Pause");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    Entities.Execute("Player.Play");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
}

TEST_F(TMediaLoadingFixture, SecondLoadFreesTheFirstEngineBeforeCreatingTheNext)
{
    Load("/a.avi");
    Log.clear();
    Load("/b.avi");
    // The old engine is freed before the new one is created, so two engines never coexist.
    EXPECT_EQ(Log, (std::vector<std::string>{"free", "create", "load /b.avi", "play"}));
}

TEST_F(TMediaLoadingFixture, AnOutcomeIsActedOnFromTheQueueNotInsideTheEngine)
{
    AtOnce = Outcome(TOutcomeKind::Loaded);
    Current = "/films/clip.avi";
    // Execute without ProcessQueue stops right after the engine settled: the outcome waits in the
    // queue and the state is still Loading.
    Entities.Execute("Application.LoadFromPlayList");
    // The engine settled inside its load; nothing followed from it yet.
    EXPECT_EQ(Log, (std::vector<std::string>{"create", "load /films/clip.avi"}));
    EXPECT_EQ(Loading->State(), TSessionState::Loading);
    Entities.ProcessQueue();
    EXPECT_EQ(Log.back(), "play");
    EXPECT_EQ(Loading->State(), TSessionState::Playing);
}

TEST_F(TMediaLoadingFixture, FailureAlertsWithTheReasonAndResetsTheTitle)
{
    // A file with no media at all fails as NotMedia, which alerts with that reason's sentence and
    // opens no look-up.
    AtOnce = Outcome(TOutcomeKind::Failed, LoadReason::NotMedia);
    Load("/films/broken clip.avi");
    EXPECT_EQ(Alerts, std::vector<std::string>{"\"broken clip.avi\" is not a media file."});
    EXPECT_TRUE(Modals.empty()) << "no media at all: nobody looks for a decoder";
    // A failed load frees its engine, leaves the state Failed, restores the idle title, shows the
    // button at 0 and unregisters the player's entities such as Player.Play.
    EXPECT_EQ(Loading->Player(), nullptr);
    EXPECT_EQ(Loading->State(), TSessionState::Failed);
    EXPECT_EQ(Title.Text, "Valmora Media Player 0.1");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
}

TEST_F(TMediaLoadingFixture, MissingDecoderWindowOpensAfterTheOutcomeWithTheFirstKey)
{
    struct TCase {
        TLoadOutcome Result;
        std::vector<std::string> Alerts;
        std::vector<std::string> Modals;
        bool Plays;
    };
    // The look-up link is built from the first missing key only; a failed load alerts and opens
    // the window, while a load that plays despite a missing picture decoder opens the window
    // without alert and keeps its engine.
    const TCase Cases[] = {
        // Nothing plays: the reason, then the look-up.
        {Outcome(TOutcomeKind::Failed, LoadReason::MissingDecoder, {"vidc=32345151", "audc=2000"}),
         {"No decoder on this computer can play \"odd.avi\"."},
         {"WebRequest https://example.org/valmora/codec/?vidc=32345151"}, false},
        // The sound plays; the picture's decoder is looked up.
        {Outcome(TOutcomeKind::Loaded, "", {"vidc=32345151"}), {},
         {"WebRequest https://example.org/valmora/codec/?vidc=32345151"}, true},
    };
    for (const TCase& C : Cases) {
        Alerts.clear();
        Modals.clear();
        AtOnce = C.Result;
        Load("/films/odd.avi");
        EXPECT_EQ(Alerts, C.Alerts);
        EXPECT_EQ(Modals, C.Modals);
        EXPECT_EQ(Loading->Player() != nullptr, C.Plays);
        // Checked after the window returned: the link entity is registered only while the window
        // is open.
        EXPECT_EQ(Entities.GetHolder("WebRequest.Link")->Entity, nullptr) << "the link goes with the window";
    }
}

// A command that arrives while the missing-decoder window is open may free
// the engine and start another load: nothing of the first is touched after.
TEST_F(TMediaLoadingFixture, ALoadWhileTheWindowIsOpenSupersedesTheFirst)
{
    AtOnce = Outcome(TOutcomeKind::Loaded, "", {"vidc=32345151"});
    // Runs once while the window is open, starting a second load inside the first load's outcome
    // handling; clearing itself first keeps it from running again.
    WhileModal = [this] {
        WhileModal = nullptr;
        AtOnce = Outcome(TOutcomeKind::Loaded);
        Current = "/films/other.mp4";
        Entities.Execute("Application.LoadFromPlayList");
    };
    Load("/films/odd.avi");
    // The first engine played before its window opened and is freed by the second load; title and
    // state must then follow the second file, untouched by what remained of the first load's
    // handling.
    EXPECT_EQ(Log, (std::vector<std::string>{"create", "load /films/odd.avi", "play", "free", "create",
                                             "load /films/other.mp4", "play"}));
    EXPECT_EQ(Title.Text, "other.mp4");
    EXPECT_EQ(Loading->State(), TSessionState::Playing);
}

// Each state a session can be in, superseded by a new load: the old engine
// goes (its load cancelled when it still runs) and no outcome of it is
// acted on afterwards.
TEST_F(TMediaLoadingFixture, ANewLoadSupersedesASessionInEveryState)
{
    struct TCase {
        const char* Name;
        std::function<void(TScriptedEngine&)> Reach;  // into the state, before the new load
        std::function<void(TScriptedEngine&)> Late;   // the old engine's late word, if it can speak
        bool Cancelled;
    };
    // Each case leaves the first engine in one state: still loading, settled with its outcome
    // queued, playing, ended, or failed while playing; only the still-loading one gets its load
    // cancelled.
    const TCase Cases[] = {
        {"loading", [](TScriptedEngine&) {}, nullptr, true},
        {"loaded, outcome still queued",
         [](TScriptedEngine& E) { E.Settle(Outcome(TOutcomeKind::Loaded)); }, nullptr, false},
        {"playing", [this](TScriptedEngine& E) { E.Settle(Outcome(TOutcomeKind::Loaded)); Entities.ProcessQueue(); },
         nullptr, false},
        {"ended",
         [this](TScriptedEngine& E) {
             E.Settle(Outcome(TOutcomeKind::Loaded));
             Entities.ProcessQueue();
             E.End();
         },
         nullptr, false},
        {"failed while playing",
         [this](TScriptedEngine& E) {
             E.Settle(Outcome(TOutcomeKind::Loaded));
             Entities.ProcessQueue();
             E.FailWhilePlaying();
         },
         nullptr, false},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Without AtOnce the first engine stays loading until Reach settles it.
        AtOnce.reset();
        Load("/films/first.avi");
        TScriptedEngine* First = Engine();
        ASSERT_NE(First, nullptr);
        C.Reach(*First);
        Log.clear();
        Alerts.clear();
        Notices.clear();
        // The second load fails as NotMedia, so any "play" in the log could only come from the
        // first session.
        AtOnce = Outcome(TOutcomeKind::Failed, LoadReason::NotMedia);
        Current = "/films/second.avi";
        Entities.Execute("Application.LoadFromPlayList");
        // A cancel, if any, is the first entry the new load logs, before the old engine is freed.
        const bool Cancelled = !Log.empty() && Log.front() == "cancel";
        EXPECT_EQ(Cancelled, C.Cancelled);
        Entities.ProcessQueue();
        // Only the second load's outcome was acted on.
        EXPECT_EQ(Alerts, std::vector<std::string>{"\"second.avi\" is not a media file."});
        // No notice either, so the report queued by the first file's failure while playing was
        // dropped.
        EXPECT_TRUE(Notices.empty());
        EXPECT_EQ(std::count(Log.begin(), Log.end(), "play"), 0);
        EXPECT_EQ(Loading->State(), TSessionState::Failed);
        // Cleared for the next case; the commands are not checked here.
        PlayListCommands.clear();
    }
}

TEST_F(TMediaLoadingFixture, LaterOutcomesOfTheSessionAreActedOn)
{
    AtOnce.reset();
    Load("/films/clip.avi");
    EXPECT_EQ(Loading->State(), TSessionState::Loading);
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr) << "nothing registered while loading";
    // Settling later, from outside the load call, is acted on at the next queue pass just the
    // same.
    Engine()->Settle(Outcome(TOutcomeKind::Loaded));
    Entities.ProcessQueue();
    EXPECT_EQ(Loading->State(), TSessionState::Playing);

    // An error while playing: stopped, told without holding anything up,
    // and the playlist goes on.
    Engine()->FailWhilePlaying();
    // The engine stops and Player.Play reads 0 at once; the notice, the Failed state and the
    // playlist's Next appear once the queue runs.
    EXPECT_EQ(Log.back(), "stop");
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    Entities.ProcessQueue();
    EXPECT_EQ(Loading->State(), TSessionState::Failed);
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    EXPECT_EQ(Notices, std::vector<std::string>{
                           "\"clip.avi\" stopped playing: its picture or sound could not be decoded.\n"
                           "decoder: broken frame"});
    EXPECT_TRUE(Alerts.empty());
    // Next reaches the playlist, but with no album in this test it loads nothing.
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Next"});

    // The end of a file moves on too, without a message.
    PlayListCommands.clear();
    Notices.clear();
    AtOnce = Outcome(TOutcomeKind::Loaded);
    Load("/films/next.avi");
    // The end of the file leaves the state Ended and asks the playlist for Next without a notice.
    Engine()->End();
    Entities.ProcessQueue();
    EXPECT_EQ(Loading->State(), TSessionState::Ended);
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Next"});
    EXPECT_TRUE(Notices.empty());
}

TEST_F(TMediaLoadingFixture, OpenPlayPauseWithoutEngineAsksThePlaylist)
{
    // Without an engine, play/pause asks the playlist to load its selected entry rather than
    // creating an engine itself.
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Selected"});
    EXPECT_TRUE(Log.empty());
}

TEST_F(TMediaLoadingFixture, OpenPlayPauseWhileLoadingWaitsForTheLoad)
{
    AtOnce.reset();
    Load("/films/clip.avi");
    // While a load still runs, the press neither asks the playlist nor plays.
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_TRUE(PlayListCommands.empty()) << "the file loading is the one to play";
    EXPECT_EQ(std::count(Log.begin(), Log.end(), "play"), 0);
}

TEST_F(TMediaLoadingFixture, EveryKindGetsAnEngine)
{
    for (const char* File : {"/d/VIDEO_TS.IFO", "/m/clip.mov", "/m/clip.mkv"}) {
        Load(File);
        ASSERT_NE(Loading->Player(), nullptr) << File;
    }
    // Kinds are requested in load order: DVD for VIDEO_TS.IFO, QuickTime for .mov, DirectShow for
    // the rest.
    EXPECT_EQ(Kinds, (std::vector<TEngineKind>{TEngineKind::DVD, TEngineKind::QuickTime, TEngineKind::DirectShow}));
}

}  // namespace

TEST(FailureActionFor, APickedFileAlertsAndAnAlbumGoesOn)
{
    struct TCase {
        TOutcomeKind Kind;
        const char* Reason;
        std::vector<std::string> Missing;
        TLoadCause Cause;
        bool Alert, LookUp, MoveOn;
    };
    // Chosen loads alert and stay; MissingDecoder also looks up only when a missing key is given,
    // and NotMedia with a missing key still does not look up.
    const TCase Cases[] = {
        {TOutcomeKind::Failed, LoadReason::NotFound, {}, TLoadCause::Chosen, true, false, false},
        {TOutcomeKind::Failed, LoadReason::NotMedia, {}, TLoadCause::Chosen, true, false, false},
        {TOutcomeKind::Failed, LoadReason::MissingDecoder, {"audc=55"}, TLoadCause::Chosen, true, true, false},
        // A decoder is looked up only for a stream it knows.
        {TOutcomeKind::Failed, LoadReason::MissingDecoder, {}, TLoadCause::Chosen, true, false, false},
        {TOutcomeKind::Failed, LoadReason::NotMedia, {"ext=mp3"}, TLoadCause::Chosen, true, false, false},
        {TOutcomeKind::Failed, LoadReason::NoAnswer, {}, TLoadCause::Chosen, true, false, false},
        // The playlist moving on never stops behind a window.
        {TOutcomeKind::Failed, LoadReason::NotFound, {}, TLoadCause::MovedOn, false, false, true},
        {TOutcomeKind::Failed, LoadReason::NotMedia, {}, TLoadCause::MovedOn, false, false, true},
        {TOutcomeKind::Failed, LoadReason::MissingDecoder, {"audc=55"}, TLoadCause::MovedOn, false, false, true},
        {TOutcomeKind::Failed, LoadReason::NoAnswer, {}, TLoadCause::MovedOn, false, false, true},
        // A failure while playing goes on whoever started the file.
        {TOutcomeKind::FailedWhilePlaying, LoadReason::PlayDecoder, {}, TLoadCause::Chosen, false, false, true},
        {TOutcomeKind::FailedWhilePlaying, LoadReason::PlayRead, {}, TLoadCause::MovedOn, false, false, true},
    };
    for (const TCase& C : Cases) {
        const TFailureAction Action = FailureActionFor(Outcome(C.Kind, C.Reason, C.Missing), C.Cause);
        const std::string Which = std::string(C.Reason) + (C.Cause == TLoadCause::Chosen ? " chosen" : " moved on");
        EXPECT_EQ(Action.Alert, C.Alert) << Which;
        EXPECT_EQ(Action.LookUp, C.LookUp) << Which;
        EXPECT_EQ(Action.MoveOn, C.MoveOn) << Which;
    }
}

TEST(SkippedNote, NamesEachFileWithItsReasonAndCountsALongRun)
{
    // Builds failed outcomes carrying the given file names and reasons, in order.
    const auto Skipped = [](std::initializer_list<std::pair<const char*, const char*>> Files) {
        std::vector<TLoadOutcome> Result;
        for (const auto& [File, Reason] : Files) {
            Result.push_back(Outcome(TOutcomeKind::Failed, Reason));
            Result.back().FileName = File;
        }
        return Result;
    };
    // No skipped file gives an empty note; one gives a single sentence; several give a count
    // heading and one line per file with a short reason.
    EXPECT_EQ(SkippedNote({}, nullptr), "");
    EXPECT_EQ(SkippedNote(Skipped({{"/m/gone.mp3", LoadReason::NotFound}}), nullptr), "Skipped \"gone.mp3\": not found.");
    EXPECT_EQ(SkippedNote(Skipped({{"/m/a.mp3", LoadReason::NotMedia},
                                   {"/m/b.mp3", LoadReason::MissingDecoder},
                                   {"/m/c.mp3", LoadReason::Failed}}),
                          nullptr),
              "3 files were skipped:\n\"a.mp3\": damaged or not a media file\n"
              "\"b.mp3\": needs a decoder that is not installed\n\"c.mp3\": could not be loaded");
    // Twelve skipped files: the heading counts all 12, the first three are named, and the rest are
    // summed as 12 − 3 = 9 more.
    std::vector<TLoadOutcome> Many(12, Outcome(TOutcomeKind::Failed, LoadReason::NotFound));
    for (size_t I = 0; I < Many.size(); ++I)
        Many[I].FileName = "/m/" + std::to_string(I) + ".mp3";
    const std::string Note = SkippedNote(Many, nullptr);
    EXPECT_EQ(Note.substr(0, Note.find('\n')), "12 files were skipped:");
    EXPECT_NE(Note.find("\"2.mp3\": not found\nand 9 more."), std::string::npos) << Note;
    EXPECT_EQ(Note.find("3.mp3"), std::string::npos) << "only the first three are named";
    // The language table's words, where it has them.
    const TFindText German = [](std::string_view Key) -> std::optional<std::string> {
        if (Key == "Load.SkippedOne")
            return "Übersprungen: %s.";
        if (Key == "Load.Skip.NotFound")
            return "nicht gefunden";
        return std::nullopt;
    };
    EXPECT_EQ(SkippedNote(Skipped({{"/m/gone.mp3", LoadReason::NotFound}}), German),
              "Übersprungen: \"gone.mp3\": nicht gefunden.");
}

TEST(MissingLocalFile, OnlyALocalPathThatNamesNothing)
{
    const std::string Here = ::testing::TempDir();
    const std::string File = Here + "/missing-local-file-probe";
    { std::FILE* Made = std::fopen(File.c_str(), "w"); ASSERT_NE(Made, nullptr); std::fclose(Made); }
    // Only an absolute local path that does not exist counts as missing, also one passing through
    // a regular file; existing files and folders, addresses, relative paths and the empty string
    // do not.
    const std::pair<std::string, bool> Cases[] = {
        {File, false},
        {Here, false},
        {Here + "/no-such-file.mp3", true},
        {File + "/below-a-file.mp3", true},
        {"https://example.org/no-such-stream.mp3", false},
        {"relative/no-such.mp3", false},
        {"", false},
    };
    for (const auto& [Path, Missing] : Cases)
        EXPECT_EQ(MissingLocalFile(Path), Missing) << Path;
    std::remove(File.c_str());
}

// An album with damaged, empty and missing files in the middle plays on to
// its last entry; the user reads one note, no window holds it up.
TEST_F(TMediaLoadingFixture, AnAlbumGoesPastFilesThatFailAndTellsThemInOneNote)
{
    // 01 and 05 load, 02 and 03 fail as NotMedia even with a missing key attached, and 04 is
    // missing by name.
    Album = {"/m/01.mp3", "/m/02 damaged.mp3", "/m/03 empty.mp3", "/m/04 missing.mp3", "/m/05.mp3"};
    OutcomeFor = [](const std::string& File) -> std::optional<TLoadOutcome> {
        if (File.find("damaged") != std::string::npos || File.find("empty") != std::string::npos)
            return Outcome(TOutcomeKind::Failed, LoadReason::NotMedia, {"ext=mp3"});
        return Outcome(TOutcomeKind::Loaded);
    };
    // Started as the playlist would start it, the album plays 01; its end moves on past 02, 03 and
    // 04 until 05 plays.
    PlayAlbum();
    ASSERT_NE(Engine(), nullptr);
    Engine()->End();
    Entities.ProcessQueue();
    ASSERT_NE(Engine(), nullptr);
    EXPECT_EQ(Engine()->FileName(), "/m/05.mp3");
    EXPECT_EQ(Loading->State(), TSessionState::Playing);
    EXPECT_TRUE(Alerts.empty());
    EXPECT_TRUE(Modals.empty()) << "a damaged file is no missing decoder, and an album never waits";
    EXPECT_EQ(Notices, std::vector<std::string>{"3 files were skipped:\n\"02 damaged.mp3\": damaged or not a media file\n"
                                                "\"03 empty.mp3\": damaged or not a media file\n"
                                                "\"04 missing.mp3\": not found"});
    // Four engines: 01, 02, 03 and 05; 04 is passed over before any engine is made.
    EXPECT_EQ(Engines.size(), 4u) << "no engine for the missing file";
}

TEST_F(TMediaLoadingFixture, AListOfMissingFilesTriesEachOnceAndEnds)
{
    // 20000 missing entries, none of which may get an engine.
    for (int I = 0; I < 20000; ++I)
        Album.push_back("/gone/missing " + std::to_string(I) + ".mp3");
    for (const bool Repeating : {false, true}) {
        Notices.clear();
        Repeat = Repeating;
        PlayAlbum();
        // Even with Repeat, where LoadNext would wrap to 0, the loading stops after one pass at
        // the last index, 19999, and tells all 20000 in one notice.
        EXPECT_EQ(Index, 19999) << "each entry once, the last one last, never round again";
        EXPECT_TRUE(Alerts.empty());
        ASSERT_EQ(Notices.size(), 1u);
        EXPECT_EQ(Notices.front().substr(0, Notices.front().find('\n')), "20000 files were skipped:");
        EXPECT_TRUE(Engines.empty());
    }
}

TEST_F(TMediaLoadingFixture, AFilePickedByTheUserIsAlertedAndTheListStays)
{
    Album = {"/m/01 damaged.mp3", "/m/02.mp3"};
    AtOnce = Outcome(TOutcomeKind::Failed, LoadReason::NotMedia);
    // Chosen with Index 0 marks the first entry as picked by the user.
    Chosen = true;
    Index = 0;
    Load(Album.front());
    EXPECT_EQ(Alerts, std::vector<std::string>{"\"01 damaged.mp3\" is not a media file."});
    EXPECT_TRUE(Notices.empty());
    EXPECT_EQ(Index, 0) << "a file the user picked does not make the list move on";
}

TEST(NothingToPlayText, NamesWhatWasOpenedWithoutItsFolder)
{
    // The trailing slash is ignored and only the last folder name shows; several opened folders
    // are joined with ", ".
    EXPECT_EQ(NothingToPlayText({"/home/me/Scans/"}, nullptr), "No playable files in \"Scans\".");
    EXPECT_EQ(NothingToPlayText({"/home/me/Scans", "/home/me/Notes"}, nullptr),
              "No playable files in \"Scans, Notes\".");
}
