/*
 * Tests the single-instance hand-over. A second start sends the text "start-ms|folder|command
 * line" to the running instance, whose TCoreWindow splits it, turns the command line into
 * parameters and passes them to a handler, adding "/ADD" when the sender started within half a
 * second of the last start it knew. The first tests call HandleParams and WndProc directly. The
 * socket tests run a listening window on the main thread's Qt event loop while a sender blocks in
 * SendParams on a second thread, so the main thread must keep pumping events until the sender
 * returns. TInstanceLock tests check that a name in a folder has one holder at a time.
 */
#include "CoreWindow.h"
#include "AppCore.h"
#include "CommandLine.h"

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Converts the tests' day-based start times into the hand-over's millisecond stamp: 46000.5 days
// become 3974443200000 ms.
constexpr double Day = 86400000.0;  // milliseconds

// Creates the Qt application at most once per test process; argc and argv are static because Qt
// keeps referring to them for the application's whole life.
void EnsureToolkit()
{
    static int Argc = 1;
    static char Name[] = "app_tests";
    static char* Argv[] = {Name, nullptr};
    if (!QCoreApplication::instance())
        static TGuardedApplication Toolkit(Argc, Argv);
}

// Collects each parameter list the window hands to its handler, in arrival order; it must outlive
// the window, since the handler's lambda captures this.
struct TReceived {
    std::vector<std::vector<std::string>> Calls;
    TCoreWindow::TParamsHandler Handler()
    {
        return [this](std::vector<std::string> Params) { Calls.push_back(std::move(Params)); };
    }
};

// Builds the hand-over text with the stamp in whole milliseconds, e.g. HandOver(1.0, "valmora
// a.mp3") gives "86400000|/opt/valmora/|valmora a.mp3"; the cast drops any fraction of a
// millisecond.
std::string HandOver(double StartDays, const std::string& CommandLine)
{
    return std::to_string(static_cast<long long>(StartDays * Day)) + "|/opt/valmora/|" + CommandLine;
}

}  // namespace

TEST(CoreWindow, HalfSecondRuleAddsToTheSelectionStartedTogether)
{
    const double Start = 46000.5;  // the running instance's own start time
    TReceived Received;
    TCoreWindow Window("Valmora Media Player", Start, Received.Handler());

    struct TCase {
        double PeerOffsetSeconds;  // relative to the running instance's start
        const char* CommandLine;
        std::vector<std::string> Params;
    };
    // Each hand-over is judged against the previous one: 0.2 s after the own start and 0.3 s after
    // the first hand-over both join one selection and get "/ADD"; 2 s later it replaces; the last
    // already carries "/ADD", which appears only once, and its quoted name with a space stays one
    // parameter.
    const TCase Cases[] = {
        {0.2, "valmora a.mp3", {"a.mp3", "/ADD"}},   // within half a second of the own start
        {0.5, "valmora b.mp3", {"b.mp3", "/ADD"}},   // 0.3 s after the previous hand-over
        {2.5, "valmora c.mp3", {"c.mp3"}},           // 2 s later: replaces
        {4.5, "valmora \"/m/My Song.mp3\" /ADD", {"/m/My Song.mp3", "/ADD"}},
    };
    for (const TCase& C : Cases)
        Window.HandleParams(HandOver(Start + C.PeerOffsetSeconds / 86400.0, C.CommandLine));
    // One handler call per hand-over: none is merged or dropped.
    ASSERT_EQ(Received.Calls.size(), std::size(Cases));
    for (size_t I = 0; I < std::size(Cases); ++I)
        EXPECT_EQ(Received.Calls[I], Cases[I].Params) << Cases[I].CommandLine;
}

TEST(CoreWindow, MalformedStartTimeNeverCountsAsTheSameSelection)
{
    TReceived Received;
    TCoreWindow Window("Valmora Media Player", 46000.5, Received.Handler());
    // A stamp that is no number counts as 0 ms, far from the 46000.5-day start, so no "/ADD" is
    // added.
    Window.HandleParams("12x|/opt/|valmora a.mp3");
    // Text without any bar still reaches the handler, as an empty parameter list.
    Window.HandleParams("no bars at all");
    ASSERT_EQ(Received.Calls.size(), 2u);
    EXPECT_EQ(Received.Calls[0], std::vector<std::string>{"a.mp3"});  // "12x" is 0: far from a real start
    EXPECT_TRUE(Received.Calls[1].empty());
    // Neither malformed text leaves a usable stamp: the peer start reads 0, not the window's own
    // 46000.5.
    EXPECT_EQ(Window.PeerStartTime, 0);
}

TEST(CoreWindow, HandOverFieldsSplitBackExactly)
{
    struct TCase {
        std::string Folder;
        std::vector<std::string> Args;
    };
    // Folders and arguments holding the separator bar, quotes, a backslash, a line break, a raw
    // high byte or nothing at all must all come back unchanged.
    const TCase Cases[] = {
        {"/opt/valmora/", {"/v/say \"hi\" now.avi"}},
        {"/opt/val|mora/", {"/v/a|b.avi", "--add"}},
        {"\"/quoted/\"", {"\\"}},
        {"", {"/v/line\nbreak.avi", "/v/\xff.avi"}},
    };
    for (const TCase& C : Cases) {
        // Quoting the arguments into one command line and parsing them back in HandleParams must
        // give the same list, spaces and quotes included.
        const std::string CommandLine = JoinCommandLine("/opt/valmora/valmora", C.Args);
        const THandOver Fields = SplitHandOver(HandOverText(4242, C.Folder, CommandLine));
        EXPECT_EQ(Fields.Stamp, "4242");
        EXPECT_EQ(Fields.Folder, C.Folder);
        EXPECT_EQ(Fields.CommandLine, CommandLine);

        TReceived Received;
        // A window started at 0 and a stamp one day later are far outside the half-second rule, so
        // the arguments arrive without "/ADD".
        TCoreWindow Window("Valmora Media Player", 0, Received.Handler());
        Window.HandleParams(HandOverText(4242 + 86400000LL, C.Folder, CommandLine));
        ASSERT_EQ(Received.Calls.size(), 1u);
        EXPECT_EQ(Received.Calls[0], C.Args);
    }
    // The plain shape stays readable in the trace.
    EXPECT_EQ(HandOverText(7, "/opt/", "valmora a.mp3"), "7|/opt/|valmora a.mp3");
}

TEST(CoreWindow, OtherTagsAreAnsweredWithZeroAndChangeNothing)
{
    TReceived Received;
    TCoreWindow Window("Valmora Media Player", 1.0, Received.Handler());
    // Result starts at 99 so the test sees WndProc overwrite it with 0 for a tag it does not
    // handle, ignoring the hand-over text it carries.
    TWindowMessage Message{2505, HandOver(1.0, "valmora a.mp3"), 99};
    Window.WndProc(Message);
    EXPECT_EQ(Message.Result, 0);
    EXPECT_TRUE(Received.Calls.empty());
    EXPECT_EQ(Window.PeerStartTime, 1.0);
}

TEST(CoreWindow, HandOverTravelsThroughTheLocalSocketAndWaitsForTheAnswer)
{
    EnsureToolkit();
    // The process id keeps the socket name apart from other test runs on the same machine.
    const std::string Name = "ZRVCoreTest" + std::to_string(::getpid());
    TReceived Received;
    TCoreWindow Running("Valmora Media Player", 1.0, Received.Handler());
    Running.ClassName = Name;
    // CreateWnd listens under ClassName, so the name is set first.
    ASSERT_TRUE(Running.CreateWnd());

    std::atomic<bool> Sent = false;
    // SendParams blocks until the running window answers, so the sender gets its own thread while
    // this one serves the event loop.
    std::thread Second([&] {
        TCoreWindow Sender("Valmora Media Player", 0, nullptr);
        Sender.ClassName = Name;
        Sent = Sender.SendParams(3.0, "/opt/valmora/", "/opt/valmora/valmora \"/m/a b.mp3\" c.avi") ==
               TSendResult::Delivered;
    });
    QElapsedTimer Clock;
    Clock.start();
    // Both loops give up after 10 s in all, so a broken hand-over fails the test instead of
    // hanging it.
    while (Received.Calls.empty() && Clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Keep serving until the sender has its answer.
    while (!Sent && Clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Joining before the checks ensures the sender's result and every handler call are finished.
    Second.join();
    EXPECT_TRUE(Sent);
    ASSERT_EQ(Received.Calls.size(), 1u);
    EXPECT_EQ(Received.Calls[0], (std::vector<std::string>{"/m/a b.mp3", "c.avi"}));
    // The running window keeps the sender's start, 3.0 days, for the next half-second check.
    EXPECT_DOUBLE_EQ(Running.PeerStartTime, 3.0);
    Running.DestroyWnd();
}

TEST(CoreWindow, SenderGivesUpWhenNobodyListens)
{
    EnsureToolkit();
    // What a player killed outright leaves: the socket's name, nobody behind it.
    TTempFolder Runtime;
    const std::string Stale = Runtime.File("ZRVCore");
    // Binding without listening and then closing leaves a socket file nobody accepts on, as a
    // process that died without cleaning up would.
    const int Handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    // Copying at most size minus one bytes into the zeroed address keeps sun_path terminated.
    std::strncpy(Address.sun_path, Stale.c_str(), sizeof Address.sun_path - 1);
    ASSERT_EQ(::bind(Handle, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ::close(Handle);

    TCoreWindow Sender("Valmora Media Player", 0, nullptr);
    Sender.Folder = Runtime.Path;
    QElapsedTimer Clock;
    Clock.start();
    EXPECT_EQ(Sender.SendParams(1.0, "/opt/", "valmora a.mp3"), TSendResult::NobodyListens);
    EXPECT_GE(Clock.elapsed(), 4000);  // waited for a running instance still starting up

    // The instance that then holds the lock takes the name over.
    TReceived Received;
    TCoreWindow Running("Valmora Media Player", 1.0, Received.Handler());
    Running.Folder = Runtime.Path;
    // A new running window must be able to replace the stale socket file and listen under the same
    // name.
    EXPECT_TRUE(Running.CreateWnd());
}

TEST(CoreWindow, AnEndpointThatTakesTheMessageButNeverAnswersIsNoHandOver)
{
    EnsureToolkit();
    TTempFolder Runtime;
    struct TCase {
        const char* What;
        bool Hangs;  // else it hangs up on the sender
    };
    // A peer that accepts and stays silent, and one that aborts as soon as the hand-over arrives,
    // must both end as NoAnswer.
    for (const TCase C : {TCase{"a player that hangs", true}, TCase{"a player that hangs up", false}}) {
        QLocalServer Server;
        const QString Name = QString::fromStdString(Runtime.File("ZRVCore"));
        // Removes the socket file of the previous case so listen can succeed.
        QLocalServer::removeServer(Name);
        ASSERT_TRUE(Server.listen(Name)) << C.What;
        // Owns every accepted socket, so the silent peer's connection stays open until the case
        // ends.
        std::vector<std::unique_ptr<QLocalSocket>> Peers;
        QObject::connect(&Server, &QLocalServer::newConnection, [&] {
            while (QLocalSocket* Peer = Server.nextPendingConnection()) {
                Peers.emplace_back(Peer);
                if (!C.Hangs)
                    QObject::connect(Peer, &QLocalSocket::readyRead, Peer, [Peer] { Peer->abort(); });
            }
        });
        // Done is atomic because the main loop polls it while the sender thread sets it; Result is
        // read only after join.
        std::atomic<bool> Done = false;
        TSendResult Result = TSendResult::Delivered;
        std::thread Second([&] {
            TCoreWindow Sender("Valmora Media Player", 0, nullptr);
            Sender.Folder = Runtime.Path;
            // A short answer timeout keeps each case well under the 5 s the test allows.
            Sender.AnswerTimeoutMs = 700;
            Result = Sender.SendParams(1.0, "/opt/", "valmora a.mp3");
            Done = true;
        });
        QElapsedTimer Clock;
        Clock.start();
        while (!Done && Clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        Second.join();
        EXPECT_EQ(Result, TSendResult::NoAnswer) << C.What;
        EXPECT_LT(Clock.elapsed(), 5000) << C.What;
    }
}

TEST(InstanceLock, OnlyOneHolderAtATime)
{
    TTempFolder Runtime;
    const std::string Name = "ValmoraMediaPlayer";
    {
        TInstanceLock First(Name, Runtime.Path);
        ASSERT_TRUE(First.Owned());
        EXPECT_FALSE(First.HeldElsewhere());
        TInstanceLock Second(Name, Runtime.Path);
        // A second lock on the same name and folder is refused without error, reports another
        // holder, and a retry fails while the first lives.
        EXPECT_FALSE(Second.Owned());
        EXPECT_TRUE(Second.HeldElsewhere());
        EXPECT_TRUE(Second.Error().empty());
        EXPECT_FALSE(Second.TryAgain());
    }
    TInstanceLock Again(Name, Runtime.Path);
    EXPECT_TRUE(Again.Owned());  // released with its holder
}

TEST(InstanceLock, AHolderThatEndsLeavesTheLockToTheNextTry)
{
    TTempFolder Runtime;
    auto Running = std::make_unique<TInstanceLock>("ValmoraMediaPlayer", Runtime.Path);
    ASSERT_TRUE(Running->Owned());
    TInstanceLock Second("ValmoraMediaPlayer", Runtime.Path);
    ASSERT_TRUE(Second.HeldElsewhere());
    // Destroying the first holder releases the lock, which the waiting one then gains through
    // TryAgain.
    Running.reset();
    EXPECT_TRUE(Second.TryAgain());
    EXPECT_TRUE(Second.Owned());
    EXPECT_FALSE(Second.HeldElsewhere());
}

TEST(InstanceLock, NoFolderToLockInIsNeitherOwnedNorHeldElsewhere)
{
    TTempFolder Runtime;
    // A lock in a folder that does not exist fails with an error instead of reporting a holder,
    // and retrying does not help.
    TInstanceLock Lock("ValmoraMediaPlayer", Runtime.File("missing"));
    EXPECT_FALSE(Lock.Owned());
    EXPECT_FALSE(Lock.HeldElsewhere());
    EXPECT_FALSE(Lock.Error().empty());
    EXPECT_FALSE(Lock.TryAgain());
}
