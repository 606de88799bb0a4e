// The movie engine without a screen: its times through the movie's time
// scale (checked against a fake clock), where the library is looked for,
// that the library leaves the process only once every client of it has
// ended, that a library that cannot be loaded makes the movie fail cleanly,
// and loads of files the library cannot play (no picture: the library draws
// nowhere), which fail with a reason while the main loop goes on.
#include "MovieLibrary.h"
#include "LoadWait.h"
#include "PlayerQT.h"
#include "../../filters/WaitFor.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <optional>
#include <vector>

namespace {

constexpr int64_t Second = OneSecond;

struct TFakeClock : TMovieClock {
    int64_t Scale = 600;
    int64_t Time = 0;
    int64_t Duration = 0;
    std::optional<int64_t> SetTo;
    int64_t TimeScale() override { return Scale; }
    int64_t MovieTime() override { return Time; }
    int64_t MovieDuration() override { return Duration; }
    void SetMovieTime(int64_t Value) override { SetTo = Value; }
};

}  // namespace

TEST(MovieTimes, SeeksLandOnTheWholeSecondInTheMoviesScale)
{
    struct TCase {
        int64_t Target;
        int64_t Scale;
        int64_t Expected;
    };
    for (const TCase& Case : {
             TCase{127 * Second / 10, 600, 7200},  // 12.7 s: 7,620 truncated to 12 s
             TCase{12 * Second, 600, 7200},
             TCase{Second - 1, 1000, 1000},         // rounds up into the next second first
             TCase{Second / 2 - 1, 1000, 0},
             TCase{0, 90000, 0},
             TCase{3723 * Second + 999 * Second / 1000, 1000, 3723000},
         }) {
        TFakeClock Clock;
        Clock.Scale = Case.Scale;
        SeekMovie(Clock, Case.Target);
        ASSERT_TRUE(Clock.SetTo.has_value()) << Case.Target;
        EXPECT_EQ(*Clock.SetTo, Case.Expected) << Case.Target << " at scale " << Case.Scale;
        EXPECT_EQ(MovieSeekValue(Case.Target, Case.Scale), Case.Expected);
    }
}

TEST(MovieTimes, PositionAndDurationComeBackInEngineUnits)
{
    TFakeClock Clock;
    Clock.Time = 7620;
    Clock.Duration = 601;
    EXPECT_EQ(MoviePosition(Clock), 127 * Second / 10);
    // 601 / 600 s is 10,016,666.67 units: rounded to nearest.
    EXPECT_EQ(MovieLength(Clock), 10'016'667);
    Clock.Scale = 1000;
    Clock.Time = 1;
    EXPECT_EQ(MoviePosition(Clock), 10'000);
    EXPECT_EQ(EngineTime(-1500, 1000), -15'000'000);
}

TEST(MovieTimes, AMovieWithoutTimeScaleHasTenUnitsAndTakesNoSeek)
{
    TFakeClock Clock;
    Clock.Scale = 0;
    Clock.Time = 5000;
    Clock.Duration = 9000;
    EXPECT_EQ(MovieLength(Clock), 10);
    EXPECT_EQ(MoviePosition(Clock), 0);
    SeekMovie(Clock, 12 * Second);
    EXPECT_FALSE(Clock.SetTo.has_value());
    EXPECT_EQ(EngineTime(5000, 0), 0);
}

TEST(MovieOutputs, TheGpuOutputIsAskedForUntilAMovieFellBackToX11)
{
    // The outputs later movies got, one after the other, and what the movie
    // after each asks for.
    struct TCase {
        std::vector<std::string> Seen;
        const char* Asks;
    };
    for (const TCase& Case : {
             TCase{{}, "gpu,x11,"},
             TCase{{"gpu"}, "gpu,x11,"},
             TCase{{"x11"}, "x11,"},
             TCase{{"x11", "x11"}, "x11,"},
             // No picture (no output, or the null one) tells nothing.
             TCase{{"x11", ""}, "x11,"},
             TCase{{"x11", "null"}, "x11,"},
             TCase{{"null", ""}, "gpu,x11,"},
             // The X11 output did not start and the GPU one did.
             TCase{{"x11", "gpu"}, "gpu,x11,"},
         }) {
        TMovieOutputs Outputs;
        std::string Seen;
        for (const std::string& Output : Case.Seen) {
            Outputs.Seen(Output);
            Seen += "[" + Output + "]";
        }
        EXPECT_STREQ(Outputs.Ask(), Case.Asks) << "after " << Seen;
    }
}

TEST(MovieLibrary, LookedForBySystemSearchThenBesideTheProgramUnlessOverridden)
{
    EXPECT_EQ(MovieLibraryCandidates("/opt/valmora/", nullptr),
              (std::vector<std::string>{"libmpv.so.2", "/opt/valmora/mpv/libmpv.so.2"}));
    EXPECT_EQ(MovieLibraryCandidates("/opt/valmora/", "/elsewhere/libmpv.so.2"),
              std::vector<std::string>{"/elsewhere/libmpv.so.2"});
    EXPECT_TRUE(MovieLibraryCandidates("/opt/valmora/", "").empty());
}

TEST(MovieLibrary, LoadsResolvesAndStaysInTheProcessWhenUnloaded)
{
    if (!TQTHelper::Available({"libmpv.so.2"}))
        GTEST_SKIP() << "libmpv.so.2 is not installed";
    TQTHelper Helper({"/nonexistent/libmpv.so.2", "libmpv.so.2"});
    ASSERT_TRUE(Helper.Load());
    EXPECT_EQ(Helper.LoadedFrom(), "libmpv.so.2");
    EXPECT_TRUE(LibraryMapped());
    for (bool Resolved : {Helper.Create != nullptr, Helper.Initialize != nullptr, Helper.TerminateDestroy != nullptr,
                          Helper.SetOption != nullptr, Helper.SetOptionString != nullptr, Helper.Command != nullptr,
                          Helper.SetProperty != nullptr, Helper.GetProperty != nullptr,
                          Helper.ObserveProperty != nullptr, Helper.WaitEvent != nullptr,
                          Helper.SetWakeupCallback != nullptr, Helper.HookAdd != nullptr,
                          Helper.HookContinue != nullptr, Helper.ErrorString != nullptr, Helper.Free != nullptr})
        EXPECT_TRUE(Resolved);
    Helper.Unload();
    EXPECT_FALSE(Helper.Loaded());
    EXPECT_EQ(Helper.Create, nullptr);
    EXPECT_TRUE(LibraryMapped()) << "the library stays in the process";
    Helper.Unload();  // idempotent
}

TEST(MovieLibrary, NothingToLoadMakesTheMovieFailWithNothingRegistered)
{
    TQTHelper Nothing({"/nonexistent/libmpv.so.2"});
    EXPECT_FALSE(Nothing.Load());
    EXPECT_FALSE(TQTHelper::Available({}));

    TEntityManager Entities;
    TPlayerContext Context;
    Context.Entities = &Entities;
    TPlayerQT Player(Context, {});
    EXPECT_FALSE(Loads(Player, "/tmp/anything.mov"));
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
    EXPECT_EQ(Player.GetDuration(), 10);
    EXPECT_EQ(Player.GetPosition(), 0);
    Player.DoSeek(5 * Second);  // no client: nothing happens
}

// A client is ended when the library's terminate call has returned; the
// library then stays mapped (unmapping it crashed the process at exit one
// time in three), and loads again at once for the next movie.
TEST(MovieLibrary, AClientEndsAndTheLibraryStaysForTheNextMovie)
{
    if (!TQTHelper::Available({"libmpv.so.2"}))
        GTEST_SKIP() << "libmpv.so.2 is not installed";
    TQTHelper Helper({"libmpv.so.2"});
    for (int Movie = 0; Movie < 2; ++Movie) {
        ASSERT_TRUE(Helper.Load());
        mpv_handle* Client = Helper.CreateClient();
        ASSERT_NE(Client, nullptr);
        // Started, so that the library's threads run.
        for (const char* Option : {"vo", "ao"})
            Helper.SetOptionString(Client, Option, "null");
        ASSERT_GE(Helper.Initialize(Client), 0);
        EXPECT_EQ(Helper.Clients(), 1);
        Helper.DestroyClient(Client);
        EXPECT_EQ(Helper.Clients(), 0);
        Helper.Unload();
        EXPECT_EQ(Helper.Create, nullptr);
        EXPECT_TRUE(LibraryMapped());
    }
}

TEST(MovieLibrary, StaysLoadedForGoodWhenAClientWasNotEnded)
{
    if (!TQTHelper::Available({"libmpv.so.2"}))
        GTEST_SKIP() << "libmpv.so.2 is not installed";
    // The library stays in the process for good: each case runs in a
    // process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TCase {
        const char* Name;
        bool CanTerminate;
        bool EndsClient;
    };
    for (const TCase& Case : {TCase{"a client still open", true, false},
                              TCase{"a client without terminate", false, true}}) {
        EXPECT_EXIT(
            {
                TQTHelper Helper({"libmpv.so.2"});
                Helper.Load();
                mpv_handle* Client = Helper.CreateClient();
                if (!Case.CanTerminate)
                    Helper.TerminateDestroy = nullptr;
                if (Case.EndsClient)
                    Helper.DestroyClient(Client);
                Helper.Unload();
                std::exit(Client && !Helper.Loaded() && LibraryMapped() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << Case.Name;
    }
}

namespace {

// An engine with no video window and the real library, and the outcomes it
// tells; for files the library cannot play.
class TMovieLoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!TQTHelper::Available({"libmpv.so.2"}))
            GTEST_SKIP() << "libmpv.so.2 is not installed";
        ASSERT_TRUE(Folder.isValid());
        Context.Entities = &Entities;
        Player = std::make_unique<TPlayerQT>(Context, std::vector<std::string>{"libmpv.so.2"});
        Player->OnOutcome = [this](const TLoadOutcome& Outcome) { Outcomes.push_back(Outcome); };
    }

    std::string PathOf(const char* Name) const { return Folder.path().toStdString() + "/" + Name; }

    // A pipe nobody writes into: reading it never comes back.
    std::string MakePipe()
    {
        const std::string Pipe = PathOf("pipe.mov");
        EXPECT_EQ(mkfifo(Pipe.c_str(), 0600), 0);
        return Pipe;
    }

    // Lets a reader still waiting on the pipe go: a writer comes and goes.
    static void ReleasePipe(const std::string& Pipe)
    {
        if (const int Writer = open(Pipe.c_str(), O_WRONLY | O_NONBLOCK); Writer >= 0)
            close(Writer);
    }

    QTemporaryDir Folder;
    TEntityManager Entities;
    TPlayerContext Context;
    std::unique_ptr<TPlayerQT> Player;
    std::vector<TLoadOutcome> Outcomes;
};

}  // namespace

TEST_F(TMovieLoadFixture, AFileTheLibraryCannotPlayFailsWithAReasonWhileTheMainLoopRuns)
{
    std::ofstream(PathOf("junk.mov"), std::ios::binary) << std::string(20000, '\x5a');
    std::ofstream(PathOf("empty.mov"), std::ios::binary);
    struct TCase {
        std::string File;
        const char* Reason;
        const char* Detail;
    };
    for (const TCase& Case : {TCase{PathOf("junk.mov"), LoadReason::NotMedia, "unrecognized file format"},
                              TCase{PathOf("empty.mov"), LoadReason::NotMedia, "unrecognized file format"},
                              TCase{PathOf("gone.mov"), LoadReason::Unreadable, "loading failed"}}) {
        Outcomes.clear();
        Player->LoadFile(Case.File);
        // Nothing is known yet when the load has started.
        EXPECT_TRUE(Outcomes.empty()) << Case.File;
        EXPECT_TRUE(Player->Loading());
        ASSERT_TRUE(WaitFor([&] { return !Outcomes.empty(); }, 10000)) << Case.File;
        Settle(100);
        ASSERT_EQ(Outcomes.size(), 1u) << Case.File;
        EXPECT_EQ(Outcomes[0].Kind, TOutcomeKind::Failed);
        EXPECT_EQ(Outcomes[0].FileName, Case.File);
        EXPECT_EQ(Outcomes[0].Reason, Case.Reason) << Case.File;
        EXPECT_EQ(Outcomes[0].Detail, Case.Detail) << Case.File;
        EXPECT_FALSE(Player->Loading());
        EXPECT_EQ(Player->QuickTime().Clients(), 0);
        EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
    }
}

TEST_F(TMovieLoadFixture, AFileThatNeverAnswersFailsAfterTheWatchdogWhileTheMainLoopRuns)
{
    const std::string Pipe = MakePipe();
    int Turns = 0;
    QTimer Ticker;
    QObject::connect(&Ticker, &QTimer::timeout, [&] { ++Turns; });
    Ticker.start(100);
    Player->LoadFile(Pipe);
    EXPECT_TRUE(Outcomes.empty());
    ASSERT_TRUE(WaitFor([&] { return !Outcomes.empty(); }, 20000));
    EXPECT_EQ(Outcomes[0].Kind, TOutcomeKind::Failed);
    EXPECT_EQ(Outcomes[0].Reason, LoadReason::NoAnswer);
    // Ten seconds of waiting, with the main loop served all along.
    EXPECT_GT(Turns, 20);
    EXPECT_EQ(Player->QuickTime().Clients(), 0);
    ReleasePipe(Pipe);
}

TEST_F(TMovieLoadFixture, ACancelledLoadNeverSettlesAndLeavesNoClient)
{
    const std::string Pipe = MakePipe();
    const std::string Junk = PathOf("junk.mov");
    std::ofstream(Junk, std::ios::binary) << std::string(20000, '\x5a');
    // A load that would not end, and one that would fail at once.
    for (const std::string& File : {Pipe, Junk}) {
        Outcomes.clear();
        Player->LoadFile(File);
        Player->Close();
        EXPECT_FALSE(Player->Loading());
        EXPECT_EQ(Player->QuickTime().Clients(), 0) << File;
        Settle(500);
        EXPECT_TRUE(Outcomes.empty()) << File;
    }
    // The engine goes on as before: the next load has its own outcome only.
    const TLoadOutcome Next = LoadAndWait(*Player, Junk, 10000);
    EXPECT_EQ(Next.Kind, TOutcomeKind::Failed);
    EXPECT_EQ(Next.FileName, Junk);
    EXPECT_EQ(Next.Reason, LoadReason::NotMedia);
    Settle(200);
    EXPECT_EQ(Outcomes.size(), 1u);
    ReleasePipe(Pipe);
}

int main(int Argc, char** Argv)
{
    ::testing::InitGoogleTest(&Argc, Argv);
    // The library's answers reach the engine through the main loop.
    QCoreApplication App(Argc, Argv);
    return RUN_ALL_TESTS();
}
