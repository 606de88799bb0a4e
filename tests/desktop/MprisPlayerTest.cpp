// The desktop's requests and what it is shown, on a registry with the real
// playlist and player names: a scripted engine stands where GStreamer
// would play.
#include "Mpris.h"

#include "Entities.h"
#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "Player.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Second counts media units and Micro counts desktop microseconds, so one Second is ten times
// Micro; the expected seeks below convert between them.
constexpr int64_t Second = 10'000'000;  // media time
constexpr int64_t Micro = 1'000'000;    // the desktop's second

// Engine whose position is only a field: DoSeek stores the target and logs it in Seeks, and the
// duration is always three media seconds. That length is what the seek tests clamp against.
class TScriptedEngine : public TPlayer {
public:
    using TPlayer::TPlayer;
    // Closing here lets any virtual calls Close makes still reach this class's overrides; from the
    // base destructor they no longer would.
    ~TScriptedEngine() override { Close(); }
    void DoSeek(int64_t Target) override
    {
        Position = Target;
        Seeks.push_back(Target);
    }
    int64_t GetPosition() override { return Position; }
    int64_t GetDuration() override { return 3 * Second; }

    int64_t Position = 0;
    std::vector<int64_t> Seeks;
};

// Counts file-dialog requests and never returns a file, so a test can show that Play on an empty
// list opens no dialog.
class TNoDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override
    {
        ++Opened;
        return {};
    }
    std::string BrowseForFolder(const std::string&) override { return {}; }
    int Opened = 0;
};

// One OnChanged call: the property names reported as changed and the whole state at that moment.
struct TChange {
    std::vector<std::string> Names;
    TMprisPlayer::TState State;
};

class MprisPlayerTest : public ::testing::Test {
protected:
    // The names the MPRIS player works through are registered before it is made. Loading and
    // OpenPlayPause route to this fixture, so a track gets a TScriptedEngine, while ShowWindow and
    // Exit only record what was executed.
    MprisPlayerTest()
    {
        Integrator.ResetLists();
        Entities.SetEntity(TPlayList::EntityName, &PlayList);
        Entities.SetEntity("System.Timer", std::make_unique<TBaseEntity>(0, 0, 0));
        Entities.SetEntity("Application.LoadFromPlayList",
                           std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &MprisPlayerTest::Load)));
        Entities.SetEntity("Application.OpenPlayPause",
                           std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &MprisPlayerTest::OpenPlayPause)));
        // Range 0..100 starting at 80, which is why the state first shows a volume of 0.8.
        Entities.SetEntity("Audio.Volume", std::make_unique<TBaseEntity>(0, 80, 100, TEntityEvent(this, &MprisPlayerTest::Volume)));
        Entities.SetEntity("GUI.ShowWindow", std::make_unique<TStringEntity>("", TEntityEvent(this, &MprisPlayerTest::Record)));
        Entities.SetEntity("Application.Exit", std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &MprisPlayerTest::Record)));
        // Tag callback: only "/music/song.mp3" gets title, artist and album, so every other file
        // is named from its path.
        Mpris = std::make_unique<TMprisPlayer>(Entities, [](const std::string& File, TTrackValues& Values) {
            if (File == "/music/song.mp3") {
                Values.TagTitle = "Song";
                Values.TagArtist = "Band";
                Values.TagAlbum = "Record";
            }
        });
        // Every notification is kept so Told can search the whole history since the last clear.
        Mpris->OnChanged = [this](const TMprisPlayer::TState& State, const std::vector<std::string>& Names) {
            Changes.push_back({Names, State});
        };
        Mpris->OnSeeked = [this](int64_t Position) { Seeked.push_back(Position); };
    }
    ~MprisPlayerTest() override
    {
        // The MPRIS player goes before the engine it reads. Entities is declared before PlayList
        // and so is destroyed after it, so its raw pointer to PlayList is cleared here.
        Mpris.reset();
        Engine.reset();
        Entities.SetEntity(TPlayList::EntityName, static_cast<TEntity*>(nullptr));
    }

    // What the application does for the playlist's current entry.
    void Load(TEntityHolder*)
    {
        // The old engine is destroyed before the new one is made, so only one exists at a time; it
        // then loads the playlist's current name and Player.Play starts it.
        Engine.reset();
        TPlayerContext Context;
        Context.Entities = &Entities;
        Engine = std::make_unique<TScriptedEngine>(Context);
        Engine->LoadFile(PlayList.GetCurrentFileName());
        Entities.Execute("Player.Play");
    }
    void OpenPlayPause(TEntityHolder*)
    {
        // With an engine this toggles it, and without one it asks the playlist to load its
        // selected entry.
        if (Engine)
            Engine->TogglePlayPause();
        else
            Entities.Execute("PlayList.Load(Selected)");
    }
    void Volume(TEntityHolder*)
    {
        ++VolumeApplied;
        // SetVolume must lead to exactly one call here (a test expects 1), so writing the same
        // value back must not fire this event again.
        Entities.SetValue("Audio.Volume", Entities.GetValue("Audio.Volume"));
    }
    // The speed in hundredths, as the viewing commands register it.
    void AddSpeed()
    {
        // Hundredths from 25 to 400 with 100 as default give rates 0.25 to 4.0, normal speed 1.0.
        Entities.SetEntity("Video.Speed", std::make_unique<TBaseEntity>(25, 100, 400, TEntityEvent(this, &MprisPlayerTest::Record)));
    }
    // Stores "Name:Text", e.g. "GUI.ShowWindow:Main", so tests see which names ran and with what
    // text.
    void Record(TEntityHolder* Sender) { Executed.push_back(Sender->Name + ":" + Entities.GetText(Sender->Name)); }

    void Fill(std::initializer_list<const char*> Paths)
    {
        for (const char* Path : Paths)
            PlayList.AddFile(Path);
    }
    // Tests call this after each request that loads a track; the playlist's Load commands take
    // effect only once the queue is processed.
    void RunQueue() { Entities.ProcessQueue(); }
    // Each timer tick is where a position change from elsewhere is compared and reported through
    // OnSeeked.
    void Tick() { Entities.Notify("System.Timer"); }
    // True when any notification since Changes was last cleared named this property.
    bool Told(const std::string& Name) const
    {
        return std::any_of(Changes.begin(), Changes.end(), [&Name](const TChange& C) {
            return std::find(C.Names.begin(), C.Names.end(), Name) != C.Names.end();
        });
    }

    // Declaration order is construction order: PlayList takes Entities, Settings, Integrator,
    // Dialogs and Reader, all declared above it.
    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator{Settings};
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList{Entities, Settings, Integrator, Dialogs, Reader};
    std::unique_ptr<TScriptedEngine> Engine;
    std::unique_ptr<TMprisPlayer> Mpris;
    std::vector<TChange> Changes;
    std::vector<int64_t> Seeked;
    std::vector<std::string> Executed;
    int VolumeApplied = 0;
};

}  // namespace

TEST_F(MprisPlayerTest, NothingLoadedIsStoppedWithNoTrack)
{
    TMprisPlayer::TState State = Mpris->State();
    EXPECT_EQ(State.PlaybackStatus, "Stopped");
    EXPECT_EQ(State.Metadata.TrackId, MprisNoTrack);
    EXPECT_FALSE(State.CanPlay);
    EXPECT_FALSE(State.CanPause);
    EXPECT_FALSE(State.CanSeek);
    // 80 of 100 gives 0.8.
    EXPECT_EQ(State.Volume, 0.8);
    EXPECT_EQ(Mpris->Position(), 0);
    // Play on an empty list must not open the file dialog.
    Mpris->Play();
    Mpris->PlayPause();
    RunQueue();
    EXPECT_EQ(Dialogs.Opened, 0);
    // Nothing was loaded, so no engine was made.
    EXPECT_FALSE(Engine);

    Fill({"/media/a.avi"});
    EXPECT_TRUE(Mpris->State().CanPlay);
    EXPECT_TRUE(Told("CanPlay"));
    // With one entry and nothing played yet, the first entry is the next one.
    EXPECT_TRUE(Told("CanGoNext"));
    Mpris->Play();
    RunQueue();
    ASSERT_TRUE(Engine);
    EXPECT_EQ(Mpris->State().PlaybackStatus, "Playing");
}

TEST_F(MprisPlayerTest, LoadingATrackTellsStateAndMetadata)
{
    Fill({"/music/song.mp3", "/media/a film.avi"});
    Changes.clear();
    Entities.Execute("PlayList.Load(Next)");
    RunQueue();
    ASSERT_TRUE(Engine);
    ASSERT_FALSE(Changes.empty());
    EXPECT_TRUE(Told("PlaybackStatus"));
    EXPECT_TRUE(Told("Metadata"));
    EXPECT_TRUE(Told("CanSeek"));
    const TMprisPlayer::TState& State = Changes.back().State;
    EXPECT_EQ(State.PlaybackStatus, "Playing");
    EXPECT_EQ(State.Metadata.Title, "Song");
    EXPECT_EQ(State.Metadata.Artists, std::vector<std::string>{"Band"});
    EXPECT_EQ(State.Metadata.Album, "Record");
    // The engine's three media seconds become 3'000'000 µs.
    EXPECT_EQ(State.Metadata.Length, 3 * Micro);
    EXPECT_EQ(State.Metadata.Url, "file:///music/song.mp3");
    EXPECT_TRUE(State.CanGoNext);
    EXPECT_FALSE(State.CanGoPrevious);
    const std::string FirstId = State.Metadata.TrackId;

    Changes.clear();
    Mpris->Next();
    RunQueue();
    EXPECT_TRUE(Told("Metadata"));
    const TMprisPlayer::TState Second = Mpris->State();
    EXPECT_EQ(Second.Metadata.Title, "a film.avi");
    EXPECT_TRUE(Second.Metadata.Artists.empty());
    // Each loaded track gets its own id.
    EXPECT_NE(Second.Metadata.TrackId, FirstId);
    EXPECT_FALSE(Second.CanGoNext);
    EXPECT_TRUE(Second.CanGoPrevious);
    // The list makes the next entry current before its engine exists: the
    // new address never comes with the previous file's title.
    for (const TChange& Change : Changes) {
        // Any notification carrying the new address must already carry the new title, not "Song".
        if (Change.State.Metadata.Url == "file:///media/a%20film.avi") {
            EXPECT_EQ(Change.State.Metadata.Title, "a film.avi");
        }
    }

    // The last entry without repeat: Next changes nothing.
    Mpris->Next();
    RunQueue();
    // The id is unchanged, so nothing was reloaded.
    EXPECT_EQ(Mpris->State().Metadata.TrackId, Second.Metadata.TrackId);
    Mpris->Previous();
    RunQueue();
    EXPECT_EQ(Mpris->State().Metadata.Title, "Song");
}

TEST_F(MprisPlayerTest, PlayPauseStopAndTheirSignals)
{
    Fill({"/media/a.avi"});
    Entities.Execute("PlayList.Load(Next)");
    RunQueue();
    ASSERT_TRUE(Engine);
    Changes.clear();
    Mpris->PlayPause();
    // Pausing goes through Player.Play set to 0, and the notification follows at once, without
    // RunQueue.
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    ASSERT_TRUE(Told("PlaybackStatus"));
    EXPECT_EQ(Changes.back().State.PlaybackStatus, "Paused");
    Mpris->PlayPause();
    EXPECT_EQ(Entities.GetValue("Player.Play"), 1);
    EXPECT_EQ(Mpris->State().PlaybackStatus, "Playing");
    Mpris->Pause();
    EXPECT_EQ(Mpris->State().PlaybackStatus, "Paused");
    Mpris->Play();
    EXPECT_EQ(Mpris->State().PlaybackStatus, "Playing");

    Engine->Position = 2 * Second;
    Changes.clear();
    Mpris->Stop();
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    // Stop pauses and seeks back to the start: the engine position drops from 2 s to 0.
    EXPECT_EQ(Engine->Position, 0);
    ASSERT_FALSE(Changes.empty());
    EXPECT_EQ(Changes.back().State.PlaybackStatus, "Stopped");
    Mpris->Play();
    EXPECT_EQ(Mpris->State().PlaybackStatus, "Playing");
}

TEST_F(MprisPlayerTest, SeeksAndPositions)
{
    Fill({"/media/a.avi", "/media/b.avi"});
    Entities.Execute("PlayList.Load(Next)");
    RunQueue();
    ASSERT_TRUE(Engine);
    Mpris->Pause();
    // Paused, elapsed time does not move the expected position, so a later tick reports a Seeked
    // only when the position really moved.
    Tick();

    Mpris->Seek(1 * Micro);
    // 1 s of microseconds reaches the engine as 1 s of media units, ten times the number.
    EXPECT_EQ(Engine->Seeks.back(), 1 * Second);
    EXPECT_EQ(Mpris->Position(), 1 * Micro);
    EXPECT_EQ(Seeked, std::vector<int64_t>{1 * Micro});
    Tick();  // the engine's own report of the same place is no second seek
    EXPECT_EQ(Seeked.size(), 1u);

    Mpris->Seek(-5 * Micro);
    // Before the start is clamped to 0.
    EXPECT_EQ(Engine->Seeks.back(), 0);

    const std::string Track = Mpris->State().Metadata.TrackId;
    Mpris->SetPosition("/org/valmora/Track/999", 2 * Micro);
    // The id does not match the loaded track, so the last seek stays at 0.
    EXPECT_EQ(Engine->Seeks.back(), 0) << "a stale track id must not seek";
    Mpris->SetPosition(Track, 4 * Micro);
    // 4 s is past the 3 s length, so SetPosition refuses it instead of moving on to the next
    // track.
    EXPECT_EQ(Engine->Seeks.back(), 0) << "past the end is refused";
    Mpris->SetPosition(Track, 2 * Micro);
    EXPECT_EQ(Engine->Seeks.back(), 2 * Second);
    EXPECT_EQ(Seeked.back(), 2 * Micro);

    // A seek asked for elsewhere (keys, the skin's slider) is told too.
    Seeked.clear();
    // The position goes from 2 s to 0 while paused, so the first tick reports one Seeked at 0 and
    // the second finds nothing new.
    Entities.Execute("Player.SeekTo(0)");
    Tick();
    EXPECT_EQ(Seeked, std::vector<int64_t>{0});
    Tick();
    EXPECT_EQ(Seeked.size(), 1u);

    // Beyond the end of the medium is the next track.
    Mpris->Seek(10 * Micro);
    RunQueue();
    EXPECT_EQ(Mpris->State().Metadata.Title, "b.avi");
}

// The desktop opening a file adds it to the list and plays it; the list
// the user made stays.
TEST_F(MprisPlayerTest, OpenUriAddsToThePlaylistAndPlays)
{
    Fill({"/media/a.avi", "/media/b.avi"});
    // The escaped spaces are decoded, and the parentheses stay as they are in the path.
    EXPECT_TRUE(Mpris->OpenUri("file:///media/new%20one%20(2).avi"));
    RunQueue();
    ASSERT_EQ(PlayList.Count(), 3);
    EXPECT_EQ(PlayList.Entries[0].FileName, "/media/a.avi");
    EXPECT_EQ(PlayList.Entries[2].FileName, "/media/new one (2).avi");
    // Appended after the user's two entries and made current at index 2.
    EXPECT_EQ(PlayList.Current, 2);
    EXPECT_TRUE(PlayList.CurrentChosen) << "a file the desktop opened is one the user picked";
    ASSERT_TRUE(Engine);
    EXPECT_EQ(Engine->FileName(), "/media/new one (2).avi");
    EXPECT_EQ(Mpris->State().PlaybackStatus, "Playing");

    EXPECT_FALSE(Mpris->OpenUri("ftp://example.org/a.mp3"));
    // %00 is refused, like any non-http(s) scheme, and the list keeps its three entries.
    EXPECT_FALSE(Mpris->OpenUri("file:///media/a%00.avi"));
    RunQueue();
    ASSERT_EQ(PlayList.Count(), 3);

    // A stream's address is played as it is, not taken for a file.
    EXPECT_TRUE(Mpris->OpenUri("http://127.0.0.1:8000/radio?id=(1)"));
    RunQueue();
    ASSERT_EQ(PlayList.Count(), 4);
    EXPECT_EQ(PlayList.Entries[3].FileName, "http://127.0.0.1:8000/radio?id=(1)");
    ASSERT_TRUE(Engine);
    EXPECT_EQ(Engine->FileName(), "http://127.0.0.1:8000/radio?id=(1)");
}

TEST_F(MprisPlayerTest, VolumeLoopAndShuffleWriteTheirNames)
{
    // 0.5 becomes 50 and fires the volume event once.
    Mpris->SetVolume(0.5);
    EXPECT_EQ(Entities.GetValue("Audio.Volume"), 50);
    EXPECT_EQ(VolumeApplied, 1);
    ASSERT_TRUE(Told("Volume"));
    EXPECT_EQ(Changes.back().State.Volume, 0.5);
    // NaN is ignored and the volume stays 50.
    Mpris->SetVolume(std::nan(""));
    EXPECT_EQ(Entities.GetValue("Audio.Volume"), 50);
    // A slider or key changing it is told as well.
    Changes.clear();
    // A change made through the name itself is reported with 20 / 100 = 0.2.
    Entities.SetValue("Audio.Volume", 20);
    ASSERT_TRUE(Told("Volume"));
    EXPECT_EQ(Changes.back().State.Volume, 0.2);

    Fill({"/media/a.avi", "/media/b.avi"});
    Changes.clear();
    EXPECT_TRUE(Mpris->SetLoopStatus("Playlist"));
    EXPECT_EQ(Entities.GetValue("PlayList.Repeat"), 1);
    EXPECT_TRUE(Told("LoopStatus"));
    EXPECT_TRUE(Told("CanGoPrevious"));  // with repeat the first has a previous one
    // Track is refused and repeat stays on.
    EXPECT_FALSE(Mpris->SetLoopStatus("Track"));
    EXPECT_EQ(Entities.GetValue("PlayList.Repeat"), 1);
    // The repeat button toggles the same name.
    Changes.clear();
    Entities.Execute("PlayList.Repeat");
    EXPECT_EQ(Mpris->State().LoopStatus, "None");
    EXPECT_TRUE(Told("LoopStatus"));

    Mpris->SetShuffle(true);
    EXPECT_TRUE(Mpris->State().Shuffle);
    // Shuffling reorders without adding or dropping entries.
    EXPECT_EQ(PlayList.Count(), 2);
    // Sorting ends shuffle.
    Entities.Execute("PlayList.Sort(ByTitle)");
    EXPECT_FALSE(Mpris->State().Shuffle);
    // Turned on first so that turning it off is a real change that gets reported.
    Mpris->SetShuffle(true);
    Changes.clear();
    Mpris->SetShuffle(false);
    EXPECT_FALSE(Mpris->State().Shuffle);
    EXPECT_TRUE(Told("Shuffle"));
}

TEST_F(MprisPlayerTest, RateReadsAndSetsTheSpeed)
{
    // Without the speed's name the player plays at normal speed.
    EXPECT_EQ(Mpris->State().Rate, 1.0);
    AddSpeed();
    const struct {
        double Asked, Shown;
    } Cases[] = {{2.0, 2.0}, {0.5, 0.5}, {1.0, 1.0}, {10.0, 4.0}, {0.1, 0.25}, {-1, 0.25}, {std::nan(""), 0.25}};
    for (const auto& Case : Cases) {
        Mpris->SetRate(Case.Asked);
        EXPECT_EQ(Mpris->State().Rate, Case.Shown) << Case.Asked;
    }
    // Seven rates asked but five executions: -1 and NaN never reach Video.Speed.
    EXPECT_EQ(std::count(Executed.begin(), Executed.end(), "Video.Speed:"), 5);  // not for what is no rate
    // A key changing the speed is told as well.
    Changes.clear();
    // 150 hundredths gives a rate of 1.5.
    Entities.SetValue("Video.Speed", 150);
    ASSERT_TRUE(Told("Rate"));
    EXPECT_EQ(Changes.back().State.Rate, 1.5);
    // A rate of 0 pauses and keeps the speed.
    Fill({"/media/a.avi"});
    Entities.Execute("PlayList.Load(Selected)");
    RunQueue();
    // 0 pauses through Player.Play and keeps the speed at 1.5.
    Mpris->SetRate(0);
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    EXPECT_EQ(Mpris->State().Rate, 1.5);
}

TEST_F(MprisPlayerTest, RaiseAndQuitGoThroughTheirNames)
{
    Mpris->Raise();
    Mpris->Quit();
    // Raise shows the window named Main, and Quit executes Application.Exit with empty text.
    EXPECT_EQ(Executed, (std::vector<std::string>{"GUI.ShowWindow:Main", "Application.Exit:"}));
}

TEST(MprisProperties, ChangedNames)
{
    // Default states compare equal, so no name is reported.
    TMprisPlayer::TState A;
    TMprisPlayer::TState B = A;
    EXPECT_TRUE(ChangedMprisProperties(A, B).empty());
    B.PlaybackStatus = "Playing";
    B.Metadata.Title = "x";
    B.CanSeek = true;
    // Only the three changed properties are named, in this order.
    EXPECT_EQ(ChangedMprisProperties(A, B), (std::vector<std::string>{"PlaybackStatus", "Metadata", "CanSeek"}));
}
