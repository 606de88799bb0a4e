/*
 * Checks how media files are identified and described, from byte patterns built in memory or
 * written to temporary files. Bytes go either through TMediaInformer over a memory stream, which
 * yields only format, artist and title, or through TMediaInfo over a TCachedFile reader.
 * TMediaInfo fills format, size, streams, tags and duration in RetreiveInfo, and ReplaceTAGs then
 * renders them into templates. A translator and a TMediaDetector can be set beforehand; small
 * detector subclasses here count calls or supply fixed streams and tags. Durations are counted at
 * ten million units per second, so 250 s is 2 500 000 000.
 */
#include "MediaInfo.h"
#include "AVIParser.h"
#include "TagBytes.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

// A 128 kbit/s, 44.1 kHz MPEG-1 layer III frame header (stereo).
const std::vector<uint8_t> Mp3Header = Bytes({0xFF, 0xFB, 0x90, 0x00});

// The three informer results a case compares, copied out so the informer and its stream can be
// dropped before the check.
struct TInformed {
    std::string Format, Artist, Title;
};

// Identifies the bytes without touching the file system, so a case checks only the informer's own
// reading of the header and tags.
TInformed Inform(const std::vector<uint8_t>& Data)
{
    TMemoryStream Stream(Data);
    TMediaInformer Informer(Stream);
    Informer.Identify();
    return {Informer.Format, Informer.Artist, Informer.Title};
}

// The media information of bytes written to a file named Name.
struct TInfoOf {
    // Members are built in declaration order: the file must exist before the reader opens its
    // path, and the reader before the info that reads through it.
    TTempFile File;
    TCachedFile Reader;
    TMediaInfo Info;
    TInfoOf(const std::vector<uint8_t>& Data, std::string_view Suffix = ".bin")
        : File(Suffix, Data), Reader(File.Path()), Info(Reader)
    {
        // Reading here lets each test inspect the result at once; callers never see an unread
        // TMediaInfo.
        Info.RetreiveInfo();
    }
};

// Each head is checked twice, through the in-memory informer and through DetectFormat on a file
// without RetreiveInfo, because the two paths may disagree.
TEST(MediaInformer, RecognitionTable)
{
    // Builds a RIFF/CDXA head: "fmt " sits at byte 12, zeros run to byte 36, "data" fills bytes 36
    // to 39, zeros to 44, and twelve fixed bytes follow from byte 44.
    std::vector<uint8_t> VideoCD = Text("RIFF\0\0\0\0CDXAfmt ");
    VideoCD.resize(36, 0);
    VideoCD = Concat(VideoCD, Text("data"));
    VideoCD.resize(44, 0);
    VideoCD = Concat(VideoCD, Bytes({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    struct TCase {
        std::vector<uint8_t> Head;
        std::string Informer;  // TMediaInformer
        std::string Info;      // TMediaInfo.DetectFormat
    };
    // An unrecognised head gives an empty name from the informer but "Unknown" from DetectFormat;
    // a bare ID3 header counts as MPEG audio only to the informer; a truncated "RIFF" and an empty
    // file must not be recognised.
    const TCase Cases[] = {
        {Text("RIFFxxxxAVI LIST"), "AVI", "AVI"},
        {Text("RIFFxxxxWAVEfmt "), "WAV", "WAV"},
        {Text("FORMxxxxAIFF"), "AIFF", "AIFF"},
        {Text("FORMxxxxAIFC"), "AIFC", "AIFC"},
        {Bytes({0, 0, 1, 0xBA, 0x21, 0, 1, 0, 1, 0x80, 0, 1, 0, 0, 1, 0xBB}), "MPEG1.System", "MPEG1.System"},
        {Bytes({0, 0, 1, 0xB3, 0x14, 0, 0xF0}), "MPEG1.Video", "MPEG1.Video"},
        {Bytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66}), "ASF", "ASF"},
        {Bytes({0xD1, 0x29, 0xE2, 0xD6}), "ASF", "ASF"},
        {VideoCD, "MPEG1.VideoCD", "MPEG1.VideoCD"},
        {Text("\0\0\0\x20moov"), "QuickTime.Movie", "QuickTime.Movie"},
        {Text("\0\0\0\x20mdat"), "QuickTime.Movie", "QuickTime.Movie"},
        // An MPEG-2 pack header: its first byte after the start code begins with the bits 01.
        {Bytes({0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1}), "MPEG2.Program", "MPEG2.Program"},
        {Bytes({0, 0, 1, 0xBA, 0x7F, 0xFF, 0xFF}), "MPEG2.Program", "MPEG2.Program"},
        // An MPEG-1 pack stays MPEG-1 whatever its clock bits hold.
        {Bytes({0, 0, 1, 0xBA, 0x21, 0x40, 1, 0, 1, 0x80, 0, 1, 0, 0, 1, 0xBB}), "MPEG1.System", "MPEG1.System"},
        {Bytes({0xFF, 0xFB, 0x90, 0x00}), "MPEG1.Audio", "MPEG1.Audio"},
        {Bytes({0xFF, 0xE3}), "MPEG1.Audio", "MPEG1.Audio"},
        {Bytes({0xFF, 0xDB}), "", "Unknown"},
        {Text("ID3\x03\0\0\0\0\0\0"), "MPEG1.Audio", "Unknown"},
        {Text("RIFF"), "", "Unknown"},
        {Text("fLaC\0\0\0\x22"), "", "Unknown"},
        {{}, "", "Unknown"},
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        EXPECT_EQ(Inform(Cases[I].Head).Format, Cases[I].Informer) << "case " << I;
        // A fresh file per case keeps one head from leaking into the next detection.
        TTempFile File(".bin", Cases[I].Head);
        TCachedFile Reader(File.Path());
        TMediaInfo Info(Reader);
        EXPECT_EQ(Info.DetectFormat(), Cases[I].Info) << "case " << I;
    }
}

// Covers Latin-1 and UTF-16 text, versions 2.2, 2.3 and 2.4, long frames, a size beyond the file,
// and a version 1 tag at the end.
TEST(MediaInformer, ReadsID3Tags)
{
    const std::vector<uint8_t> Audio = Concat(Mp3Header, std::vector<uint8_t>(400, 0x55));
    // Encoding byte 0 marks Latin-1; the expected artist shows the surrounding spaces trimmed, the
    // text cut at its NUL so "junk" is dropped, and 0xE9 re-encoded as UTF-8.
    const std::vector<uint8_t> Latin = Concat(Bytes({0}), Text("  Caf\xE9 Artist  \0junk"));
    const std::vector<uint8_t> Title = Concat(Bytes({0}), Text("The Title"));
    // Encoding byte 1 with a little-endian byte order mark; the title comes back as UTF-8, with
    // the trailing zero pair ending the text.
    const std::vector<uint8_t> Utf16 = Bytes({1, 0xFF, 0xFE, 'S', 0, 0xF6, 0, 'n', 0, 'g', 0, 0, 0});
    struct TCase {
        std::vector<uint8_t> Data;
        TInformed Expected;
    };
    // The second case has no artist because an album frame is not read as the artist; the last
    // shows a version 1 tag is ignored behind an AVI head.
    const TCase Cases[] = {
        {Concat(ID3v2(3, Concat(ID3v2Frame("TPE1", Latin), ID3v2Frame("TIT2", Title))), Audio),
         {"MPEG1.Audio", "Caf\xC3\xA9 Artist", "The Title"}},
        {Concat(ID3v2(3, Concat(ID3v2Frame("TALB", Title), ID3v2Frame("TIT2", Utf16))), Audio),
         {"MPEG1.Audio", "", "S\xC3\xB6ng"}},
        // Version 2.4 tags are read, and a version 1 tag behind them fills
        // what they leave out.
        {Concat(Concat(ID3v2(4, ID3Frame(4, "TPE1", Latin)), Audio), ID3v1("V1 Title", "V1 Artist")),
         {"MPEG1.Audio", "Caf\xC3\xA9 Artist", "V1 Title"}},
        // So are version 2.2 tags.
        {Concat(ID3v2(2, Concat(ID3Frame(2, "TP1", Latin), ID3Frame(2, "TT2", Title))), Audio),
         {"MPEG1.Audio", "Caf\xC3\xA9 Artist", "The Title"}},
        // A frame larger than 255 bytes is stepped over, not the end of the tag.
        {Concat(ID3v2(3, Concat(ID3v2Frame("TXXX", std::vector<uint8_t>(300, 'x')), ID3v2Frame("TIT2", Title))), Audio),
         {"MPEG1.Audio", "", "The Title"}},
        // A tag that claims more than the file holds is not read.
        {Concat(Text("ID3\x03\0\0\0\x7F\x7F\x7F"), ID3v2Frame("TIT2", Title)), {"MPEG1.Audio", "", ""}},
        // A file that starts with a frame has its version 1 tag read.
        {Concat(Audio, ID3v1("V1 Title  ", "V1 Artist")), {"MPEG1.Audio", "V1 Artist", "V1 Title"}},
        {Concat(Text("RIFFxxxxAVI "), ID3v1("T", "A")), {"AVI", "", ""}},
    };
    // All three fields are compared separately so a failure names the field and the case index.
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const TInformed Got = Inform(Cases[I].Data);
        EXPECT_EQ(Got.Format, Cases[I].Expected.Format) << "case " << I;
        EXPECT_EQ(Got.Artist, Cases[I].Expected.Artist) << "case " << I;
        EXPECT_EQ(Got.Title, Cases[I].Expected.Title) << "case " << I;
    }
}

// Only the first four bytes hold data; Truncate extends the file with zeros to 4 000 000 bytes, so
// duration must come from the file size and the header bit rate.
TEST(MediaInfo, Mp3DurationFromTheFrameHeader)
{
    TTempFile File(".mp3");
    File.Write(Mp3Header);
    File.Truncate(4000000);
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "MPEG1.Audio");
    EXPECT_EQ(Info.FileSize, 4000000);
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    const TAudioStreamInfo& Audio = Info.AudioStreams[0];
    EXPECT_EQ(Audio.FormatTag, 0x50);
    EXPECT_EQ(Audio.BitRate, 128000u);
    EXPECT_EQ(Audio.SampleRate, 44100u);
    EXPECT_EQ(Audio.Channels, 2u);
    // 4 000 000 bytes at 128 000 bit/s, that is 16 000 bytes a second, last 250 s.
    EXPECT_EQ(Audio.Duration, 250LL * 10000000);
    EXPECT_EQ(Info.Duration, 250LL * 10000000);
    EXPECT_TRUE(Info.VideoStreams.empty());
}

// Each header is followed by 1000 zero bytes so the file is long enough to be read as MPEG audio.
TEST(MediaInfo, Mp3HeaderFields)
{
    struct TCase {
        std::vector<uint8_t> Header;
        uint32_t BitRate, SampleRate, Channels;
    };
    const TCase Cases[] = {
        {Bytes({0xFF, 0xFB, 0x90, 0xC0}), 128000, 44100, 1},  // MPEG-1 III, mono
        {Bytes({0xFF, 0xFD, 0xA4, 0x40}), 192000, 48000, 2},  // MPEG-1 II
        {Bytes({0xFF, 0xFF, 0xE8, 0x00}), 448000, 32000, 2},  // MPEG-1 I
        {Bytes({0xFF, 0xF3, 0x80, 0x00}), 64000, 22050, 2},   // MPEG-2 III
        {Bytes({0xFF, 0xF7, 0xE4, 0x00}), 256000, 24000, 2},  // MPEG-2 I
        {Bytes({0xFF, 0xE3, 0x58, 0x00}), 40000, 8000, 2},    // MPEG-2.5 III
        {Bytes({0xFF, 0xFB, 0xF0, 0x00}), 0, 44100, 2},       // bit-rate index 15
        {Bytes({0xFF, 0xEB, 0x90, 0x00}), 0, 0, 2},           // reserved version
        {Bytes({0xFF, 0xF9, 0x9C, 0x00}), 0, 0, 2},           // reserved layer and rate
    };
    for (size_t I = 0; I < std::size(Cases); ++I) {
        TInfoOf Of(Concat(Cases[I].Header, std::vector<uint8_t>(1000, 0)));
        ASSERT_EQ(Of.Info.AudioStreams.size(), 1u);
        const TAudioStreamInfo& Audio = Of.Info.AudioStreams[0];
        EXPECT_EQ(Audio.BitRate, Cases[I].BitRate) << "case " << I;
        EXPECT_EQ(Audio.SampleRate, Cases[I].SampleRate) << "case " << I;
        EXPECT_EQ(Audio.Channels, Cases[I].Channels) << "case " << I;
        // An unknown bit rate must yield a zero duration rather than a division by zero.
        if (Cases[I].BitRate == 0) {
            EXPECT_EQ(Audio.Duration, 0) << "case " << I;
        }
    }
}

// Layout: the frame header at byte 0, "Xing" at 36 to 39, four flag bytes at 40 to 43, a
// big-endian frame count of 1000 at 44 to 47, zeros to 100 000 bytes, then a 128-byte version 1
// tag.
TEST(MediaInfo, XingFrameCountAndID3v1)
{
    std::vector<uint8_t> Data = Mp3Header;
    Data.resize(36, 0);
    Data = Concat(Data, Text("Xing"));
    Data = Concat(Data, Bytes({0, 0, 0, 0x0F, 0, 0, 0x03, 0xE8}));  // flags, 1000 frames
    Data.resize(100000, 0);
    Data = Concat(Data, ID3v1("A Title", "An Artist"));
    TInfoOf Of(Data, ".mp3");
    ASSERT_EQ(Of.Info.AudioStreams.size(), 1u);
    const TAudioStreamInfo& Audio = Of.Info.AudioStreams[0];
    // 1000 x 1152 / 44100 s = 26.1224489795... s
    EXPECT_EQ(Audio.Duration, 261224490);
    // The bit rate is worked back from the whole 100 128-byte file over the frame-count duration.
    EXPECT_EQ(Audio.BitRate, 30664u);  // 8 x 100128 / 26.122449 s
    EXPECT_EQ(Of.Info.Title, "A Title");
    EXPECT_EQ(Of.Info.Artist, "An Artist");

    // Without the flag bit the frame count is not used.
    Data[43] = 0x0E;
    // Byte 43 is the last flag byte; 0x0E clears its lowest bit, so the frame count is ignored and
    // the header's 128 kbit/s is used instead.
    TInfoOf Plain(Data, ".mp3");
    EXPECT_EQ(Plain.Info.AudioStreams[0].BitRate, 128000u);
    // Without a frame count the whole file, version 1 tag included, is timed at 16 000 bytes a
    // second: 100 128 / 16 000 = 6.258 s.
    EXPECT_EQ(Plain.Info.AudioStreams[0].Duration, 62580000);  // 100128 / 16000 s
}

// The cases cover a spaced " - " separator, bare hyphens with dots on both sides, several dots,
// and no extension at all.
TEST(MediaInfo, ArtistAndTitleFromTheFileName)
{
    const std::vector<std::tuple<std::string, std::string, std::string>> Cases = {
        {"Some Band - Some Song.dat", "Some Band", "Some Song"},
        {"Mr. X-Song-Two.v1.dat", "Mr. X", "Song-Two"},
        {"plain.name.dat", "", "plain"},
        {"noext", "", "noext"},
    };
    for (const auto& [Name, Artist, Title] : Cases) {
        // The process id keeps folders of concurrent test runs apart, and a real name is needed
        // because TTempFile picks its own.
        const std::string Folder = "/tmp/valmora-test-names-" + std::to_string(::getpid());
        std::filesystem::create_directories(Folder);
        const std::string Path = Folder + "/" + Name;
        { std::ofstream(Path) << "unknown data"; }
        TCachedFile Reader(Path);
        TMediaInfo Info(Reader);
        // Before RetreiveInfo the format reads "N/A"; afterwards it reads "Unknown" for data no
        // table entry matches.
        EXPECT_EQ(Info.FileFormat, "N/A");
        Info.RetreiveInfo();
        EXPECT_EQ(Info.FileFormat, "Unknown");
        EXPECT_EQ(Info.FileName, Path);
        EXPECT_EQ(Info.Artist, Artist) << Name;
        EXPECT_EQ(Info.Title, Title) << Name;
        EXPECT_TRUE(Info.AudioStreams.empty());
        // Removed inside the loop, so each case starts with a fresh folder.
        std::filesystem::remove_all(Folder);
    }
}

// A small AVI written byte by byte: a 720 x 576 video stream at 25 fps, an
// MPEG layer III audio stream, a stream of another kind and INFO tags.
std::vector<uint8_t> SmallAVI(bool WithInfo, int32_t Height = 576)
{
    // The RIFF writer returns an offset for each list or chunk it opens; the matching End call
    // uses that offset to write the size.
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    W.Chunk("avih", MainHeaderData(40000, 100, 3, 720, 576));
    size_t Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("vids", "DIVX", 1, 25, 100));
    // Height is a parameter so a case can store a negative, top-down height in the bitmap header.
    W.Chunk("strf", BitmapInfoData(720, Height, "XVID"));
    W.EndList(Strl);
    Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("auds", "\0\0\0\0", 1152, 44100, 200, 0));
    W.Chunk("strf", WaveFormatData(0x55, 2, 44100, 16000, 1, 0));
    W.EndList(Strl);
    Strl = W.BeginList("strl");
    // This third stream has a header but no format chunk, and its kind is neither video nor audio.
    W.Chunk("strh", StreamHeaderData("txts", "\0\0\0\0", 1, 1, 10));
    W.EndList(Strl);
    W.EndList(Hdrl);
    // Leaving INFO out makes artist and title fall back to the file name.
    if (WithInfo) {
        const size_t Info = W.BeginList("INFO");
        W.Chunk("IART", std::string_view("AVI Artist\0", 11));
        W.Chunk("INAM", std::string_view("AVI Title\0", 10));
        W.EndList(Info);
    }
    const size_t Movi = W.BeginList("movi");
    W.Chunk("00dc", "frame");
    W.EndList(Movi);
    W.EndChunk(Riff, false);
    return W.Bytes;
}

// Reads the AVI's header list: streams, INFO tags and the codec and aspect text rendered from
// them.
TEST(MediaInfo, AviStreamsAndInfoTags)
{
    TTempFile File(".avi", SmallAVI(true));
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "AVI");
    EXPECT_EQ(Info.Artist, "AVI Artist");
    EXPECT_EQ(Info.Title, "AVI Title");
    EXPECT_FALSE(Info.Broken);
    ASSERT_EQ(Info.VideoStreams.size(), 1u);
    EXPECT_EQ(Info.VideoStreams[0].Width, 720);
    EXPECT_EQ(Info.VideoStreams[0].Height, 576);
    EXPECT_EQ(FourCCText(Info.VideoStreams[0].Compression), "XVID");
    EXPECT_DOUBLE_EQ(Info.VideoStreams[0].FrameRate, 25.0);
    // 100 frames at 25 fps last 4 s.
    EXPECT_EQ(Info.VideoStreams[0].Duration, 40000000);
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    EXPECT_EQ(Info.AudioStreams[0].FormatTag, 0x55);
    // 16 000 bytes a second from the wave format gives 128 kbit/s.
    EXPECT_EQ(Info.AudioStreams[0].BitRate, 128000u);
    EXPECT_EQ(Info.AudioStreams[0].Channels, 2u);
    // 200 x 1152 / 44100 s
    EXPECT_EQ(Info.AudioStreams[0].Duration, 52244898);
    // The stream of another kind is not listed for AVI files.
    EXPECT_TRUE(Info.OtherStreams.empty());
    // The longest of the file and its streams.
    EXPECT_EQ(Info.Duration, 52244898);
    // 720 x 576 reduces by 144 to 5:4; format tag 0x55 is named from the same table FormatTagName
    // uses.
    const std::string Text = Info.ReplaceTAGs("%VideoAspectRatio%|%VideoCodec%|%AudioCodec%|%FileFormat%");
    EXPECT_EQ(Text, "5:4|XVID|MPEG: ISO/MPEG Layer3|AVI");

    // Without INFO tags the names come from the file name; a top-down
    // picture (negative height) still has a positive height; a cut file
    // is reported as broken.
    const std::string Folder = "/tmp/valmora-test-avi-" + std::to_string(::getpid());
    std::filesystem::create_directories(Folder);
    const std::string Path = Folder + "/Band - Clip.avi";
    // The negative height must be reported as 576.
    std::vector<uint8_t> Cut = SmallAVI(false, -576);
    // Dropping the last four bytes leaves the RIFF size claiming more than the file holds, which
    // is what marks it broken.
    Cut.resize(Cut.size() - 4);
    { std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Cut.data()), Cut.size()); }
    TCachedFile Reader2(Path);
    TMediaInfo Info2(Reader2);
    Info2.RetreiveInfo();
    EXPECT_EQ(Info2.Artist, "Band");
    EXPECT_EQ(Info2.Title, "Clip");
    EXPECT_TRUE(Info2.Broken);
    ASSERT_EQ(Info2.VideoStreams.size(), 1u);
    EXPECT_EQ(Info2.VideoStreams[0].Height, 576);
    std::filesystem::remove_all(Folder);
}

// Uses a zero-filled 1 234 567-byte file, so only size and name come from reading; every other
// field is set by hand before rendering.
TEST(MediaInfo, Placeholders)
{
    TTempFile File(".bin");
    File.Truncate(1234567);
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.RetreiveInfo();
    Info.Artist = "Someone";
    Info.Title = "%Artist% in name";
    // 3723 s plus 45 ms, so the text shows hours, minutes, seconds and milliseconds.
    Info.Duration = (3600LL + 2 * 60 + 3) * 10000000 + 45 * 10000;
    Info.VideoStreams.push_back({0, 1920, 1080, 29.97, MakeFourCC("H264")});
    Info.AudioStreams.push_back({0, 48000, 6, 384999, 0x2000});
    const std::map<std::string, std::string> Language = {
        {"Info.Hour", "h"}, {"Info.Min", "min"}, {"Info.Sec", "s"}, {"Info.Hz", "Hz"},
        {"Info.Mono", "mono"}, {"Info.Stereo", "stereo"}, {"Info.Channels", "channels"}, {"Info.KBitPerSec", "kbit/s"}};
    // Keys the map lacks come back in angle brackets, so a wrong key shows up in the output.
    Info.SetTranslator([&](std::string_view Key) {
        const auto Found = Language.find(std::string(Key));
        return Found == Language.end() ? "<" + std::string(Key) + ">" : Found->second;
    });
    // %FileName% gives only the part after the last slash.
    const std::string Base = File.Path().substr(File.Path().rfind('/') + 1);
    // Tag names match in any case; a title holding "%Artist%" is left as typed because values are
    // not expanded again; 384 999 bit/s shows as 384, cut rather than rounded; 1 234 567 / 1 048
    // 576 gives 1.177 MB; unknown tags and stray percent signs stay.
    const std::vector<std::pair<std::string, std::string>> Cases = {
        {"%FileName%", Base},
        {"%SizeMb%", "1.177 MB"},
        {"%SizeKb%", "N/A"},
        {"%SizeB%", "1 234 567"},
        {"%sizeb%/%SIZEB%", "1 234 567/1 234 567"},
        {"%Artist% - %Title%", "Someone - %Artist% in name"},
        {"%DurationText%", "1 h 2 min 3 s"},
        {"%Duration%", "1:02:03.045"},
        {"%FileFormat%", "Unknown"},
        {"%VideoWidth%x%VideoHeight%", "1920x1080"},
        {"%VideoAspectRatio%", "16:9"},
        {"%VideoCodec%", "H264"},
        {"%VideoBitRate%%VideoQuality%%VideoDuration%%AudioDuration%", "N/AN/AN/AN/A"},
        {"%VideoFPS%", "29.97 Hz"},
        {"%AudioFormat%", "48000 Hz, 6 channels"},
        {"%AudioCodec%", "DVM: AC3"},
        {"%AudioBitRate%", "384 kbit/s"},
        {"100% sure %Unknown% %", "100% sure %Unknown% %"},
    };
    for (const auto& [Template, Expected] : Cases)
        EXPECT_EQ(Info.ReplaceTAGs(Template), Expected) << Template;

    // 59.9999999 s is cut, not rounded, in both forms: "59 s" and ".999".
    Info.Duration = 59 * 10000000 + 9999999;
    EXPECT_EQ(Info.ReplaceTAGs("%DurationText%|%Duration%"), "59 s|0:00:59.999");
    Info.Duration = 61 * 10000000;
    EXPECT_EQ(Info.ReplaceTAGs("%DurationText%"), "1 min 1 s");
    // A zero FOURCC is printed in hex, and one channel reads as the translated "mono".
    Info.VideoStreams[0] = {0, 720, 576, 25, 0};
    Info.AudioStreams[0].Channels = 1;
    EXPECT_EQ(Info.ReplaceTAGs("%VideoAspectRatio% %VideoCodec% %AudioFormat%"), "5:4 0x00000000 48000 Hz, mono");
    // Zero width makes the aspect ratio unknown; bytes outside printable ASCII show as "?".
    Info.VideoStreams[0] = {0, 0, 576, 25, MakeFourCC("\x01" "ab\x7F")};
    Info.AudioStreams[0].Channels = 2;
    EXPECT_EQ(Info.ReplaceTAGs("%VideoAspectRatio% %VideoCodec% %AudioFormat%"), "N/A ?ab? 48000 Hz, stereo");
    Info.VideoStreams.clear();
    Info.AudioStreams.clear();
    EXPECT_EQ(Info.ReplaceTAGs("%VideoWidth% %VideoAspectRatio% %VideoFPS% %VideoCodec% %AudioFormat% %AudioCodec% %AudioBitRate%"),
              "N/A N/A N/A N/A N/A N/A N/A");
    // Without a translator a key shows in angle brackets.
    Info.SetTranslator(nullptr);
    // After SetTranslator(nullptr) the key itself appears in angle brackets.
    Info.Duration = 5 * 10000000;
    EXPECT_EQ(Info.ReplaceTAGs("%DurationText%"), "5 <Info.Sec>");
}

TEST(MediaInfo, SizeFormatting)
{
    // Zero prints as an empty string; groups of three digits are split by spaces up to INT64_MAX,
    // so sizes beyond 32 bits must not overflow.
    const std::vector<std::tuple<int64_t, std::string>> Cases = {
        {0, ""}, {7, "7"}, {999, "999"}, {1000, "1 000"}, {1000001, "1 000 001"}, {1234567, "1 234 567"},
        {2147483648LL, "2 147 483 648"}, {5368709120LL, "5 368 709 120"},
        {INT64_MAX, "9 223 372 036 854 775 807"}};
    for (const auto& [Size, Text] : Cases)
        EXPECT_EQ(FormatSizeBytes(Size), Text) << Size;

    // A file of 5 GiB (sparse) prints its full size.
    TTempFile File(".bin");
    // A sparse 5 GiB file checks that the size read from disk is not cut to 32 bits: 5 368 709 120
    // / 1 048 576 = 5120 MB.
    File.Truncate(5368709120LL);
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.ReplaceTAGs("%SizeB%|%SizeMb%"), "5 368 709 120|5120.000 MB");

    // 1920 x 1080 reduces by 120 to 16:9, and 640 x 480 by 160 to 4:3; a zero side gives "N/A".
    EXPECT_EQ(FormatAspectRatio(1920, 1080), "16:9");
    EXPECT_EQ(FormatAspectRatio(720, 576), "5:4");
    EXPECT_EQ(FormatAspectRatio(640, 480), "4:3");
    EXPECT_EQ(FormatAspectRatio(1031, 2062), "1031:2062");  // 1031 is prime and above 1023
    EXPECT_EQ(FormatAspectRatio(0, 480), "N/A");
}

TEST(MediaInfo, FormatTagNames)
{
    // Tag 0 has its own name, while tags absent from the table, such as 0x0009 and 0xFFFF, give
    // "Unknown"; 0x0160 and 0x0161 share one name.
    const std::vector<std::pair<uint16_t, std::string>> Cases = {
        {0x0000, "Unknown Wave Format"}, {0x0001, "Microsoft PCM"}, {0x0010, "OKI ADPCM"}, {0x0055, "MPEG: ISO/MPEG Layer3"},
        {0x0160, "DivX audio (WMA)"}, {0x0161, "DivX audio (WMA)"}, {0x1103, "Lernout & Hauspie CELP and SBC codecs"},
        {0x181C, "VoxWare RT24 speech codec"}, {0xFFFE, "OggVorbis Audio Decoder"}, {0x0009, "Unknown"}, {0xFFFF, "Unknown"}};
    for (const auto& [Tag, Name] : Cases)
        EXPECT_EQ(FormatTagName(Tag), Name) << Tag;
}

TEST(MediaInfo, ReplaceTextNoCaseIsOnePass)
{
    // Matching ignores case, so "%no%" is replaced too; the inserted "%No%1" is not searched
    // again, and "%NO" lacks its closing percent so it stays.
    EXPECT_EQ(ReplaceTextNoCase("%No%. %no% %NO", "%No%", "%No%1"), "%No%1. %No%1 %NO");
    // An empty pattern returns the text unchanged instead of looping forever.
    EXPECT_EQ(ReplaceTextNoCase("abc", "", "x"), "abc");
}

// Records each call and always reports one video, one audio and one other stream.
class TCountingDetector : public TMediaDetector {
public:
    int Calls = 0;
    bool Detect(const std::string&, TDetectedStreams& Streams) override
    {
        ++Calls;
        Streams.Video.push_back({30000000, 640, 360, 24, MakeFourCC("H264")});
        Streams.Audio.push_back({45000000, 48000, 2, 160000, 0x00FF});
        Streams.Other.push_back({0, "text/x-raw"});
        return true;
    }
};

// The detector is asked only for formats the built-in readers do not fully describe: an ftyp box
// and WAV once each, MP3 and AVI never.
TEST(MediaInfo, OtherFormatsAskTheMediaDetector)
{
    TCountingDetector Detector;
    for (const auto& [Data, Calls] : std::vector<std::pair<std::vector<uint8_t>, int>>{
             {Text("\0\0\0\x18" "ftypisom"), 1}, {Text("RIFFxxxxWAVEfmt "), 1}, {Mp3Header, 0}, {SmallAVI(false), 0}}) {
        TTempFile File(".bin", Data);
        TCachedFile Reader(File.Path());
        TMediaInfo Info(Reader);
        Info.SetMediaDetector(&Detector);
        // Reset per file, because one detector serves all four cases.
        Detector.Calls = 0;
        Info.RetreiveInfo();
        EXPECT_EQ(Detector.Calls, Calls);
        if (Calls) {
            ASSERT_EQ(Info.VideoStreams.size(), 1u);
            ASSERT_EQ(Info.OtherStreams.size(), 1u);
            EXPECT_EQ(Info.OtherStreams[0].TypeName, "text/x-raw");
            // The longest stream, the audio at 4.5 s, sets the file's duration over the 3 s video.
            EXPECT_EQ(Info.Duration, 45000000);
        }
    }
}

// Byte-written MP3 files that open with a version 2 tag, as every encoder
// writes them today.
TEST(MediaInfo, MpegAudioBehindAnID3v2Tag)
{
    // A version 2.4 tag carrying artist, title, track and date; the version 1 tag at the end adds
    // only an album.
    const std::vector<uint8_t> Tag = ID3v2(4, Concat(Concat(ID3Frame(4, "TPE1", Utf8("Tag Artist")), ID3Frame(4, "TIT2", Utf8("Tag Title"))),
                                                     Concat(ID3Frame(4, "TRCK", Latin1("2/9")), ID3Frame(4, "TDRC", Latin1("2020")))),
                                           500);
    // 100 frames of 417 bytes each, 41 700 bytes of audio.
    const std::vector<uint8_t> Frames = MpegFrames(Mp3Header, 417, 100);
    // Zero padding between the tag and the audio, as some writers leave it.
    const std::vector<uint8_t> Data = Concat(Concat(Concat(Tag, std::vector<uint8_t>(300, 0)), Frames), ID3v1("V1 Title", "V1 Artist", "V1 Album"));
    TInfoOf Of(Data, ".mp3");
    const TMediaInfo& Info = Of.Info;
    EXPECT_EQ(Info.FileFormat, "MPEG1.Audio");
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    EXPECT_TRUE(Info.OtherStreams.empty());  // the tag is no stream
    EXPECT_EQ(Info.AudioStreams[0].BitRate, 128000u);
    EXPECT_EQ(Info.AudioStreams[0].SampleRate, 44100u);
    // The 41 700 audio bytes at 16 000 bytes a second: neither tag counts.
    EXPECT_EQ(Info.Duration, 26062500);
    // Version 2 wins; version 1 fills what it lacks.
    EXPECT_EQ(Info.Artist, "Tag Artist");
    EXPECT_EQ(Info.Title, "Tag Title");
    EXPECT_EQ(Info.Album, "V1 Album");
    // Track and date exist only in the version 2 tag, the album only in version 1, so one template
    // shows both sources merged.
    EXPECT_EQ(Info.ReplaceTAGs("%Track%|%Date%|%Album%"), "2/9|2020|V1 Album");
    EXPECT_TRUE(Info.HasMedia());

    // The player's title reads the same tags.
    EXPECT_EQ(Inform(Data).Artist, "Tag Artist");
    EXPECT_EQ(Inform(Data).Title, "Tag Title");
}

TEST(MediaInfo, FramesBehindATagAreLookedForWithinABoundedWindow)
{
    const std::vector<uint8_t> Tag = ID3v2(3, ID3Frame(3, "TIT2", Latin1("T")));
    const std::vector<uint8_t> Frames = MpegFrames(Mp3Header, 417, 20);
    struct TCase {
        size_t Gap;
        std::string Format;
    };
    // A 10 000-byte gap still finds the frames and a 70 000-byte gap does not, so the search
    // window lies between these sizes.
    for (const TCase& Case : {TCase{0, "MPEG1.Audio"}, TCase{10000, "MPEG1.Audio"}, TCase{70000, "Unknown"}}) {
        TInfoOf Of(Concat(Concat(Tag, std::vector<uint8_t>(Case.Gap, 0)), Frames));
        EXPECT_EQ(Of.Info.FileFormat, Case.Format) << Case.Gap;
        // A tag alone is no media, whatever its text says.
        EXPECT_EQ(Of.Info.HasMedia(), Case.Format != "Unknown") << Case.Gap;
        if (Case.Format != "Unknown")
            EXPECT_EQ(Of.Info.Title, "T") << Case.Gap;
    }
    // A tag with no frames behind it at all.
    TInfoOf Alone(Concat(Tag, std::vector<uint8_t>(5000, 0x20)));
    // Spaces after a tag are not frames, so the file stays unknown.
    EXPECT_EQ(Alone.Info.FileFormat, "Unknown");
}

TEST(MediaInfo, VariableRateFramesCountBySamplesOfTheirLayer)
{
    // MPEG-2 layer III, 22.05 kHz: 576 samples a frame; the Xing header at
    // byte 21 of the first frame counts 1000 frames.
    const std::vector<uint8_t> Header = Bytes({0xFF, 0xF3, 0x80, 0x00});
    // 50 frames of 208 bytes, 10 400 audio bytes, with the Xing block copied over the first
    // frame's bytes.
    std::vector<uint8_t> Frames = MpegFrames(Header, 208, 50);
    const std::vector<uint8_t> Xing = Concat(Concat(Text("Xing"), BigEndian32(1)), BigEndian32(1000));
    std::copy(Xing.begin(), Xing.end(), Frames.begin() + 21);
    // The ID3 tag in front checks that the frame count is still found after skipping it.
    TInfoOf Of(Concat(ID3v2(3, ID3Frame(3, "TIT2", Latin1("T"))), Frames));
    ASSERT_EQ(Of.Info.AudioStreams.size(), 1u);
    // 1000 x 576 / 22050 s = 26.1224489... s
    EXPECT_EQ(Of.Info.Duration, 261224490);
    // 10 400 bytes over that time.
    EXPECT_EQ(Of.Info.AudioStreams[0].BitRate, 3185u);
}

// A zero-filled 3.5 MiB file with no streams, for placeholders that have nothing to show.
TEST(MediaInfo, MissingValuesAndHTML)
{
    TTempFile File(".bin");
    File.Truncate(3 * 1024 * 1024 + 512 * 1024);
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.RetreiveInfo();
    Info.SetTranslator([](std::string_view Key) {
        return Key == "Info.Hz" ? "Hz" : Key == "Info.Stereo" ? "Stereo" : Key == "Info.KBitPerSec" ? "kbit/s" : "?";
    });
    EXPECT_FALSE(Info.HasMedia());
    // 3 670 016 / 1 048 576 is exactly 3.5; %Video% and %Audio% show "-" when there is no stream
    // of that kind.
    EXPECT_EQ(Info.ReplaceTAGs("%SizeMb%|%Video%|%Audio%"), "3.500 MB|-|-");

    // An audio-only file: no video cell, and no "0 kbit/s" for a bit rate
    // nobody knows.
    Info.AudioStreams.push_back({0, 48000, 2, 0, 0, "Opus"});
    EXPECT_TRUE(Info.HasMedia());
    // With bit rate 0, %AudioBitRate% is empty and %Audio% leaves out the rate part instead of
    // printing zero.
    EXPECT_EQ(Info.ReplaceTAGs("%Video%|%Audio%|%AudioBitRate%|%AudioCodec%"), "-|Opus, 48000 Hz, Stereo||Opus");
    Info.AudioStreams[0].BitRate = 96000;
    EXPECT_EQ(Info.ReplaceTAGs("%Audio%"), "Opus, 48000 Hz, Stereo, 96 kbit/s");
    // A named codec wins over the FOURCC and the format tag; without a name
    // they speak as before.
    Info.VideoStreams.push_back({0, 1920, 1080, 25, MakeFourCC("avc1"), "H.264"});
    // The combined video cell prints the frame rate with two decimals.
    EXPECT_EQ(Info.ReplaceTAGs("%VideoCodec%|%Video%"), "H.264|H.264, 1920x1080, 25.00 Hz");
    Info.VideoStreams[0].Codec.clear();
    Info.AudioStreams[0] = {0, 44100, 2, 128000, 0x55, ""};
    EXPECT_EQ(Info.ReplaceTAGs("%VideoCodec%|%AudioCodec%"), "avc1|MPEG: ISO/MPEG Layer3");

    // In HTML every value is escaped; the template's own markup is not.
    Info.Artist = "Tom & Jerry";
    Info.Title = "<script>\"x\"'s";
    // Only substituted values are escaped, including both quote kinds; the template's own tags
    // pass through.
    EXPECT_EQ(Info.ReplaceTAGs("<b>%Artist%</b> %Title%", TTemplateKind::HTML),
              "<b>Tom &amp; Jerry</b> &lt;script&gt;&quot;x&quot;&#39;s");
    // Without the HTML kind the ampersand stays raw.
    EXPECT_EQ(Info.ReplaceTAGs("%Artist%"), "Tom & Jerry");
}

// A detector that describes one Opus stream in Ogg with tags, as
// GStreamer's does.
class TOggDetector : public TMediaDetector {
public:
    // Fills one 2 s Opus stream with no bit rate, names the container "Ogg", and gives tags read
    // by the test as artist, title, album, track and date.
    bool Detect(const std::string&, TDetectedStreams& Streams) override
    {
        Streams.Audio.push_back({20000000, 48000, 2, 0, 0, "Opus"});
        Streams.Container = "Ogg";
        Streams.Tags = {"Det Artist", "Det Title", "Det Album", "4", "2019"};
        return true;
    }
};

// Detector tags take priority over artist and title from the file name; the container name is used
// only where the built-in table finds none.
TEST(MediaInfo, TheDetectorNamesContainerAndTagsWhereTheTableKnowsNothing)
{
    TOggDetector Detector;
    // Real file names are needed so the name-derived artist and title have something to lose
    // against.
    const std::string Folder = "/tmp/valmora-test-det-" + std::to_string(::getpid());
    std::filesystem::create_directories(Folder);
    struct TCase {
        std::string Name;
        std::vector<uint8_t> Data;
        std::string Format;
    };
    // Both files are 25 000 bytes: a 4-byte or 16-byte head plus filler.
    const TCase Cases[] = {
        {"Name Artist - Name Title.opus", Concat(Text("OggS"), std::vector<uint8_t>(24996, 1)), "Ogg"},
        // A name the table gives stays.
        {"x.wav", Concat(Text("RIFFxxxxWAVEfmt "), std::vector<uint8_t>(24984, 1)), "WAV"},
    };
    for (const TCase& Case : Cases) {
        const std::string Path = Folder + "/" + Case.Name;
        { std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Case.Data.data()), static_cast<std::streamsize>(Case.Data.size())); }
        TCachedFile Reader(Path);
        TMediaInfo Info(Reader);
        Info.SetMediaDetector(&Detector);
        Info.RetreiveInfo();
        EXPECT_EQ(Info.FileFormat, Case.Format) << Case.Name;
        EXPECT_EQ(Info.Artist, "Det Artist") << Case.Name;
        EXPECT_EQ(Info.Title, "Det Title") << Case.Name;
        EXPECT_EQ(Info.ReplaceTAGs("%Album%|%Track%|%Date%"), "Det Album|4|2019") << Case.Name;
        // A lone audio stream without a nominal bit rate: 25 000 bytes in 2 s.
        ASSERT_EQ(Info.AudioStreams.size(), 1u);
        // 25 000 bytes over 2 s is 12 500 bytes a second, 100 000 bit/s, worked out from the file
        // size because the stream gave none.
        EXPECT_EQ(Info.AudioStreams[0].BitRate, 100000u) << Case.Name;
    }
    std::filesystem::remove_all(Folder);
}

}  // namespace

namespace {

// Counts what the system's detector is asked; a stream must never reach it.
struct TAskedDetector : TMediaDetector {
    // Always fails and only counts, so any call shows the detector was reached.
    bool Detect(const std::string&, TDetectedStreams&) override
    {
        ++Calls;
        return false;
    }
    int Calls = 0;
};

// Addresses with a scheme must be named "stream" at size zero without opening anything or asking
// the detector.
TEST(MediaInfo, AStreamIsNamedWithoutBeingRead)
{
    // A folder named like the address's first part: reading it would find
    // the file below, and the detector would be asked.
    const std::string Folder = (std::filesystem::temp_directory_path() / "valmora-stream-info").string();
    std::filesystem::create_directories(Folder + "/http:/127.0.0.1:9");
    std::ofstream(Folder + "/http:/127.0.0.1:9/radio.mp3") << "ID3 not a stream";
    const std::string Before = std::filesystem::current_path().string();
    // Changing the working directory makes the relative path resolve into the folder above; it
    // affects the whole process and is restored below.
    std::filesystem::current_path(Folder);
    // The second address checks that the scheme is matched in any case and that a query string
    // does not matter.
    for (const char* Address : {"http://127.0.0.1:9/radio.mp3", "HTTPS://example.org/list.m3u8?x=1"}) {
        TCachedFile File(Address);
        TMediaInfo Info(File);
        TAskedDetector Detector;
        Info.SetMediaDetector(&Detector);
        Info.RetreiveInfo();
        EXPECT_EQ(Info.FileFormat, "stream") << Address;
        EXPECT_EQ(Info.FileSize, 0) << Address;
        EXPECT_EQ(Detector.Calls, 0) << Address;
        EXPECT_FALSE(Info.HasMedia()) << Address;
        EXPECT_EQ(Info.ReplaceTAGs("%FileFormat%"), "stream") << Address;
    }
    // Restored before removal so the process does not keep working inside a deleted folder.
    std::filesystem::current_path(Before);
    std::filesystem::remove_all(Folder);
}

}  // namespace
