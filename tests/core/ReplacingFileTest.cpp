/*
 * Tests the naming rule for TReplacingFile's temporaries and the cleanup that relies on it. A
 * temporary is the target's exact name, a dot, and six letters or digits. IsReplacingTemporaryOf
 * checks that rule. RemoveStaleTemporaries deletes only plain files that match it and are older
 * than the given age, and it returns their paths. The last test links the two: a save left
 * unfinished leaves a file that the cleanup finds.
 */
#include "ReplacingFile.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <utime.h>

namespace {

namespace fs = std::filesystem;

// Sets both file times far in the past, so the file is older than any age limit used here.
void MakeOld(const std::string& Path)
{
    const struct utimbuf Times {1000000000, 1000000000};
    ::utime(Path.c_str(), &Times);
}

}  // namespace

TEST(ReplacingFile, TemporaryNamesAreRecognisedExactly)
{
    struct TCase {
        const char* Name;
        bool Temporary;
    };
    const TCase Cases[] = {
        {"valmora.m3u.a1B2c3", true},
        {"valmora.m3u.XXXXXX", true},
        {"valmora.m3u", false},
        {"valmora.m3u.a1B2c", false},      // five
        {"valmora.m3u.a1B2c3d", false},    // seven
        {"valmora.m3u.a1-2c3", false},     // not a letter or digit
        {"valmora.m3u.a1 2c3", false},
        {"valmora.m3u_a1B2c3", false},     // no dot
        {"xvalmora.m3u.a1B2c3", false},    // another file's
        {"valmora.ini.a1B2c3", false},
        {"valmora.m3u.bak", false},
        {"valmora.m3u.a1B2c3.m3u", false},
    };
    // The prefix must be the whole target name, so "xvalmora.m3u" does not match.
    for (const TCase& C : Cases)
        EXPECT_EQ(IsReplacingTemporaryOf(C.Name, "valmora.m3u"), C.Temporary) << C.Name;
    EXPECT_FALSE(IsReplacingTemporaryOf(".a1B2c3", ""));
}

TEST(ReplacingFile, StaleTemporariesGoAndEverythingElseStays)
{
    TTempFolder Folder;
    const std::string Target = Folder.File("valmora.m3u");
    WriteText(Target, "#EXTM3U\n");
    const std::vector<std::string> Stale = {"valmora.m3u.Ab12Cd", "valmora.m3u.zzzzzz"};
    const std::vector<std::string> Kept = {
        "valmora.m3u.bak",      // the user's own copy
        "valmora.m3u.abcdefg",  // one letter too many
        "valmora.m3u.abc",      // too short
        "valmora.ini.Ab12Cd",   // another file's temporary
        "my.valmora.m3u.Ab12Cd",
    };
    for (const std::string& Name : Stale)
        WriteText(Folder.File(Name), "half a playlist");
    for (const std::string& Name : Kept)
        WriteText(Folder.File(Name), "keep me");
    // A save running right now in another instance.
    WriteText(Folder.File("valmora.m3u.Fresh1"), "being written");
    // Names that match but are no plain file of ours.
    fs::create_directory(Folder.File("valmora.m3u.Dir001"));
    TTempFolder Elsewhere;
    WriteText(Elsewhere.File("precious"), "not ours to delete");
    fs::create_symlink(Elsewhere.File("precious"), Folder.File("valmora.m3u.Link01"));
    // Every entry except Fresh1 is aged, so only its age protects Fresh1.
    for (const auto& Entry : fs::directory_iterator(Folder.Path))
        if (Entry.path().filename() != "valmora.m3u.Fresh1")
            MakeOld(Entry.path().string());
    // The link's target is aged too, so only the link being a link keeps it from removal.
    MakeOld(Elsewhere.File("precious"));

    // The result is sorted because directory iteration order is unspecified.
    std::vector<std::string> Removed = RemoveStaleTemporaries(Target, std::chrono::seconds(60));
    std::sort(Removed.begin(), Removed.end());
    EXPECT_EQ(Removed, (std::vector<std::string>{Folder.File(Stale[0]), Folder.File(Stale[1])}));
    for (const std::string& Name : Stale)
        EXPECT_FALSE(fs::exists(Folder.File(Name))) << Name;
    for (const std::string& Name : Kept)
        EXPECT_TRUE(fs::exists(Folder.File(Name))) << Name;
    EXPECT_TRUE(fs::exists(Folder.File("valmora.m3u.Fresh1")));
    EXPECT_TRUE(fs::is_directory(Folder.File("valmora.m3u.Dir001")));
    EXPECT_TRUE(fs::is_symlink(Folder.File("valmora.m3u.Link01")));
    EXPECT_EQ(ReadText(Elsewhere.File("precious")), "not ours to delete");
    EXPECT_EQ(ReadText(Target), "#EXTM3U\n");

    // A missing folder or a bare folder path removes nothing.
    EXPECT_TRUE(RemoveStaleTemporaries(Folder.File("gone/valmora.m3u"), std::chrono::seconds(0)).empty());
    EXPECT_TRUE(RemoveStaleTemporaries(Folder.Path + "/", std::chrono::seconds(0)).empty());
}

TEST(ReplacingFile, AnInterruptedSaveLeavesANameTheCleanUpFinds)
{
    // The temporary file of a save that never ends, as a kill would leave it.
    TTempFolder Folder;
    const std::string Target = Folder.File("valmora.ini");
    // The save is kept open and never finished, so its temporary stays in the folder as a killed
    // process would leave it.
    auto Save = std::make_unique<TReplacingFile>(Target);
    ASSERT_FALSE(Save->Failed());
    Save->Write("[Application]\n");
    std::string Left;
    // The target does not exist yet, so the one entry found is the temporary.
    for (const auto& Entry : fs::directory_iterator(Folder.Path))
        Left = Entry.path().filename().string();
    EXPECT_TRUE(IsReplacingTemporaryOf(Left, "valmora.ini")) << Left;
    MakeOld(Folder.File(Left));
    EXPECT_EQ(RemoveStaleTemporaries(Target, std::chrono::seconds(60)), std::vector<std::string>{Folder.File(Left)});
}
