#include "MediaLoading.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// An engine whose load settles when the test says so, or at once when told
// to; it records its life in the shared log.
class TScriptedEngine : public TPlayer {
public:
    TScriptedEngine(TPlayerContext Context, std::vector<std::string>& Log, std::optional<TLoadOutcome> AtOnce)
        : TPlayer(Context), FLog(Log), FAtOnce(std::move(AtOnce))
    {
        FLog.push_back("create");
    }
    ~TScriptedEngine() override
    {
        Close();
        FLog.push_back("free");
    }
    void DoStartLoad(const std::string& FileName) override
    {
        FLog.push_back("load " + FileName);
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
        FHasVideo = false;
        SettleLoad(std::move(Outcome));
    }
    void FailWhilePlaying() { PlaybackFailed(LoadReason::PlayDecoder, "decoder: broken frame"); }
    void End() { OnComplete(); }

private:
    std::vector<std::string>& FLog;
    std::optional<TLoadOutcome> FAtOnce;
};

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
        Context.Entities = &Entities;
        Entities.SetEntity("Application.Title", &Title);
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("PlayList.Load", &PlayListLoad);
        TMediaLoadingHooks Hooks;
        Hooks.CurrentFile = [this] { return Current; };
        Hooks.IdleTitle = [] { return std::string("Valmora Media Player 0.1"); };
        Hooks.ShowAlert = [this](const std::string& Text) { Alerts.push_back(Text); };
        Hooks.ShowNotice = [this](const std::string& Text) { Notices.push_back(Text); };
        Hooks.ShowModalById = [this](const std::string& Id) {
            Modals.push_back(Id + " " + Entities.GetText("WebRequest.Link"));
            if (WhileModal)
                WhileModal();
        };
        Loading = std::make_unique<TMediaLoading>(
            Context,
            [this](TEngineKind Kind) {
                Kinds.push_back(Kind);
                auto Engine = std::make_unique<TScriptedEngine>(Context, Log, AtOnce);
                Engines.push_back(Engine.get());
                return Engine;
            },
            std::move(Hooks));
        Loading->RegisterEntities();
    }
    ~TMediaLoadingFixture() override
    {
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
    TScriptedEngine* Engine() { return static_cast<TScriptedEngine*>(Loading->Player()); }

    TEntityManager Entities;
    TPlayerContext Context;
    TStringEntity Title{""};
    TBaseEntity Timer{0, 0, 0};
    std::vector<std::string> PlayListCommands;
    void OnPlayListLoad(TEntityHolder*) { PlayListCommands.push_back(PlayListLoad.Text); }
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
    std::optional<TLoadOutcome> AtOnce = Outcome(TOutcomeKind::Loaded);
};

TEST(ChooseEngine, ByExtensionIgnoringCase)
{
    const std::pair<const char*, TEngineKind> Cases[] = {
        {"/dvd/VIDEO_TS/VIDEO_TS.IFO", TEngineKind::DVD}, {"/dvd/video_ts/video_ts.ifo", TEngineKind::DVD},
        {"/films/clip.Mov", TEngineKind::QuickTime},      {"/films/clip.avi", TEngineKind::DirectShow},
        {"/films/no extension", TEngineKind::DirectShow}, {"/films.mov/clip", TEngineKind::DirectShow},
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
        const TFindText Find = [&C](std::string_view) { return C.Table; };
        EXPECT_EQ(OutcomeMessage(Outcome, Find), C.Expected) << C.Reason;
    }
    // A disc is named by its folder, not by "VIDEO_TS.IFO".
    TLoadOutcome Disc;
    Disc.FileName = "/media/Holiday/VIDEO_TS/VIDEO_TS.IFO";
    Disc.Reason = LoadReason::DiscUnplayable;
    EXPECT_EQ(OutcomeMessage(Disc, {}), "The disc \"Holiday\" cannot be played.");
}

TEST_F(TMediaLoadingFixture, LoadPlaysAndMirrorsThePlayState)
{
    Load("/music/Song.mp3");
    EXPECT_EQ(Log, (std::vector<std::string>{"create", "load /music/Song.mp3", "play"}));
    EXPECT_EQ(Loading->State(), TSessionState::Playing);
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
    EXPECT_EQ(Title.Text, "Song.mp3");

    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(Log.back(), "pause");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(Log.back(), "play");
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 1);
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
    EXPECT_EQ(Log, (std::vector<std::string>{"free", "create", "load /b.avi", "play"}));
}

TEST_F(TMediaLoadingFixture, AnOutcomeIsActedOnFromTheQueueNotInsideTheEngine)
{
    AtOnce = Outcome(TOutcomeKind::Loaded);
    Current = "/films/clip.avi";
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
    AtOnce = Outcome(TOutcomeKind::Failed, LoadReason::NotMedia);
    Load("/films/broken clip.avi");
    EXPECT_EQ(Alerts, std::vector<std::string>{"\"broken clip.avi\" is not a media file."});
    EXPECT_TRUE(Modals.empty()) << "no media at all: nobody looks for a decoder";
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
        EXPECT_EQ(Entities.GetHolder("WebRequest.Link")->Entity, nullptr) << "the link goes with the window";
    }
}

// A command that arrives while the missing-decoder window is open may free
// the engine and start another load: nothing of the first is touched after.
TEST_F(TMediaLoadingFixture, ALoadWhileTheWindowIsOpenSupersedesTheFirst)
{
    AtOnce = Outcome(TOutcomeKind::Loaded, "", {"vidc=32345151"});
    WhileModal = [this] {
        WhileModal = nullptr;
        AtOnce = Outcome(TOutcomeKind::Loaded);
        Current = "/films/other.mp4";
        Entities.Execute("Application.LoadFromPlayList");
    };
    Load("/films/odd.avi");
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
        AtOnce.reset();
        Load("/films/first.avi");
        TScriptedEngine* First = Engine();
        ASSERT_NE(First, nullptr);
        C.Reach(*First);
        Log.clear();
        Alerts.clear();
        Notices.clear();
        AtOnce = Outcome(TOutcomeKind::Failed, LoadReason::NotMedia);
        Current = "/films/second.avi";
        Entities.Execute("Application.LoadFromPlayList");
        const bool Cancelled = !Log.empty() && Log.front() == "cancel";
        EXPECT_EQ(Cancelled, C.Cancelled);
        Entities.ProcessQueue();
        // Only the second load's outcome was acted on.
        EXPECT_EQ(Alerts, std::vector<std::string>{"\"second.avi\" is not a media file."});
        EXPECT_TRUE(Notices.empty());
        EXPECT_EQ(std::count(Log.begin(), Log.end(), "play"), 0);
        EXPECT_EQ(Loading->State(), TSessionState::Failed);
        PlayListCommands.clear();
    }
}

TEST_F(TMediaLoadingFixture, LaterOutcomesOfTheSessionAreActedOn)
{
    AtOnce.reset();
    Load("/films/clip.avi");
    EXPECT_EQ(Loading->State(), TSessionState::Loading);
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr) << "nothing registered while loading";
    Engine()->Settle(Outcome(TOutcomeKind::Loaded));
    Entities.ProcessQueue();
    EXPECT_EQ(Loading->State(), TSessionState::Playing);

    // An error while playing: stopped, told without holding anything up,
    // and the playlist goes on.
    Engine()->FailWhilePlaying();
    EXPECT_EQ(Log.back(), "stop");
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    Entities.ProcessQueue();
    EXPECT_EQ(Loading->State(), TSessionState::Failed);
    EXPECT_EQ(Entities.GetValue("Application.OpenPlayPause"), 0);
    EXPECT_EQ(Notices, std::vector<std::string>{
                           "\"clip.avi\" stopped playing: its picture or sound could not be decoded.\n"
                           "decoder: broken frame"});
    EXPECT_TRUE(Alerts.empty());
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Next"});

    // The end of a file moves on too, without a message.
    PlayListCommands.clear();
    Notices.clear();
    AtOnce = Outcome(TOutcomeKind::Loaded);
    Load("/films/next.avi");
    Engine()->End();
    Entities.ProcessQueue();
    EXPECT_EQ(Loading->State(), TSessionState::Ended);
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Next"});
    EXPECT_TRUE(Notices.empty());
}

TEST_F(TMediaLoadingFixture, OpenPlayPauseWithoutEngineAsksThePlaylist)
{
    Entities.Execute("Application.OpenPlayPause");
    EXPECT_EQ(PlayListCommands, std::vector<std::string>{"Selected"});
    EXPECT_TRUE(Log.empty());
}

TEST_F(TMediaLoadingFixture, OpenPlayPauseWhileLoadingWaitsForTheLoad)
{
    AtOnce.reset();
    Load("/films/clip.avi");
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
    EXPECT_EQ(Kinds, (std::vector<TEngineKind>{TEngineKind::DVD, TEngineKind::QuickTime, TEngineKind::DirectShow}));
}

}  // namespace
