// The movie engine without a screen: its times through the movie's time
// scale (checked against a fake clock), where the library is looked for,
// that the library leaves the process when it is unloaded, and that a
// library that cannot be loaded makes the movie fail cleanly.
#include "MovieLibrary.h"
#include "LoadWait.h"
#include "PlayerQT.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <optional>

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

TEST(MovieLibrary, LookedForBySystemSearchThenBesideTheProgramUnlessOverridden)
{
    EXPECT_EQ(MovieLibraryCandidates("/opt/valmora/", nullptr),
              (std::vector<std::string>{"libmpv.so.2", "/opt/valmora/mpv/libmpv.so.2"}));
    EXPECT_EQ(MovieLibraryCandidates("/opt/valmora/", "/elsewhere/libmpv.so.2"),
              std::vector<std::string>{"/elsewhere/libmpv.so.2"});
    EXPECT_TRUE(MovieLibraryCandidates("/opt/valmora/", "").empty());
}

TEST(MovieLibrary, LoadsResolvesAndLeavesTheProcessWhenUnloaded)
{
    if (!TQTHelper::Available({"libmpv.so.2"}))
        GTEST_SKIP() << "libmpv.so.2 is not installed";
    ASSERT_FALSE(LibraryMapped());
    TQTHelper Helper({"/nonexistent/libmpv.so.2", "libmpv.so.2"});
    ASSERT_TRUE(Helper.Load());
    EXPECT_EQ(Helper.LoadedFrom(), "libmpv.so.2");
    EXPECT_TRUE(LibraryMapped());
    for (bool Resolved : {Helper.Create != nullptr, Helper.Initialize != nullptr, Helper.TerminateDestroy != nullptr,
                          Helper.SetOption != nullptr, Helper.SetOptionString != nullptr, Helper.Command != nullptr,
                          Helper.SetProperty != nullptr, Helper.GetProperty != nullptr,
                          Helper.ObserveProperty != nullptr, Helper.WaitEvent != nullptr,
                          Helper.SetWakeupCallback != nullptr, Helper.ErrorString != nullptr, Helper.Free != nullptr})
        EXPECT_TRUE(Resolved);
    Helper.Unload();
    EXPECT_FALSE(Helper.Loaded());
    EXPECT_EQ(Helper.Create, nullptr);
    EXPECT_FALSE(LibraryMapped());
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

TEST(MovieLibrary, ThreadsAreCountedByTheirNameUntilTheyEnd)
{
    // The library is only freed once no thread of it runs any more.
    EXPECT_EQ(CountThreadsNamed("qtwait/"), 0);
    std::atomic<bool> Named = false, Stop = false;
    std::thread Worker([&] {
        pthread_setname_np(pthread_self(), "qtwait/worker");
        Named = true;
        while (!Stop)
            std::this_thread::yield();
    });
    while (!Named)
        std::this_thread::yield();
    EXPECT_EQ(CountThreadsNamed("qtwait/"), 1);
    EXPECT_EQ(CountThreadsNamed("qtwait/other"), 0);
    Stop = true;
    Worker.join();
    // A joined thread may still be listed for a moment while the system
    // reaps it, which is why the unload waits for the count to drop.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (CountThreadsNamed("qtwait/") > 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountThreadsNamed("qtwait/"), 0);
}
