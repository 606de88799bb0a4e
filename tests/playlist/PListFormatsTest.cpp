/*
 * Exercises the playlist readers and writers. Each reader is fed text through a memory stream into
 * the fixture's playlist, and the resulting file names, titles, bookmarks and notification counts
 * are compared. The writers are checked by the bytes on disk, by reading their output back, and by
 * what is left on disk when a write cannot finish. Relative paths come back resolved against the
 * current folder, and an entry without a title gets its file name without folder and extension.
 */
#include "PListFixture.h"
#include "PListFormats.h"

#include <filesystem>
#include <tuple>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using TNamed = std::vector<std::pair<std::string, std::string>>;  // file name, title

class PlayListFormatsTest : public PlayListTest {
protected:
    // Clears the list and, when Before is set, adds /before.avi so that title lines with no entry
    // of their own have something to land on. It then zeroes the count, reads Text and returns the
    // entries present afterwards.
    TNamed Read(void (*Reader)(TPlayList&, TStream&), const std::string& Text)
    {
        PlayList.Entries.clear();
        if (Before)
            PlayList.AddFile("/before.avi");
        Notified = 0;
        TMemoryStream Source(Text);
        Reader(PlayList, Source);
        TNamed Result;
        for (const TEntry& Entry : PlayList.Entries)
            Result.emplace_back(Entry.FileName, Entry.Title);
        return Result;
    }
    bool Before = false;  // an entry in the list before reading
    TTempFolder Temp;
};

TEST_F(PlayListFormatsTest, M3UTitlesFromExtinf)
{
    // An #EXTINF line, in either case, titles only the next path, using the text after its first
    // comma or the whole line when it has none. A later one replaces a pending one. The byte-order
    // mark is not removed, so that first line becomes a relative path under the current folder.
    struct TCase {
        const char* Name;
        const char* Text;
        TNamed Expected;
    } const Cases[] = {
        {"duration, comma, title", "#EXTM3U\r\n#EXTINF:215,Artist - Title\r\n/m/a.mp3\r\n",
         {{"/m/a.mp3", "Artist - Title"}}},
        {"title for the next path only", "#EXTINF:1,One\n/m/a.mp3\n/m/b.mp3\n", {{"/m/a.mp3", "One"}, {"/m/b.mp3", "b"}}},
        {"lower-case tag", "#extinf:-1,Lower\n/m/a.mp3\n", {{"/m/a.mp3", "Lower"}}},
        {"no comma: the whole line", "#EXTINF:300\n/m/a.mp3\n", {{"/m/a.mp3", "#EXTINF:300"}}},
        {"first comma only", "#EXTINF:1,A, B\n/m/a.mp3\n", {{"/m/a.mp3", "A, B"}}},
        {"comment keeps the pending title", "#EXTINF:1,Kept\n# note\n\n/m/a.mp3\n", {{"/m/a.mp3", "Kept"}}},
        {"later EXTINF wins", "#EXTINF:1,First\n#EXTINF:1,Second\n/m/a.mp3", {{"/m/a.mp3", "Second"}}},
        {"blank lines and trimming", "\n  /m/a.mp3 \t\r\n\r\n", {{"/m/a.mp3", "a"}}},
        {"a byte-order mark stays in the first line", "\xEF\xBB\xBF/m/a.mp3\n",
         {{fs::current_path().string() + "/\xEF\xBB\xBF/m/a.mp3", "a"}}},
        {"empty file", "", {}},
    };
    for (const TCase& Case : Cases) {
        EXPECT_EQ(Read(ReadM3U, Case.Text), Case.Expected) << Case.Name;
        // M3U notifies once per entry plus once more at the end, even for an empty file.
        EXPECT_EQ(Notified, static_cast<int>(Case.Expected.size()) + 1) << Case.Name;
    }
}

TEST_F(PlayListFormatsTest, PLSFilesAndTitles)
{
    const std::string Text =
        "[playlist]\r\nNumberOfEntries=2\r\nFile1=/m/a.mp3\r\nTitle1=Song A\r\nLength1=100\r\n"
        "file2=/m/b.mp3\r\nVersion=2\r\n";
    // PLS keys match in any case, and keys other than File and Title are skipped.
    EXPECT_EQ(Read(ReadPLS, Text), (TNamed{{"/m/a.mp3", "Song A"}, {"/m/b.mp3", "b"}}));
    EXPECT_EQ(Read(ReadPLS, "[playlist]\nNumberOfEntries=0\n"), TNamed{});
    // A line without = is read as a path, relative here. A title that comes before any entry on an
    // empty list is lost.
    EXPECT_EQ(Read(ReadPLS, "Title1=Lost\nFile1/m/whole.mp3\n"),
              (TNamed{{fs::current_path().string() + "/File1/m/whole.mp3", "whole"}}));
    // The number in the key is ignored: a title renames whatever came last,
    // here the entry that was in the list before reading.
    Before = true;
    EXPECT_EQ(Read(ReadPLS, "Title9=Renamed\nFile1=/m/a.mp3\n"), (TNamed{{"/before.avi", "Renamed"}, {"/m/a.mp3", "a"}}));
}

TEST_F(PlayListFormatsTest, LSTEveryNonEmptyLineIsAnEntry)
{
    // Only blank lines are skipped. # starts no comment, so #/m/b.mp3 is a relative path.
    EXPECT_EQ(Read(ReadLST, "/m/a.mp3\r\n\r\n   \n#/m/b.mp3\n/m/c.mp3"),
              (TNamed{{"/m/a.mp3", "a"},
                      {fs::current_path().string() + "/#/m/b.mp3", "b"},
                      {"/m/c.mp3", "c"}}));
}

TEST_F(PlayListFormatsTest, RZKTitlesAndBookmarks)
{
    // A path line adds an entry, and lines beginning >N or >B give it a title or a bookmark. Other
    // > lines and the lower-case >n are skipped, and a bare >N sets an empty title.
    const std::string Text =
        "/m/a.avi\r\n>N My Film\r\n>B 00:01:30.500 Chase\r\n>B 01:00:00.000 Credits\r\n"
        ">X ignored\r\n>\r\n/m/b.avi\r\n>N\r\n>B xx:01:30.500 Bad\r\n>B 00:00\r\n/m/c.avi\r\n>n lower\r\n";
    EXPECT_EQ(Read(ReadRZK, Text), (TNamed{{"/m/a.avi", "My Film"}, {"/m/b.avi", ""}, {"/m/c.avi", "c"}}));
    const TBookmarks& A = PlayList.Entries[0].Bookmarks;
    ASSERT_EQ(A.size(), 2u);
    EXPECT_EQ(A[0].Name, "Chase");
    // Times count 100-nanosecond units: 90.5 s is 90.5 * 10^7 = 905000000, and one hour is 3600 *
    // 10^7 = 36000000000.
    EXPECT_EQ(A[0].Time, 905000000);
    EXPECT_EQ(A[1].Name, "Credits");
    EXPECT_EQ(A[1].Time, 36000000000);
    const TBookmarks& B = PlayList.Entries[1].Bookmarks;
    ASSERT_EQ(B.size(), 2u);  // malformed times still make bookmarks, at 0
    EXPECT_EQ(B[0].Name, "Bad");
    EXPECT_EQ(B[0].Time, 0);
    EXPECT_EQ(B[1].Name, "");
    EXPECT_EQ(B[1].Time, 0);
    EXPECT_TRUE(PlayList.Entries[2].Bookmarks.empty());

    // Titles and bookmarks before any entry are dropped on an empty list...
    EXPECT_EQ(Read(ReadRZK, ">N Lost\n>B 00:00:01.000 Lost\n"), TNamed{});
    // ...and land on the entry that was last before reading otherwise.
    Before = true;
    EXPECT_EQ(Read(ReadRZK, ">N Found\n"), (TNamed{{"/before.avi", "Found"}}));
}

TEST(ParseTime, FieldsAtFixedPositions)
{
    // ParseTime reads hours, minutes, seconds and milliseconds at fixed offsets with any
    // separators, so 01-02-03 004 is 1 h 2 min 3 s 4 ms = 37230040000. Text that stops before the
    // millisecond field, a non-digit, or anything after a field gives 0. A leading space or sign
    // is accepted, so -1:00:00.000 is minus one hour.
    struct TCase {
        const char* Text;
        int64_t Time;
    } const Cases[] = {
        {"00:01:30.500", 905000000}, {"01-02-03 004", 37230040000}, {"99:59:59.999", 3599999990000},
        {" 1:00:00.000", 36000000000}, {"00:00:01.0", 10000000}, {"00:00:01", 0},
        {"00:0x:01.000", 0},         {"", 0},                     {"-1:00:00.000", -36000000000},
        {"00:00:00.+5", 50000}, {"00:00:00.5 ", 0},  // a sign may lead, nothing may follow
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(ParseTime(Case.Text), Case.Time) << Case.Text;
}

TEST_F(PlayListFormatsTest, ASXEntriesDirectlyUnderTheRoot)
{
    const std::string Text =
        "<ASX version=\"3.0\">\n"
        "  <Title>ignored text</Title>\n"
        "  <Entry><Title>T</Title><Ref HREF=\"/m/a.wma\"/><ref href=\"/m/second.wma\"/></Entry>\n"
        "  <ENTRY></ENTRY>\n"
        "  <entry><ref/></entry>\n"
        "  <entry><REF href=\"\"/></entry>\n"
        "  <Repeat><Entry><Ref href=\"/m/nested.wma\"/></Entry></Repeat>\n"
        "  <entry><ref href=\"/m/b.wma\" /></entry>\n"
        "</ASX>\n";
    // Only Entry elements directly under the root count, with tags and attributes in any case.
    // Each entry takes the href of its first ref, an entry without a non-empty one is dropped, and
    // Title elements are not used.
    EXPECT_EQ(Read(ReadASX, Text), (TNamed{{"/m/a.wma", "a"}, {"/m/b.wma", "b"}}));
    // ASX notifies once per entry added, with no final notification as M3U has.
    EXPECT_EQ(Notified, 2);  // one per entry, no closing notification
    // Malformed: what was read before the damage is kept.
    EXPECT_EQ(Read(ReadASX, "<asx><entry><ref href=\"/m/a.wma\"/></entry><entry><ref href=\"/m/b"),
              (TNamed{{"/m/a.wma", "a"}}));
    // Text that is not XML adds nothing and throws nothing.
    EXPECT_EQ(Read(ReadASX, "not xml at all"), TNamed{});
}

// Network addresses are kept as they are in every format: never resolved
// against the current folder; case, query and escapes untouched.
TEST_F(PlayListFormatsTest, StreamAddressesAreKeptAsTheyAre)
{
    const std::string Radio = "http://127.0.0.1:8000/live/Radio.mp3";
    const std::string Film = "HTTPS://example.org/a%20film.mp4?from=10&to=(20)";
    const std::string Host = "http://radio.example:8000/";
    struct TCase {
        const char* Format;
        void (*Reader)(TPlayList&, TStream&);
        std::string Text;
    } const Cases[] = {
        {"M3U", ReadM3U, "#EXTM3U\r\n#EXTINF:-1,Live\r\n" + Radio + "\r\n" + Film + "\r\n" + Host + "\r\n"},
        {"PLS", ReadPLS, "[playlist]\nFile1=" + Radio + "\nTitle1=Live\nFile2=" + Film + "\nFile3=" + Host + "\nNumberOfEntries=3\n"},
        {"ASX", ReadASX, "<asx><entry><ref href=\"" + Radio + "\"/></entry><entry><ref href=\"" + Film
                             + "\"/></entry><entry><ref href=\"" + Host + "\"/></entry></asx>"},
        {"RZK", ReadRZK, Radio + "\r\n>N Live\r\n" + Film + "\r\n" + Host + "\r\n"},
        {"LST", ReadLST, Radio + "\n" + Film + "\n" + Host + "\n"},
    };
    for (const TCase& Case : Cases) {
        const TNamed Got = Read(Case.Reader, Case.Text);
        // Every format must give back the three addresses byte for byte.
        ASSERT_EQ(Got.size(), 3u) << Case.Format;
        EXPECT_EQ(Got[0].first, Radio) << Case.Format;
        EXPECT_EQ(Got[1].first, Film) << Case.Format;
        EXPECT_EQ(Got[2].first, Host) << Case.Format;
        // A bare server still gets a name in the list.
        EXPECT_EQ(Got[2].second, "radio.example:8000") << Case.Format;
        // Only LST and ASX are checked for a path-derived title, because M3U, PLS and RZK give
        // Radio the title Live.
        if (Case.Reader == ReadLST || Case.Reader == ReadASX)
            EXPECT_EQ(Got[0].second, "Radio") << Case.Format;
    }
}

TEST_F(PlayListFormatsTest, UnreadableFilesLeaveTheListAlone)
{
    PlayList.AddFile("/m/kept.avi");
    Notified = 0;
    // Missing files and a folder add nothing and notify nothing. Only the ASX reader raises
    // EFOpenError, and it too leaves the list as it was.
    AddFromM3U(PlayList, Temp.File("none.m3u"));
    AddFromPLS(PlayList, Temp.File("none.pls"));
    AddFromLST(PlayList, Temp.File("none.lst"));
    AddFromRZK(PlayList, Temp.File("none.rzk"));
    AddFromM3U(PlayList, Temp.Path);  // a folder
    EXPECT_EQ(PlayList.Count(), 1);
    EXPECT_EQ(Notified, 0);
    EXPECT_THROW(AddFromASX(PlayList, Temp.File("none.asx")), EFOpenError);
    EXPECT_EQ(PlayList.Count(), 1);
}

TEST_F(PlayListFormatsTest, M3UWriterBytesAndRoundTrip)
{
    PlayList.Append({"/m/a.avi", "Title A", {{"mark", 5}}});
    PlayList.Append({"/m/b c.mp3", "Title B", {}});
    const std::string Path = Temp.File("out.m3u");
    ASSERT_TRUE(SaveToM3U(PlayList, Path));
    // M3U output is the header and one path per line, each ending in CRLF. Titles and bookmarks
    // are not written.
    EXPECT_EQ(ReadText(Path), "#EXTM3U\r\n/m/a.avi\r\n/m/b c.mp3\r\n");

    LoadLastRun(PlayList, Path);  // clears first
    EXPECT_EQ(FileNames(), (std::vector<std::string>{"/m/a.avi", "/m/b c.mp3"}));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b c"}));  // titles are not kept
    // Loading resets Current to -1.
    EXPECT_EQ(PlayList.Current, -1);

    PlayList.Clear();
    ASSERT_TRUE(SaveLastRun(PlayList, Path));
    EXPECT_EQ(ReadText(Path), "#EXTM3U\r\n");
    PlayList.AddFile("/x.avi");
    // Loading a file that was never written still clears the list first, so /x.avi goes.
    LoadLastRun(PlayList, Temp.File("never-written.m3u"));
    EXPECT_EQ(PlayList.Count(), 0);
}

// "Playlist.SaveAs" writes the format its extension names; reading the file
// back gives the same files, and what the format holds besides them.
TEST_F(PlayListFormatsTest, SaveAsRoundTripForEachFormat)
{
    const TEntries Saved = {{"/m/a.avi", "Title A", {{"Start", 0}, {"00:01:30.500 mark", 905'000'000}}},
                            {"/m/b c.mp3", "Artist - B", {}},
                            {"/m/c.ogg", "c", {{"end", 36'000'000'000}}}};
    struct TCase {
        const char* File;
        bool Titles;
        bool Bookmarks;
        void (*Add)(TPlayList&, const std::string&);
    };
    // What each format keeps: M3U only paths, PLS titles as well, RZK titles and bookmarks. The
    // PLS row's upper-case name shows that extensions match in any case.
    const TCase Cases[] = {
        {"list.m3u", false, false, AddFromM3U},
        {"LIST.PLS", true, false, AddFromPLS},
        {"list.rzk", true, true, AddFromRZK},
    };
    for (const TCase& Case : Cases) {
        PlayList.Entries = Saved;
        const std::string Path = Temp.File(Case.File);
        std::string Error;
        ASSERT_TRUE(SavePlayListAs(PlayList, Path, &Error)) << Case.File << ": " << Error;
        PlayList.Clear();
        Case.Add(PlayList, Path);
        ASSERT_EQ(PlayList.Count(), 3) << Case.File;
        for (size_t I = 0; I < Saved.size(); ++I) {
            const TEntry& Back = PlayList.Entries[I];
            EXPECT_EQ(Back.FileName, Saved[I].FileName) << Case.File;
            // Where a format holds no title, the expected title is the reader's default one from
            // the file name.
            EXPECT_EQ(Back.Title, Case.Titles ? Saved[I].Title : TPlayList::DefaultTitle(Saved[I].FileName)) << Case.File;
            const size_t Marks = Case.Bookmarks ? Saved[I].Bookmarks.size() : 0;
            ASSERT_EQ(Back.Bookmarks.size(), Marks) << Case.File;
            for (size_t J = 0; J < Marks; ++J) {
                EXPECT_EQ(Back.Bookmarks[J].Name, Saved[I].Bookmarks[J].Name) << Case.File;
                EXPECT_EQ(Back.Bookmarks[J].Time, Saved[I].Bookmarks[J].Time) << Case.File;
            }
        }
    }
    // PLS numbers the entries from 1 and writes NumberOfEntries and Version after them.
    EXPECT_EQ(ReadText(Temp.File("LIST.PLS")),
              "[playlist]\r\nFile1=/m/a.avi\r\nTitle1=Title A\r\nFile2=/m/b c.mp3\r\nTitle2=Artist - B\r\n"
              "File3=/m/c.ogg\r\nTitle3=c\r\nNumberOfEntries=3\r\nVersion=2\r\n");
    // The first 61 characters run up to the name on the second bookmark's line, after its
    // formatted time.
    EXPECT_EQ(ReadText(Temp.File("list.rzk")).substr(0, 61),
              "/m/a.avi\r\n>N Title A\r\n>B 00:00:00.000 Start\r\n>B 00:01:30.500 ");

    // An extension that names no format writes nothing.
    std::string Error;
    EXPECT_FALSE(SavePlayListAs(PlayList, Temp.File("list.txt"), &Error));
    EXPECT_FALSE(Error.empty());
    // A refused format creates no file at all.
    EXPECT_FALSE(fs::exists(Temp.File("list.txt")));
    // A failed write leaves the old file as it was.
    fs::create_directory(Temp.File("taken.m3u"));
    // The directory in the way makes the save fail and is still a directory afterwards.
    EXPECT_FALSE(SavePlayListAs(PlayList, Temp.File("taken.m3u"), &Error));
    EXPECT_TRUE(fs::is_directory(Temp.File("taken.m3u")));
}

TEST(PlayListSave, PathsTimesAndFormats)
{
    using F = TPlayListFormat;
    // PlayListSavePath keeps a path whose extension already names a playlist format, whatever
    // format is wanted. Otherwise it appends the wanted format's extension, so a.txt becomes
    // a.txt.pls, and an empty path stays empty.
    const std::tuple<const char*, F, const char*> Paths[] = {
        {"/p/a.m3u", F::PLS, "/p/a.m3u"},  {"/p/a.PLS", F::M3U, "/p/a.PLS"}, {"/p/a.m3u8", F::RZK, "/p/a.m3u8"},
        {"/p/a", F::RZK, "/p/a.rzk"},      {"/p/a.txt", F::PLS, "/p/a.txt.pls"}, {"/p/a", F::M3U, "/p/a.m3u"},
        {"", F::M3U, ""},
    };
    for (const auto& [Path, Wanted, Expected] : Paths)
        EXPECT_EQ(PlayListSavePath(Path, Wanted), Expected) << Path;

    // FormatBookmarkTime writes hh:mm:ss.mmm, dropping anything below a millisecond (9'999 units
    // is 0.9999 ms). It shows negative times as zero and caps at 99:59:59.999.
    const std::pair<int64_t, const char*> Times[] = {
        {0, "00:00:00.000"},          {905'000'000, "00:01:30.500"}, {-5, "00:00:00.000"},
        {36'000'000'000, "01:00:00.000"}, {9'999, "00:00:00.000"},   {4'000'000'000'000'000, "99:59:59.999"},
    };
    for (const auto& [Time, Text] : Times) {
        EXPECT_EQ(FormatBookmarkTime(Time), Text) << Time;
        // Below 100 hours (3.6 * 10^12 units) the text parses back to the time cut to whole
        // milliseconds.
        if (Time >= 0 && Time < 3'600'000'000'000)
            EXPECT_EQ(ParseTime(Text), Time / 10000 * 10000) << Text;
    }
}

// Bookmarks are kept between runs beside the M3U list, which cannot hold
// them, and find their entries again by file.
TEST_F(PlayListFormatsTest, BookmarksSurviveSaveAndReload)
{
    const std::string Path = Temp.File("last.m3u");
    PlayList.Append({"/m/a.avi", "a", {}});
    PlayList.Append({"/m/b.avi", "b", {{"0:00:05", 50'000'000}, {"0:01:00", 600'000'000}}});
    PlayList.Append({"/m/a.avi", "a", {{"second copy", 10'000'000}}});
    // SaveLastRun writes plain M3U and, when there are bookmarks, a second file at
    // LastRunBookmarksPath.
    ASSERT_TRUE(SaveLastRun(PlayList, Path));
    EXPECT_EQ(ReadText(Path), "#EXTM3U\r\n/m/a.avi\r\n/m/b.avi\r\n/m/a.avi\r\n") << "the list itself is plain M3U";
    ASSERT_TRUE(fs::exists(LastRunBookmarksPath(Path)));

    PlayList.Clear();
    LoadLastRun(PlayList, Path);
    ASSERT_EQ(FileNames(), (std::vector<std::string>{"/m/a.avi", "/m/b.avi", "/m/a.avi"}));
    EXPECT_EQ(PlayList.Entries[1].Bookmarks.size(), 2u);
    EXPECT_EQ(PlayList.Entries[1].Bookmarks[1].Time, 600'000'000);
    EXPECT_EQ(PlayList.Entries[1].Bookmarks[1].Name, "0:01:00");
    // Two entries of one file: the marks go to the first one without any.
    EXPECT_EQ(PlayList.Entries[0].Bookmarks.size(), 1u);
    // Marks are matched by file name. The mark of the second copy of /m/a.avi goes back to the
    // first entry of that file without any, entry 0, which leaves entry 2 empty.
    EXPECT_TRUE(PlayList.Entries[2].Bookmarks.empty());

    // Without bookmarks the file beside goes, and none come back.
    for (TEntry& Entry : PlayList.Entries)
        Entry.Bookmarks.clear();
    ASSERT_TRUE(SaveLastRun(PlayList, Path));
    // Saving with no bookmarks removes that side file, so reloading brings back the three entries
    // with no marks.
    EXPECT_FALSE(fs::exists(LastRunBookmarksPath(Path)));
    LoadLastRun(PlayList, Path);
    EXPECT_EQ(PlayList.Count(), 3);
}

TEST_F(PlayListFormatsTest, FailedReplaceLeavesNoTemporaryBehind)
{
    // A folder where the playlist should be: the new file cannot replace it.
    const std::string Path = Temp.File("last.m3u");
    // A directory with a file in it occupies the target, so the save cannot replace it.
    fs::create_directory(Path);
    WriteText(Path + "/inside", "kept");
    PlayList.AddFile("/m/new.avi");
    EXPECT_FALSE(SaveToM3U(PlayList, Path));
    EXPECT_EQ(ReadText(Path + "/inside"), "kept");
    // Temp must hold only that directory, so no temporary file from the save remains.
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path), fs::directory_iterator()), 1);
}

TEST_F(PlayListFormatsTest, WriteCutShortKeepsTheOldPlayList)
{
    // A file size limit stands in for a full disk: the write stops early.
    const std::string Path = Temp.File("last.m3u");
    WriteText(Path, "#EXTM3U\r\n/m/old.avi\r\n");
    for (int I = 0; I < 1000; ++I)
        PlayList.Append({"/m/entry-" + std::to_string(I) + ".avi", "", {}});
    rlimit Old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Old), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    const auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit Small = Old;
    // 4096 bytes is far below the 1000 lines of about 18 bytes each that the list needs.
    Small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
    const bool Saved = SaveToM3U(PlayList, Path);
    ::setrlimit(RLIMIT_FSIZE, &Old);
    // The limit and the signal are restored before any check, so no expectation runs under them.
    std::signal(SIGXFSZ, OldSignal);
    EXPECT_FALSE(Saved);
    // The old file is intact and still the only thing in the folder.
    EXPECT_EQ(ReadText(Path), "#EXTM3U\r\n/m/old.avi\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Temp.Path), fs::directory_iterator()), 1);
}

TEST_F(PlayListFormatsTest, FailedWriteKeepsTheOldPlayList)
{
    // Root ignores the folder's write permission, so the save would succeed there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string Folder = Temp.File("ro");
    fs::create_directory(Folder);
    const std::string Path = Folder + "/last.m3u";
    WriteText(Path, "#EXTM3U\r\n/m/old.avi\r\n");
    ::chmod(Folder.c_str(), 0555);
    PlayList.AddFile("/m/new.avi");
    // With the folder at 0555, no new file can be made in it, so the save fails.
    EXPECT_FALSE(SaveToM3U(PlayList, Path));
    ::chmod(Folder.c_str(), 0755);
    // Write permission comes back first so that the folder and its file can be removed afterwards.
    EXPECT_EQ(ReadText(Path), "#EXTM3U\r\n/m/old.avi\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);  // no temporary left
    // A missing parent folder also makes the save fail.
    EXPECT_FALSE(SaveToM3U(PlayList, Temp.File("missing/last.m3u")));
}

TEST(LastRun, BesideTheExecutable)
{
    // Only the extension of LastRunPath is checked.
    EXPECT_EQ(TPlayList::LastRunPath().substr(TPlayList::LastRunPath().size() - 4), ".m3u");
}

}  // namespace
