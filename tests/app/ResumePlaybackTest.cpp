#include "ResumePlayback.h"
#include "Settings.h"
#include "TestApp.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// An engine whose clock the test sets, recording where it is sent.
class TClockEngine : public TPlayer {
public:
    using TPlayer::TPlayer;
    ~TClockEngine() override { Close(); }
    int64_t GetPosition() override { return Position; }
    int64_t GetDuration() override { return Duration; }
    void DoSeek(int64_t Target) override
    {
        Seeks.push_back(Target);
        Position = Target;
    }
    int DoCurrentTitle() override { return Title; }
    bool DoPlayTitleAt(int To, int64_t At) override
    {
        if (!Titles)
            return false;
        Title = To;
        Position = At;
        TitleJumps.push_back({To, At});
        return true;
    }

    int64_t Position = 0;
    int64_t Duration = 240 * OneSecond;
    int Title = 0;
    bool Titles = false;
    std::vector<int64_t> Seeks;
    std::vector<std::pair<int, int64_t>> TitleJumps;
};

struct TResumeFixture : ::testing::Test {
    TResumeFixture()
    {
        EnsureToolkit();
        Context.Entities = &Entities;
        Entities.SetEntity("System.Timer", &Timer);
        Settings.WriteString("Player.Resume", "1");
        Film = Folder.File("film.avi");
        WriteText(Film, std::string(1000, 'f'));
        Make();
    }
    ~TResumeFixture() override
    {
        Engine.reset();
        Resume.reset();
        Entities.SetEntity("System.Timer", static_cast<TEntity*>(nullptr));
    }
    void Make()
    {
        Resume = std::make_unique<TResumePlayback>(
            Entities, Settings, Folder.File("valmora.resume"), [this] { return Engine.get(); },
            [this](std::string_view Key) -> std::optional<std::string> {
                if (Key == "OSD.Resumed" && !Words.empty())
                    return Words;
                return std::nullopt;
            },
            [this](const std::string& Text) { Notes.push_back(Text); });
    }
    // The file loads and plays, Position already set by the engine's clock
    // as the next test step wants.
    TClockEngine& Play(const std::string& File, int64_t Duration = 240 * OneSecond)
    {
        Close();
        Engine = std::make_unique<TClockEngine>(Context);
        Engine->Duration = Duration;
        Engine->LoadFile(File);
        Engine->Play();
        Resume->Started(*Engine);
        return *Engine;
    }
    void Close()
    {
        if (Engine && !Engine->FileName().empty())
            Resume->Closing(*Engine);
        Engine.reset();
    }
    std::optional<TResumePoint> Kept(const std::string& File)
    {
        return Resume->Store().Find(File, std::filesystem::file_size(File));
    }

    TTempFolder Folder;
    std::string Film;
    TEntityManager Entities;
    TBaseEntity Timer{0, 0, 0};
    TPlayerContext Context;
    TAdvancedINIFile Settings;
    std::string Words;
    std::vector<std::string> Notes;
    std::unique_ptr<TClockEngine> Engine;
    std::unique_ptr<TResumePlayback> Resume;
};

}  // namespace

TEST_F(TResumeFixture, AFilmLeftAtAMinuteStartsThereWithItsNote)
{
    Play(Film).Position = 60 * OneSecond;
    Close();
    ASSERT_TRUE(Kept(Film));
    EXPECT_EQ(Kept(Film)->Position, 60 * OneSecond);

    TClockEngine& Again = Play(Film);
    EXPECT_EQ(Again.Seeks, std::vector<int64_t>{60 * OneSecond});
    EXPECT_EQ(Notes, std::vector<std::string>{"Resumed at 0:01:00"});

    // The note in the language chosen.
    Words = "Продолжено с %s";
    Play(Film);
    EXPECT_EQ(Notes.back(), "Продолжено с 0:01:00");
}

TEST_F(TResumeFixture, WhereTheFilmIsLeftDecidesWhatIsKept)
{
    struct TCase {
        const char* What;
        int64_t Position;
        bool StillKept;
    };
    // Each case starts with the film kept at 1:00 and leaves it at Position.
    const TCase Cases[] = {
        {"further on", 150 * OneSecond, true},
        {"in the first half minute", 10 * OneSecond, false},
        {"in the last half minute", 225 * OneSecond, false},
    };
    for (const TCase& Case : Cases) {
        Play(Film).Position = 60 * OneSecond;
        Close();
        Play(Film).Position = Case.Position;
        Close();
        EXPECT_EQ(Kept(Film).has_value(), Case.StillKept) << Case.What;
        if (Case.StillKept) {
            EXPECT_EQ(Kept(Film)->Position, Case.Position) << Case.What;
        }
    }

    // Played to its end: forgotten, whatever it shows afterwards.
    Play(Film).Position = 100 * OneSecond;
    Close();
    ASSERT_TRUE(Kept(Film));
    Play(Film);
    Resume->Ended();
    Engine->Position = 100 * OneSecond;
    Close();
    EXPECT_FALSE(Kept(Film));

    // A short file is never kept; a file replaced by another of the same
    // name is not sent to the old one's place.
    Play(Film, 170 * OneSecond).Position = 60 * OneSecond;
    Close();
    EXPECT_FALSE(Kept(Film));
    Play(Film).Position = 60 * OneSecond;
    Close();
    WriteText(Film, std::string(2000, 'g'));
    EXPECT_TRUE(Play(Film).Seeks.empty());
}

TEST_F(TResumeFixture, AStopKeepsThePlaceItStoppedAt)
{
    // A stop pauses, then goes back to the start.
    TClockEngine& Playing = Play(Film);
    Playing.Position = 70 * OneSecond;
    Entities.Execute("Player.Pause");
    Playing.Position = 0;
    Resume->Tick();
    Resume->Tick();
    Close();
    ASSERT_TRUE(Kept(Film));
    EXPECT_EQ(Kept(Film)->Position, 70 * OneSecond);

    // Played on from the start, it is the new place that counts.
    TClockEngine& Again = Play(Film);
    Again.Position = 10 * OneSecond;
    Close();
    EXPECT_FALSE(Kept(Film));
}

TEST_F(TResumeFixture, AKeptPlaceBeyondTheEndIsNotSoughtTo)
{
    Play(Film, 600 * OneSecond).Position = 500 * OneSecond;
    Close();
    // The same file now reads as four minutes long.
    EXPECT_TRUE(Play(Film, 240 * OneSecond).Seeks.empty());
    EXPECT_TRUE(Notes.empty());
}

TEST_F(TResumeFixture, StartOverGoesToTheBeginningAndForgets)
{
    Play(Film).Position = 90 * OneSecond;
    Close();
    TClockEngine& Again = Play(Film);
    Entities.Execute("Player.StartOver");
    EXPECT_EQ(Again.Seeks, (std::vector<int64_t>{90 * OneSecond, 0}));
    EXPECT_FALSE(Kept(Film));
    // Nothing loaded: nothing happens.
    Close();
    Entities.Execute("Player.StartOver");
}

TEST_F(TResumeFixture, TheSettingTurnsItOff)
{
    Play(Film).Position = 60 * OneSecond;
    Close();
    Settings.WriteString("Player.Resume", "0");
    TClockEngine& Again = Play(Film);
    EXPECT_TRUE(Again.Seeks.empty());
    Again.Position = 120 * OneSecond;
    Close();
    // What was kept stays as it was.
    ASSERT_TRUE(Kept(Film));
    EXPECT_EQ(Kept(Film)->Position, 60 * OneSecond);
}

TEST_F(TResumeFixture, TicksSaveWithinSecondsAndTheStoreIsReadBack)
{
    TClockEngine& Playing = Play(Film);
    Playing.Position = 2 * OneSecond;  // the seek to a kept place may not have landed yet
    Resume->Tick();
    Playing.Position = 75 * OneSecond;
    Resume->Tick();
    // As a killed player leaves it.
    Engine.reset();
    Resume.reset();
    Make();
    ASSERT_TRUE(Kept(Film));
    EXPECT_EQ(Kept(Film)->Position, 75 * OneSecond);
}

TEST_F(TResumeFixture, ADiscKeepsItsTitleAndTime)
{
    const std::string Disc = Folder.Path + "/MY_FILM";
    std::filesystem::create_directories(Disc + "/VIDEO_TS");
    const std::string Ifo = Disc + "/VIDEO_TS/VIDEO_TS.IFO";
    WriteText(Ifo, std::string(12288, 'd'));

    TClockEngine& First = Play(Ifo, 3600 * OneSecond);
    First.Titles = true;
    First.Title = 2;
    First.Position = 600 * OneSecond;
    Close();
    const auto Point = Resume->Store().Find(Disc, 12288);
    ASSERT_TRUE(Point);
    EXPECT_EQ(*Point, (TResumePoint{600 * OneSecond, 2}));

    // The engine can go to a title at a time: it does, no plain seek.
    Engine = std::make_unique<TClockEngine>(Context);
    Engine->Titles = true;
    Engine->LoadFile(Ifo);
    Engine->Play();
    Resume->Started(*Engine);
    EXPECT_EQ(Engine->TitleJumps, (std::vector<std::pair<int, int64_t>>{{2, 600 * OneSecond}}));
    EXPECT_TRUE(Engine->Seeks.empty());
    EXPECT_EQ(Notes.back(), "Resumed at 0:10:00");
    // Left in a menu: what was kept stands.
    Engine->Title = 0;
    Engine->Position = 5 * OneSecond;
    Close();
    EXPECT_EQ(*Resume->Store().Find(Disc, 12288), (TResumePoint{600 * OneSecond, 2}));

    // An engine that cannot is not sent anywhere.
    TClockEngine& Unable = Play(Ifo, 3600 * OneSecond);
    EXPECT_TRUE(Unable.Seeks.empty());
    EXPECT_TRUE(Unable.TitleJumps.empty());
}
