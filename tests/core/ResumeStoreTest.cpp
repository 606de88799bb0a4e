#include "ResumeStore.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int64_t S = ResumeSecond;

std::string Header()
{
    return std::string(TResumeStore::Header) + "\n";
}

}  // namespace

TEST(ResumeStore, WhichPositionsAreKept)
{
    struct TCase {
        int64_t Position;
        int64_t Duration;
        bool Kept;
    };
    const TCase Cases[] = {
        {60 * S, 240 * S, true},              // a 4-minute film left at 1:00
        {60 * S, 180 * S, true},              // exactly 3 minutes is long enough
        {60 * S, 180 * S - 1, false},         // a little under is not
        {100 * S, 170 * S, false},            // a song, whatever its position
        {30 * S, 600 * S, true},              // the first 30 s are over
        {30 * S - 1, 600 * S, false},         // still in them
        {0, 600 * S, false},                  // not begun
        {570 * S, 600 * S, true},             // the last 30 s begin just after
        {570 * S + 1, 600 * S, false},        // in the last 30 s: done
        {600 * S, 600 * S, false},            // at the end
        {700 * S, 600 * S, false},            // past the end (a wrong duration)
        {-5 * S, 600 * S, false},             // before the start
        {4200 * S, 7200 * S, true},           // 1:10:00 into a two-hour film
        {60 * S, 0, false},                   // no duration known
        {60 * S, 1, false},                   // the engine's "unknown" answer
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(WorthResuming(Case.Position, Case.Duration), Case.Kept)
            << Case.Position / S << " s of " << Case.Duration / S << " s";
}

TEST(ResumeStore, KeepsTheMostRecentUpToItsLimit)
{
    TResumeStore Store(3);
    for (int I = 1; I <= 3; ++I)
        Store.Keep("/films/" + std::to_string(I) + ".mkv", 100, {I * 60 * S, 0});
    // Touching the oldest makes it the newest: the second goes first.
    Store.Keep("/films/1.mkv", 100, {90 * S, 0});
    Store.Keep("/films/4.mkv", 100, {40 * S, 0});
    EXPECT_EQ(Store.Count(), 3u);
    EXPECT_FALSE(Store.Find("/films/2.mkv", 100));
    ASSERT_TRUE(Store.Find("/films/1.mkv", 100));
    EXPECT_EQ(Store.Find("/films/1.mkv", 100)->Position, 90 * S);
    std::vector<std::string> Order;
    for (const TResumeEntry& Entry : Store.Entries())
        Order.push_back(Entry.Path);
    EXPECT_EQ(Order, (std::vector<std::string>{"/films/4.mkv", "/films/1.mkv", "/films/3.mkv"}));

    // The same name with another size is another file.
    EXPECT_FALSE(Store.Find("/films/1.mkv", 101));
    EXPECT_FALSE(Store.Forget("/films/1.mkv", 101));
    EXPECT_TRUE(Store.Forget("/films/1.mkv", 100));
    EXPECT_FALSE(Store.Find("/films/1.mkv", 100));
    EXPECT_EQ(Store.Count(), 2u);
}

TEST(ResumeStore, ChangedOnlyByAChange)
{
    TResumeStore Store;
    EXPECT_FALSE(Store.Changed());
    Store.Keep("/a.mkv", 1, {60 * S, 0});
    EXPECT_TRUE(Store.Changed());
    TTempFolder Folder;
    ASSERT_TRUE(Store.Save(Folder.File("store")));
    EXPECT_FALSE(Store.Changed());
    // A paused film told again and again is no change; a millisecond less
    // than the file holds is none either.
    Store.Keep("/a.mkv", 1, {60 * S, 0});
    Store.Keep("/a.mkv", 1, {60 * S + 9'999, 0});
    EXPECT_FALSE(Store.Changed());
    EXPECT_FALSE(Store.Forget("/b.mkv", 1));
    EXPECT_FALSE(Store.Changed());
    // What could not be read back is never kept.
    Store.Keep("relative.mkv", 1, {60 * S, 0});
    Store.Keep(std::string("/nul\0inside", 11), 1, {60 * S, 0});
    Store.Keep("/dvd", 1, {60 * S, 100});
    EXPECT_FALSE(Store.Changed());
    EXPECT_EQ(Store.Count(), 1u);
}

TEST(ResumeStore, FileRoundTrip)
{
    TTempFolder Folder;
    const std::string Path = Folder.File("valmora.resume");
    TResumeStore Store;
    Store.Keep("/films/plain.mkv", 734003200, {4200 * S + 123 * 10'000, 0});
    Store.Keep("/films/odd name\twith tab%25\nand line\r.avi", 17, {61 * S, 0});
    Store.Keep("/media/MY_FILM", 12288, {95 * S, 3});
    ASSERT_TRUE(Store.Save(Path));

    TResumeStore Read;
    ASSERT_TRUE(Read.Load(Path));
    EXPECT_FALSE(Read.Changed());
    ASSERT_EQ(Read.Count(), 3u);
    auto It = Read.Entries().begin();
    EXPECT_EQ(It->Path, "/media/MY_FILM");
    EXPECT_EQ(It->Point, (TResumePoint{95 * S, 3}));
    ++It;
    EXPECT_EQ(It->Path, "/films/odd name\twith tab%25\nand line\r.avi");
    EXPECT_EQ(It->Size, 17u);
    ++It;
    EXPECT_EQ(It->Point.Position, 4200 * S + 123 * 10'000);
    EXPECT_EQ(It->Size, 734003200u);
    // One line per entry under the header.
    const std::string Text = ReadText(Path);
    EXPECT_EQ(Text.rfind(Header(), 0), 0u);
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), 4);

    // A missing file is an empty store, and nothing to replace.
    TResumeStore Missing;
    EXPECT_TRUE(Missing.Load(Folder.File("none")));
    EXPECT_EQ(Missing.Count(), 0u);
    EXPECT_FALSE(Missing.Changed());
}

TEST(ResumeStore, DamagedFiles)
{
    const std::string Good = "60000\t0\t5\t/a.mkv\n";
    struct TCase {
        const char* What;
        std::string Text;
        bool IsStore;
        size_t Entries;
    };
    const TCase Cases[] = {
        {"empty", "", false, 0},
        {"garbage", "\x7f" "ELF\x02\x01\x01\0\0\0", false, 0},
        {"another header", "Valmora resume points 2\n" + Good, false, 0},
        {"header cut short", std::string(TResumeStore::Header).substr(0, 10), false, 0},
        {"header without its line end", std::string(TResumeStore::Header), false, 0},
        {"header alone", Header(), true, 0},
        {"one entry", Header() + Good, true, 1},
        {"cut in the last line", Header() + Good + "90000\t0\t5\t/b.m", true, 1},
        {"cut in a number", Header() + Good + "900", true, 1},
        {"fields missing", Header() + "60000\t0\t5\n" + Good, true, 1},
        {"letters for digits", Header() + "6e4\t0\t5\t/b.mkv\n" + Good, true, 1},
        {"a sign", Header() + "-60000\t0\t5\t/b.mkv\n+60000\t0\t5\t/c.mkv\n" + Good, true, 1},
        {"a title of three digits", Header() + "60000\t100\t5\t/b.mkv\n" + Good, true, 1},
        {"a size beyond 64 bits", Header() + "60000\t0\t99999999999999999999\t/b.mkv\n" + Good, true, 1},
        {"a relative path", Header() + "60000\t0\t5\tb.mkv\n" + Good, true, 1},
        {"an empty path", Header() + "60000\t0\t5\t\n" + Good, true, 1},
        {"a broken escape", Header() + "60000\t0\t5\t/b%4\n60000\t0\t5\t/c%zz\n" + Good, true, 1},
        {"a line too long", Header() + "60000\t0\t5\t/" + std::string(TResumeStore::MaxLineBytes, 'x') + "\n" + Good, true, 1},
        {"the same file twice: the first is newest",
         Header() + Good + "120000\t0\t5\t/a.mkv\n", true, 1},
    };
    for (const TCase& Case : Cases) {
        TResumeStore Store;
        EXPECT_EQ(Store.ReadText(Case.Text), Case.IsStore) << Case.What;
        EXPECT_EQ(Store.Count(), Case.Entries) << Case.What;
        if (Case.Entries) {
            EXPECT_EQ(Store.Find("/a.mkv", 5), (TResumePoint{60 * S, 0})) << Case.What;
        }
    }
}

TEST(ResumeStore, AGarbageFileIsReplacedByTheNextSave)
{
    TTempFolder Folder;
    const std::string Path = Folder.File("valmora.resume");
    WriteText(Path, "[Application]\r\nSkin=\r\n");
    TResumeStore Store;
    EXPECT_FALSE(Store.Load(Path));
    EXPECT_EQ(Store.Count(), 0u);
    EXPECT_TRUE(Store.Changed());
    ASSERT_TRUE(Store.Save(Path));
    EXPECT_EQ(ReadText(Path), Header());

    // A file far larger than any store is not read at all.
    std::filesystem::resize_file(Path, TResumeStore::MaxFileBytes + 1);
    EXPECT_FALSE(Store.Load(Path));
    EXPECT_TRUE(Store.Changed());
}

TEST(ResumeStore, ReadingStopsAtTheLimit)
{
    TResumeStore Big(10);
    for (int I = 0; I < 10; ++I)
        Big.Keep("/f" + std::to_string(I), 1, {60 * S, 0});
    TResumeStore Small(4);
    ASSERT_TRUE(Small.ReadText(Big.Text()));
    EXPECT_EQ(Small.Count(), 4u);
    // The most recent four.
    EXPECT_TRUE(Small.Find("/f9", 1));
    EXPECT_TRUE(Small.Find("/f6", 1));
    EXPECT_FALSE(Small.Find("/f5", 1));
}

TEST(ResumeStore, AFailedSaveKeepsWhatWasThere)
{
    // A folder in the way of the rename makes the last step fail, whoever runs the test.
    TTempFolder Folder;
    const std::string Path = Folder.File("valmora.resume");
    std::filesystem::create_directory(Path);
    WriteText(Path + "/keep", "x");
    TResumeStore Store;
    Store.Keep("/a.mkv", 1, {60 * S, 0});
    std::string Error;
    EXPECT_FALSE(Store.Save(Path, &Error));
    EXPECT_FALSE(Error.empty());
    // Still to be saved, and nothing left beside it.
    EXPECT_TRUE(Store.Changed());
    EXPECT_EQ(ReadText(Path + "/keep"), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path), std::filesystem::directory_iterator()), 1);
}
