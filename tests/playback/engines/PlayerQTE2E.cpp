// The movie engine on a real X server with the real library: a QuickTime
// movie made at test time shows its colour bars inside the video control,
// pauses, seeks to the whole second, goes on to the next entry at its end;
// a click on the movie acts as a click on the control; the library is
// loaded only while a movie is open; a load cancelled before its outcome
// leaves nothing behind, and a movie whose sound cannot reach any output
// stops with an error while playing.
// Usage: playerqt_e2e [gtest options]; exits 77 without a display or library.
#include "MovieLibrary.h"
#include "MovieMedia.h"
#include "LoadWait.h"
#include "PlayerQT.h"
#include "XServer.h"

#include "../../playback/video/VideoSkin.h"
#include "MultiLog.h"
#include "VideoWindow.h"
#include "WaitFor.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace {

constexpr int64_t Second = OneSecond;
// The movie library starts and seeks more slowly than the main engine.
constexpr int MovieWait = 8000;

QImage GrabScreen(QRect Area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Each channel on or off as in Expected: the bars reach the screen through
// a lossy codec and a colour conversion whose range and matrix are the
// library's choice, so only the hue of each bar is certain.
bool SameBar(QRgb Got, QRgb Expected)
{
    auto Channel = [](int Value, int Wanted) { return Wanted > 128 ? Value > 150 : Value < 110; };
    return Channel(qRed(Got), qRed(Expected)) && Channel(qGreen(Got), qGreen(Expected)) &&
           Channel(qBlue(Got), qBlue(Expected));
}

std::string Hex(QRgb Colour)
{
    char Text[16];
    std::snprintf(Text, sizeof Text, "#%06x", Colour & 0xffffff);
    return Text;
}

class TMovieFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Folder = std::make_unique<QTemporaryDir>();
        Movie = Folder->path().toStdString() + "/bars.mov";
        SoundMovie = Folder->path().toStdString() + "/tone.mov";
        MovieError = MissingMovieElement();
        if (MovieError.empty())
            MovieError = MakeMovie(Movie, 75);
        if (MovieError.empty())
            MovieError = MakeSoundMovie(SoundMovie, 3);
    }
    static void TearDownTestSuite() { Folder.reset(); }

    void SetUp() override
    {
        if (!MovieError.empty())
            GTEST_SKIP() << "no movie: " << MovieError;
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("System.SupressScreenSaver", &ScreenSaver);
        Entities.SetEntity(TVideoWindow::EntityName, &VideoWindow);
        Entities.SetEntity("Application.OpenPlayPause", &OpenPlayPause);
        Entities.SetEntity("Audio.Volume", &Volume);
        Entities.SetEntity("Audio.Mute", &Mute);
        Context.Entities = &Entities;
        Tree = ParseSkin(MainSkin(""));
        Resources = std::make_unique<TSkinResManager>(&Entities);
        Resources->Load(Tree->Root(), &Pack);
        Window = BuildVideoWindow(Tree->Root(), Resources.get());
        ASSERT_TRUE(Window);
        Video = dynamic_cast<TSkinVideo*>(Window->FindControl("Video"));
        ASSERT_TRUE(Video && VideoWindow.Control() == Video);
        Window->Form->show();
        Settle(200);
    }

    void TearDown() override
    {
        Player.reset();
        Window.reset();
        Resources.reset();
        for (std::string_view Name :
             std::initializer_list<std::string_view>{"System.Timer", "System.SupressScreenSaver",
                                                     "Application.OpenPlayPause", "Audio.Volume", "Audio.Mute",
                                                     TVideoWindow::EntityName, "Player.Title"})
            Entities.SetEntity(Name, static_cast<TEntity*>(nullptr));
    }

    TPlayerQT& Make()
    {
        Player = std::make_unique<TPlayerQT>(Context, std::vector<std::string>{"libmpv.so.2"});
        Player->OnOutcome = [this](const TLoadOutcome& Outcome) { Outcomes.push_back(Outcome); };
        return *Player;
    }

    // How many of the outcomes told so far are of Kind.
    int Told(TOutcomeKind Kind) const
    {
        return int(std::count_if(Outcomes.begin(), Outcomes.end(),
                                 [Kind](const TLoadOutcome& Outcome) { return Outcome.Kind == Kind; }));
    }

    // The seven bars across the top two thirds of the movie's rectangle in
    // the video control; the screen is kept in the build folder under Name.
    void ExpectBars(const char* Name)
    {
        const QRect OnScreen(Video->mapToGlobal(QPoint(0, 0)), Video->size());
        const QImage Shown = GrabScreen(OnScreen);
        Shown.save(Name);
        const QRgb Bars[] = {0xebebeb, 0xebeb10, 0x10ebeb, 0x10eb10, 0xeb10eb, 0xeb1010, 0x1010eb};
        for (int I = 0; I < 7; ++I) {
            const QRect Movie = VideoWindow.VideoRect();
            const QPoint At(Movie.left() + (2 * I + 1) * Movie.width() / 14, Movie.top() + Movie.height() / 4);
            EXPECT_TRUE(SameBar(Shown.pixel(At), Bars[I])) << Name << ": bar " << I << " is " << Hex(Shown.pixel(At));
        }
    }

    // The queued commands, oldest first; the queue is emptied.
    std::vector<std::string> TakeQueue()
    {
        std::vector<std::string> Links;
        while (Entities.QueueLength() > 0)
            Links.push_back(Entities.PopFromQueue());
        return Links;
    }

    static inline std::unique_ptr<QTemporaryDir> Folder;
    static inline std::string Movie;
    static inline std::string SoundMovie;
    static inline std::string MovieError;

    std::vector<TLoadOutcome> Outcomes;

    TEntityManager Entities;
    TBaseEntity Timer{0, 0, 0};
    TBaseEntity ScreenSaver{0, 0, 0};
    int PlayPauseClicks = 0;
    void CountClick(TEntityHolder*) { ++PlayPauseClicks; }
    TBaseEntity OpenPlayPause{0, 0, 0, TEntityEvent(this, &TMovieFixture::CountClick)};
    TBaseEntity Volume{0, 80, 100};
    TBaseEntity Mute{0, 0, 1};
    TVideoWindow VideoWindow{&Entities};
    TPlayerContext Context;
    TMemPack Pack;
    std::unique_ptr<TXMLTree> Tree;
    std::unique_ptr<TSkinResManager> Resources;
    std::unique_ptr<TSkinWindow> Window;
    TSkinVideo* Video = nullptr;
    std::unique_ptr<TPlayerQT> Player;
};

TEST_F(TMovieFixture, PlaysInTheVideoControlPausesSeeksAndGoesOnAtTheEnd)
{
    TPlayerQT& P = Make();
    P.LoadFile(Movie);
    EXPECT_TRUE(Outcomes.empty()) << "the library loads the movie while the main loop runs";
    EXPECT_TRUE(P.Loading());
    ASSERT_TRUE(WaitFor([&] { return !Outcomes.empty(); }, MovieWait));
    ASSERT_EQ(Outcomes[0].Kind, TOutcomeKind::Loaded) << Outcomes[0].Reason << ": " << Outcomes[0].Detail;
    EXPECT_EQ(Entities.GetText("Player.Title"), "bars.mov");
    EXPECT_TRUE(LibraryMapped());
    EXPECT_TRUE(P.HasVideo());
    EXPECT_TRUE(P.HasAudio());
    EXPECT_EQ(QPoint(P.MovieWidth(), P.MovieHeight()), QPoint(320, 240));
    EXPECT_EQ(VideoWindow.VideoSize, QPoint(320, 240));
    EXPECT_NEAR(double(P.GetDuration()), 3.0 * Second, 0.1 * Second);
    EXPECT_TRUE(Video->VideoActive()) << "the logo gives way to the movie";
    // The sound follows the program's volume and mute switch.
    EXPECT_EQ(P.LibraryVolume(), 80);
    Entities.SetValue("Audio.Volume", 35);
    EXPECT_EQ(P.LibraryVolume(), 35);
    Entities.SetValue("Audio.Mute", 1);
    EXPECT_EQ(P.LibraryVolume(), 0);
    Entities.SetValue("Audio.Mute", 0);

    // The control is sized to the movie; the movie window fills it.
    VideoWindow.OnResize();
    ASSERT_TRUE(P.MovieWindow());
    EXPECT_EQ(P.MovieWindow()->geometry(), VideoWindow.VideoRect());
    EXPECT_EQ(Video->size(), QSize(320, 240));

    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitFor([&] { return P.GetPosition() > Second / 2; }, MovieWait)) << P.GetPosition();
    Settle(200);
    ExpectBars("playerqt_e2e.png");

    // Paused, the position holds; a seek lands on the whole second.
    Entities.Execute("Player.Pause");
    Entities.SetValue("Player.Seek", 17 * Second / 10);
    Entities.Invoke("Player.Seek");
    ASSERT_TRUE(WaitFor([&] { return std::llabs(P.GetPosition() - Second) <= Second / 25; }, MovieWait)) << P.GetPosition();
    Settle(400);
    EXPECT_LE(std::llabs(P.GetPosition() - Second), Second / 25) << "paused movies stand still";
    // Frame steps go one real frame (1/25 s) on and back, not to a second.
    Entities.Execute("Player.SeekTo(+Frame)");
    EXPECT_TRUE(WaitFor([&] { return std::llabs(P.GetPosition() - Second - Second / 25) <= Second / 100; }, MovieWait))
        << P.GetPosition();
    Entities.Execute("Player.SeekTo(-Frame)");
    EXPECT_TRUE(WaitFor([&] { return std::llabs(P.GetPosition() - Second) <= Second / 100; }, MovieWait)) << P.GetPosition();

    // A click on the movie is a click on the control: it plays or pauses
    // once the double-click time has passed.
    TakeQueue();
    QTest::mouseClick(P.MovieWindow(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_TRUE(WaitFor([&] { return PlayPauseClicks == 1; }, 3000));
    QTest::mouseClick(P.MovieWindow(), Qt::RightButton, {}, QPoint(30, 30));
    Settle(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
    EXPECT_EQ(PlayPauseClicks, 1) << "a right click plays nothing";

    // Played on to the end: pause, rewind and the next entry are queued.
    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitFor([&] { return Entities.QueueLength() >= 3; }, 8000)) << P.GetPosition();
    Settle(500);
    EXPECT_EQ(TakeQueue(), (std::vector<std::string>{"Player.Pause", "Player.SeekTo(0)", "PlayList.Load(Next)"}));
    EXPECT_EQ(Told(TOutcomeKind::Ended), 1);
    EXPECT_EQ(Told(TOutcomeKind::FailedWhilePlaying), 0);

    P.Close();
    EXPECT_EQ(P.QuickTime().Clients(), 0) << "the movie's client is ended";
    EXPECT_FALSE(Video->VideoActive()) << "the logo is back";
    EXPECT_EQ(P.MovieWindow(), nullptr);
    EXPECT_EQ(VideoWindow.OnResize, nullptr);

    // The next movie finds the library still there.
    ASSERT_TRUE(Loads(P, Movie));
    EXPECT_TRUE(LibraryMapped());
    Player.reset();
}

TEST_F(TMovieFixture, FollowsTheVideoControlIntoANewSkin)
{
    TPlayerQT& P = Make();
    ASSERT_TRUE(Loads(P, Movie));
    VideoWindow.OnResize();
    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitFor([&] { return P.GetPosition() > Second / 5; }, MovieWait)) << P.GetPosition();

    // The old skin goes with its control's native window; the new one's
    // control takes the movie.
    Window.reset();
    ASSERT_TRUE(P.MovieWindow());
    EXPECT_FALSE(P.MovieWindow()->isVisible()) << "the movie waits hidden for a control";
    Window = BuildVideoWindow(Tree->Root(), Resources.get());
    ASSERT_TRUE(Window);
    Video = dynamic_cast<TSkinVideo*>(Window->FindControl("Video"));
    ASSERT_TRUE(Video && VideoWindow.Control() == Video);
    Window->Form->show();
    Settle(500);
    EXPECT_TRUE(P.MovieWindow()->isVisible());
    EXPECT_TRUE(Video->VideoActive());
    EXPECT_EQ(P.MovieWindow()->geometry(), VideoWindow.VideoRect());
    ExpectBars("playerqt_e2e_new_skin.png");
    EXPECT_GT(P.GetPosition(), Second / 5) << "the movie went on playing";
}

TEST_F(TMovieFixture, ClosedAsSoonAsItPlays)
{
    TPlayerQT& P = Make();
    for (int Delay : {0, 20, 50, 100, 200}) {
        ASSERT_TRUE(Loads(P, Movie));
        VideoWindow.OnResize();
        Entities.Execute("Player.Play");
        Settle(Delay);
        P.Close();
    }
}

TEST_F(TMovieFixture, StepsOutWhenItsWindowClosesAndBackWhenItShows)
{
    TPlayerQT& P = Make();
    ASSERT_TRUE(Loads(P, Movie));
    VideoWindow.OnResize();
    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitFor([&] { return P.GetPosition() > Second / 5; }, MovieWait)) << P.GetPosition();
    Entities.Execute("Player.Pause");
    const WId Before = P.MovieWindow()->winId();
    // Closing a window destroys its native windows: the control's and all
    // within it. The movie window waits outside, hidden, and is still the
    // same native window the library draws into.
    Window->Form->close();
    Settle(100);
    ASSERT_TRUE(P.MovieWindow());
    EXPECT_FALSE(P.MovieWindow()->isVisible());
    EXPECT_EQ(P.MovieWindow()->winId(), Before);
    EXPECT_EQ(P.MovieWindow()->parent(), nullptr);

    Window->Form->show();
    Settle(400);
    ASSERT_TRUE(P.MovieWindow());
    EXPECT_TRUE(P.MovieWindow()->isVisible());
    EXPECT_EQ(P.MovieWindow()->winId(), Before);
    ASSERT_TRUE(P.MovieWindow()->parent());
    EXPECT_EQ(P.MovieWindow()->parent()->winId(), static_cast<WId>(VideoWindow.Handle()));
    Entities.Execute("Player.Play");
    Settle(300);
    ExpectBars("playerqt_e2e_shown_again.png");
    P.Close();
}

TEST_F(TMovieFixture, AFileTheLibraryCannotReadFailsAndUnloadsIt)
{
    const std::string Junk = Folder->path().toStdString() + "/junk.mov";
    std::ofstream(Junk, std::ios::binary) << std::string(20000, '\x5a');
    TPlayerQT& P = Make();
    P.LoadFile(Junk);
    EXPECT_TRUE(Outcomes.empty()) << "the outcome comes while the main loop runs";
    ASSERT_TRUE(WaitFor([&] { return !Outcomes.empty(); }, MovieWait));
    EXPECT_EQ(Outcomes[0].Kind, TOutcomeKind::Failed);
    EXPECT_EQ(Outcomes[0].Reason, LoadReason::NotMedia);
    EXPECT_FALSE(Outcomes[0].Detail.empty());
    EXPECT_EQ(P.QuickTime().Clients(), 0);
    EXPECT_EQ(P.MovieWindow(), nullptr);
    EXPECT_FALSE(Video->VideoActive());
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
}

TEST_F(TMovieFixture, ALoadClosedBeforeItsOutcomeNeverSettlesAndLeavesNothing)
{
    TPlayerQT& P = Make();
    int Cancelled = 0;
    for (int Delay : {0, 10, 30, 60}) {
        Outcomes.clear();
        P.LoadFile(Movie);
        Settle(Delay);
        if (!P.Loading()) {
            // Loaded already: nothing to cancel this time.
            P.Close();
            continue;
        }
        ++Cancelled;
        P.Close();
        EXPECT_FALSE(P.Loading());
        EXPECT_EQ(P.QuickTime().Clients(), 0) << Delay;
        EXPECT_EQ(P.MovieWindow(), nullptr) << Delay;
        EXPECT_FALSE(Video->VideoActive()) << "the logo stays: " << Delay;
        Settle(1000);
        EXPECT_TRUE(Outcomes.empty()) << "cancelled after " << Delay << " ms";
    }
    EXPECT_GT(Cancelled, 0) << "every load had ended before it could be closed";
    // The same movie loads when it is let.
    Outcomes.clear();
    ASSERT_TRUE(Loads(P, Movie));
    EXPECT_EQ(Outcomes.size(), 1u);
}

// Where no sound device opens (as on machines without a sound card), a
// movie of sound alone plays to its end in silence, as with the main engine.
TEST_F(TMovieFixture, ASoundMovieWithoutASoundDevicePlaysInSilence)
{
    TPlayerQT& P = Make();
    P.LibraryOptions = {{"ao", "pcm"}, {"ao-pcm-file", Folder->path().toStdString() + "/gone/sound.wav"}};
    P.OnOutcome = [&](const TLoadOutcome& Outcome) { Outcomes.push_back(Outcome); };
    const TLoadOutcome Load = LoadAndWait(P, SoundMovie);
    ASSERT_EQ(Load.Kind, TOutcomeKind::Loaded) << Load.Reason << ": " << Load.Detail;
    Entities.Execute("Player.Play");
    EXPECT_TRUE(WaitFor([&] { return Told(TOutcomeKind::Ended) > 0; }, 8000));
    EXPECT_EQ(Told(TOutcomeKind::FailedWhilePlaying), 0);
}

TEST_F(TMovieFixture, ASoundThatCannotReachAnOutputStopsTheMovieWithAnError)
{
    TPlayerQT& P = Make();
    // A sound output the library cannot open: a file in a folder that is
    // not there.
    P.LibraryOptions = {{"ao", "pcm"}, {"ao-pcm-file", Folder->path().toStdString() + "/gone/sound.wav"},
                        {"audio-fallback-to-null", "no"}};
    // Playback has stopped by the time the error is told.
    std::optional<bool> PlayingWhenTold;
    P.OnOutcome = [&](const TLoadOutcome& Outcome) {
        Outcomes.push_back(Outcome);
        if (Outcome.Kind == TOutcomeKind::FailedWhilePlaying)
            PlayingWhenTold = P.Playing();
    };
    const TLoadOutcome Load = LoadAndWait(P, SoundMovie);
    ASSERT_EQ(Load.Kind, TOutcomeKind::Loaded) << Load.Reason << ": " << Load.Detail;
    EXPECT_FALSE(P.HasVideo());
    EXPECT_TRUE(P.HasAudio());
    // The library opens the sound output as soon as the movie has loaded,
    // playing or not: the error may come before this.
    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitFor([&] { return Told(TOutcomeKind::FailedWhilePlaying) > 0; }, 2000));
    Settle(300);
    ASSERT_EQ(Told(TOutcomeKind::FailedWhilePlaying), 1);
    const TLoadOutcome& Failure = Outcomes.back();
    EXPECT_EQ(Failure.Kind, TOutcomeKind::FailedWhilePlaying);
    EXPECT_EQ(Failure.FileName, SoundMovie);
    EXPECT_EQ(Failure.Reason, LoadReason::PlayOutput);
    EXPECT_EQ(Failure.Detail, "audio output initialization failed");
    EXPECT_EQ(PlayingWhenTold, false);
    EXPECT_EQ(Told(TOutcomeKind::Ended), 0) << "an error is no end of the movie";
    EXPECT_TRUE(TakeQueue().empty());
    P.Close();
    EXPECT_EQ(P.QuickTime().Clients(), 0);
}

}  // namespace

int main(int Argc, char** Argv)
{
    ::testing::InitGoogleTest(&Argc, Argv);
    // PLAYERQT_TRACE=file keeps the engine's trace for a look.
    if (const char* Trace = std::getenv("PLAYERQT_TRACE")) {
        std::ofstream{Trace};
        LogStart(Trace);
    }
    if (NoDisplay())
        return SkippedStatus;
    QApplication App(Argc, Argv);
    if (NotOnXServer())
        return SkippedStatus;
    if (!TQTHelper::Available({"libmpv.so.2"})) {
        std::fprintf(stderr, "libmpv.so.2 is not installed: skipped\n");
        return 77;
    }
    return RUN_ALL_TESTS();
}
