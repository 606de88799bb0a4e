// The load session on the real application object and the real engine
// (Qt offscreen): commands that arrive while the missing-decoder window is
// open (a hand-over, the desktop's Next and OpenUri, a key) wait for it to
// close, nothing of the superseded load is touched afterwards, and the last
// command wins. Run in the sanitizer build too (scripts/sanitize).
#include "Mpris.h"
#include "MultiLog.h"
#include "PList.h"
#include "SkinWnd.h"
#include "TestApp.h"
#include "TestMedia.h"
#include "UIManager.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <fstream>

namespace {

// 2 s of 160x120 MJPEG bars at 25 fps with a tone.
std::string MakeFilm(const std::string& Path)
{
    return RunPipeline("videotestsrc num-buffers=50 ! video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc"
                       " ! avimux name=mux ! filesink location=\"" + Path + "\""
                       " audiotestsrc num-buffers=20 samplesperbuffer=4410"
                       " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! mux.");
}

// The film's picture names a codec nobody has: its sound plays and the
// missing-decoder window asks for the picture's.
void UnknownPicture(const std::string& Path)
{
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    for (size_t At = Bytes.find("MJPG"); At != std::string::npos && At < 8192; At = Bytes.find("MJPG", At + 4)) {
        File.seekp(static_cast<std::streamoff>(At));
        File.write("QQ42", 4);
    }
}

bool Showing(TTestApp& App, const char* Id)
{
    TSkinWindow* Window = App.UI->GetWindow(Id);
    return Window && Window->Form && Window->Form->isVisible();
}

std::string TraceText(const std::string& LogFile)
{
    std::ifstream In(LogFile);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& Text, const std::string& Line)
{
    size_t N = 0;
    for (size_t At = Text.find(Line); At != std::string::npos; At = Text.find(Line, At + 1))
        ++N;
    return N;
}

class LoadSession : public TAppTest {
protected:
    static void SetUpTestSuite()
    {
        if (const std::string Missing = MissingElement({"videotestsrc", "jpegenc", "avimux", "audiotestsrc"});
            !Missing.empty())
            GTEST_SKIP() << "no GStreamer element " << Missing;
    }

    // Serves the event loop and the command queue as the running player
    // does, until Done or the time is up.
    static bool RunUntil(TTestApp& App, const std::function<bool()>& Done, int TimeoutMs = 20000)
    {
        QElapsedTimer Clock;
        Clock.start();
        while (!Done() && Clock.elapsed() < TimeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            App.RunQueue();
        }
        return Done();
    }
};

TEST_F(LoadSession, CommandsWhileTheMissingDecoderWindowIsOpenWaitAndTheLastWins)
{
    const std::string Odd = Folder.File("odd.avi");
    const std::string HandedOver = Folder.File("handed.avi");
    const std::string Opened = Folder.File("opened.avi");
    for (const std::string& Film : {Odd, HandedOver, Opened})
        ASSERT_EQ(MakeFilm(Film), "");
    UnknownPicture(Odd);

    TTestApp App(SettingsFile);
    Start(App);
    App.UI->ShowWindowById("Main");
    auto Mpris = std::make_unique<TMprisPlayer>(*App.Entities);
    App.PlayList->AddFile(Odd);
    App.PlayList->AddFile(HandedOver);

    // Everything arrives while the window is open; nothing of it may run
    // before the window has closed.
    bool Sent = false;
    size_t LoadsBeforeClosing = 0;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        if (Sent || !Showing(App, "WebRequest"))
            return;
        Sent = true;
        const size_t Before = Count(TraceText(LogFile), "+TPlayer.LoadFile(");
        App.UI->RunKey("PageDown", "Main");
        App.HandOver({HandedOver});
        Mpris->Next();
        EXPECT_TRUE(Mpris->OpenUri("file://" + Opened));
        // A tick of the loop while the window is open runs nothing queued.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        App.RunQueue();
        LoadsBeforeClosing = Count(TraceText(LogFile), "+TPlayer.LoadFile(") - Before;
        App.UI->HideWindowById("WebRequest");
    });
    Watch.start(20);

    // Picked by the user: the look-up window opens (an album moving on
    // would only note the file and go on).
    App.PlayList->Selected = 0;
    App.Entities->Execute("PlayList.Load(Selected)");
    const bool Settled = RunUntil(App, [&] {
        return Sent && Count(TraceText(LogFile), "-TAppManager.LoadOutcome(Loaded)") >= 2
               && App.Entities->QueueLength() == 0;
    });
    if (!Settled) {
        Mpris.reset();
        Stop(App);
        FAIL() << "the commands did not settle: " << TraceText(LogFile).substr(0, 4000);
    }
    Watch.stop();
    EXPECT_EQ(LoadsBeforeClosing, 0u) << "a load ran inside the window's own loop";

    // The last command wins: the file opened over the bus plays.
    ASSERT_NE(App.Media->Player(), nullptr);
    EXPECT_EQ(App.Media->Player()->FileName(), Opened);
    EXPECT_EQ(App.Media->State(), TSessionState::Playing);
    const std::string Trace = TraceText(LogFile);
    EXPECT_EQ(Trace.rfind("+TPlayer.LoadFile(" + Opened + ")"), Trace.rfind("+TPlayer.LoadFile("));
    EXPECT_TRUE(App.Alerts.empty()) << App.Alerts.front();
    Mpris.reset();
    Stop(App);
}

TEST_F(LoadSession, AFileThatIsNoMediaIsToldWithoutTheLookUp)
{
    const std::string Empty = Folder.File("empty.mp4");
    std::ofstream(Empty).close();
    TTestApp App(SettingsFile);
    Start(App);
    App.PlayList->AddFile(Empty);
    App.Entities->Execute("PlayList.Load(Next)");
    ASSERT_TRUE(RunUntil(App, [&] { return !App.Alerts.empty(); })) << TraceText(LogFile);
    EXPECT_EQ(App.Alerts, std::vector<std::string>{"\"empty.mp4\" is not a media file."});
    EXPECT_EQ(Count(TraceText(LogFile), "CreateWindow(WebRequest)"), 0u);
    EXPECT_EQ(App.Media->Player(), nullptr);
    Stop(App);
}

}  // namespace
