/*
 * Tests the desktop helpers by their results: time text from a tick count, volume scaling and its
 * mapping onto a mixer element's range, the mixer's remember-then-restore of volumes, screen saver
 * inhibition by cookie, the counted hidden cursor, and the start folder of file dialogs. The two
 * fakes write into a log owned by the test, so the log outlives the fake handed over by unique_ptr
 * and can be checked after the owner is gone. Only the cursor test builds a QApplication, since
 * the override cursor is application state.
 */
#include "Mixer.h"
#include "SysHelper.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Times count 100 ns ticks: 36610000000 is 3661 s, printed 1:01:01. Part seconds drop toward zero,
// so -5000000 (half a second back) prints without a sign while -10000000 prints -0:00:01.
TEST(FormatTime, HoursUnpaddedMinutesAndSecondsTwoDigits)
{
    struct TCase {
        int64_t Time;
        const char* Text;
    } const Cases[] = {
        {36610000000, "1:01:01"},
        {0, "0:00:00"},
        {9999999, "0:00:00"},               // whole seconds only
        {599990000000, "16:39:59"},
        {100LL * 3600 * 10000000, "100:00:00"},  // not limited to 24 hours
        {-10000000, "-0:00:01"},
        {-5000000, "0:00:00"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TSysHelper::FormatTime(Case.Time), Case.Text) << Case.Time;
    // The extremes must not overflow: INT64_MAX is 922337203685 whole seconds, 256204778 h with
    // 2885 s left, i.e. 48:05.
    EXPECT_EQ(FormatTime(INT64_MIN).front(), '-');
    EXPECT_EQ(FormatTime(INT64_MAX), "256204778:48:05");
}

// Percent maps onto 0..65535 with truncation, 45 giving 29490 (from 29490.75) and 1 giving 655;
// anything outside 0..100, even INT_MIN or INT_MAX, is clamped without overflow.
TEST(Mixer, PercentScaledAndClamped)
{
    struct TCase {
        int Percent;
        uint32_t Value;
    } const Cases[] = {{150, 65535}, {-5, 0}, {45, 29490}, {100, 65535}, {0, 0}, {1, 655}, {INT_MIN, 0}, {INT_MAX, 65535}};
    for (const TCase& Case : Cases)
        EXPECT_EQ(ScaleVolume(Case.Percent), Case.Value) << Case.Percent;
}

// The mapping back rounds: 29490 on 0..100 is 44.998, expected as 45.
TEST(Mixer, ValueMappedOntoTheElementRange)
{
    EXPECT_EQ(MixerStep(0, 0, 31), 0);
    EXPECT_EQ(MixerStep(65535, 0, 31), 31);
    EXPECT_EQ(MixerStep(29490, 0, 100), 45);
    EXPECT_EQ(MixerStep(0, -10239, 400), -10239);
    EXPECT_EQ(MixerStep(65535, -10239, 400), 400);
    EXPECT_EQ(MixerStep(65535, 5, 5), 5);  // an element without range
    // A LONG_MAX top must not overflow the scaling.
    EXPECT_EQ(MixerStep(65535, 0, LONG_MAX), LONG_MAX);
}

// Records what the mixer functions ask of the sound system.
class TFakeMixerPort : public TMixerPort {
public:
    // Counts reads and restore calls, and keeps each write and the last list handed to Restore.
    struct TLog {
        int Reads = 0;
        std::vector<std::pair<TMixerLine, uint32_t>> Writes;
        std::vector<TMixerVolumes> Restored;
        int Restores = 0;
    };
    explicit TFakeMixerPort(TLog& Log) : FLog(Log) {}
    std::vector<TMixerVolumes> Read(TMixerLine Line) override
    {
        ++FLog.Reads;
        // Two cards per line, with master's first channel 20 and wave's 7, so the restored list
        // shows which line each entry came from.
        return {{"hw:0", Line, {Line == TMixerLine::Master ? 20L : 7L, 21L}}, {"hw:1", Line, {3L}}};
    }
    void Write(TMixerLine Line, uint32_t Volume) override { FLog.Writes.emplace_back(Line, Volume); }
    void Restore(const std::vector<TMixerVolumes>& Volumes) override
    {
        ++FLog.Restores;
        FLog.Restored = Volumes;
    }

private:
    TLog& FLog;
};

TEST(Mixer, VolumesRememberedBeforeTheFirstChangeAndRestored)
{
    TFakeMixerPort::TLog Log;
    {
        // A mixer that changed nothing reads nothing and restores nothing, neither when asked nor
        // at destruction.
        TMixer Untouched(std::make_unique<TFakeMixerPort>(Log));
        Untouched.RestoreVolumes();
        EXPECT_FALSE(Untouched.Saved());
    }
    EXPECT_EQ(Log.Reads, 0);
    EXPECT_EQ(Log.Restores, 0);

    TMixer Mixer(std::make_unique<TFakeMixerPort>(Log));
    Mixer.SetMasterVolume(150);
    Mixer.SetWaveVolume(45);
    Mixer.SetMasterVolume(-5);
    EXPECT_EQ(Log.Reads, 2);  // master and wave, once
    ASSERT_EQ(Log.Writes.size(), 3u);
    EXPECT_EQ(Log.Writes[0], std::make_pair(TMixerLine::Master, 65535u));
    EXPECT_EQ(Log.Writes[1], std::make_pair(TMixerLine::Wave, 29490u));
    EXPECT_EQ(Log.Writes[2], std::make_pair(TMixerLine::Master, 0u));

    Mixer.RestoreVolumes();
    // Two lines times two cards: master's pair first, then wave's, in the order the lines were
    // first changed.
    ASSERT_EQ(Log.Restored.size(), 4u);
    EXPECT_EQ(Log.Restored[0].Card, "hw:0");
    EXPECT_EQ(Log.Restored[0].Line, TMixerLine::Master);
    EXPECT_EQ(Log.Restored[0].Channels, (std::vector<long>{20, 21}));
    EXPECT_EQ(Log.Restored[2].Line, TMixerLine::Wave);
    EXPECT_EQ(Log.Restored[2].Channels, (std::vector<long>{7, 21}));
    EXPECT_EQ(Log.Restored[3].Card, "hw:1");
}

// Cookies run 101, 102, and so on, so each release can be matched to its inhibition; Refuse makes
// Inhibit return no cookie.
class TFakeInhibitor : public TScreenSaverInhibitor {
public:
    struct TLog {
        int Inhibits = 0;
        std::vector<uint32_t> Ended;
        bool Refuse = false;
    };
    explicit TFakeInhibitor(TLog& Log) : FLog(Log) {}
    std::optional<uint32_t> Inhibit() override
    {
        ++FLog.Inhibits;
        if (FLog.Refuse)
            return std::nullopt;
        return 100 + FLog.Inhibits;
    }
    void UnInhibit(uint32_t Cookie) override { FLog.Ended.push_back(Cookie); }

private:
    TLog& FLog;
};

// Repeating the current state makes no call, so one inhibition is taken and one released.
TEST(SysHelper, ScreenSaverSuppressionRememberedOnce)
{
    TFakeInhibitor::TLog Log;
    TSysHelper Helper(std::make_unique<TFakeInhibitor>(Log));
    Helper.SuppressScreenSaver(true);
    Helper.SuppressScreenSaver(true);
    EXPECT_TRUE(Helper.ScreenSaverSuppressed);
    EXPECT_EQ(Log.Inhibits, 1);
    Helper.SuppressScreenSaver(false);
    Helper.SuppressScreenSaver(false);
    EXPECT_FALSE(Helper.ScreenSaverSuppressed);
    EXPECT_EQ(Log.Ended, (std::vector<uint32_t>{101}));

    Helper.SuppressScreenSaver(true);  // a new play takes a new inhibition
    Helper.SuppressScreenSaver(false);
    EXPECT_EQ(Log.Ended, (std::vector<uint32_t>{101, 102}));
}

// With no cookie there is nothing to hand to UnInhibit.
TEST(SysHelper, RefusedInhibitionEndsWithoutACall)
{
    TFakeInhibitor::TLog Log;
    Log.Refuse = true;
    TSysHelper Helper(std::make_unique<TFakeInhibitor>(Log));
    Helper.SuppressScreenSaver(true);
    Helper.SuppressScreenSaver(false);
    EXPECT_EQ(Log.Inhibits, 1);
    EXPECT_TRUE(Log.Ended.empty());
}

TEST(SysHelper, CursorCounterHidesAndShows)
{
    int Argc = 1;
    char Name[] = "desktop_tests";
    char* Argv[] = {Name, nullptr};
    QApplication Application(Argc, Argv);
    TFakeInhibitor::TLog Log;
    TSysHelper Helper(std::make_unique<TFakeInhibitor>(Log));

    // Hiding from a count of zero or above lands at -1 and sets the blank override; showing from
    // below zero lands at 0 and takes that single override back.
    Helper.ShowCursor(false);
    EXPECT_EQ(Helper.CursorCounter(), -1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    Helper.ShowCursor(false);
    EXPECT_EQ(Helper.CursorCounter(), -2);
    Helper.ShowCursor(true);
    EXPECT_EQ(Helper.CursorCounter(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);  // the one override was taken back
    Helper.ShowCursor(true);
    EXPECT_EQ(Helper.CursorCounter(), 1);
    Helper.ShowCursor(false);  // from above zero in steps, down to hidden
    EXPECT_EQ(Helper.CursorCounter(), -1);
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    Helper.ShowCursor(true);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SysHelper, BrowseStartDropsATrailingSlash)
{
    // Only a trailing slash goes; the root and an empty path stay as given.
    EXPECT_EQ(TSysHelper::BrowseStart("/music/"), "/music");
    EXPECT_EQ(TSysHelper::BrowseStart("/"), "/");
    EXPECT_EQ(TSysHelper::BrowseStart(""), "");
}

}  // namespace

TEST(SysHelper, FileDialogsStartInTheLastFolderElseTheUsersMedia)
{
    char Template[] = "/tmp/valmora-dialogs-XXXXXX";
    // mkdtemp fills in the X's with a fresh folder; Music is left out at first to test the
    // fallback.
    const std::string Root = ::mkdtemp(Template);
    const std::string Music = Root + "/Music", Videos = Root + "/Videos", Home = Root + "/home", Last = Root + "/last/";
    for (const std::string& Folder : {Videos, Home, Last})
        ::mkdir(Folder.c_str(), 0700);
    struct TCase {
        std::string Remembered;
        std::string Expected;
    };
    // A remembered path is used only when it exists as a folder; otherwise the first existing
    // candidate is.
    const TCase Cases[] = {
        {Last, Last},                 // the folder last used
        {"", Videos},                 // nothing remembered: music is missing, so videos
        {Root + "/gone/", Videos},    // a remembered folder that is gone
        {Root + "/file.mp3", Videos}, // not a folder
    };
    // The file is made before the loop so the not-a-folder case meets a real file.
    std::FILE* File = std::fopen((Root + "/file.mp3").c_str(), "w");
    std::fclose(File);
    for (const TCase& Case : Cases)
        EXPECT_EQ(TSysHelper::DialogStartFolder(Case.Remembered, {Music, Videos, Home}), Case.Expected) << Case.Remembered;
    ::mkdir(Music.c_str(), 0700);
    // Candidates are tried in order, so Music wins once it exists.
    EXPECT_EQ(TSysHelper::DialogStartFolder("", {Music, Videos, Home}), Music);
    EXPECT_EQ(TSysHelper::DialogStartFolder("", {Root + "/none", Home}), Home);
    // The user's own folders, home last; never the program's folder.
    const std::vector<std::string> Media = TSysHelper::MediaFolders();
    ASSERT_EQ(Media.size(), 3u);
    EXPECT_EQ(Media.back(), QDir::homePath().toStdString());
    // Removes the whole temporary tree.
    std::system(("rm -rf " + Root).c_str());
}
