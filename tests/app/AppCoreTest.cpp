/*
 * Drives the application core end to end through TTestApp: a test sets an OnRegistered hook, which
 * Run() calls with the entities available. The hook queues or executes commands by dotted names
 * such as "Audio.Volume", and Run() spins the Qt event loop until Application.Exit ends it. Each
 * test then checks what the app left behind: the settings file, the log file and the recorded
 * alerts. The TAppTest fixture supplies SettingsFile, LogFile and Folder, so a second TTestApp on
 * the same SettingsFile reads what the first one saved. PushToQueue defers a command to a later
 * tick, while Execute runs it at once.
 */
#include "MultiLog.h"
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <unistd.h>
#include <stdexcept>

namespace {

// Gives TEST_F a fixture name of its own while reusing TAppTest's SettingsFile, LogFile and
// Folder.
class AppCore : public TAppTest {};

}  // namespace

TEST(Clock, SeparatorBlinksWithTheSeconds)
{
    // The separator follows the seconds' parity: odd 7 gives a space, even 8 and 0 give a colon.
    // Hours and minutes are zero-padded, so 9 and 5 become "09" and "05".
    EXPECT_EQ(ClockText(9, 5, 7), "09 05");
    EXPECT_EQ(ClockText(9, 5, 8), "09:05");
    EXPECT_EQ(ClockText(23, 59, 0), "23:59");
}

TEST_F(AppCore, ExitFromTheQueueEndsTheLoopAndSavesSettings)
{
    {
        // The inner scope destroys App before the file is read, so anything its teardown writes is
        // already on disk.
        TTestApp App(SettingsFile);
        App.OnRegistered = [](TTestApp& A) {
            A.Entities->SetValue("Audio.Volume", 77);  // saved at exit
            // Mute starts at 0 on a first run, so one toggle is what makes the saved text below
            // read Mute=1.
            A.Entities->Execute("Audio.Mute");
            // Queued rather than executed, so the exit comes from the loop's tick and Run returns
            // through its normal shutdown.
            A.Entities->PushToQueue("Application.Exit");
        };
        App.Run();
        // With no earlier settings file the language defaults to English, and FirstRun=No is then
        // saved for later runs.
        EXPECT_EQ(App.Settings->ReadString("Application.Language"), "English");  // first run
    }
    const std::string Saved = ReadText(SettingsFile);
    // Settings are written INI-style with CRLF line ends; the expected text has Mute before Volume
    // within [Audio].
    EXPECT_NE(Saved.find("[Application]\r\nFirstRun=No\r\n"), std::string::npos);
    EXPECT_NE(Saved.find("[Audio]\r\nMute=1\r\nVolume=77\r\n"), std::string::npos);

    // The second run reads them back and is no first run.
    TTestApp Second(SettingsFile);
    Second.OnRegistered = [](TTestApp& A) {
        // The second run reads back the volume that the first run saved.
        EXPECT_EQ(A.Settings->ReadString("Audio.Volume"), "77");
        A.Settings->WriteString("Application.Language", "Russian");
        A.Entities->PushToQueue("Application.Exit");
    };
    Second.Run();
    // Second is still alive here, so this write reached the file during Run's shutdown and not in
    // the destructor.
    EXPECT_NE(ReadText(SettingsFile).find("Language=Russian\r\n"), std::string::npos);
    const std::string Log = ReadText(LogFile);
    // Both markers are written on the normal shutdown path.
    EXPECT_NE(Log.find("=== Application has been hidden"), std::string::npos);
    EXPECT_NE(Log.find("-TAppCore.Run"), std::string::npos);
}

TEST_F(AppCore, TimerTickRunsQueueAndUpdatesClockAndTimer)
{
    TTestApp App(SettingsFile);
    int64_t TimerAtExit = -1;
    std::string ClockAtExit;
    // Plain structs with member handlers are used because TEntityEvent binds an object pointer to
    // a member function.
    struct TProbe {
        TTestApp* A;
        int64_t* Timer;
        std::string* Clock;
        void OnProbe(TEntityHolder*)
        {
            // Returns until System.Timer reaches 3, so at least three ticks pass before the timer
            // and clock text are captured and exit runs at once.
            if (A->Entities->GetValue("System.Timer") < 3)
                return;
            *Timer = A->Entities->GetValue("System.Timer");
            *Clock = A->Entities->GetText("System.Time");
            A->Entities->Execute("Application.Exit");
        }
    } Probe{&App, &TimerAtExit, &ClockAtExit};
    // Queue the probe on every tick until the timer has advanced.
    struct TRequeue {
        TTestApp* A;
        // A queued command runs once, so the probe is queued again each time System.Timer
        // notifies.
        void OnTick(TEntityHolder*) { A->Entities->PushToQueue("Test.Probe"); }
    } Requeue{&App};
    App.OnRegistered = [&Probe, &Requeue](TTestApp& A) {
        // Registers Test.Probe as an entity whose execution calls OnProbe.
        A.Entities->SetEntity("Test.Probe", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&Probe, &TProbe::OnProbe)));
        A.Entities->Subscribe("System.Timer", TEntityEvent(&Requeue, &TRequeue::OnTick));
    };
    App.Run();
    EXPECT_GE(TimerAtExit, 3);
    // The clock text is "HH:MM" or "HH MM", depending on which second the exit fell on, so either
    // separator is accepted at index 2.
    ASSERT_EQ(ClockAtExit.size(), 5u);
    EXPECT_TRUE(ClockAtExit[2] == ':' || ClockAtExit[2] == ' ') << ClockAtExit;
}

TEST_F(AppCore, ExceptionInACommandIsLoggedAlertedAndTheLoopGoesOn)
{
    TTestApp App(SettingsFile);
    App.OnRegistered = [](TTestApp& A) {
        A.Entities->SetEntity("Test.Throw", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(&A, &TTestApp::Throw)));
        A.Entities->PushToQueue("Test.Throw");
        // Left in the queue when the exception ends the tick: runs on the next one.
        A.Entities->PushToQueue("Application.Exit");
        // An exception from any other event handler is caught as well.
        QTimer::singleShot(0, [] { throw std::logic_error("boom in event"); });
    };
    App.Run();
    // The order is asserted: the zero-delay single shot fires before the tick that runs
    // Test.Throw. Both exceptions are alerted, and the loop still reaches the queued exit.
    ASSERT_EQ(App.Alerts.size(), 2u);
    EXPECT_EQ(App.Alerts[0], "boom in event");
    EXPECT_EQ(App.Alerts[1], "boom in handler");
    const std::string Log = ReadText(LogFile);
    EXPECT_NE(Log.find("TAppCore.AppException! boom in handler"), std::string::npos);
    EXPECT_NE(Log.find("TAppCore.AppException! boom in event"), std::string::npos);
    EXPECT_NE(Log.find("=== Application has been hidden"), std::string::npos);
}

TEST_F(AppCore, TerminationSignalShutsDownNormally)
{
    for (int Signal : {SIGTERM, SIGINT}) {
        {
            TTestApp App(SettingsFile);
            App.OnRegistered = [Signal](TTestApp& A) {
                A.Settings->WriteString("Test.Signal", std::to_string(Signal));
                // Raised 50 ms into the loop, so the signal arrives while Run is handling events.
                // The setting written just before it must still be saved.
                QTimer::singleShot(50, [Signal] { ::raise(Signal); });
            };
            App.Run();
            EXPECT_EQ(App.Entities, nullptr);  // the UI and the registry were torn down
        }
        // A shutdown caused by a signal still saves the settings, for SIGTERM and for SIGINT
        // alike.
        EXPECT_NE(ReadText(SettingsFile).find("[Test]\r\nSignal=" + std::to_string(Signal) + "\r\n"), std::string::npos);
    }
    EXPECT_NE(ReadText(LogFile).find("=== Application has been hidden"), std::string::npos);
}

TEST_F(AppCore, ParamsAndVersion)
{
    TTestApp App(SettingsFile, {"a.mp3", "/add", "--new", "--x"});
    // Matching ignores case: the lowercase "/add" answers the query "/ADD".
    EXPECT_TRUE(App.HasParam("/ADD"));
    EXPECT_TRUE(App.HasParam("/NEW"));  // the GNU form counts as the switch
    EXPECT_FALSE(App.HasParam("/MENU"));
    // A file name is never a switch, and the trailing space makes the query match nothing at all.
    EXPECT_FALSE(App.HasParam("a.mp3 "));
    EXPECT_EQ(App.GetAppName(), "Valmora Media Player");
    // rfind with start position 0 tests only that the version begins with "0.1".
    EXPECT_EQ(App.GetVersion().rfind("0.1", 0), 0u);
}

TEST_F(AppCore, SystemExecuteTakesAndClearsItsText)
{
    TTestApp App(SettingsFile);
    // The app is set up by hand without Run, so no event loop runs; UnregisterEntities and
    // DestroyUI below undo these steps in reverse order.
    App.CreateUI();
    App.RegisterEntities();
    App.Entities->Execute("System.Execute(https://example.org/valmora)");
    // After the command runs, its text is cleared.
    EXPECT_EQ(App.Entities->GetText("System.Execute"), "");
    App.Entities->Execute("Application.Help");  // no help folder beside the tests
    App.UnregisterEntities();
    App.DestroyUI();
    // Opened records the address that was handed to the opener.
    EXPECT_EQ(App.Opened, std::vector<std::string>{"https://example.org/valmora"});
    EXPECT_EQ(App.Alerts, std::vector<std::string>{"Help file is not available"});
}

TEST_F(AppCore, AHandOverNobodyTakesNeverDropsTheFiles)
{
    struct TCase {
        const char* What;
        bool HolderEnds;  // the running player ends while this start waits for it
        bool Listens;     // this start then takes hand-overs itself
    };
    const TCase Cases[] = {
        {"a player that holds the lock and never answers", false, false},
        {"a player that ends during the wait", true, true},
    };
    for (const TCase& C : Cases) {
        const std::string Song = Folder.File("song.mp3");
        TTestApp App(SettingsFile, {Song});
        // Holding the lock on App.MutexName makes App start as though another instance were
        // already running.
        auto Holder = std::make_unique<TInstanceLock>(App.MutexName);
        ASSERT_TRUE(Holder->Owned()) << C.What;
        std::thread Ender;
        if (C.HolderEnds)
            Ender = std::thread([&Holder] {
                std::this_thread::sleep_for(std::chrono::milliseconds(1000));
                Holder.reset();
            });
        bool Listening = false;
        App.OnRegistered = [&Listening](TTestApp& A) {
            A.ProbeOnFirstTick([&Listening](TTestApp& B) {
                // Records whether this start set up its own window, which the Listens column
                // expects only when the holder ends.
                Listening = B.CoreWindow && B.CoreWindow->HasWindow();
                B.Entities->Execute("Application.Exit");
            });
        };
        // The whole run: the files are played here rather than lost.
        App.Run();
        if (Ender.joinable())
            Ender.join();
        EXPECT_EQ(Listening, C.Listens) << C.What;
        const std::string Log = ReadText(LogFile);
        // In neither case does the start log itself as a second copy; DoCreateMessenger logs which
        // way it went instead.
        EXPECT_EQ(Log.find("(SecondCopy)"), std::string::npos) << C.What;
        EXPECT_NE(Log.find(C.Listens ? "DoCreateMessenger(TookOver)" : "DoCreateMessenger(OnItsOwn)"), std::string::npos)
            << C.What;
        // The file from the command line lands in the playlist saved next to SettingsFile with the
        // .m3u extension.
        EXPECT_NE(ReadText(ChangeFileExt(SettingsFile, ".m3u")).find(Song), std::string::npos) << C.What;
        // Empties the log, so the next case's searches see only its own run.
        WriteText(LogFile, "");
    }
}
