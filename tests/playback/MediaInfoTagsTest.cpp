// The ID3 reader and the MPEG audio frame helpers on tags and frames written
// byte by byte: every version, encoding and flag the reader honours, and the
// bounds that keep a hostile tag cheap.
#include "MediaInfoMpeg.h"
#include "MediaInfoTags.h"
#include "TagBytes.h"

#include <gtest/gtest.h>

namespace {

// Read is what ReadID3v2 must return. Expected is checked field by field even when Read is false,
// so a refused tag must leave every field empty.
struct TTagCase {
    const char* Name;
    std::vector<uint8_t> Data;
    bool Read;
    TMediaTags Expected;
};

// Takes artist before title, the reverse of the ID3v1 helper's title-first order, and leaves the
// trailing fields empty by default.
TMediaTags Tags(std::string Artist, std::string Title, std::string Album = "", std::string Track = "",
                std::string Date = "")
{
    return {std::move(Artist), std::move(Title), std::move(Album), std::move(Track), std::move(Date)};
}

// Checks each field on its own so a failure names the field, with Name telling which case it came
// from.
void ExpectTags(const TMediaTags& Got, const TMediaTags& Expected, const char* Name)
{
    EXPECT_EQ(Got.Artist, Expected.Artist) << Name;
    EXPECT_EQ(Got.Title, Expected.Title) << Name;
    EXPECT_EQ(Got.Album, Expected.Album) << Name;
    EXPECT_EQ(Got.Track, Expected.Track) << Name;
    EXPECT_EQ(Got.Date, Expected.Date) << Name;
}

TEST(ID3v2, VersionsEncodingsAndFrameFlags)
{
    // A text frame whose size needs more than 7 bits (lower case, so that no
    // byte inside it looks like a frame id).
    const std::string Long(300, 'x');
    // Text comes back as UTF-8 whatever the frame's encoding: Latin-1 0xE9 becomes C3 A9, and each
    // 0xFF becomes C3 BF. A compressed, encrypted or oversized frame is stepped over and reading
    // goes on with the next one. A frame running past the tag, padding, or a refused header stops
    // it. At 300 bytes, Long gets a synchsafe size that differs from its plain one, so the
    // plain-size case shows the reader going on after either form.
    const TTagCase Cases[] = {
        {"2.2 three-letter frames",
         ID3v2(2, Concat(Concat(Concat(ID3Frame(2, "TP1", Latin1("Artist")), ID3Frame(2, "TT2", Latin1("Title"))),
                                Concat(ID3Frame(2, "TAL", Latin1("Album")), ID3Frame(2, "TRK", Latin1("3")))),
                         ID3Frame(2, "TYE", Latin1("1999")))),
         true, Tags("Artist", "Title", "Album", "3", "1999")},
        {"2.3 UTF-16 with either byte order, Latin-1",
         ID3v2(3, Concat(Concat(ID3Frame(3, "TPE1", Utf16("Little", false, true)),
                                ID3Frame(3, "TIT2", Utf16("Big", true, true))),
                         Concat(ID3Frame(3, "TALB", Latin1("Caf\xE9")), ID3Frame(3, "TYER", Latin1("2001"))))),
         true, Tags("Little", "Big", "Caf\xC3\xA9", "", "2001")},
        {"2.4 UTF-8, UTF-16 big-endian, synchsafe sizes, recording time",
         ID3v2(4, Concat(Concat(ID3Frame(4, "TXXX", Latin1(Long)), ID3Frame(4, "TIT2", Utf8("Gr\xC3\xBC\xC3\x9F" "e"))),
                         Concat(Concat(ID3Frame(4, "TPE1", Utf16("BE", true, false)), ID3Frame(4, "TRCK", Latin1("5/12"))),
                                ID3Frame(4, "TDRC", Latin1("2021-03-04"))))),
         true, Tags("BE", "Gr\xC3\xBC\xC3\x9F" "e", "", "5/12", "2021-03-04")},
        {"2.4 with a plain size some writers store",
         ID3v2(4, Concat(ID3Frame(4, "TXXX", Latin1(Long), 0, 0, true), ID3Frame(4, "TIT2", Latin1("After")))),
         true, Tags("", "After")},
        {"2.4 only the first of several values",
         ID3v2(4, ID3Frame(4, "TPE1", Utf8(std::string("One\0Two", 7)))), true, Tags("One", "")},
        {"2.3 unsynchronised as a whole",
         ID3v2(3, Unsynchronised(Concat(ID3Frame(3, "TIT2", Latin1("\xFF\xFF" "A")), ID3Frame(3, "TPE1", Latin1("Next")))),
               20, 0x80),
         true, Tags("Next", "\xC3\xBF\xC3\xBF" "A")},
        {"2.4 frame unsynchronised on its own, with a data length indicator",
         ID3v2(4, Concat(ID3Frame(4, "TIT2", Concat(Synchsafe(4), Unsynchronised(Latin1("\xFF" "AB"))), 0, 0x03),
                         ID3Frame(4, "TPE1", Latin1("P")))),
         true, Tags("P", "\xC3\xBF" "AB")},
        {"2.3 extended header",
         ID3v2(3, Concat(Bytes({0, 0, 0, 6, 0, 0, 0, 0, 0, 0}), ID3Frame(3, "TIT2", Latin1("X"))), 20, 0x40), true,
         Tags("", "X")},
        {"2.4 extended header",
         ID3v2(4, Concat(Concat(Synchsafe(6), Bytes({1, 0})), ID3Frame(4, "TIT2", Latin1("Y"))), 20, 0x40), true,
         Tags("", "Y")},
        {"2.3 compressed and encrypted frames skipped, grouping byte dropped",
         ID3v2(3, Concat(Concat(ID3Frame(3, "TPE1", Latin1("zlib"), 0, 0x80), ID3Frame(3, "TALB", Latin1("secret"), 0, 0x40)),
                         ID3Frame(3, "TIT2", Concat(Bytes({7}), Latin1("Grouped")), 0, 0x20))),
         true, Tags("", "Grouped")},
        {"2.4 compressed frame skipped", ID3v2(4, ID3Frame(4, "TIT2", Latin1("zlib"), 0, 0x08)), true, Tags("", "")},
        {"a picture far larger than any text is stepped over",
         ID3v2(3, Concat(ID3Frame(3, "APIC", std::vector<uint8_t>(200000, 0xFF)), ID3Frame(3, "TIT2", Latin1("Behind")))),
         true, Tags("", "Behind")},
        {"a text frame over the size bound is skipped",
         ID3v2(3, Concat(ID3Frame(3, "TIT2", Latin1(std::string(ID3MaxTextFrame + 10, 'x'))), ID3Frame(3, "TPE1", Latin1("Ok")))),
         true, Tags("Ok", "")},
        {"the band stands in for a missing artist",
         ID3v2(3, Concat(ID3Frame(3, "TPE2", Latin1("Band")), ID3Frame(3, "TIT2", Latin1("T")))), true, Tags("Band", "T")},
        {"but not for an artist that is there",
         ID3v2(3, Concat(ID3Frame(3, "TPE2", Latin1("Band")), ID3Frame(3, "TPE1", Latin1("Lead")))), true, Tags("Lead", "")},
        {"a frame running past the tag ends it; earlier frames count",
         Concat(Concat(Bytes({'I', 'D', '3', 3, 0, 0}), Synchsafe(30)),
                Concat(ID3Frame(3, "TIT2", Latin1("Kept")), Concat(Concat(Text("TPE1"), BigEndian32(1000)), Text("\0\0Lost!")))),
         true, Tags("", "Kept")},
        {"padding ends the frames",
         ID3v2(3, Concat(Concat(ID3Frame(3, "TIT2", Latin1("Before")), std::vector<uint8_t>(10, 0)), ID3Frame(3, "TPE1", Latin1("After")))),
         true, Tags("", "Before")},
        {"a compressed 2.2 tag is a tag without frames", ID3v2(2, ID3Frame(2, "TT2", Latin1("T")), 20, 0x40), true,
         Tags("", "")},
        {"a tag claiming more than the file holds is not read",
         Concat(Concat(Bytes({'I', 'D', '3', 3, 0, 0}), Synchsafe(5000)), ID3Frame(3, "TIT2", Latin1("T"))), false,
         Tags("", "")},
        {"version 5 is no tag", ID3v2(5, ID3Frame(4, "TIT2", Latin1("T"))), false, Tags("", "")},
        {"a size that is not synchsafe is no tag",
         Concat(Bytes({'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0x80}), ID3Frame(3, "TIT2", Latin1("T"))), false, Tags("", "")},
    };
    // Each case reads from offset 0 into fresh, empty tags.
    for (const TTagCase& Case : Cases) {
        TMemoryByteSource Source(Case.Data.data(), Case.Data.size());
        TMediaTags Got;
        EXPECT_EQ(ReadID3v2(Source, 0, Got), Case.Read) << Case.Name;
        ExpectTags(Got, Case.Expected, Case.Name);
    }
}

// The four bytes of junk mean offset 0 holds no tag. At offset 4 the tag sets only the title, and
// the artist given beforehand survives.
TEST(ID3v2, TagAtAnOffsetKeepsFieldsItDoesNotGive)
{
    const std::vector<uint8_t> Data = Concat(Text("junk"), ID3v2(3, ID3Frame(3, "TIT2", Latin1("Only title"))));
    TMemoryByteSource Source(Data.data(), Data.size());
    TMediaTags Got = Tags("Kept artist", "Old title");
    EXPECT_FALSE(ReadID3v2(Source, 0, Got));
    ASSERT_TRUE(ReadID3v2(Source, 4, Got));
    ExpectTags(Got, Tags("Kept artist", "Only title"), "offset 4");
}

TEST(ID3v2, HeaderSizes)
{
    TID3v2Header Header;
    const std::vector<uint8_t> Plain = Concat(Bytes({'I', 'D', '3', 3, 0, 0}), Synchsafe(1000));
    ASSERT_TRUE(ParseID3v2Header(Plain.data(), Plain.size(), Header));
    EXPECT_EQ(Header.BodySize, 1000);
    // The total is the 10-byte header plus the body: 1000 + 10 = 1010.
    EXPECT_EQ(Header.TotalSize(), 1010);
    // A 2.4 footer repeats the header after the body.
    const std::vector<uint8_t> Footed = Concat(Bytes({'I', 'D', '3', 4, 0, 0x10}), Synchsafe(1000));
    ASSERT_TRUE(ParseID3v2Header(Footed.data(), Footed.size(), Header));
    // The footer adds another 10 bytes: 1000 + 10 + 10 = 1020.
    EXPECT_EQ(Header.TotalSize(), 1020);
    // Nine bytes cannot hold the 10-byte header, so parsing fails before the size is looked at.
    EXPECT_FALSE(ParseID3v2Header(Plain.data(), 9, Header));
    const std::vector<uint8_t> BadRevision = Bytes({'I', 'D', '3', 3, 0xFF, 0, 0, 0, 0, 0});
    // A revision byte of 0xFF is refused even though the version before it is valid.
    EXPECT_FALSE(ParseID3v2Header(BadRevision.data(), BadRevision.size(), Header));
}

TEST(ID3v1, VersionOneAndOnePointOne)
{
    // Presetting every field to old shows which ones each parse overwrites.
    TMediaTags Got = Tags("old", "old", "old", "old", "old");
    const std::vector<uint8_t> Plain = ID3v1("Title", "Artist", "Album", "1987");
    ASSERT_TRUE(ParseID3v1(Plain.data(), Plain.size(), Got));
    ExpectTags(Got, Tags("Artist", "Title", "Album", "", "1987"), "1.0");
    // The last argument gives a track, so this tag is the 1.1 form and must yield a track of 7.
    const std::vector<uint8_t> WithTrack = ID3v1("T", "", "", "", 7);
    ASSERT_TRUE(ParseID3v1(WithTrack.data(), WithTrack.size(), Got));
    // Version 1 overwrites every field, blank ones included.
    ExpectTags(Got, Tags("", "T", "", "7", ""), "1.1");
    std::vector<uint8_t> NoTag = Plain;
    // A version 1 tag must begin with its TAG marker, so changing the first byte makes it no tag.
    NoTag[0] = 'X';
    EXPECT_FALSE(ParseID3v1(NoTag.data(), NoTag.size(), Got));
    // A version 1 tag is 128 bytes, so 127 are refused.
    EXPECT_FALSE(ParseID3v1(Plain.data(), 127, Got));

    // Read from the end of a source of at least 129 bytes.
    const std::vector<uint8_t> File = Concat(std::vector<uint8_t>(1, 0), Plain);
    TMemoryByteSource Source(File.data(), File.size());
    TMediaTags FromFile;
    EXPECT_TRUE(ReadID3v1(Source, FromFile));
    EXPECT_EQ(FromFile.Title, "Title");
    TMemoryByteSource Short(Plain.data(), Plain.size());
    // Plain alone is exactly one tag long and is refused.
    EXPECT_FALSE(ReadID3v1(Short, FromFile));
}

TEST(ID3v2, FillFromTakesOnlyMissingFields)
{
    TMediaTags Version2 = Tags("A2", "", "Al2");
    // Only the empty title, track and date are filled; artist and album keep their own values.
    Version2.FillFrom(Tags("A1", "T1", "Al1", "4", "1990"));
    ExpectTags(Version2, Tags("A2", "T1", "Al2", "4", "1990"), "fill");
}

TEST(MpegAudio, HeaderFieldsAndFrameLengths)
{
    struct TCase {
        std::vector<uint8_t> Header;
        bool Valid;
        uint32_t BitRate, SampleRate, Channels, Samples, Length;
        size_t Xing;
    };
    const TCase Cases[] = {
        {Bytes({0xFF, 0xFB, 0x90, 0x00}), true, 128000, 44100, 2, 1152, 417, 36},  // MPEG-1 III
        {Bytes({0xFF, 0xFB, 0x92, 0xC0}), true, 128000, 44100, 1, 1152, 418, 21},  // padded, mono
        {Bytes({0xFF, 0xFD, 0xA4, 0x40}), true, 192000, 48000, 2, 1152, 576, 36},  // MPEG-1 II
        {Bytes({0xFF, 0xFF, 0xE8, 0x00}), true, 448000, 32000, 2, 384, 672, 36},   // MPEG-1 I
        {Bytes({0xFF, 0xF3, 0x80, 0x00}), true, 64000, 22050, 2, 576, 208, 21},    // MPEG-2 III
        {Bytes({0xFF, 0xE3, 0x58, 0xC0}), true, 40000, 8000, 1, 576, 360, 13},     // MPEG-2.5 III, mono
        {Bytes({0xFF, 0xFB, 0xF0, 0x00}), false, 0, 44100, 2, 1152, 0, 36},        // bit-rate index 15
        {Bytes({0xFF, 0xFB, 0x00, 0x00}), false, 0, 44100, 2, 1152, 0, 36},        // free format
        {Bytes({0xFF, 0xEB, 0x90, 0x00}), false, 0, 0, 2, 576, 0, 21},             // reserved version
        {Bytes({0xFF, 0xF9, 0x9C, 0x00}), false, 0, 0, 2, 0, 0, 36},               // reserved layer and rate
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TMpegAudioHeader H = DecodeMpegAudioHeader(Cases[I].Header.data());
        // Invalid headers still report the fields they could decode, such as sample rate and
        // channels, but report a zero bit rate and a zero frame length.
        EXPECT_EQ(H.Valid(), Cases[I].Valid) << I;
        EXPECT_EQ(H.BitRate, Cases[I].BitRate) << I;
        EXPECT_EQ(H.SampleRate, Cases[I].SampleRate) << I;
        EXPECT_EQ(H.Channels, Cases[I].Channels) << I;
        EXPECT_EQ(H.SamplesPerFrame(), Cases[I].Samples) << I;
        EXPECT_EQ(H.FrameLength(), Cases[I].Length) << I;
        EXPECT_EQ(H.XingOffset(), Cases[I].Xing) << I;
    }
}

TEST(MpegAudio, SyncSearchWantsASecondFrame)
{
    const std::vector<uint8_t> Header = Bytes({0xFF, 0xFB, 0x90, 0x00});
    const std::vector<uint8_t> Frames = MpegFrames(Header, 417, 3);
    // A lone sync pattern in the padding is passed over.
    const std::vector<uint8_t> Data = Concat(Concat(std::vector<uint8_t>(100, 0), Concat(Header, std::vector<uint8_t>(50, 0))), Frames);
    // The sync pattern at 100 has no frame 417 bytes after it, so the first accepted frame is the
    // one at 100 + 4 + 50 = 154.
    EXPECT_EQ(FindMpegAudioFrame(Data.data(), Data.size(), Data.size()), 154u);
    // The search stops at its limit.
    EXPECT_EQ(FindMpegAudioFrame(Data.data(), Data.size(), 154), Data.size());
    // A frame whose follower would lie past the data is taken as it is.
    const std::vector<uint8_t> Last = Concat(std::vector<uint8_t>(10, 0), MpegFrames(Header, 417, 1));
    EXPECT_EQ(FindMpegAudioFrame(Last.data(), Last.size(), Last.size()), 10u);
    // A follower of another sample rate is no follower.
    const std::vector<uint8_t> Mixed = Concat(MpegFrames(Header, 417, 1), MpegFrames(Bytes({0xFF, 0xFB, 0x94, 0x00}), 384, 2));
    // The frame at 0 is refused because its follower at 417 has another rate. The one at 417 is
    // accepted, as a frame of its own rate follows 384 bytes later.
    EXPECT_EQ(FindMpegAudioFrame(Mixed.data(), Mixed.size(), Mixed.size()), 417u);
    const std::vector<uint8_t> Nothing(5000, 0xFF);
    // The bytes FF FF FF FF carry bit-rate index 15, the invalid row of the header table, so no
    // offset starts a frame and the data size comes back.
    EXPECT_EQ(FindMpegAudioFrame(Nothing.data(), Nothing.size(), Nothing.size()), Nothing.size());
}

TEST(MpegAudio, VariableRateHeaders)
{
    // Builds a 200-byte frame of zeros with the header at its start and the given tag bytes copied
    // in at At.
    auto Frame = [](std::vector<uint8_t> Header, size_t At, std::vector<uint8_t> Tag) {
        std::vector<uint8_t> F(200, 0);
        std::copy(Header.begin(), Header.end(), F.begin());
        std::copy(Tag.begin(), Tag.end(), F.begin() + static_cast<std::ptrdiff_t>(At));
        return F;
    };
    const std::vector<uint8_t> Stereo1 = Bytes({0xFF, 0xFB, 0x90, 0x00});
    const std::vector<uint8_t> Mono1 = Bytes({0xFF, 0xFB, 0x90, 0xC0});
    const std::vector<uint8_t> Stereo2 = Bytes({0xFF, 0xF3, 0x80, 0x00});
    // The Xing layout as the reader expects it: the four-byte id, then flags, frame count and byte
    // count, each big-endian.
    const auto XingFrames = [](const char* Id, uint32_t Flags, uint32_t Frames, uint32_t Bytes) {
        return Concat(Concat(Text(std::string_view(Id, 4)), BigEndian32(Flags)), Concat(BigEndian32(Frames), BigEndian32(Bytes)));
    };
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Data;
        uint32_t Frames, Bytes;
    };
    // Flag bit 1 marks the frame count and bit 2 the byte count. Flags of 3 give both, 1 leaves
    // bytes at 0, and 2 alone reports nothing because no frame count is there. The reader also
    // looks at offset 36 in a mono frame. VBRI holds its byte count before its frame count, the
    // reverse of Xing.
    const TCase Cases[] = {
        {"Xing, MPEG-1 stereo", Frame(Stereo1, 36, XingFrames("Xing", 3, 1000, 50000)), 1000, 50000},
        {"Info, MPEG-1 mono at 21", Frame(Mono1, 21, XingFrames("Info", 1, 77, 0)), 77, 0},
        {"Xing, MPEG-2 stereo at 21", Frame(Stereo2, 21, XingFrames("Xing", 1, 55, 0)), 55, 0},
        {"Xing where MPEG-1 stereo keeps it, in a mono frame", Frame(Mono1, 36, XingFrames("Xing", 1, 9, 0)), 9, 0},
        {"Xing without the frame-count flag", Frame(Stereo1, 36, XingFrames("Xing", 2, 1000, 50000)), 0, 0},
        {"VBRI", Frame(Stereo1, 36, Concat(Text("VBRI\0\1\0\0\0\0"), Concat(BigEndian32(4000), BigEndian32(321)))), 321, 4000},
        {"none", Frame(Stereo1, 36, Text("LAME")), 0, 0},
    };
    for (const TCase& Case : Cases) {
        const TMpegVbrInfo Info = ReadMpegVbrHeader(Case.Data.data(), Case.Data.size(), DecodeMpegAudioHeader(Case.Data.data()));
        EXPECT_EQ(Info.Frames, Case.Frames) << Case.Name;
        EXPECT_EQ(Info.Bytes, Case.Bytes) << Case.Name;
    }
    // A frame cut short before its header's fields reads as none.
    const std::vector<uint8_t> Cut = Frame(Stereo1, 36, XingFrames("Xing", 1, 5, 0));
    // Only 44 bytes are passed, ending right after the id and flags at 36 + 4 + 4, so the frame
    // count lies past the data and reads as 0.
    EXPECT_EQ(ReadMpegVbrHeader(Cut.data(), 44, DecodeMpegAudioHeader(Cut.data())).Frames, 0u);
}

}  // namespace
