/*
 * Tests the ZIP reading path. Archives made by TZipWriter, and byte-level ones from BuildZip, go
 * through TPKZIP for the index and extraction and through TZIPStrPack for opening members as
 * streams, often behind a TCachedStream. The ZipIndex and ZipContent suites pair a member list and
 * options with the expected names or content, covering data descriptors, missing central
 * directories, stray bytes and damaged deflate data. ZipLimits gives each test a log file, so the
 * refusal of oversized declared sizes can be checked in the log text. The last tests cover folder
 * packs and OpenSkinPack choosing between a folder and an archive.
 */
#include "CachedStream.h"
#include "MultiLog.h"
#include "StrPack.h"
#include "ZipFixture.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Reads from the current position to the end. The buffer is sized by Size() - Position() and then
// shrunk to the count Read returns, so a short read yields a shorter string.
std::string ReadAll(TStream& Stream)
{
    std::string Text(static_cast<size_t>(Stream.Size() - Stream.Position()), '\0');
    Text.resize(static_cast<size_t>(Stream.Read(Text.data(), static_cast<int64_t>(Text.size()))));
    return Text;
}

// "(none)" marks a null stream, which tells it apart from an empty member. Every stream that does
// open must start at position 0.
std::string OpenText(TStreamPack& Pack, std::string_view Name)
{
    auto Stream = Pack.Open(Name);
    if (!Stream)
        return "(none)";
    EXPECT_EQ(Stream->Position(), 0);
    return ReadAll(*Stream);
}

// Text that compresses but not to nothing.
std::string Sample(size_t Length, unsigned Seed = 1)
{
    // The same Seed always gives the same text. The varying IDs keep deflate from shrinking the
    // text to almost nothing, and the last line is cut so the length is exactly Length.
    std::string Text;
    unsigned X = Seed;
    while (Text.size() < Length) {
        // Linear congruential step; unsigned arithmetic wraps modulo 2^32, and X >> 20 keeps the
        // high bits, which vary more.
        X = X * 1103515245u + 12345u;
        Text += "<Button ID=\"B" + std::to_string(X >> 20) + "\" Link=\"Player.Play\"/>\n";
    }
    Text.resize(Length);
    return Text;
}

std::vector<std::string> Names(TPKZIP& Zip)
{
    std::vector<std::string> Result;
    for (const TZIPEntry& Entry : Zip.Entries())
        Result.push_back(Entry.FileName);
    return Result;
}

TEST(ZipPack, WriterArchivesReadBackThroughTheCachedStream)
{
    const std::string Big = Sample(100000);  // larger than the cache blocks
    TMemoryStream Archive;
    TZipWriter Writer(&Archive);
    ASSERT_TRUE(Writer.AddMember("interface.xml", "<Skin/>", TZipMethod::Deflated));
    ASSERT_TRUE(Writer.AddMember("img/main.bmp", Big, TZipMethod::Deflated));
    ASSERT_TRUE(Writer.AddMember("raw.bin", Big, TZipMethod::Stored));
    ASSERT_TRUE(Writer.AddMember("empty", "", TZipMethod::Deflated));
    ASSERT_TRUE(Writer.Finish());
    EXPECT_FALSE(Writer.AddMember("late", "x", TZipMethod::Stored));

    // The pack reads from the stream position, as ArchiveIsReadFromTheStreamPosition shows, so the
    // writer's end position must be rewound first.
    Archive.SetPosition(0);
    // 100000 bytes span several 16384-byte cache blocks, so both extraction and stored reads cross
    // block boundaries.
    TCachedStream Cached(&Archive, 16384, 2);
    TZIPStrPack Pack(&Cached);
    EXPECT_EQ(Names(Pack.Zip()), (std::vector<std::string>{"interface.xml", "img/main.bmp", "raw.bin", "empty"}));
    EXPECT_EQ(Pack.Zip().Entries()[1].Method, 8);
    EXPECT_EQ(Pack.Zip().Entries()[2].Method, 0);
    // Names are matched ignoring case, both here and in the later "img/MAIN.bmp".
    EXPECT_EQ(OpenText(Pack, "INTERFACE.XML"), "<Skin/>");
    EXPECT_EQ(OpenText(Pack, "img/main.bmp"), Big);
    EXPECT_EQ(OpenText(Pack, "raw.bin"), Big);
    EXPECT_EQ(OpenText(Pack, "empty"), "");
    // Subfolder members only by their stored path, separators as stored.
    EXPECT_EQ(OpenText(Pack, "main.bmp"), "");
    EXPECT_EQ(OpenText(Pack, "img\\main.bmp"), "");
    // A missing member is an empty stream, not none.
    EXPECT_EQ(OpenText(Pack, "missing.xml"), "");
    // A second open extracts again.
    EXPECT_EQ(OpenText(Pack, "img/MAIN.bmp"), Big);
}

TEST(ZipPack, WriterOutputIsAStandardArchive)
{
    // The directory and end record describe what was written: a reader that
    // goes by the central directory only (ours, on a data-descriptor member)
    // must agree with the local headers.
    TMemoryStream Archive;
    TZipWriter Writer(&Archive);
    ASSERT_TRUE(Writer.AddMember("a.txt", "alpha", TZipMethod::Stored));
    ASSERT_TRUE(Writer.AddMember("b.txt", Sample(5000), TZipMethod::Deflated));
    ASSERT_TRUE(Writer.Finish());
    // Assumes the archive ends with a 22-byte end record and no comment; the first ASSERT checks
    // its signature.
    const auto& Bytes = Archive.Data();
    const size_t End = Bytes.size() - 22;
    // Little-endian reads. The top byte is widened to uint32_t before the shift by 24, so it
    // cannot land in an int's sign bit.
    auto U32 = [&](size_t At) { return Bytes[At] | Bytes[At + 1] << 8 | Bytes[At + 2] << 16 | uint32_t(Bytes[At + 3]) << 24; };
    auto U16 = [&](size_t At) { return uint32_t(Bytes[At] | Bytes[At + 1] << 8); };
    ASSERT_EQ(U32(End), 0x06054B50u);
    // In the end record, offset 10 holds the total entry count, 12 the directory size and 16 the
    // directory offset; the directory must end exactly where the end record starts.
    EXPECT_EQ(U16(End + 10), 2u);
    const size_t DirectoryOffset = U32(End + 16);
    EXPECT_EQ(DirectoryOffset + U32(End + 12), End);
    ASSERT_EQ(U32(DirectoryOffset), 0x02014B50u);
    // The first central record is 46 fixed bytes plus the 5-byte name "a.txt", with no extra field
    // or comment.
    const size_t Second = DirectoryOffset + 46 + 5;
    ASSERT_EQ(U32(Second), 0x02014B50u);
    // A central record holds the local header offset at 42, the CRC at 16 and the compressed size
    // at 20; a local header holds the CRC at 14 and the compressed size at 18.
    const size_t Local = U32(Second + 42);
    EXPECT_EQ(U32(Local), 0x04034B50u);
    EXPECT_EQ(U32(Local + 18), U32(Second + 20));  // compressed size
    EXPECT_EQ(U32(Local + 14), U32(Second + 16));  // CRC-32
    std::string Text = Sample(5000);
    EXPECT_EQ(U32(Local + 14), crc32(0, reinterpret_cast<const Bytef*>(Text.data()), static_cast<uInt>(Text.size())));
}

// Clean is the expected result of TPKZIP::Open; Names lists the entries it should find, in order.
struct TIndexCase {
    const char* What;
    std::vector<TFixtureMember> Members;
    TFixtureOptions Options;
    std::vector<std::string> Names;
    bool Clean;
};

// gtest calls PrintTo to show a parameter in test output; only the description is printed.
void PrintTo(const TIndexCase& Case, std::ostream* Out)
{
    *Out << Case.What;
}

class ZipIndex : public ::testing::TestWithParam<TIndexCase> {};

TEST_P(ZipIndex, FindsTheMembers)
{
    const std::string Bytes = BuildZip(GetParam().Members, GetParam().Options);
    TMemoryStream Archive{std::string_view(Bytes)};
    TPKZIP Zip;
    EXPECT_EQ(Zip.Open(&Archive), GetParam().Clean) << GetParam().What;
    EXPECT_EQ(Names(Zip), GetParam().Names) << GetParam().What;
}

const TFixtureOptions NoDirectory{false, "", ""};

TFixtureMember Member(std::string Name, std::string Content, uint16_t Method = 0)
{
    TFixtureMember M;
    M.Name = std::move(Name);
    M.Content = std::move(Content);
    M.Method = Method;
    return M;
}

// Sets flag bit 3, so the local header carries zeros and a data descriptor follows the data.
TFixtureMember Deferred(std::string Name, std::string Content, uint16_t Method, bool Signature = true)
{
    TFixtureMember M = Member(std::move(Name), std::move(Content), Method);
    M.Descriptor = true;
    M.DescriptorSignature = Signature;
    return M;
}

// Stray runs of 8 and 4 bytes keep every header on a 4-byte step, while a 3-byte prefix hides all
// members and Open reports failure. In the "cut short" case, the trailing "zz" leaves too few
// bytes for the next signature read.
INSTANTIATE_TEST_SUITE_P(Archives, ZipIndex, ::testing::Values(
    TIndexCase{"plain", {Member("a", "1"), Member("b", "22", 8)}, {}, {"a", "b"}, true},
    TIndexCase{"stray bytes in 4-byte steps before and between",
               {Member("a", "1234"), Member("b", "5678")}, {true, "JUNKjunk", "XXXX"}, {"a", "b"}, true},
    TIndexCase{"a prefix off the 4-byte grid hides every member",
               {Member("a", "1234")}, {true, "abc", ""}, {}, false},
    TIndexCase{"no central directory, stream ends on a member", {Member("a", "1234")}, NoDirectory, {"a"}, true},
    TIndexCase{"cut short inside a signature", {Member("a", "1234")}, {false, "", "zz"}, {"a"}, false},
    TIndexCase{"data descriptors with signature, sized by the central directory",
               {Deferred("a", Sample(3000), 8), Deferred("b", "stored!", 0), Member("c", "x")}, {}, {"a", "b", "c"}, true},
    TIndexCase{"data descriptors without signature",
               {Deferred("a", Sample(3000), 8, false), Deferred("b", "stored!", 0, false), Member("c", "x")}, {},
               {"a", "b", "c"}, true},
    TIndexCase{"deflated data descriptor member without central directory",
               {Deferred("a", Sample(3000), 8), Member("c", "x")}, NoDirectory, {"a", "c"}, true},
    TIndexCase{"extra fields are skipped", {[] { auto M = Member("a", "1"); M.Extra = "UT\x05\x00" "12345"; return M; }(),
                                            Member("b", "2")}, {}, {"a", "b"}, true}));

struct TContentCase {
    const char* What;
    std::vector<TFixtureMember> Members;
    TFixtureOptions Options;
    std::string Name;
    std::string Content;
};

void PrintTo(const TContentCase& Case, std::ostream* Out)
{
    *Out << Case.What;
}

class ZipContent : public ::testing::TestWithParam<TContentCase> {};

TEST_P(ZipContent, OpensTheMember)
{
    const std::string Bytes = BuildZip(GetParam().Members, GetParam().Options);
    TMemoryStream Archive{std::string_view(Bytes)};
    // Each content case reads through the cache as well as the memory stream.
    TCachedStream Cached(&Archive, 16384, 2);
    TZIPStrPack Pack(&Cached);
    EXPECT_EQ(OpenText(Pack, GetParam().Name), GetParam().Content) << GetParam().What;
}

// Passing no Declared value clears DeclaredSize, so the size becomes Content's length again.
TFixtureMember WithPacked(TFixtureMember M, std::string Packed, std::optional<uint32_t> Declared = {})
{
    M.Packed = std::move(Packed);
    M.DeclaredSize = Declared;
    return M;
}

// Seed 7 gives text different from the default-seed samples used elsewhere.
const std::string Text3000 = Sample(3000, 7);
const std::string Deflated3000 = RawDeflate(Text3000);

// A damaged member still yields its declared size: the bytes that decode or were stored are kept,
// and the rest is filled with '?'. In the last case the header claims 3 packed bytes and 6 real
// ones. The same-name case shows members joined even with another member between them.
INSTANTIATE_TEST_SUITE_P(Members, ZipContent, ::testing::Values(
    TContentCase{"stored", {Member("a.txt", "raw bytes")}, {}, "a.txt", "raw bytes"},
    TContentCase{"deflated", {Member("a.txt", Text3000, 8)}, {}, "A.TXT", Text3000},
    TContentCase{"same name ignoring case concatenates in archive order",
                 {Member("Skin.xml", "one|"), Member("x", "no"), Member("SKIN.XML", "two", 8)}, {}, "skin.xml", "one|two"},
    TContentCase{"unsupported method gives ? bytes of the declared size", {Member("a", "12345", 12)}, {}, "a", "?????"},
    TContentCase{"deflated data descriptor member, central directory",
                 {Deferred("a", Text3000, 8), Member("b", "x")}, {}, "a", Text3000},
    TContentCase{"stored data descriptor member, central directory",
                 {Deferred("a", "stored data", 0, false), Member("b", "x")}, {}, "a", "stored data"},
    TContentCase{"member after data descriptor members", {Deferred("a", Text3000, 8), Member("b", "after")}, {}, "b", "after"},
    TContentCase{"deflated data descriptor member without central directory",
                 {Deferred("a", Text3000, 8), Member("b", "x")}, NoDirectory, "a", Text3000},
    // A stored DEFLATE block (level 0) has a 5-byte header: 9 packed bytes
    // hold the first 4 content bytes.
    TContentCase{"truncated deflate keeps its prefix and fills ?",
                 {WithPacked(Member("a", "abcdefgh", 8), RawDeflate("abcdefgh", 0).substr(0, 9))}, {}, "a", "abcd????"},
    TContentCase{"decoding beyond the declared size is cut",
                 {WithPacked(Member("a", "abcdefgh", 8), RawDeflate("abcdefgh"), 5)}, {}, "a", "abcde"},
    TContentCase{"garbage deflate data gives ?",
                 {WithPacked(Member("a", "abc", 8), "\xFF\xFF\xFF\xFF", 3)}, {}, "a", "???"},
    TContentCase{"stored member cut by the end of the archive",
                 {WithPacked(Member("a", "abcdef"), "abc", 6)}, NoDirectory, "a", "abc???"}));

TEST(ZipPack, ArchiveIsReadFromTheStreamPosition)
{
    const std::string Bytes = "PREFIX" + BuildZip({Member("a", "1")});
    TMemoryStream Archive{std::string_view(Bytes)};
    // The first 6 bytes are not part of the archive; reading starts at the stream position, so
    // offsets count from there.
    Archive.SetPosition(6);
    TZIPStrPack Pack(&Archive);
    EXPECT_EQ(OpenText(Pack, "a"), "1");
}

TEST(ZipPack, DataDescriptorMemberBehindAPrefix)
{
    // Central directory offsets count from the archive's own start.
    const std::string Bytes = "PREFIX" + BuildZip({Deferred("a", Text3000, 8), Member("b", "x")});
    TMemoryStream Archive{std::string_view(Bytes)};
    Archive.SetPosition(6);
    TZIPStrPack Pack(&Archive);
    EXPECT_EQ(OpenText(Pack, "a"), Text3000);
    EXPECT_EQ(OpenText(Pack, "b"), "x");
}

// Each test gets its own temporary folder and log file. TearDown stops logging before it removes
// the folder.
class ZipLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char Pattern[] = "/tmp/valmora-zip-XXXXXX";
        ASSERT_NE(::mkdtemp(Pattern), nullptr);
        Folder = Pattern;
        LogPath = Folder + "/valmora.log";
        // Creates or empties the log file before logging starts.
        std::ofstream(LogPath).flush();
        LogStart(LogPath);
    }
    void TearDown() override
    {
        LogShutdown();
        std::filesystem::remove_all(Folder);
    }
    std::string Log()
    {
        std::ifstream In(LogPath, std::ios::binary);
        std::stringstream S;
        S << In.rdbuf();
        return S.str();
    }
    std::string Folder;
    std::string LogPath;
};

// bomb.bmp claims 0xFFFFFFFF bytes from a few packed bytes, odd.bin claims almost as much under
// the unknown method 99, and ok.txt is an ordinary member that must not be logged.
TEST_F(ZipLimits, DeclaredSizesBeyondWhatTheDataCanHoldAreRefusedAndLogged)
{
    const std::string Packed = RawDeflate("abc");
    const std::string Bytes = BuildZip({WithPacked(Member("bomb.bmp", "", 8), Packed, 0xFFFFFFFF),
                                        WithPacked(Member("odd.bin", "", 99), "xy", 0xFFFFFFF0),
                                        Member("ok.txt", "fine")});
    TMemoryStream Archive{std::string_view(Bytes)};
    TZIPStrPack Pack(&Archive);
    // The cap on content depends on the packed size, not on the claim: packed bytes times
    // MaxExpansion plus ExpansionSlack.
    const int64_t Limit = static_cast<int64_t>(Packed.size()) * TPKZIP::MaxExpansion + TPKZIP::ExpansionSlack;
    const std::string Bomb = OpenText(Pack, "bomb.bmp");
    ASSERT_EQ(static_cast<int64_t>(Bomb.size()), Limit);
    // The real data "abc" is decoded, then '?' fills the rest up to the cap.
    EXPECT_EQ(Bomb.substr(0, 4), "abc?");
    // odd.bin's two packed bytes give a cap of 2 * MaxExpansion + ExpansionSlack.
    EXPECT_EQ(static_cast<int64_t>(OpenText(Pack, "odd.bin").size()), 2 * TPKZIP::MaxExpansion + TPKZIP::ExpansionSlack);
    EXPECT_EQ(OpenText(Pack, "ok.txt"), "fine");
    const std::string Text = Log();
    EXPECT_NE(Text.find("TPKZIP.Extract! bomb.bmp: declared size 4294967295 refused, content cut to " +
                        std::to_string(Limit) + " bytes"), std::string::npos);
    EXPECT_NE(Text.find("TPKZIP.Extract! odd.bin: declared size"), std::string::npos);
    EXPECT_EQ(Text.find("ok.txt"), std::string::npos);
}

TEST(ZipPack, CompressedSizeBeyondTheArchiveIsBoundByTheStream)
{
    // The local header claims 4 GB of packed data; only what the stream
    // holds is read and the content is capped by it.
    std::string Bytes = BuildZip({WithPacked(Member("a", "", 8), RawDeflate("hello"), 0x7FFFFFFF)}, NoDirectory);
    // With no prefix, the only local header starts at byte 0, and bytes 18 to 21 are its
    // compressed size, now 0xFFFFFFFF.
    Bytes[18] = Bytes[19] = Bytes[20] = Bytes[21] = '\xFF';  // compressed size
    TMemoryStream Archive{std::string_view(Bytes)};
    TPKZIP Zip;
    EXPECT_FALSE(Zip.Open(&Archive));  // the skip ran past the end
    ASSERT_EQ(Zip.Entries().size(), 1u);
    // Held is what the stream really has after the data start; the cap is computed from it instead
    // of from the claimed size.
    const int64_t Held = static_cast<int64_t>(Bytes.size()) - Zip.Entries()[0].DataOffset;
    EXPECT_EQ(Zip.ContentLimit(Zip.Entries()[0]), Held * TPKZIP::MaxExpansion + TPKZIP::ExpansionSlack);
    Zip.Extract(0);
    const auto& Content = Zip.Entries()[0].Content;
    // Only the first 6 bytes are checked: "hello" and the first '?' of the fill.
    EXPECT_EQ(std::string(Content.begin(), Content.begin() + 6), "hello?");
}

// A null stream gives no entries, an empty stream from the ZIP pack, and nullptr from the base
// TStreamPack.
TEST(ZipPack, NoStreamGivesNoMembers)
{
    TPKZIP Zip;
    EXPECT_FALSE(Zip.Open(nullptr));
    TZIPStrPack Pack(nullptr);
    EXPECT_EQ(OpenText(Pack, "a"), "");
    TStreamPack Base;
    EXPECT_EQ(Base.Open("a"), nullptr);
}

TEST(DirPack, OpensFilesUnderTheDirectory)
{
    char Pattern[] = "/tmp/valmora-dir-XXXXXX";
    ASSERT_NE(::mkdtemp(Pattern), nullptr);
    const std::string Folder = Pattern;
    std::filesystem::create_directory(Folder + "/img");
    std::ofstream(Folder + "/interface.xml", std::ios::binary) << "<Skin/>";
    std::ofstream(Folder + "/img/a.bmp", std::ios::binary) << "BM";
    // The folder path is tried with and without a trailing slash. Unlike the ZIP pack, a missing
    // file gives no stream at all.
    for (const std::string& Directory : {Folder, Folder + "/"}) {
        TDirStrPack Pack(Directory);
        EXPECT_EQ(OpenText(Pack, "interface.xml"), "<Skin/>");
        EXPECT_EQ(OpenText(Pack, "img/a.bmp"), "BM");
        EXPECT_EQ(OpenText(Pack, "missing.xml"), "(none)");
        EXPECT_EQ(OpenText(Pack, "img"), "(none)");  // a folder is no member
    }
    std::filesystem::remove_all(Folder);
}

TEST(SkinPack, AFolderAZipArchiveOrNothing)
{
    char Pattern[] = "/tmp/valmora-skinpack-XXXXXX";
    ASSERT_NE(::mkdtemp(Pattern), nullptr);
    const std::string Folder = Pattern;
    std::filesystem::create_directory(Folder + "/Plain");
    std::ofstream(Folder + "/Plain/interface.xml", std::ios::binary) << "<Skin>folder</Skin>";
    std::ofstream(Folder + "/Packed.zip", std::ios::binary)
        << BuildZip({Member("interface.xml", "<Skin>zip</Skin>", 8), Member("img/a.bmp", "BM")});

    // OpenSkinPack opens a folder as a folder pack and a .zip file as an archive pack; a missing
    // path gives nothing.
    const auto Plain = OpenSkinPack(Folder + "/Plain");
    ASSERT_TRUE(Plain);
    EXPECT_EQ(OpenText(*Plain, "interface.xml"), "<Skin>folder</Skin>");
    const auto Packed = OpenSkinPack(Folder + "/Packed.zip");
    ASSERT_TRUE(Packed);
    EXPECT_EQ(OpenText(*Packed, "INTERFACE.XML"), "<Skin>zip</Skin>");
    EXPECT_EQ(OpenText(*Packed, "img/a.bmp"), "BM");
    EXPECT_FALSE(OpenSkinPack(Folder + "/missing.zip"));
    std::filesystem::remove_all(Folder);
}

}  // namespace
