// The playlist with the file types people have today: a folder of FLAC,
// Opus, MP4 and Matroska files is added whole, and UTF-8 M3U playlists are
// read.
#include "PListFixture.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST_F(PlayListTest, AddFolderTakesTodaysFormats)
{
    TTempFolder Temp;
    const std::vector<std::string> Media = {"a.flac", "b.opus", "c.m4a", "d.mkv", "e.webm", "f.mp4", "g.mp3",
                                            "h.OGG", "i.m2ts", "j.wv", "k.mka", "l.aac"};
    for (const std::string& Name : Media)
        WriteText(Temp.File(Name), "x");
    for (const char* Other : {"cover.jpg", "notes.txt", "list.m3u8", "subs.srt"})
        WriteText(Temp.File(Other), "x");
    PlayList.AddDirectory(Temp.Path);
    std::vector<std::string> Added;
    for (const TEntry& Entry : PlayList.Entries)
        Added.push_back(fs::path(Entry.FileName).filename().string());
    std::sort(Added.begin(), Added.end());
    EXPECT_EQ(Added, Media);
}

TEST_F(PlayListTest, M3U8WithAndWithoutByteOrderMark)
{
    TTempFolder Temp;
    WriteText(Temp.File("marked.m3u8"), "\xEF\xBB\xBF#EXTM3U\n#EXTINF:1,Caf\xC3\xA9\n/m/caf\xC3\xA9.flac\n");
    WriteText(Temp.File("plain.M3U8"), "/m/b.opus\n");
    PlayList.AddFiles({Temp.File("marked.m3u8"), Temp.File("plain.M3U8")});
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/m/caf\xC3\xA9.flac", "/m/b.opus"}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Caf\xC3\xA9", "b"}));
}

}  // namespace
