/*
 * Checks the player's entity surface against a fake engine that records each load, close, play,
 * pause and seek, and reports a position, length and seekability that the test sets. Each fixture
 * test builds a player with Make and loads a real temporary file. It then drives the player by
 * executing links such as Player.SeekTo(+Step), notifying System.Timer, or calling player methods,
 * and reads back entity values, texts and the recorded calls. Time texts, titles, key-frame
 * snapping and picture turns are checked table by table without a player. A second fixture checks
 * the audio helper's per-track entities against fake graph outputs.
 */
#include "AudioHelper.h"
#include "KeyFrames.h"
#include "Player.h"
#include "Settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <filesystem>
#include <fstream>

namespace {

// Every time below is written as a multiple of OneSecond, so the expectations hold whatever unit
// OneSecond counts in.
constexpr int64_t S = OneSecond;

// An engine that records what the player asks of it and reports a position
// and a duration the test sets.
class TFakeEngine : public TPlayer {
public:
    using TPlayer::TPlayer;
    // Close runs here because, inside the base destructor, virtual calls no longer reach DoClose.
    // Closing from the derived destructor lets the fake record "close" while the player
    // unregisters its entities.
    ~TFakeEngine() override { Close(); }

    // The player reads the video flag, audio flag and frame duration through these base fields. A
    // false LoadResult makes the load fail after the call is recorded.
    bool DoLoadFile(const std::string& FileName) override
    {
        Calls.push_back("load " + FileName);
        FHasVideo = Video;
        FHasAudio = true;
        // S / 25 is one frame of a 25-per-second picture, the distance each frame step moves.
        FFrameDuration = FrameDuration;
        return LoadResult;
    }
    void DoClose() override { Calls.push_back("close"); }
    void DoPlay() override { Calls.push_back("play"); }
    void DoPause() override { Calls.push_back("pause"); }
    // Seeks are only recorded and Position stays as set. Two relative seeks in a row are therefore
    // both measured from the same starting position.
    void DoSeek(int64_t Target) override { Seeks.push_back(Target); }
    int64_t GetPosition() override { return Position; }
    int64_t GetDuration() override { return Duration; }
    // Length and seekability are separate flags, so a stream can report a length and still refuse
    // every seek.
    bool HasLength() override { return Length; }
    bool CanSeek() override { return Seekable; }

    bool LoadResult = true;
    bool Length = true;
    bool Seekable = true;
    bool Video = true;
    int64_t FrameDuration = S / 25;
    int64_t Position = 0;
    // 90 seconds shows as "0:01:30" and becomes the seek slider's Max on load.
    int64_t Duration = 90 * S;
    std::vector<std::string> Calls;
    std::vector<int64_t> Seeks;
};

// The fake engine loads at once: the outcome is there when LoadFile returns.
bool Loads(TPlayer& Player, const std::string& File)
{
    Player.LoadFile(File);
    // An empty FileName after LoadFile is how a failed load is told apart from a good one.
    return !Player.FileName().empty();
}

struct TPlayerFixture : ::testing::Test {
    TPlayerFixture()
    {
        // The player finds these two entities by name. Notifying System.Timer makes it poll the
        // engine, and ScreenSaver.Value shows whether it asked to hold off the screen saver.
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("System.SupressScreenSaver", &ScreenSaver);
        // Step moves 10 seconds and Jump 60; SeekToParameters rewrites KeySeek per case.
        Settings.WriteString("Seek.KeySeek", "10");
        Settings.WriteString("Seek.KeyJump", "60");
        // The file name, space included, is what Player.Title shows when there are no tags.
        File = (std::filesystem::temp_directory_path() / "valmora player test.avi").string();
        std::ofstream(File) << "not really a film";
    }
    ~TPlayerFixture() override
    {
        // The player goes first so that it closes and unregisters while System.Timer and the
        // screen-saver entity are still attached; only then are those cleared.
        Engine.reset();
        Entities.SetEntity("System.Timer", static_cast<TEntity*>(nullptr));
        Entities.SetEntity("System.SupressScreenSaver", static_cast<TEntity*>(nullptr));
        std::filesystem::remove(File);
    }
    TFakeEngine& Make()
    {
        TPlayerContext Context;
        Context.Entities = &Entities;
        Context.Settings = &Settings;
        // Assigning a new fake destroys the earlier one, whose destructor closes it and clears its
        // entities before the new player registers anything. The loop in SeekToParameters relies
        // on this.
        Engine = std::make_unique<TFakeEngine>(Context);
        return *Engine;
    }
    // A holder is returned even for a name nothing has set, with a null Entity, so this asks
    // whether anything is attached now.
    bool Registered(const char* Name) { return Entities.GetHolder(Name)->Entity != nullptr; }

    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TBaseEntity Timer{0, 0, 0};
    TBaseEntity ScreenSaver{0, 0, 0};
    std::string File;
    std::unique_ptr<TFakeEngine> Engine;
};

// The nine entities a loaded player attaches and a close or destruction detaches.
const char* const PlayerNames[] = {"Player.Seek",  "Player.SeekTo", "Player.Position",  "Player.Duration",
                                   "Player.Title", "Player.Play",   "Player.Pause",     "Player.FrameStep",
                                   "Player.FrameBack"};

TEST_F(TPlayerFixture, LoadRegistersEntitiesAndCloseRemovesThem)
{
    TFakeEngine& P = Make();
    for (const char* Name : PlayerNames)
        EXPECT_FALSE(Registered(Name)) << Name;
    // Loading is what attaches the entities; before it all nine holders are empty.
    ASSERT_TRUE(Loads(P, File));
    for (const char* Name : PlayerNames)
        EXPECT_TRUE(Registered(Name)) << Name;
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    EXPECT_EQ(Entities.GetValue("Player.Pause"), 0);
    EXPECT_EQ(Entities.GetText("Player.Position"), "0:00:00");
    // Without tags the title is the bare file name.
    EXPECT_EQ(Entities.GetText("Player.Title"), "valmora player test.avi");

    P.Close();
    for (const char* Name : PlayerNames)
        EXPECT_FALSE(Registered(Name)) << Name;
    // The second Close finds nothing open, so DoClose is recorded once in all.
    P.Close();  // closing a closed player does nothing
    EXPECT_EQ(std::count(P.Calls.begin(), P.Calls.end(), "close"), 1);
}

TEST_F(TPlayerFixture, SecondLoadClosesTheFirstAndTakesTheNewDuration)
{
    TFakeEngine& P = Make();
    ASSERT_TRUE(Loads(P, File));
    P.Duration = 200 * S;
    ASSERT_TRUE(Loads(P, File));
    // A load over an open file closes the first before opening the second, in that order.
    EXPECT_EQ(P.Calls, (std::vector<std::string>{"load " + File, "close", "load " + File}));
    auto* Seek = dynamic_cast<TBaseEntity*>(Entities.GetHolder("Player.Seek")->Entity);
    ASSERT_NE(Seek, nullptr);
    // The slider's range is taken from the duration read at the second load, 200 seconds rather
    // than the first 90.
    EXPECT_EQ(Seek->Max, 200 * S);
}

TEST_F(TPlayerFixture, FailedLoadLeavesNothingRegistered)
{
    TFakeEngine& P = Make();
    P.LoadResult = false;
    // The engine refused the file, so FileName stays empty and none of the nine entities appear.
    EXPECT_FALSE(Loads(P, File));
    EXPECT_TRUE(P.FileName().empty());
    for (const char* Name : PlayerNames)
        EXPECT_FALSE(Registered(Name)) << Name;
}

TEST_F(TPlayerFixture, DestroyingALoadedPlayerRemovesItsEntities)
{
    Make().LoadFile(File);
    // Destroying the fake without a Close must still detach every player entity.
    Engine.reset();
    for (const char* Name : PlayerNames)
        EXPECT_FALSE(Registered(Name)) << Name;
    // The timer no longer calls into a freed player.
    Entities.Notify("System.Timer");
}

TEST_F(TPlayerFixture, SeekToParameters)
{
    struct TCase {
        const char* KeySeek;
        const char* Link;
        int64_t Expected;
    };
    // From 30 s with KeySeek 10: -Step lands at 20 s, +jump at 30 + 60 = 90 s and -Jump at 30 - 60
    // = -30 s, passed on as is. Direction words match in any case. A KeySeek of "abc" or "5x" is
    // not a whole number, so the step is zero and the seek lands on 30 s.
    const TCase Cases[] = {
        {"10", "Player.SeekTo(+Step)", 30 * S + 100'000'000},
        {"10", "Player.SeekTo(-Step)", 20 * S},
        {"10", "Player.SeekTo(+jump)", 90 * S},
        {"10", "Player.SeekTo(-Jump)", -30 * S},  // the engine clamps
        {"abc", "Player.SeekTo(+Step)", 30 * S},   // not a number: stays put
        {"5x", "Player.SeekTo(+Step)", 30 * S},
        {"10", "Player.SeekTo(0)", 0},
    };
    // A fresh engine per case keeps each Seeks list to the one seek that case made.
    for (const TCase& Case : Cases) {
        TFakeEngine& P = Make();
        P.Position = 30 * S;
        Settings.WriteString("Seek.KeySeek", Case.KeySeek);
        ASSERT_TRUE(Loads(P, File));
        Entities.Execute(Case.Link);
        ASSERT_EQ(P.Seeks.size(), 1u) << Case.Link;
        EXPECT_EQ(P.Seeks[0], Case.Expected) << Case.Link << " with " << Case.KeySeek;
    }
    // A parameter that is neither a number nor a known step word yields no seek at all.
    TFakeEngine& P = Make();
    P.LoadFile(File);
    Entities.Execute("Player.SeekTo(sideways)");
    EXPECT_TRUE(P.Seeks.empty());
}

TEST_F(TPlayerFixture, FrameStepsPauseFirstAndStepOneFrame)
{
    TFakeEngine& P = Make();
    P.Position = 10 * S;
    P.LoadFile(File);
    Entities.Execute("Player.Play");
    Entities.Execute("Player.SeekTo(-frame)");
    Entities.Execute("Player.SeekTo(+Frame)");
    // Both steps start from the fake's unchanged 10 s: back to 10 s - S / 25, then forward to 10 s
    // + S / 25.
    EXPECT_EQ(P.Seeks, (std::vector<int64_t>{10 * S - S / 25, 10 * S + S / 25}));
    // A frame step pauses a playing film first, so Pause reads 1 and Play 0.
    EXPECT_EQ(Entities.GetValue("Player.Pause"), 1);
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    // The key map's names for the same steps.
    P.Seeks.clear();
    Entities.Execute("Player.Play");
    Entities.Execute("Player.FrameBack");
    // Names are matched in any case: the lower-case spelling reaches the same FrameStep entity.
    Entities.Execute("player.framestep");
    EXPECT_EQ(P.Seeks, (std::vector<int64_t>{10 * S - S / 25, 10 * S + S / 25}));
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
}

TEST_F(TPlayerFixture, SeekAndSeekToAreIgnoredWhenClosed)
{
    TFakeEngine& P = Make();
    P.LoadFile(File);
    // The SeekTo entity is a string entity that carries its parameter; this confirms it existed
    // before the close.
    auto* SeekTo = dynamic_cast<TStringEntity*>(Entities.GetHolder("Player.SeekTo")->Entity);
    ASSERT_NE(SeekTo, nullptr);
    P.Close();
    // A control still holding the holder executes it: nothing is attached.
    Entities.Execute("Player.SeekTo(+Step)");
    Entities.Execute("Player.Seek");
    EXPECT_TRUE(P.Seeks.empty());
}

// Each toggle switches Play and Pause between 0 and 1. With video the screen-saver entity follows
// Play: 1 while playing, 0 while paused.
TEST_F(TPlayerFixture, PlayPauseStatesAndScreenSaver)
{
    TFakeEngine& P = Make();
    P.LoadFile(File);
    P.TogglePlayPause();
    EXPECT_EQ(Entities.GetValue("Player.Play"), 1);
    EXPECT_EQ(Entities.GetValue("Player.Pause"), 0);
    EXPECT_EQ(ScreenSaver.Value, 1);
    P.TogglePlayPause();
    EXPECT_EQ(Entities.GetValue("Player.Play"), 0);
    EXPECT_EQ(Entities.GetValue("Player.Pause"), 1);
    EXPECT_EQ(ScreenSaver.Value, 0);
    // The engine sees exactly one play and one pause after the load, one per toggle.
    EXPECT_EQ(P.Calls, (std::vector<std::string>{"load " + File, "play", "pause"}));

    // Closing while a film plays gives the screen saver back.
    P.Play();
    P.Close();
    EXPECT_EQ(ScreenSaver.Value, 0);
}

TEST_F(TPlayerFixture, MusicLeavesTheScreenSaverAlone)
{
    TFakeEngine& P = Make();
    // An audio-only file plays without touching the screen saver, which stays at 0.
    P.Video = false;
    P.LoadFile(File);
    P.Play();
    EXPECT_EQ(Entities.GetValue("Player.Play"), 1);
    EXPECT_EQ(ScreenSaver.Value, 0);
}

TEST_F(TPlayerFixture, TimerUpdatesPositionTexts)
{
    TFakeEngine& P = Make();
    P.LoadFile(File);
    // 3723 s is 1 h 2 min 3 s, giving "1:02:03". 59.5 s shows "0:00:59" because the half second is
    // dropped. The slider value stays the exact position.
    const std::pair<int64_t, const char*> Cases[] = {{3723 * S, "1:02:03"}, {59 * S + S / 2, "0:00:59"}, {0, "0:00:00"}};
    for (const auto& [Position, Text] : Cases) {
        P.Position = Position;
        Entities.Notify("System.Timer");
        EXPECT_EQ(Entities.GetText("Player.Position"), Text);
        EXPECT_EQ(Entities.GetValue("Player.Seek"), Position);
    }
    EXPECT_EQ(Entities.GetText("Player.Duration"), "0:01:30");
    // Updating the slider's value never seeks.
    EXPECT_TRUE(P.Seeks.empty());
}

// TimeDisplayFor is checked without a player: the slider value and range, and the two texts, for a
// position, a duration and the length flag.
TEST(TimeDisplay, AStreamWithoutALengthCountsUpWithAnEmptySlider)
{
    struct TCase {
        int64_t Position, Duration;
        bool HasLength;
        int64_t SeekValue, SeekMax;
        // The trailing underscore keeps these text fields apart from the Position and Duration
        // times in the same case.
        const char* Position_;
        const char* Duration_;
    };
    const TCase Cases[] = {
        {65 * S, 90 * S, true, 65 * S, 90 * S, "0:01:05", "0:01:30"},
        {0, 1, true, 0, 1, "0:00:00", "0:00:00"},
        // A radio: the time counts up, the length and the slider say nothing.
        {3723 * S, 1, false, 0, 0, "1:02:03", NoLengthText},
        {0, 0, false, 0, 0, "0:00:00", NoLengthText},
    };
    for (const TCase& Case : Cases) {
        const TTimeDisplay Shown = TimeDisplayFor(Case.Position, Case.Duration, Case.HasLength);
        EXPECT_EQ(Shown.SeekValue, Case.SeekValue);
        EXPECT_EQ(Shown.SeekMax, Case.SeekMax);
        EXPECT_EQ(Shown.Position, Case.Position_);
        EXPECT_EQ(Shown.Duration, Case.Duration_);
    }
    // Filling its queue, a stream tells how full it is in place of its time.
    EXPECT_EQ(TimeDisplayFor(65 * S, 0, false, 45).Position, "Buffering 45%");
    EXPECT_EQ(TimeDisplayFor(65 * S, 0, false, 0).Position, "Buffering 0%");
    EXPECT_EQ(TimeDisplayFor(65 * S, 0, false, 100).Position, "0:01:05");
}

TEST_F(TPlayerFixture, AStreamWithoutALengthShowsNoneAndTakesNoSeek)
{
    TFakeEngine& P = Make();
    P.Length = false;
    P.Seekable = false;
    // A duration of 1 is ignored when the stream has no length: the slider's Max stays 0.
    P.Duration = 1;
    ASSERT_TRUE(Loads(P, File));
    const auto* Seek = dynamic_cast<TBaseEntity*>(Entities.GetHolder("Player.Seek")->Entity);
    ASSERT_NE(Seek, nullptr);
    EXPECT_EQ(Seek->Max, 0);
    P.Position = 125 * S;
    Entities.Notify("System.Timer");
    // Without a length the position still counts up: 125 s reads "0:02:05", while the slider value
    // stays 0.
    EXPECT_EQ(Entities.GetText("Player.Position"), "0:02:05");
    EXPECT_EQ(Entities.GetText("Player.Duration"), NoLengthText);
    EXPECT_EQ(Entities.GetValue("Player.Seek"), 0);
    for (const char* Link : {"Player.SeekTo(+Step)", "Player.SeekTo(-Jump)", "Player.SeekTo(0)", "Player.SeekTo(-Frame)"})
        Entities.Execute(Link);
    // Moving the slider and executing it is also refused when the engine cannot seek.
    Entities.SetValue("Player.Seek", 10 * S);
    Entities.Execute("Player.Seek");
    EXPECT_TRUE(P.Seeks.empty());
}

TEST_F(TPlayerFixture, AStreamWithALengthButNoRangesShowsItAndTakesNoSeek)
{
    TFakeEngine& P = Make();
    P.Seekable = false;
    ASSERT_TRUE(Loads(P, File));
    P.Position = 5 * S;
    Entities.Notify("System.Timer");
    EXPECT_EQ(Entities.GetText("Player.Duration"), "0:01:30");
    Entities.Execute("Player.SeekTo(+Step)");
    EXPECT_TRUE(P.Seeks.empty());
    // Seekability is asked at each seek rather than fixed at load. Once the engine allows it,
    // +Step goes from 5 s to 5 + 10 = 15 s without a reload.
    P.Seekable = true;
    Entities.Execute("Player.SeekTo(+Step)");
    EXPECT_EQ(P.Seeks, std::vector<int64_t>{15 * S});
}

// Counts the notifications of the names it watches.
struct TNotifyCounter {
    // Counts are keyed by the holder's name, one map entry per watched entity.
    void Count(TEntityHolder* Sender) { ++Counts[Sender->Name]; }
    std::map<std::string, int> Counts;
};

TEST_F(TPlayerFixture, TimerTellsOnlyWhatChanged)
{
    TFakeEngine& P = Make();
    P.LoadFile(File);
    TNotifyCounter Counter;
    const char* const Names[] = {"Player.Seek", "Player.Position", "Player.Duration"};
    for (const char* Name : Names)
        Entities.Subscribe(Name, TEntityEvent(&Counter, &TNotifyCounter::Count));
    P.Position = 10 * S;
    Entities.Notify("System.Timer");
    // A snapshot after the first tick; later counts are compared against it.
    const std::map<std::string, int> Once = Counter.Counts;
    // Paused: the same position tick after tick repaints nothing.
    for (int Tick = 0; Tick < 5; ++Tick)
        Entities.Notify("System.Timer");
    EXPECT_EQ(Counter.Counts, Once);
    // A tenth of a second on: the slider moves, the text (whole seconds) stays.
    P.Position = 10 * S + S / 10;
    Entities.Notify("System.Timer");
    // The position moved by a tenth of a second: the slider value changed, so Seek notified once
    // more, but the whole-second text is unchanged.
    EXPECT_EQ(Counter.Counts["Player.Seek"], Once.at("Player.Seek") + 1);
    EXPECT_EQ(Counter.Counts["Player.Position"], Once.at("Player.Position"));
    P.Position = 11 * S;
    Entities.Notify("System.Timer");
    EXPECT_EQ(Counter.Counts["Player.Position"], Once.at("Player.Position") + 1);
    EXPECT_EQ(Entities.GetText("Player.Position"), "0:00:11");
    // A new length moves the slider's range.
    P.Duration = 120 * S;
    Entities.Notify("System.Timer");
    // Seek has now been told three times since the snapshot: the 0.1 s move, the move to 11 s, and
    // the new 120 s range.
    EXPECT_EQ(Counter.Counts["Player.Seek"], Once.at("Player.Seek") + 3);
    EXPECT_EQ(Entities.GetText("Player.Duration"), "0:02:00");
    // The counter is a local that dies before the fixture's entity manager, so its subscriptions
    // are removed here.
    for (const char* Name : Names)
        Entities.Unsubscribe(Name, TEntityEvent(&Counter, &TNotifyCounter::Count));
}

TEST_F(TPlayerFixture, CompletionQueuesPauseRewindAndNext)
{
    TFakeEngine& P = Make();
    P.LoadFile(File);
    // On completion the player queues three links rather than acting itself: pause, rewind to 0,
    // then ask the playlist for the next entry, in that order and nothing more.
    P.OnComplete();
    EXPECT_EQ(Entities.PopFromQueue(), "Player.Pause");
    EXPECT_EQ(Entities.PopFromQueue(), "Player.SeekTo(0)");
    EXPECT_EQ(Entities.PopFromQueue(), "PlayList.Load(Next)");
    EXPECT_EQ(Entities.QueueLength(), 0u);
}

TEST(PlayerTitle, TagsOrFileName)
{
    // With both tags empty the title is the file name after the last slash. With any tag it is
    // "second - third", an empty second argument included.
    EXPECT_EQ(PlayerTitle("/music/a/Song.mp3", "", ""), "Song.mp3");
    EXPECT_EQ(PlayerTitle("/music/a/Song.mp3", "Band", "Tune"), "Band - Tune");
    EXPECT_EQ(PlayerTitle("/music/a/Song.mp3", "", "Tune"), " - Tune");
}

TEST(SnapToKeyFrame, NearestKeyFrameOnTheSideOfTheSeek)
{
    // Keys at 0, 10, 20 and 30 s. A backward seek snaps to the last key at or before the target,
    // and a forward one to the next key after it. Every expected result carries the same +10 over
    // the chosen time. A seek to the current position counts as backward. No key within a minute,
    // or a forward key less than a second ahead, leaves the target itself.
    const std::vector<int64_t> Keys{0, 10 * S, 20 * S, 30 * S};
    struct TCase {
        int64_t Current, Target, Expected;
    };
    const TCase Cases[] = {
        {25 * S, 12 * S, 10 * S + 10},
        {25 * S, 27 * S, 30 * S + 10},
        {25 * S, 24 * S + S / 2, 20 * S + 10},  // 30 s is not at or before 24 s
        {25 * S, 25 * S, 20 * S + 10},
        {0, 200 * S, 200 * S + 10},             // nothing within a minute
        {29 * S + S / 2, 40 * S, 40 * S + 10},  // 30 s is not a second ahead
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(SnapToKeyFrame(Keys, C.Current, C.Target), C.Expected) << C.Current << " -> " << C.Target;
    EXPECT_EQ(SnapToKeyFrame({0, 10 * S}, 5 * S, 7 * S), 7 * S);
}

// Fake graph outputs recording the last level and balance per track.
struct TFakeOutputs : TAudioOutputs {
    // Each track's level and balance start at 1, so a written 0 balance can be told from an
    // untouched entry.
    explicit TFakeOutputs(int Count) : Levels(Count, 1), Balances(Count, 1) {}
    int CountAudioRenderers() override { return int(Levels.size()); }
    void SetAudioVolume(int Index, int Level) override { Levels.at(Index) = Level; }
    void SetAudioBalance(int Index, int Balance) override { Balances.at(Index) = Balance; }
    void ShowAudioDecoderSettings(int Index) override { Dialogs.push_back(Index); }
    std::vector<int> Levels;
    std::vector<int> Balances;
    std::vector<int> Dialogs;
};

TEST(AudioFormulas, VolumeAndBalance)
{
    // The cases fit 40 units per percent below full: 50 gives -2000, 1 gives -3960, and 100 with
    // master 45 gives -2200. Zero, and either true flag, give -10000.
    EXPECT_EQ(TrackVolumeLevel(100, 100, false, false), 0);
    EXPECT_EQ(TrackVolumeLevel(50, 100, false, false), -2000);
    EXPECT_EQ(TrackVolumeLevel(1, 100, false, false), -3960);
    EXPECT_EQ(TrackVolumeLevel(0, 100, false, false), -10000);
    EXPECT_EQ(TrackVolumeLevel(100, 45, false, false), -2200);
    EXPECT_EQ(TrackVolumeLevel(100, 45, true, false), -10000);
    EXPECT_EQ(TrackVolumeLevel(100, 45, false, true), -10000);
    // 50 is centre; 25 and 75 are 1000 either side, while 0 and 100 reach the full -10000 and
    // 10000.
    const std::pair<int, int> Balances[] = {{0, -10000}, {50, 0}, {100, 10000}, {25, -1000}, {75, 1000}};
    for (const auto& [Value, Balance] : Balances)
        EXPECT_EQ(TrackBalance(Value), Balance) << Value;
    // The track index is the number after "Audio.Volume", 12 included; without a number it is -1.
    EXPECT_EQ(TrackIndexOf("Audio.Volume0"), 0);
    EXPECT_EQ(TrackIndexOf("Audio.Volume12"), 12);
    EXPECT_EQ(TrackIndexOf("Audio.Volume"), -1);
}

struct TAudioFixture : ::testing::Test {
    TAudioFixture()
    {
        Entities.SetEntity("Audio.Volume", &Master);
        Entities.SetEntity("Audio.Mute", &Mute);
    }
    ~TAudioFixture() override
    {
        Entities.SetEntity("Audio.Volume", static_cast<TEntity*>(nullptr));
        Entities.SetEntity("Audio.Mute", static_cast<TEntity*>(nullptr));
    }
    TEntityManager Entities;
    // A master volume of 45 is why a full track plays at -2200.
    TBaseEntity Master{0, 45, 100};
    TBaseEntity Mute{0, 0, 1};
};

TEST_F(TAudioFixture, OneTrackHasNoNextTrack)
{
    TFakeOutputs Outputs(1);
    TAudioHelper Helper(&Entities, &Outputs);
    EXPECT_EQ(Entities.GetHolder("Audio.NextTrack")->Entity, nullptr);
    // One renderer gets the full track at master 45, centred, and no NextTrack entity to cycle
    // with.
    EXPECT_EQ(Outputs.Levels[0], -2200);
    EXPECT_EQ(Outputs.Balances[0], 0);
    Entities.Execute("Audio.NextTrack");  // nothing attached: nothing happens
    EXPECT_EQ(Outputs.Levels[0], -2200);
}

TEST_F(TAudioFixture, FirstTrackAloneIsHeardAndNextTrackCycles)
{
    TFakeOutputs Outputs(3);
    {
        TAudioHelper Helper(&Entities, &Outputs);
        // Of three tracks only the first is heard; NextTrack reports it as 1, counting from one.
        EXPECT_EQ(Outputs.Levels, (std::vector<int>{-2200, -10000, -10000}));
        EXPECT_EQ(Entities.GetValue("Audio.NextTrack"), 1);
        Entities.Execute("Audio.NextTrack");
        EXPECT_EQ(Entities.GetValue("Audio.NextTrack"), 2);
        EXPECT_EQ(Outputs.Levels, (std::vector<int>{-10000, -2200, -10000}));
        // Two more steps from track 2 pass 3 and wrap back to 1.
        Entities.Execute("Audio.NextTrack");
        Entities.Execute("Audio.NextTrack");
        EXPECT_EQ(Entities.GetValue("Audio.NextTrack"), 1);
        EXPECT_EQ(Outputs.Levels, (std::vector<int>{-2200, -10000, -10000}));

        // Master mute silences every track and keeps the track volumes.
        Mute.Value = 1;
        Entities.Notify("Audio.Mute");
        EXPECT_EQ(Outputs.Levels, (std::vector<int>{-10000, -10000, -10000}));
        EXPECT_EQ(Entities.GetValue("Audio.Volume0"), 100);
        Mute.Value = 0;
        Entities.Notify("Audio.Mute");

        // Each Mute entity toggles its own track: the first execute silences track 0, the second
        // restores -2200.
        Entities.Execute("Audio.Mute0");
        EXPECT_EQ(Entities.GetValue("Audio.Mute0"), 1);
        EXPECT_EQ(Outputs.Levels[0], -10000);
        Entities.Execute("Audio.Mute0");
        EXPECT_EQ(Outputs.Levels[0], -2200);

        // A balance of 25 on the third track becomes -1000, as TrackBalance gives.
        Entities.SetValue("Audio.Balance2", 25);
        Entities.Execute("Audio.Balance2");
        EXPECT_EQ(Outputs.Balances[2], -1000);
        Entities.Execute("Audio.DecoderSettings1");
        EXPECT_EQ(Outputs.Dialogs, std::vector<int>{1});
    }
    for (const char* Name : {"Audio.NextTrack", "Audio.Volume0", "Audio.Balance2", "Audio.Mute1", "Audio.DecoderSettings2"})
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
    // A master change after the helper is gone reaches nothing.
    Entities.Notify("Audio.Volume");
}

TEST_F(TAudioFixture, TracksBeyondTenAreAddressable)
{
    TFakeOutputs Outputs(12);
    TAudioHelper Helper(&Entities, &Outputs);
    // Two digits address the twelfth track, which plays at full level times master 45. Track 1
    // stays silent because only the first track was heard at start.
    Entities.SetValue("Audio.Volume11", 100);
    Entities.Execute("Audio.Volume11");
    EXPECT_EQ(Outputs.Levels[11], -2200);
    EXPECT_EQ(Outputs.Levels[1], -10000);
}

}  // namespace

// Only the exact lower-case words "rotate-N" and "flip-rotate-N", for N of 0, 90, 180 or 270, give
// degrees; a flip keeps the same turn. A quarter or three-quarter turn swaps width and height.
TEST(PictureTurn, OrientationTagsTurnTheSizeAQuarterTurnSwaps)
{
    struct TCase {
        const char* Tag;
        int Degrees;
        int Width, Height;  // of a 1280 x 720 stream once turned
    };
    const TCase Cases[] = {
        {"rotate-0", 0, 1280, 720},          {"rotate-90", 90, 720, 1280},
        {"rotate-180", 180, 1280, 720},      {"rotate-270", 270, 720, 1280},
        {"flip-rotate-0", 0, 1280, 720},     {"flip-rotate-90", 90, 720, 1280},
        {"flip-rotate-180", 180, 1280, 720}, {"flip-rotate-270", 270, 720, 1280},
        // Unknown words turn nothing.
        {"", 0, 1280, 720},                  {"rotate-45", 0, 1280, 720},
        {"Rotate-90", 0, 1280, 720},         {"rotate-90x", 0, 1280, 720},
        {"flip-", 0, 1280, 720},
    };
    for (const TCase& C : Cases) {
        EXPECT_EQ(OrientationDegrees(C.Tag), C.Degrees) << C.Tag;
        EXPECT_EQ(TurnedSize(1280, 720, OrientationDegrees(C.Tag)), std::make_pair(C.Width, C.Height)) << C.Tag;
    }
    // Degrees as the movie library reports them, any whole turn added.
    EXPECT_EQ(TurnedSize(1280, 720, -90), std::make_pair(720, 1280));
    EXPECT_EQ(TurnedSize(1280, 720, 450), std::make_pair(720, 1280));
    EXPECT_EQ(TurnedSize(1280, 720, 360), std::make_pair(1280, 720));
}
