#include "Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(LogPaths, ExtensionReplacement)
{
    EXPECT_EQ(ChangeFileExt("/opt/valmora/valmora", ".log"), "/opt/valmora/valmora.log");
    EXPECT_EQ(ChangeFileExt("/opt/valmora/valmora.bin", ".ini"), "/opt/valmora/valmora.ini");
    EXPECT_EQ(ChangeFileExt("/opt/v.1/valmora", ".m3u"), "/opt/v.1/valmora.m3u");
}

TEST(Paths, ExpandFileNameResolvesDotsAndSlashes)
{
    struct TCase {
        const char* Path;
        const char* Expanded;
    } const Cases[] = {
        {"/a/./b/../c", "/a/c"},   {"//a//b/", "/a/b/"}, {"/..", "/"},
        {"/a/b/..", "/a"},         {"", ""},             {"/music/x.mp3", "/music/x.mp3"},
        {"/a/b\\c.mp3", "/a/b\\c.mp3"},  // a backslash is part of a Linux name
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ExpandFileName(Case.Path), Case.Expanded) << Case.Path;
    const std::string Cwd = std::filesystem::current_path().string();
    EXPECT_EQ(ExpandFileName("x/y.avi"), (Cwd == "/" ? "" : Cwd) + "/x/y.avi");
    EXPECT_EQ(ExpandFileName("./x/../y.avi"), (Cwd == "/" ? "" : Cwd) + "/y.avi");
}

TEST(Paths, FileNameAndExtensionTakeEitherSeparator)
{
    EXPECT_EQ(ExtractFileName("/a/b/c.mp3"), "c.mp3");
    EXPECT_EQ(ExtractFileName("C:\\Music\\song.mp3"), "song.mp3");
    EXPECT_EQ(ExtractFileName("plain"), "plain");
    EXPECT_EQ(ExtractFilePath("/a/b/c.mp3"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("c.mp3"), "");
    EXPECT_EQ(UpperFileExt("/a.b/c.Mp3"), ".MP3");
    EXPECT_EQ(UpperFileExt("/a.b/noext"), "");
}

TEST(Paths, GetLongNameKeepsStoredNamesAndExpandsMissingOnes)
{
    std::string Pattern = (std::filesystem::temp_directory_path() / "valmora-sys-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
    const std::string Folder = Pattern;
    std::ofstream(Folder + "/Song.MP3") << "x";
    EXPECT_EQ(GetLongName(Folder + "/./Song.MP3"), Folder + "/Song.MP3");
    EXPECT_EQ(GetLongName(Folder + "/missing/../Song.MP3"), Folder + "/Song.MP3");
    EXPECT_EQ(GetLongName(Folder + "/none.avi"), Folder + "/none.avi");
    EXPECT_EQ(GetLongName(Folder + "/"), Folder + "/");
    EXPECT_EQ(GetLongName("/"), "/");
    std::filesystem::remove_all(Folder);
}

}  // namespace
