// The DVD engine on discs authored at test time (make_dvd.sh): loading runs
// the first-play program into the root menu, its buttons are highlighted
// and activated by navigation and by the mouse through the video window's
// hooks, seeks land on whole seconds of the title, the title menu comes
// back by "DVD.TitleMenu" and "Player.SeekTo(0)" and after the title's
// end; a disc whose program loops fails within the trial time and leaves
// nothing running; a folder without VIDEO_TS fails cleanly.
#include "DvdNavigator.h"
#include "EngineSurroundings.h"
#include "GstHandles.h"
#include "LoadWait.h"
#include "PlayerDVD.h"
#include "Settings.h"
#include "VideoWindow.h"
#include "WaitFor.h"

#include <gst/video/navigation.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

constexpr int64_t Second = OneSecond;
// A disc takes longer than a film to reach its menu or title.
constexpr int DiscWait = 6000;

// The buttons of the test disc's menu, in the disc's 720x576 pixels, and
// the colours make_dvd.sh paints.
const QPoint PlayButton(220, 440);
const QPoint ChapterButton(500, 440);
const QPoint Background(50, 50);
const QColor Yellow(255, 255, 0), Green(0, 160, 0), Blue(0, 0, 200), Grey(96, 96, 96);

bool Near(QColor Got, QColor Wanted)
{
    return std::abs(Got.red() - Wanted.red()) < 40 && std::abs(Got.green() - Wanted.green()) < 40
           && std::abs(Got.blue() - Wanted.blue()) < 40;
}

std::string Describe(QColor C)
{
    return std::to_string(C.red()) + "," + std::to_string(C.green()) + "," + std::to_string(C.blue());
}

// Discs made when first asked for, once per run: "plain" and "loop" (see
// make_dvd.sh). Empty Skip when the tools and elements are there.
struct TDiscs {
    QTemporaryDir Dir;
    std::string Skip;
    std::map<std::string, std::string> Made;

    TDiscs()
    {
        gst_init(nullptr, nullptr);
        for (const char* Element : {"rsndvdbin", "dvdspu"})
            if (!MakeElement(Element))
                Skip = std::string("no GStreamer element ") + Element;
    }

    // The disc's VIDEO_TS.IFO; empty when it could not be made.
    std::string Disc(const std::string& Variant)
    {
        if (auto Found = Made.find(Variant); Found != Made.end())
            return Found->second;
        std::string& Entry = Made[Variant];
        const QString Folder = Dir.path() + "/" + QString::fromStdString(Variant);
        const int Status = QProcess::execute(VALMORA_SOURCE_DIR "/tests/playback/engines/make_dvd.sh",
                                             {Folder, QString::fromStdString(Variant)});
        if (Status == 77)
            Skip = "no DVD authoring tools";
        else if (Status == 0)
            Entry = Folder.toStdString() + "/VIDEO_TS/VIDEO_TS.IFO";
        return Entry;
    }
    std::string Plain() { return Disc("plain"); }
};

TDiscs& Discs()
{
    static TDiscs Made;
    return Made;
}

struct TPlayerDVDFixture : ::testing::Test, TEngineSurroundings {
    void SetUp() override
    {
        if (!Discs().Skip.empty())
            GTEST_SKIP() << Discs().Skip;
    }

    // The disc of Variant; skips the test when the tools are missing.
    std::string Disc(const std::string& Variant)
    {
        const std::string Path = Discs().Disc(Variant);
        if (!Discs().Skip.empty())
            return {};
        EXPECT_FALSE(Path.empty()) << "make_dvd.sh " << Variant << " failed";
        return Path;
    }

    TPlayerDVDFixture()
    {
        Settings.WriteString("Seek.KeySeek", "2");
        // The trial-start program is built beside the player.
        Context.ProgramFolder = VALMORA_CHECKER_DIR "/";
    }
    // The engine ends before the frame it shows into.
    ~TPlayerDVDFixture() override { Player.reset(); }

    TPlayerDVD& Make()
    {
        Player = std::make_unique<TPlayerDVD>(Context);
        return *Player;
    }

    // Loads the plain disc, keeps its frames, and plays it into the menu.
    TPlayerDVD& PlayMenu()
    {
        TPlayerDVD& P = Make();
        EXPECT_TRUE(Loads(P, Disc("plain")));
        P.Graph().OnFrame = [this](const QImage& Frame) { LastFrame = Frame; };
        Entities.Execute("Player.Play");
        EXPECT_TRUE(WaitForMenu()) << "duration " << P.GetDuration();
        return P;
    }

    QColor PixelAt(QPoint At) const
    {
        if (LastFrame.isNull() || !LastFrame.rect().contains(At))
            return QColor(0, 0, 0, 0);
        return LastFrame.pixelColor(At);
    }

    bool WaitForColour(QPoint At, QColor Wanted) { return WaitFor([&] { return Near(PixelAt(At), Wanted); }, DiscWait); }

    // The menu shows: 2 s long, its background and the play button
    // highlighted.
    bool WaitForMenu()
    {
        return WaitFor([&] { return Player->GetDuration() == 2 * Second; }, DiscWait) && WaitForColour(Background, Grey)
               && WaitForColour(PlayButton, Yellow);
    }

    // The title plays: 8 s long, its test pattern where the menu was grey.
    bool WaitForTitle()
    {
        return WaitFor([&] { return Player->GetDuration() == 8 * Second; }, DiscWait)
               && WaitFor([&] { return !Near(PixelAt(Background), Grey) && !LastFrame.isNull(); }, DiscWait);
    }

    GstElement* Navigator()
    {
        for (GstElement* Element : Player->Graph().Elements())
            if (std::string(GST_OBJECT_NAME(Element)) == "dvdnavigator")
                return Element;
        return nullptr;
    }

    std::unique_ptr<TPlayerDVD> Player;
    QImage LastFrame;
};

TEST_F(TPlayerDVDFixture, FirstPlayShowsTheMenuAndItsButtonStartsTheTitle)
{
    TPlayerDVD& P = PlayMenu();
    EXPECT_TRUE(P.HasVideo());
    EXPECT_TRUE(P.HasAudio());
    // 720x576 at the 4:3 pixel aspect.
    EXPECT_EQ(Window.VideoSize, QPoint(768, 576));
    EXPECT_NE(Entities.GetHolder("DVD.TitleMenu")->Entity, nullptr);
    EXPECT_TRUE(Near(PixelAt(ChapterButton), Blue)) << Describe(PixelAt(ChapterButton));
    EXPECT_EQ(P.GetPosition() % Second, 0) << "whole seconds of the time code";

    // The selected button, activated by navigation, plays the title from its start.
    ASSERT_TRUE(SendDvdCommand(Navigator(), GST_NAVIGATION_COMMAND_ACTIVATE));
    ASSERT_TRUE(WaitForTitle()) << P.GetDuration();
    EXPECT_LT(P.GetPosition(), 3 * Second);
    ASSERT_TRUE(WaitFor([&] { return P.GetPosition() >= Second; }, DiscWait));

    // A seek inside the title lands at the whole second asked.
    Entities.Execute("Player.Pause");
    Entities.SetValue("Player.Seek", 5 * Second + 7 * Second / 10);
    Entities.Invoke("Player.Seek");
    EXPECT_TRUE(WaitFor([&] { return P.GetPosition() == 5 * Second; }, DiscWait)) << P.GetPosition();
    // "+Step" (2 s here) from there plays from 0:00:07.
    Entities.Execute("Player.SeekTo(+Step)");
    EXPECT_TRUE(WaitFor([&] { return P.GetPosition() == 7 * Second; }, DiscWait)) << P.GetPosition();

    // "DVD.TitleMenu" and "Player.SeekTo(0)" bring the menu back.
    Entities.Execute("Player.Play");
    Entities.Execute("DVD.TitleMenu");
    EXPECT_TRUE(WaitForMenu()) << P.GetDuration();
    ASSERT_TRUE(SendDvdCommand(Navigator(), GST_NAVIGATION_COMMAND_ACTIVATE));
    ASSERT_TRUE(WaitForTitle());
    Entities.Execute("Player.SeekTo(0)");
    EXPECT_TRUE(WaitForMenu()) << P.GetDuration();
    EXPECT_TRUE(Alerts.empty()) << Alerts.front();
}

TEST_F(TPlayerDVDFixture, TheTitleEndsAsItsPostCommandSays)
{
    TPlayerDVD& P = PlayMenu();
    ASSERT_TRUE(SendDvdCommand(Navigator(), GST_NAVIGATION_COMMAND_ACTIVATE));
    ASSERT_TRUE(WaitForTitle());
    Entities.SetValue("Player.Seek", 6 * Second);
    Entities.Invoke("Player.Seek");
    // The post command calls the root menu: the disc goes on, no end of the medium.
    EXPECT_TRUE(WaitFor([&] { return P.GetDuration() == 2 * Second; }, 8000)) << P.GetDuration();
    EXPECT_TRUE(WaitForColour(PlayButton, Yellow));
    EXPECT_TRUE(P.Playing());
}

TEST_F(TPlayerDVDFixture, TheMouseHighlightsAndActivatesButtonsWhereverThePictureIs)
{
    TPlayerDVD& P = PlayMenu();
    ASSERT_TRUE(Window.OnMouseMove);
    ASSERT_TRUE(Window.OnMouseDown);
    // The picture letterboxed in a wide control at half size: 384x288 from
    // (308, 0); the chapter button's centre is at (308 + 500 * 384 / 720,
    // 440 * 288 / 576).
    const QRect Placement = PlaceVideoRect(QPoint(768, 576), QPoint(1000, 288), QPoint(100, 100), QPoint(0, 0));
    ASSERT_EQ(Placement, QRect(308, 0, 384, 288));
    P.Graph().SetVideoRect(Placement.left(), Placement.top(), Placement.width(), Placement.height());
    const QPoint OnChapterButton(308 + 500 * 384 / 720, 440 * 288 / 576);

    // Outside the picture nothing changes.
    Window.OnMouseMove(QPoint(100, 220));
    QThread::msleep(300);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Near(PixelAt(PlayButton), Yellow)) << Describe(PixelAt(PlayButton));

    Window.OnMouseMove(OnChapterButton);
    ASSERT_TRUE(WaitForColour(ChapterButton, Yellow)) << Describe(PixelAt(ChapterButton));
    EXPECT_TRUE(WaitForColour(PlayButton, Green)) << Describe(PixelAt(PlayButton));

    // A press outside the picture is no menu's; a press on the button is
    // taken, and plays the title from its second chapter (4 s in).
    EXPECT_FALSE(Window.OnMouseDown(QPoint(100, 220)));
    EXPECT_TRUE(Window.OnMouseDown(OnChapterButton));
    ASSERT_TRUE(WaitForTitle()) << P.GetDuration();
    EXPECT_GE(P.GetPosition(), 4 * Second);
    // In the title a press is nobody's: the click toggles play and pause.
    EXPECT_FALSE(Window.OnMouseDown(OnChapterButton));

    // The freed engine leaves no hook behind.
    Player.reset();
    EXPECT_FALSE(Window.OnMouseMove);
    EXPECT_FALSE(Window.OnMouseDown);
    EXPECT_FALSE(Window.OnResize);
    EXPECT_EQ(Entities.GetHolder("DVD.TitleMenu")->Entity, nullptr);
}

TEST_F(TPlayerDVDFixture, MenuKeysMoveBetweenAndActivateTheButtons)
{
    TPlayerDVD& P = PlayMenu();
    EXPECT_FALSE(P.DoMenuKey("Back")) << "not a menu key";
    // The play button is selected; the chapter button lies to its right.
    ASSERT_TRUE(P.DoMenuKey("Right"));
    ASSERT_TRUE(WaitForColour(ChapterButton, Yellow)) << Describe(PixelAt(ChapterButton));
    ASSERT_TRUE(P.DoMenuKey("Left"));
    ASSERT_TRUE(WaitForColour(PlayButton, Yellow)) << Describe(PixelAt(PlayButton));
    ASSERT_TRUE(P.DoMenuKey("Right"));
    ASSERT_TRUE(WaitForColour(ChapterButton, Yellow));
    ASSERT_TRUE(P.DoMenuKey("Select"));
    ASSERT_TRUE(WaitForTitle()) << P.GetDuration();
    EXPECT_GE(P.GetPosition(), 4 * Second) << "from the second chapter";
    // In the title there is no menu: the keys are left to the popup menus.
    EXPECT_FALSE(P.DoMenuKey("Up"));
}

// The keys ask "DVD.InMenu" whether the arrows and Enter belong to the
// disc's menu; a seek there has nowhere to go and says nothing; the title
// chosen afterwards counts its time on the display as it plays.
TEST_F(TPlayerDVDFixture, TheDiscSaysWhenItsMenuShowsAndTheMenuTakesNoSeek)
{
    TPlayerDVD& P = PlayMenu();
    auto Tick = [&] { Entities.SetValue("System.Timer", Entities.GetValue("System.Timer") + 1); };
    Tick();
    EXPECT_EQ(Entities.GetValue("DVD.InMenu"), 1);
    // Known by the folder that holds the disc, not by "VIDEO_TS".
    EXPECT_EQ(Entities.GetText("Player.Title"), "plain");

    Entities.Execute("Player.SeekTo(+Step)");
    Entities.SetValue("Player.Seek", 5 * Second);
    Entities.Invoke("Player.Seek");
    Settle(300);
    EXPECT_TRUE(Alerts.empty()) << Alerts.front();
    EXPECT_EQ(P.GetDuration(), 2 * Second) << "still the menu";
    EXPECT_TRUE(Near(PixelAt(PlayButton), Yellow)) << Describe(PixelAt(PlayButton));
    Tick();
    EXPECT_EQ(Entities.GetValue("DVD.InMenu"), 1);

    ASSERT_TRUE(P.DoMenuKey("Select"));
    ASSERT_TRUE(WaitForTitle()) << P.GetDuration();
    EXPECT_TRUE(WaitFor([&] { Tick(); return Entities.GetValue("DVD.InMenu") == 0; }, DiscWait));
    EXPECT_TRUE(WaitFor([&] { Tick(); return Entities.GetText("Player.Position") == "0:00:02"; }, DiscWait))
        << Entities.GetText("Player.Position");
    EXPECT_EQ(Entities.GetText("Player.Duration"), "0:00:08");
    EXPECT_TRUE(Alerts.empty()) << Alerts.front();

    Player.reset();
    EXPECT_EQ(Entities.GetHolder("DVD.InMenu")->Entity, nullptr);
    Tick();  // the freed engine no longer listens
}

// Authoring with jump pads routes every jump through the video manager;
// this navigator runs such a first-play program into the menu as well.
TEST_F(TPlayerDVDFixture, ADiscWithJumpPadsStartsWithItsMenu)
{
    const std::string JumpPads = Disc("jumppad");
    TPlayerDVD& P = Make();
    ASSERT_TRUE(Loads(P, JumpPads));
    P.Graph().OnFrame = [this](const QImage& Frame) { LastFrame = Frame; };
    Entities.Execute("Player.Play");
    EXPECT_TRUE(WaitForMenu()) << P.GetDuration();
    ASSERT_TRUE(SendDvdCommand(Navigator(), GST_NAVIGATION_COMMAND_ACTIVATE));
    EXPECT_TRUE(WaitForTitle()) << P.GetDuration();
}

// Where a disc was left is its title and the time in it: the engine tells
// the title that plays and goes to a title at a time, from a menu or from
// another title.
TEST_F(TPlayerDVDFixture, TheTitleIsToldAndATitleIsPlayedFromATime)
{
    const std::string Disc = this->Disc("twotitles");
    TPlayerDVD& P = Make();
    ASSERT_TRUE(Loads(P, Disc));
    P.Graph().OnFrame = [this](const QImage& Frame) { LastFrame = Frame; };
    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitForMenu()) << P.GetDuration();
    EXPECT_EQ(P.DoCurrentTitle(), 0) << "a menu is no title";

    // Title 2 lasts 6 s.
    ASSERT_TRUE(P.DoPlayTitleAt(2, 3 * Second));
    EXPECT_EQ(P.DoCurrentTitle(), 2);
    EXPECT_TRUE(WaitFor([&] { return P.GetDuration() == 6 * Second; }, DiscWait)) << P.GetDuration();
    EXPECT_GE(P.GetPosition(), 3 * Second);
    EXPECT_LT(P.GetPosition(), 5 * Second);

    // From one title to another, and to its start.
    ASSERT_TRUE(P.DoPlayTitleAt(1, 5 * Second));
    EXPECT_EQ(P.DoCurrentTitle(), 1);
    EXPECT_TRUE(WaitFor([&] { return P.GetDuration() == 8 * Second; }, DiscWait)) << P.GetDuration();
    EXPECT_GE(P.GetPosition(), 5 * Second);
    EXPECT_LT(P.GetPosition(), 7 * Second);
    ASSERT_TRUE(P.DoPlayTitleAt(1, 0));
    EXPECT_LT(P.GetPosition(), 2 * Second);

    // A title the disc does not have.
    EXPECT_FALSE(P.DoPlayTitleAt(3, 0));
    EXPECT_EQ(P.DoCurrentTitle(), 1);
    EXPECT_TRUE(Alerts.empty()) << Alerts.front();
}

// A disc with a title menu of its own: the title menu command shows it,
// not the titleset's root menu (which has no buttons on this disc).
TEST_F(TPlayerDVDFixture, ADiscsOwnTitleMenuComesBack)
{
    const std::string Disc = this->Disc("titlemenu");
    ASSERT_TRUE(DvdHasTitleMenu(DvdFolderOf(Disc)));
    TPlayerDVD& P = Make();
    ASSERT_TRUE(Loads(P, Disc));
    P.Graph().OnFrame = [this](const QImage& Frame) { LastFrame = Frame; };
    Entities.Execute("Player.Play");
    ASSERT_TRUE(WaitForMenu()) << P.GetDuration();
    ASSERT_TRUE(SendDvdCommand(Navigator(), GST_NAVIGATION_COMMAND_ACTIVATE));
    ASSERT_TRUE(WaitForTitle()) << P.GetDuration();
    LastFrame = QImage();
    Entities.Execute("DVD.TitleMenu");
    EXPECT_TRUE(WaitForMenu()) << P.GetDuration() << " " << Describe(PixelAt(PlayButton));
}

double ProcessSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return Now.tv_sec + Now.tv_nsec / 1e9;
}

TEST_F(TPlayerDVDFixture, ADiscThatNeverStartsFailsAndLeavesNothingRunning)
{
    const std::string Looping = Disc("loop");
    if (Looping.empty())
        GTEST_SKIP() << Discs().Skip;
    TPlayerDVD& P = Make();
    QElapsedTimer Took;
    Took.start();
    EXPECT_FALSE(Loads(P, Looping));
    EXPECT_LT(Took.elapsed(), TPlayerDVD::DiscCheckTimeoutMs + 3000);
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
    EXPECT_EQ(Entities.GetHolder("DVD.TitleMenu")->Entity, nullptr);
    // No thread of this process turns the disc's program over.
    const double Before = ProcessSeconds();
    QThread::msleep(1000);
    EXPECT_LT(ProcessSeconds() - Before, 0.3);
    // Nor is the trial process left behind.
    QProcess Search;
    Search.start("pgrep", {"-f", QString::fromStdString(std::string(TPlayerDVD::CheckerName) + " .*/loop")});
    Search.waitForFinished(3000);
    EXPECT_EQ(Search.readAllStandardOutput().trimmed(), QByteArray());
}

TEST_F(TPlayerDVDFixture, AFolderWithoutADiscFailsCleanly)
{
    QTemporaryDir Dir;
    std::filesystem::create_directories(Dir.path().toStdString() + "/NoDisc");
    for (const std::string& Entry : {Dir.path().toStdString() + "/NoDisc", Dir.path().toStdString() + "/NoDisc/VIDEO_TS/VIDEO_TS.IFO"}) {
        TPlayerDVD& P = Make();
        EXPECT_FALSE(Loads(P, Entry)) << Entry;
        EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
        EXPECT_EQ(P.GetPosition(), 0);
        EXPECT_EQ(P.GetDuration(), 1);
    }
    // Without the trial program the engine still fails cleanly.
    Context.ProgramFolder = Dir.path().toStdString() + "/";
    TPlayerDVD& P = Make();
    EXPECT_FALSE(Loads(P, Dir.path().toStdString() + "/NoDisc"));
}

// A copy of a disc whose titles are scrambled as CSS does it (the packets
// marked, their contents garbled), which the navigator cannot read here.
TEST_F(TPlayerDVDFixture, AnEncryptedDiscFailsCleanly)
{
    namespace fs = std::filesystem;
    const fs::path Plain = DvdFolderOf(Disc("plain"));
    QTemporaryDir Dir;
    const fs::path Copy = fs::path(Dir.path().toStdString()) / "Encrypted";
    fs::copy(Plain, Copy, fs::copy_options::recursive);
    std::fstream Title(Copy / "VIDEO_TS" / "VTS_01_1.VOB", std::ios::in | std::ios::out | std::ios::binary);
    std::string Sector(2048, '\0');
    for (std::streamoff At = 0; Title.seekg(At) && Title.read(Sector.data(), 2048); At += 2048) {
        // Video packets right after a plain pack header: flags at 20.
        if (Sector.compare(14, 4, std::string{0, 0, 1, char(0xE0)}) != 0)
            continue;
        Sector[20] = char(Sector[20] | 0x10);
        for (size_t I = 128; I < Sector.size(); ++I)
            Sector[I] = char(Sector[I] ^ 0x5A);
        Title.seekp(At);
        Title.write(Sector.data(), 2048);
    }
    Title.close();
    ASSERT_TRUE(DvdScrambled(Copy.string()));
    TPlayerDVD& P = Make();
    EXPECT_FALSE(Loads(P, (Copy / "VIDEO_TS" / "VIDEO_TS.IFO").string()));
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
    EXPECT_FALSE(DvdScrambled(Plain.string()));
}

TEST(DiscCheck, TellsAPlayingDiscFromAMissingChecker)
{
    const std::string Plain = Discs().Plain();
    if (!Discs().Skip.empty())
        GTEST_SKIP() << Discs().Skip;
    ASSERT_FALSE(Plain.empty());
    const std::string Checker = VALMORA_CHECKER_DIR "/" + std::string(TPlayerDVD::CheckerName);
    EXPECT_EQ(CheckDisc(Checker, DvdFolderOf(Plain), 4000), TDiscCheck::Plays);
    EXPECT_EQ(CheckDisc(Checker, "/nonexistent-folder", 4000), TDiscCheck::Fails);
    EXPECT_EQ(CheckDisc("/nonexistent-folder/checker", DvdFolderOf(Plain), 4000), TDiscCheck::NotChecked);
}

TEST(DiscCheck, TheVideoManagerSaysWhetherThereIsATitleMenu)
{
    const std::string Plain = Discs().Plain();
    const std::string Looping = Discs().Disc("loop");
    if (!Discs().Skip.empty())
        GTEST_SKIP() << Discs().Skip;
    // The plain disc's menu belongs to its titleset; the looping disc's
    // first-play program jumps into a menu of the video manager.
    EXPECT_FALSE(DvdHasTitleMenu(DvdFolderOf(Plain)));
    EXPECT_TRUE(DvdHasTitleMenu(DvdFolderOf(Looping)));
}

}  // namespace
