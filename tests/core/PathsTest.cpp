/*
 * Tests the path and address helpers against tables of inputs and expected strings. The pure
 * string functions covered are extension changes, dot-segment resolution, name and extension
 * extraction, DVD titles and label decoding. Functions that touch the disk run in temporary
 * folders made and removed by the test. These are long-name lookup, mounted labels and the runtime
 * folder. The runtime-folder tests check permissions, ownership and refusal of links. The stream
 * tests cover which schemes count as streams and the display names they get.
 */
#include "Paths.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

TEST(LogPaths, ExtensionReplacement)
{
    // An extension is added when there is none. Only a dot in the last component counts, so "v.1"
    // keeps its dot.
    EXPECT_EQ(ChangeFileExt("/opt/valmora/valmora", ".log"), "/opt/valmora/valmora.log");
    EXPECT_EQ(ChangeFileExt("/opt/valmora/valmora.bin", ".ini"), "/opt/valmora/valmora.ini");
    EXPECT_EQ(ChangeFileExt("/opt/v.1/valmora", ".m3u"), "/opt/v.1/valmora.m3u");
}

TEST(Paths, ExpandFileNameResolvesDotsAndSlashes)
{
    // Dot segments collapse and repeated slashes merge, and ".." at the root stays at the root. A
    // trailing slash survives, so "//a//b/" gives "/a/b/".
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
    // A relative path is joined to the current folder; when that is "/" the prefix is empty so the
    // result does not begin "//".
    EXPECT_EQ(ExpandFileName("x/y.avi"), (Cwd == "/" ? "" : Cwd) + "/x/y.avi");
    EXPECT_EQ(ExpandFileName("./x/../y.avi"), (Cwd == "/" ? "" : Cwd) + "/y.avi");
}

TEST(Paths, FileNameAndExtensionTakeEitherSeparator)
{
    // ExtractFileName splits at either '/' or '\\', unlike ExpandFileName, which treats a
    // backslash as an ordinary character.
    EXPECT_EQ(ExtractFileName("/a/b/c.mp3"), "c.mp3");
    EXPECT_EQ(ExtractFileName("C:\\Music\\song.mp3"), "song.mp3");
    EXPECT_EQ(ExtractFileName("plain"), "plain");
    // The folder part keeps its trailing separator and is empty when the path has none.
    EXPECT_EQ(ExtractFilePath("/a/b/c.mp3"), "/a/b/");
    EXPECT_EQ(ExtractFilePath("c.mp3"), "");
    // Only the last component is searched for a dot, so "/a.b/noext" has no extension.
    EXPECT_EQ(UpperFileExt("/a.b/c.Mp3"), ".MP3");
    EXPECT_EQ(UpperFileExt("/a.b/noext"), "");
}

TEST(Paths, GetLongNameKeepsStoredNamesAndExpandsMissingOnes)
{
    // mkdtemp rewrites the XXXXXX in place, which is why Pattern needs a writable buffer and
    // afterwards holds the real name.
    std::string Pattern = (std::filesystem::temp_directory_path() / "valmora-sys-XXXXXX").string();
    ASSERT_NE(::mkdtemp(Pattern.data()), nullptr);
    const std::string Folder = Pattern;
    std::ofstream(Folder + "/Song.MP3") << "x";
    // An existing file comes back resolved, with the spelling stored on disk.
    EXPECT_EQ(GetLongName(Folder + "/./Song.MP3"), Folder + "/Song.MP3");
    // "missing/.." resolves although "missing" does not exist, so dot segments are handled without
    // asking the disk.
    EXPECT_EQ(GetLongName(Folder + "/missing/../Song.MP3"), Folder + "/Song.MP3");
    // A file that does not exist is still returned, expanded.
    EXPECT_EQ(GetLongName(Folder + "/none.avi"), Folder + "/none.avi");
    EXPECT_EQ(GetLongName(Folder + "/"), Folder + "/");
    EXPECT_EQ(GetLongName("/"), "/");
    std::filesystem::remove_all(Folder);
}

TEST(DiscTitle, TheFolderThatHoldsTheDiscOrItsLabel)
{
    struct TCase {
        const char* Entry;
        const char* Label;
        const char* Title;
    } const Cases[] = {
        {"/media/films/MY_FILM/VIDEO_TS/VIDEO_TS.IFO", "", "MY_FILM"},
        {"/media/films/MY_FILM/video_ts/video_ts.ifo", "", "MY_FILM"},
        {"/media/films/MY_FILM/VIDEO_TS/VTS_01_0.IFO", "", "MY_FILM"},
        {"/media/films/MY_FILM/VIDEO_TS", "", "MY_FILM"},
        {"/media/films/MY_FILM/VIDEO_TS/", "", "MY_FILM"},
        {"/media/films/MY_FILM", "", "MY_FILM"},
        {"/media/films/MY_FILM//", "", "MY_FILM"},
        {"D:\\Films\\Holiday 2009\\VIDEO_TS\\VIDEO_TS.IFO", "", "Holiday 2009"},  // a playlist from Windows
        {"/media/films/Loose.IFO", "", "films"},
        {"/VIDEO_TS/VIDEO_TS.IFO", "", "DVD"},  // a disc at the root: never "VIDEO_TS"
        {"VIDEO_TS/VIDEO_TS.IFO", "", "DVD"},
        {"VIDEO_TS.IFO", "", "DVD"},
        {"", "", "DVD"},
        // A mounted disc's label wins, without the blanks discs pad it with.
        {"/media/cdrom/VIDEO_TS/VIDEO_TS.IFO", "MY_FILM_DISC1  ", "MY_FILM_DISC1"},
        {"/media/cdrom/VIDEO_TS/VIDEO_TS.IFO", "   ", "cdrom"},
        {"/media/cdrom/VIDEO_TS/VIDEO_TS.IFO", "video_ts", "cdrom"},
    };
    // Without a label, the title is the folder holding VIDEO_TS (matched ignoring case), or else
    // the folder holding the entry; a disc at the root gives "DVD". A label wins once trailing
    // blanks are stripped, unless it is blank or reads "video_ts" ignoring case, so "   " gives
    // "cdrom".
    for (const TCase& C : Cases)
        EXPECT_EQ(DiscTitle(C.Entry, C.Label), C.Title) << C.Entry << " [" << C.Label << "]";
    // DiscRootOf is the folder above VIDEO_TS, which is "/" for a disc at the root.
    EXPECT_EQ(DiscRootOf("/media/films/MY_FILM/VIDEO_TS/VIDEO_TS.IFO"), "/media/films/MY_FILM");
    EXPECT_EQ(DiscRootOf("/VIDEO_TS/VIDEO_TS.IFO"), "/");
}

TEST(DiscTitle, LabelsAsTheSystemNamesTheirLinks)
{
    struct TCase {
        const char* Name;
        const char* Label;
    } const Cases[] = {
        {"MY_FILM", "MY_FILM"},
        {"My\\x20Film", "My Film"},
        {"A\\x2fB", "A/B"},
        {"\\xd0\\x9a\\xd0\\xb8\\xd0\\xbd\\xd0\\xbe", "\xd0\x9a\xd0\xb8\xd0\xbd\xd0\xbe"},  // UTF-8 bytes
        {"cut\\x2", "cut\\x2"},   // too short to be a code: kept
        {"odd\\xZZ", "odd\\xZZ"},  // not hexadecimal: kept
        {"end\\", "end\\"},
        {"", ""},
    };
    // Only a backslash-x followed by two hex digits becomes a byte. Shorter or non-hex escapes and
    // a lone trailing backslash are kept as written.
    for (const TCase& C : Cases)
        EXPECT_EQ(DecodeLabelName(C.Name), C.Label) << C.Name;
}

TEST(DiscTitle, AFolderThatIsNoMountPointHasNoLabel)
{
    // The process id keeps the folder apart from other test runs on the same machine.
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("disc-label-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir / "MY_FILM" / "VIDEO_TS");
    std::filesystem::create_directories(Dir / "labels");
    // A plain folder, a missing one and an empty path all give no label.
    EXPECT_EQ(MountedVolumeLabel((Dir / "MY_FILM").string(), (Dir / "labels").string()), "");
    EXPECT_EQ(MountedVolumeLabel((Dir / "missing").string()), "");
    EXPECT_EQ(MountedVolumeLabel(""), "");
    // With no label, DiscTitleOf falls back to the folder that holds VIDEO_TS.
    EXPECT_EQ(DiscTitleOf((Dir / "MY_FILM" / "VIDEO_TS" / "VIDEO_TS.IFO").string()), "MY_FILM");
    std::filesystem::remove_all(Dir);
}

}  // namespace

TEST(RuntimeFolder, OnlyAPrivateFolderOfTheUserIsTaken)
{
    namespace fs = std::filesystem;
    TTempFolder Base;
    // The effective uid is the owner RuntimeFolderFor must see, both for the XDG folder and for
    // the fallback it creates.
    const unsigned Me = static_cast<unsigned>(::geteuid());
    const std::string Mine = Base.File("xdg");
    fs::create_directory(Mine);
    fs::permissions(Mine, fs::perms::owner_all);
    const std::string Shared = Base.File("shared");
    fs::create_directory(Shared);
    fs::permissions(Shared, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    const std::string File = Base.File("file");
    WriteText(File, "");
    // The fallback is Base/valmora-uid/, with a trailing slash like the XDG answer.
    const std::string Fallback = Base.Path + "/valmora-" + std::to_string(Me) + "/";

    struct TCase {
        const char* What;
        const char* Xdg;
        unsigned Uid;
        std::string Expected;  // empty: no folder at all
    };
    // XDG_RUNTIME_DIR is taken only when it is absolute, exists as a folder, is closed to others
    // and is owned by the uid. Otherwise the fallback is used. A foreign uid gives no folder at
    // all.
    const TCase Cases[] = {
        {"XDG_RUNTIME_DIR set", Mine.c_str(), Me, Mine + "/"},
        {"XDG_RUNTIME_DIR unset", nullptr, Me, Fallback},
        {"XDG_RUNTIME_DIR empty", "", Me, Fallback},
        {"XDG_RUNTIME_DIR relative", "xdg", Me, Fallback},
        {"XDG_RUNTIME_DIR not a folder", File.c_str(), Me, Fallback},
        {"XDG_RUNTIME_DIR missing", "/nonexistent/valmora-xdg", Me, Fallback},
        {"XDG_RUNTIME_DIR writable by others", Shared.c_str(), Me, Fallback},
        // Not ours: and the fallback made under its name is ours, not that user's.
        {"XDG_RUNTIME_DIR of another user", Mine.c_str(), Me + 1, ""},
    };
    for (const TCase& C : Cases) {
        const TRuntimeFolder Got = RuntimeFolderFor(C.Xdg, C.Uid, Base.Path);
        EXPECT_EQ(Got.Path, C.Expected) << C.What;
        // Error must be empty exactly when a path comes back.
        EXPECT_EQ(Got.Error.empty(), !C.Expected.empty()) << C.What << ": " << Got.Error;
    }
    // The fallback made during the cases is left with owner-only permissions.
    EXPECT_EQ(fs::status(Fallback).permissions(), fs::perms::owner_all);
}

TEST(RuntimeFolder, FallbackIsNeverALinkAndIsMadePrivate)
{
    namespace fs = std::filesystem;
    const unsigned Me = static_cast<unsigned>(::geteuid());
    const std::string Name = "valmora-" + std::to_string(Me);
    {
        // Someone planted a link where the folder goes: refused, the target untouched.
        TTempFolder Base, Elsewhere;
        // A link in the fallback's place is refused, with "not a folder" in the error.
        fs::create_directory_symlink(Elsewhere.Path, Base.File(Name));
        const TRuntimeFolder Got = RuntimeFolderFor(nullptr, Me, Base.Path);
        EXPECT_TRUE(Got.Path.empty());
        EXPECT_NE(Got.Error.find("not a folder"), std::string::npos) << Got.Error;
    }
    {
        TTempFolder Base;
        // A plain file in the fallback's place is refused too.
        WriteText(Base.File(Name), "");
        EXPECT_TRUE(RuntimeFolderFor(nullptr, Me, Base.Path).Path.empty());
    }
    {
        // Our own folder left open to others is closed again.
        TTempFolder Base;
        fs::create_directory(Base.File(Name));
        fs::permissions(Base.File(Name), fs::perms::all);
        // A base ending in '/' still yields a single slash. The existing folder's permissions are
        // cut back to owner_all.
        EXPECT_EQ(RuntimeFolderFor(nullptr, Me, Base.Path + "/").Path, Base.File(Name) + "/");
        EXPECT_EQ(fs::status(Base.File(Name)).permissions(), fs::perms::owner_all);
    }
}

TEST(StreamAddress, TheSchemeAloneDecides)
{
    struct TCase {
        const char* Name;
        bool Stream;
    };
    // Only an http or https scheme (in any case) at the very start, followed by a non-empty host,
    // makes a stream.
    const TCase Cases[] = {
        {"http://127.0.0.1:8000/radio", true},
        {"HTTPS://example.org/film.mp4", true},
        {"Http://host", true},
        {"http://", false},            // no host
        {"http:///film.mp4", false},   // no host either
        {"file:///home/u/film.mp4", false},
        {"ftp://example.org/film.mp4", false},
        {"/home/u/http://film.mp4", false},
        {"httpx://host/a", false},
        {"C:\\films\\a.avi", false},
        {"", false},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(IsStreamAddress(Case.Name), Case.Stream) << Case.Name;
    // The ten-byte view holds a NUL, so the length of the view is used, not a C-string length, and
    // the NUL makes it no stream.
    EXPECT_FALSE(IsStreamAddress(std::string_view("http://a\0b", 10)));
}

TEST(StreamAddress, DisplayNameIsTheLastComponentOrTheHost)
{
    // The name is the last non-empty path component, with query and fragment removed; with no path
    // it is host:port.
    const std::pair<const char*, const char*> Cases[] = {
        {"http://127.0.0.1:8000/live/radio.mp3", "radio.mp3"},
        {"http://127.0.0.1:8000/live/", "live"},
        {"http://radio.example:8000/", "radio.example:8000"},
        {"http://radio.example", "radio.example"},
        {"https://host/list.m3u8?token=a/b#x", "list.m3u8"},
    };
    for (const auto& [Address, Name] : Cases)
        EXPECT_EQ(StreamDisplayName(Address), Name) << Address;
}
