/*
 * Tests the AVI parser on files built byte by byte with TRiffWriter, written to temporary files
 * and read through TCachedFile. Each test follows the parser's call order: IsAVI and IsBroken work
 * at once, Parse walks the headers, and LoadIndex reads idx1 (with true it rebuilds a missing or
 * dropped index from movi). Only then are chunks read by stream number and per-stream ordinal.
 * BuildAVI records chunk positions, so tests can predict offsets and patch idx1 entries. Further
 * cases cover lying indexes, cut files, huge sizes, timing arithmetic, the trace log and key
 * frames read from chunk bytes.
 */
#include "AVIParser.h"
#include "MultiLog.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// One data chunk of the sample: its id, the position of its 8-byte header and its payload, kept so
// reads and offsets can be checked.
struct TChunkAt {
    std::string Id;
    size_t Position;  // of the chunk header in the file
    std::string Data;
};

// Variations of BuildAVI; the defaults give the plain sample with an idx1 of relative offsets.
struct TAVIOptions {
    bool Idx1 = true;
    bool RecList = false;                         // a "rec " list inside movi
    std::vector<std::vector<uint8_t>> ExtraIndex;  // appended to idx1
    size_t Idx1Tail = 0;                          // stray bytes after the entries
    bool AbsoluteOffsets = false;                 // idx1 holds file positions
};

// A small AVI: one video and one audio stream (the main header claims one
// stream), an odd JUNK chunk, an INFO list, six data chunks and idx1.
struct TSampleAVI {
    // MoviAt and Idx1At are the positions of the movi LIST header and the idx1 chunk header.
    // IndexEntries counts every 16-byte idx1 entry written, extra ones included.
    std::vector<uint8_t> Bytes;
    size_t MoviAt = 0;
    size_t Idx1At = 0;
    std::vector<TChunkAt> Chunks;
    size_t IndexEntries = 0;
};

// Writes the sample in file order: hdrl with avih and two strl lists, an odd JUNK chunk, INFO,
// movi with six chunks, then idx1.
TSampleAVI BuildAVI(const TAVIOptions& Options = {})
{
    TSampleAVI Result;
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    // Main header: 40000 µs per frame, 4 frames, 1 stream, 320x240.
    W.Chunk("avih", MainHeaderData(40000, 4, 1, 320, 240));
    size_t Strl = W.BeginList("strl");
    // Scale 1, rate 25, length 4: 25 fps, lasting 0.16 s.
    W.Chunk("strh", StreamHeaderData("vids", "MJPG", 1, 25, 4));
    W.Chunk("strf", BitmapInfoData(320, 240, "MJPG"));
    W.Chunk("strn", std::string_view("video", 5));
    W.EndList(Strl);
    Strl = W.BeginList("strl");
    // Scale 4, rate 176400, length 44100: 44100 × 4 / 176400 is exactly 1 s.
    W.Chunk("strh", StreamHeaderData("auds", "\0\0\0\0", 4, 176400, 44100, 4));
    W.Chunk("strf", WaveFormatData(1, 2, 44100, 176400, 4, 16));
    W.EndList(Strl);
    W.EndList(Hdrl);
    W.Chunk("JUNK", "abc");  // odd: a pad byte follows
    const size_t Info = W.BeginList("INFO");
    W.Chunk("INAM", std::string_view("Title\0", 6));
    W.Chunk("IART", std::string_view("Artist\0", 7));
    W.EndList(Info);
    Result.MoviAt = W.BeginList("movi");
    const std::vector<std::pair<std::string, std::string>> Data = {
        {"00dc", "AAAAA"}, {"01wb", "bbbbbbbb"}, {"00dc", "CCCC"}, {"00dc", "DDD"}, {"01wb", "eeeeee"}, {"00dc", "FFFF"}};
    size_t Rec = 0;
    for (size_t I = 0; I < Data.size(); ++I) {
        // With RecList, "eeeeee" and "FFFF" sit inside a "rec " list, which a rebuilt index sees
        // as one LIST entry.
        if (Options.RecList && I == 4)
            Rec = W.BeginList("rec ");
        Result.Chunks.push_back({Data[I].first, W.Position(), Data[I].second});
        W.Chunk(Data[I].first, Data[I].second);
    }
    if (Options.RecList)
        W.EndList(Rec);
    W.EndList(Result.MoviAt);
    if (Options.Idx1) {
        Result.Idx1At = W.BeginChunk("idx1");
        for (size_t I = 0; I < Result.Chunks.size(); ++I) {
            const TChunkAt& C = Result.Chunks[I];
            // Audio chunks and sample chunks 0 and 3 get flag 0x10. The video chunks 0, 2, 3 and 5
            // therefore read key, non-key, key, non-key.
            const bool Key = C.Id == "01wb" || I == 0 || I == 3;
            // Relative offsets count from the "movi" type, 8 bytes past the LIST header, so the
            // first chunk, right after that type, is at offset 4.
            const size_t Base = Options.AbsoluteOffsets ? 0 : Result.MoviAt + 8;
            W.Raw(IndexEntry(C.Id, Key ? 0x10 : 0, static_cast<uint32_t>(C.Position - Base),
                             static_cast<uint32_t>(C.Data.size())));
            ++Result.IndexEntries;
        }
        for (const auto& Entry : Options.ExtraIndex) {
            W.Raw(Entry);
            ++Result.IndexEntries;
        }
        // The stray bytes sit inside idx1 after the entries, so its size is no multiple of 16.
        W.Fill(Options.Idx1Tail, 0x55);
        W.EndChunk(Result.Idx1At);
    }
    W.EndChunk(Riff, false);
    Result.Bytes = W.Bytes;
    return Result;
}

// Reads a whole file into a string; it is used for the trace log.
std::string ReadText(const std::string& Path)
{
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

TEST(AVIParser, WalksHeadersStreamListsAndInfo)
{
    const TSampleAVI Sample = BuildAVI();
    TTempFile File(".avi", Sample.Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    ASSERT_TRUE(Parser.IsAVI());
    EXPECT_FALSE(Parser.IsBroken());
    Parser.Parse();

    EXPECT_EQ(Parser.MainHeader().MicroSecPerFrame(), 40000u);
    EXPECT_EQ(Parser.MainHeader().TotalFrames(), 4u);
    EXPECT_EQ(Parser.MainHeader().Width(), 320u);
    // GetDuration follows the main header: 4 × 40000 µs is 0.16 s, or 1,600,000 in 100 ns units.
    EXPECT_EQ(Parser.GetDuration(), 1600000);
    // Two stream lists make two streams whatever the main header says.
    ASSERT_EQ(Parser.StreamCount(), 2);
    EXPECT_TRUE(Parser.IsVideo(0));
    EXPECT_FALSE(Parser.IsAudio(0));
    EXPECT_TRUE(Parser.IsAudio(1));
    EXPECT_FALSE(Parser.IsVideo(2));
    EXPECT_FALSE(Parser.IsAudio(-1));
    const TAVIStream& Video = Parser.Streams()[0];
    EXPECT_EQ(FourCCText(Video.Header.Handler()), "MJPG");
    EXPECT_EQ(Video.Format.size(), 8u + 40u);
    EXPECT_EQ(Video.FormatDWord(4), 320u);
    EXPECT_EQ(Video.FormatDWord(16), MakeFourCC("MJPG"));
    EXPECT_EQ(Video.FormatDWord(40), 0u);  // past the format: 0
    const TAVIStream& Audio = Parser.Streams()[1];
    EXPECT_EQ(Audio.FormatWord(0), 1u);
    EXPECT_EQ(Audio.FormatDWord(4), 44100u);
    EXPECT_DOUBLE_EQ(Parser.GetFrameRate(0), 25.0);
    // 4 frames at 25 fps make 1,600,000; the audio stream's 1 s makes 10,000,000.
    EXPECT_EQ(Parser.GetStreamDuration(0), 4 * 400000);
    EXPECT_EQ(Parser.GetStreamDuration(1), 10000000);

    // The INFO list lies behind the odd JUNK chunk and its pad byte.
    ASSERT_EQ(Parser.Info().size(), 2u);
    EXPECT_EQ(Parser.Info()[0].TagName(), "INAM");
    EXPECT_EQ(std::string(Parser.Info()[0].Data.begin(), Parser.Info()[0].Data.end()), std::string("Title\0", 6));
    EXPECT_EQ(Parser.Info()[1].TagName(), "IART");
    EXPECT_EQ(Parser.Info()[1].Data.size(), 7u);
    EXPECT_EQ(Parser.MoviPosition(), static_cast<int64_t>(Sample.MoviAt));
    EXPECT_EQ(Parser.Idx1Position(), static_cast<int64_t>(Sample.Idx1At));
}

// Runs with relative (false) and absolute (true) idx1 offsets.
class AVIIndexOffsets : public ::testing::TestWithParam<bool> {};

// Offsets count from the "movi" list type; absolute file positions, which
// some writers store, are recognised by the chunk the first entry finds.
TEST_P(AVIIndexOffsets, LoadsAndSplitsTheIndexAndReadsEveryChunk)
{
    TAVIOptions Options;
    Options.AbsoluteOffsets = GetParam();
    const TSampleAVI Sample = BuildAVI(Options);
    TTempFile File(".avi", Sample.Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    Parser.LoadIndex(false);
    ASSERT_EQ(Parser.Index().size(), 6u);
    // Either way the first offset reads 4, so absolute positions are converted to movi-relative
    // ones on load.
    EXPECT_EQ(Parser.Index()[0].Offset, 4u);
    ASSERT_EQ(Parser.Streams()[0].Index.size(), 4u);
    ASSERT_EQ(Parser.Streams()[1].Index.size(), 2u);
    // Video ordinal 1 is sample chunk 2, which has no key flag; ordinals 0 and 2 are chunks 0 and
    // 3, which do.
    EXPECT_TRUE(Parser.GetChunkIdx(0, 0).IsKeyFrame());
    EXPECT_FALSE(Parser.GetChunkIdx(0, 1).IsKeyFrame());
    EXPECT_TRUE(Parser.GetChunkIdx(0, 2).IsKeyFrame());

    size_t Seen[2] = {0, 0};
    for (const TChunkAt& Chunk : Sample.Chunks) {
        const int Stream = Chunk.Id[1] - '0';
        // The buffer is 4 bytes longer and filled with 0xEE. The byte after the payload shows that
        // the raw-buffer read stops at the chunk length.
        std::vector<uint8_t> Buffer(Chunk.Data.size() + 4, 0xEE);
        const uint32_t Got = Parser.ReadDataChunk(Stream, static_cast<int64_t>(Seen[Stream]), Buffer.data());
        ASSERT_EQ(Got, Chunk.Data.size());
        EXPECT_EQ(std::string(Buffer.begin(), Buffer.begin() + Got), Chunk.Data);
        EXPECT_EQ(Buffer[Got], 0xEE);
        std::vector<uint8_t> Sized;
        // The vector overload must return the same count and hold exactly the payload.
        EXPECT_EQ(Parser.ReadDataChunk(Stream, static_cast<int64_t>(Seen[Stream]), Sized), Chunk.Data.size());
        EXPECT_EQ(std::string(Sized.begin(), Sized.end()), Chunk.Data);
        ++Seen[Stream];
    }
}

INSTANTIATE_TEST_SUITE_P(AVIParser, AVIIndexOffsets, ::testing::Values(false, true));

// Negative or past-end stream numbers and ordinals give a zeroed entry, zero duration, zero frame
// rate and 0 bytes read. Video has 4 entries and audio 2, so {0,4} and {1,2} are just past the
// end.
TEST(AVIParser, OutOfRangeChunksAreEmpty)
{
    TTempFile File(".avi", BuildAVI().Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    Parser.LoadIndex(false);
    uint8_t Buffer[16];
    EXPECT_EQ(Parser.GetStreamDuration(-1), 0);
    EXPECT_EQ(Parser.GetStreamDuration(2), 0);
    EXPECT_EQ(Parser.GetFrameRate(2), 0);
    for (const auto& [Stream, N] : std::vector<std::pair<int, int64_t>>{{0, -1}, {0, 4}, {1, 2}, {-1, 0}, {2, 0}, {99, 0}}) {
        const TAVIIndexEntry Entry = Parser.GetChunkIdx(Stream, N);
        EXPECT_EQ(Entry.ChunkId | Entry.Flags | Entry.Offset | Entry.Length, 0u) << Stream << "," << N;
        EXPECT_EQ(Parser.ReadDataChunk(Stream, N, Buffer), 0u);
    }
}

// idx1 with no movi list: the entry still lands in stream 0, but reading it yields 0 bytes and
// leaves the vector empty.
TEST(AVIParser, AnIndexWithoutMoviReadsNothing)
{
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    const size_t Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("vids", "MJPG", 1, 25, 1));
    W.EndList(Strl);
    W.EndList(Hdrl);
    W.Chunk("idx1", IndexEntry("00dc", 0x10, 0, 12));
    W.EndChunk(Riff, false);
    TTempFile File(".avi", W.Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    Parser.LoadIndex(true);
    ASSERT_EQ(Parser.Streams()[0].Index.size(), 1u);
    uint8_t Buffer[12];
    std::vector<uint8_t> Data;
    EXPECT_EQ(Parser.ReadDataChunk(0, 0, Buffer), 0u);
    EXPECT_EQ(Parser.ReadDataChunk(0, 0, Data), 0u);
    EXPECT_TRUE(Data.empty());
}

// Six entries plus four extra make ten, and the five stray bytes form no eleventh. The split keeps
// only ids of streams 0 and 1: "02dc" names a missing stream, and LIST, ix00 and JUNK name none.
// So the streams keep 4 and 2 entries.
TEST(AVIParser, SplitDropsEntriesOfMissingStreamsAndOddIndexBytes)
{
    TAVIOptions Options;
    Options.ExtraIndex = {IndexEntry("02dc", 0x10, 4, 5), IndexEntry("LIST", 0, 4, 5), IndexEntry("ix00", 0, 4, 5),
                          IndexEntry("JUNK", 0, 4, 5)};
    Options.Idx1Tail = 5;  // the chunk size is no multiple of 16
    const TSampleAVI Sample = BuildAVI(Options);
    TTempFile File(".avi", Sample.Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    Parser.LoadIndex(true);
    EXPECT_EQ(Parser.Index().size(), 10u);
    EXPECT_EQ(Parser.Streams()[0].Index.size(), 4u);
    EXPECT_EQ(Parser.Streams()[1].Index.size(), 2u);
}

TEST(AVIParser, RebuildsAMissingIndexFromMovi)
{
    TAVIOptions Options;
    Options.Idx1 = false;
    Options.RecList = true;
    const TSampleAVI Sample = BuildAVI(Options);
    TTempFile File(".avi", Sample.Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    EXPECT_EQ(Parser.Idx1Position(), -1);

    // LoadIndex(false) never rebuilds, so with no idx1 every index stays empty.
    Parser.LoadIndex(false);
    EXPECT_TRUE(Parser.Index().empty());
    EXPECT_TRUE(Parser.Streams()[0].Index.empty());

    Parser.LoadIndex(true);
    // Four chunks, then the "rec " list as one entry.
    ASSERT_EQ(Parser.Index().size(), 5u);
    EXPECT_EQ(FourCCText(Parser.Index()[4].ChunkId), "LIST");
    for (size_t I = 0; I < 4; ++I) {
        const TAVIIndexEntry& Entry = Parser.Index()[I];
        EXPECT_EQ(FourCCText(Entry.ChunkId), Sample.Chunks[I].Id);
        // Entries rebuilt here all carry 0x10. Their offsets count from the movi type, like those
        // of a written idx1.
        EXPECT_EQ(Entry.Flags, 0x10u);
        EXPECT_EQ(Entry.Offset, Sample.Chunks[I].Position - (Sample.MoviAt + 8));
        EXPECT_EQ(Entry.Length, Sample.Chunks[I].Data.size());
    }
    // The LIST entry belongs to no stream, so video keeps chunks 0, 2 and 3 and audio keeps chunk
    // 1. Video ordinal 2 is "DDD".
    EXPECT_EQ(Parser.Streams()[0].Index.size(), 3u);
    EXPECT_EQ(Parser.Streams()[1].Index.size(), 1u);
    std::vector<uint8_t> Data;
    Parser.ReadDataChunk(0, 2, Data);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), "DDD");
}

// An index is trusted only when every entry of a stream names a chunk
// inside "movi" and the entries checked find chunks of their own stream
// that hold what they say; one that lies is set aside and rebuilt, so
// every stream reads its own chunks.
TEST(AVIParser, AnIndexThatLiesIsRebuiltFromMovi)
{
    // The intact sample supplies offsets for the patches; each case then builds its own sample
    // with its extra entries.
    const TSampleAVI Intact = BuildAVI();
    const uint32_t MoviData = static_cast<uint32_t>(Intact.MoviAt + 8);
    auto OffsetOf = [&](size_t Chunk) { return static_cast<uint32_t>(Intact.Chunks[Chunk].Position) - MoviData; };
    // Fields of an idx1 entry: 0 id, 1 flags, 2 offset, 3 length.
    struct TPatch {
        size_t Entry;
        int Field;
        uint32_t Value;
    };
    struct TCase {
        const char* Name;
        std::vector<TPatch> Patches;
        bool Lies;
        bool MoviTooLarge = false;
        std::vector<std::vector<uint8_t>> ExtraIndex = {};
    };
    const TCase Cases[] = {
        {"intact", {}, false},
        {"past the end of the file", {{5, 2, 0x100000}}, true},
        {"inside idx1, past movi", {{5, 2, static_cast<uint32_t>(Intact.Idx1At + 8) - MoviData}}, true},
        {"at the movi list's own type", {{0, 2, 0}}, true},
        {"video at an audio chunk", {{2, 2, OffsetOf(1)}}, true},
        {"audio at a video chunk", {{4, 2, OffsetOf(3)}}, true},
        {"longer than its chunk", {{3, 3, 12}}, true},
        {"ending past movi", {{5, 3, 0x40}}, true},
        // "DDD" is odd: its pad byte belongs to the chunk.
        {"odd chunk with its pad byte", {{3, 3, 4}}, false},
        {"shorter than its chunk", {{0, 3, 2}}, false},
        {"other last characters", {{0, 0, MakeFourCC("00db")}}, false},
        // An empty entry reads nothing wherever it points.
        {"an empty entry", {}, false, false, {IndexEntry("00dc", 0, 0, 0)}},
        // Only entries of the file's streams count.
        {"entries of no stream", {}, false, false, {IndexEntry("07dc", 0, 0x100000, 9), IndexEntry("ix01", 0, 0, 9)}},
        // The list's size overstates it, but idx1 ends it.
        {"movi size too large", {}, false, true},
        {"movi size too large and an entry in idx1", {{5, 2, static_cast<uint32_t>(Intact.Idx1At + 8) - MoviData}}, true,
         true},
    };
    for (const TCase& C : Cases) {
        TAVIOptions Options;
        Options.ExtraIndex = C.ExtraIndex;
        TSampleAVI Sample = BuildAVI(Options);
        TRiffWriter Patched;
        Patched.Bytes = Sample.Bytes;
        for (const TPatch& P : C.Patches)
            Patched.PatchDWord(Sample.Idx1At + 8 + 16 * P.Entry + 4 * P.Field, P.Value);
        if (C.MoviTooLarge)
            Patched.PatchDWord(Sample.MoviAt + 4, 0x7FFFFFF0);
        TTempFile File(".avi", Patched.Bytes);
        TCachedFile Reader(File.Path());
        TAVIParser Parser(Reader);
        Parser.Parse();
        // With rebuilding off, a lying index is dropped whole and IndexDropped reports it.
        // MoviPastEnd reports a movi size that runs past the file.
        Parser.LoadIndex(false);
        EXPECT_EQ(Parser.IndexDropped(), C.Lies) << C.Name;
        EXPECT_EQ(Parser.Index().empty(), C.Lies) << C.Name;
        EXPECT_EQ(Parser.MoviPastEnd(), C.MoviTooLarge) << C.Name;

        // Rebuilt or as it was, each stream reads the chunks of its own,
        // as long as its entries say.
        Parser.LoadIndex(true);
        EXPECT_EQ(Parser.IndexDropped(), C.Lies) << C.Name;
        size_t ExtraVideo = 0;
        for (const auto& Entry : C.ExtraIndex)
            ExtraVideo += !C.Lies && Entry[0] == '0' && Entry[1] == '0';
        ASSERT_EQ(Parser.Streams()[0].Index.size(), 4 + ExtraVideo) << C.Name;
        ASSERT_EQ(Parser.Streams()[1].Index.size(), 2u) << C.Name;
        size_t Seen[2] = {0, 0};
        for (size_t K = 0; K < Sample.Chunks.size(); ++K) {
            const TChunkAt& Chunk = Sample.Chunks[K];
            std::string Expected = Chunk.Data;
            // A kept length patch changes what a read returns. Length 2 on chunk 0 reads "AA", and
            // length 4 on "DDD" reads "DDD" plus a zero byte.
            for (const TPatch& P : C.Patches)
                if (!C.Lies && P.Entry == K && P.Field == 3)
                    Expected.resize(P.Value, '\0');  // a pad byte is 0
            const int Stream = Chunk.Id[1] - '0';
            std::vector<uint8_t> Data;
            // Seen counts reads per stream, so each sample chunk is fetched by its ordinal within
            // its own stream.
            Parser.ReadDataChunk(Stream, static_cast<int64_t>(Seen[Stream]++), Data);
            EXPECT_EQ(std::string(Data.begin(), Data.end()), Expected) << C.Name << ", chunk " << K;
        }
    }
}

// 100010 empty video chunks, each only an 8-byte header. The rebuilt index stops at 100002
// entries, both overall and for the stream.
TEST(AVIParser, RebuiltIndexStopsAfter100002Entries)
{
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    const size_t Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("vids", "MJPG", 1, 25, 100010));
    W.EndList(Strl);
    W.EndList(Hdrl);
    const size_t Movi = W.BeginList("movi");
    for (int I = 0; I < 100010; ++I)
        W.FourCC("00dc").DWord(0);
    W.EndList(Movi);
    W.EndChunk(Riff, false);
    TTempFile File(".avi", W.Bytes);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    Parser.LoadIndex(true);
    EXPECT_EQ(Parser.Index().size(), 100002u);
    EXPECT_EQ(Parser.Streams()[0].Index.size(), 100002u);
}

TEST(AVIParser, TruncatedFileIsBrokenAndParsedAsFarAsItGoes)
{
    const TSampleAVI Sample = BuildAVI();
    TTempFile File(".avi", Sample.Bytes);
    // Cut inside the second data chunk ("bbbbbbbb"): its header and 4 bytes remain.
    File.Truncate(static_cast<int64_t>(Sample.Chunks[1].Position + 12));
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    EXPECT_TRUE(Parser.IsBroken());
    Parser.Parse();
    EXPECT_EQ(Parser.StreamCount(), 2);
    // The cut removes idx1 with the rest of movi, so Idx1Position is -1 and LoadIndex(true)
    // rebuilds from what remains.
    EXPECT_EQ(Parser.Idx1Position(), -1);
    Parser.LoadIndex(true);
    ASSERT_EQ(Parser.Streams()[0].Index.size(), 1u);
    ASSERT_EQ(Parser.Streams()[1].Index.size(), 1u);
    // The entry keeps the length its header claims, 8, while the read returns only the 4 bytes
    // left in the file.
    EXPECT_EQ(Parser.GetChunkIdx(1, 0).Length, 8u);
    std::vector<uint8_t> Data;
    EXPECT_EQ(Parser.ReadDataChunk(1, 0, Data), 4u);
    EXPECT_EQ(std::string(Data.begin(), Data.end()), "bbbb");
}

// Only the exact form "AVI " counts. Another or lower-case form gives IsAVI false, no streams and
// an empty index, yet the file is not called broken.
TEST(AVIParser, OnlyRiffAviIsValid)
{
    for (const auto& [Form, Valid] : std::vector<std::pair<std::string, bool>>{{"AVI ", true}, {"WAVE", false}, {"AVIX", false}, {"avi ", false}}) {
        TRiffWriter W;
        const size_t Riff = W.BeginRiff(Form);
        const size_t Hdrl = W.BeginList("hdrl");
        const size_t Strl = W.BeginList("strl");
        W.Chunk("strh", StreamHeaderData("vids", "MJPG", 1, 25, 1));
        W.EndList(Strl);
        W.EndList(Hdrl);
        W.EndChunk(Riff, false);
        TTempFile File(".avi", W.Bytes);
        TCachedFile Reader(File.Path());
        TAVIParser Parser(Reader);
        EXPECT_EQ(Parser.IsAVI(), Valid) << Form;
        EXPECT_FALSE(Parser.IsBroken());
        Parser.Parse();
        EXPECT_EQ(Parser.StreamCount(), Valid ? 1 : 0) << Form;
        Parser.LoadIndex(true);
        EXPECT_TRUE(Parser.Index().empty());
    }
}

// The frame rate is Rate / Scale, and 0 when either is 0. The duration is Length × Scale / Rate
// seconds in 100 ns units, rounded half to even and clamped to INT64_MAX. For example, 30000
// frames at 1001/30000 last 1001 s, or 10,010,000,000. At rate 20,000,000 one frame is half a
// unit, so 1, 3 and 5 frames give 0, 2 and 2.
TEST(AVIParser, StreamTimingNeverFaults)
{
    struct TCase {
        uint32_t Scale, Rate, Length;
        double Fps;
        int64_t Duration;
    };
    const TCase Cases[] = {
        {0, 25, 100, 0, 0},
        {1, 0, 100, 0, 0},
        {0, 0, 100, 0, 0},
        {1, 25, 100, 25, 40000000},
        {1001, 30000, 30000, 30000.0 / 1001, 10010000000},
        {1, 20000000, 1, 20000000, 0},  // 0.5 rounds to even
        {1, 20000000, 3, 20000000, 2},  // 1.5
        {1, 20000000, 5, 20000000, 2},  // 2.5
        {0xFFFFFFFF, 1, 0xFFFFFFFF, 1.0 / 0xFFFFFFFF, INT64_MAX},
    };
    for (const TCase& Case : Cases) {
        TRiffWriter W;
        const size_t Riff = W.BeginRiff("AVI ");
        const size_t Hdrl = W.BeginList("hdrl");
        // The main header's 0xFFFFFFFF µs per frame times 0xFFFFFFFF frames overflows int64, so
        // GetDuration clamps to INT64_MAX in every case.
        W.Chunk("avih", MainHeaderData(0xFFFFFFFF, 0xFFFFFFFF, 1, 0, 0));
        const size_t Strl = W.BeginList("strl");
        W.Chunk("strh", StreamHeaderData("vids", "MJPG", Case.Scale, Case.Rate, Case.Length));
        W.EndList(Strl);
        W.EndList(Hdrl);
        W.EndChunk(Riff, false);
        TTempFile File(".avi", W.Bytes);
        TCachedFile Reader(File.Path());
        TAVIParser Parser(Reader);
        Parser.Parse();
        EXPECT_DOUBLE_EQ(Parser.GetFrameRate(0), Case.Fps) << Case.Scale << "/" << Case.Rate;
        EXPECT_EQ(Parser.GetStreamDuration(0), Case.Duration) << Case.Scale << "/" << Case.Rate << " x" << Case.Length;
        EXPECT_EQ(Parser.GetDuration(), INT64_MAX);
    }
}

// TAllocationProbe records the largest single allocation. Every file claims sizes in the
// gigabytes, yet nothing parsing, loading or reading may allocate 64 KiB, so sizes must stay
// bounded by what the file holds.
TEST(AVIParser, SizesInTheFileAllocateNothingLarge)
{
    std::vector<std::vector<uint8_t>> Files;
    {
        // Sixteen bytes that claim a 4 GB RIFF and an idx1 chunk of 4 GB.
        TRiffWriter W;
        // Three files: the idx1 id with no size, then with a size of 0xFFFFFFF0, then with four
        // more bytes.
        W.FourCC("RIFF").DWord(0xFFFFFFFF).FourCC("AVI ").FourCC("idx1");
        Files.push_back(W.Bytes);
        W.DWord(0xFFFFFFF0);
        Files.push_back(W.Bytes);
        W.DWord(0);
        Files.push_back(W.Bytes);
    }
    {
        // Header chunks with huge sizes in a small file.
        TRiffWriter W;
        W.FourCC("RIFF").DWord(0xFFFFFFFF).FourCC("AVI ");
        W.FourCC("LIST").DWord(0xFFFFFFF0).FourCC("hdrl");
        W.FourCC("LIST").DWord(0xFFFFFFF0).FourCC("strl");
        W.FourCC("strh").DWord(0xFFFFFFF0).Fill(20);
        W.FourCC("strf").DWord(0xFFFFFFF0).Fill(20);
        Files.push_back(W.Bytes);
    }
    {
        TRiffWriter W;
        W.FourCC("RIFF").DWord(0xFFFFFFFF).FourCC("AVI ");
        W.FourCC("LIST").DWord(0xFFFFFFF0).FourCC("INFO");
        W.FourCC("INAM").DWord(0xFFFFFFF0).Fill(20);
        Files.push_back(W.Bytes);
    }
    {
        // An index entry that claims a 4 GB chunk.
        TRiffWriter W;
        const size_t Riff = W.BeginRiff("AVI ");
        const size_t Hdrl = W.BeginList("hdrl");
        const size_t Strl = W.BeginList("strl");
        W.Chunk("strh", StreamHeaderData("vids", "MJPG", 1, 25, 1));
        W.EndList(Strl);
        W.EndList(Hdrl);
        const size_t Movi = W.BeginList("movi");
        W.Chunk("00dc", "abcd");
        W.EndList(Movi);
        W.Chunk("idx1", IndexEntry("00dc", 0x10, 4, 0xFFFFFFFF));
        W.EndChunk(Riff, false);
        Files.push_back(W.Bytes);
    }
    for (size_t I = 0; I < Files.size(); ++I) {
        TTempFile File(".avi", Files[I]);
        TCachedFile Reader(File.Path());
        // The probe is made before the scoped parser, so parsing, both index loads and every read
        // fall within its span.
        TAllocationProbe Probe;
        {
            TAVIParser Parser(Reader);
            Parser.Parse();
            Parser.LoadIndex(false);
            Parser.LoadIndex(true);
            std::vector<uint8_t> Data;
            for (int S = 0; S < Parser.StreamCount(); ++S)
                for (size_t N = 0; N < Parser.Streams()[S].Index.size(); ++N)
                    Parser.ReadDataChunk(S, static_cast<int64_t>(N), Data);
        }
        EXPECT_LT(Probe.Largest(), 64u * 1024) << "file " << I;
    }
}

TEST(AVIParser, TracesWhatItFinds)
{
    const TSampleAVI Sample = BuildAVI();
    TTempFile File(".avi", Sample.Bytes);
    TTempFile Log(".log");
    // Tracing runs between LogStart and LogShutdown. The parser lives in its own scope, so its
    // trace is complete before the log is closed and read.
    LogStart(Log.Path());
    {
        TCachedFile Reader(File.Path());
        TAVIParser Parser(Reader);
        Parser.Parse();
        Parser.LoadIndex(true);
        uint8_t Buffer[8];
        Parser.ReadDataChunk(0, 0, Buffer);
    }
    LogShutdown();
    const std::string Trace = ReadText(Log.Path());
    // hdrl sits at 0x0c, behind the 12-byte RIFF header; avih sits at 0x18, behind hdrl's 12-byte
    // list header. The numbers in parentheses are the 6 index entries and the 5 bytes of "AAAAA".
    for (const char* Line : {"+TAVIParser.Parse", "TAVIParser.Parse:Found \"hdrl\" list at 0x0000000c",
                             "TAVIParser.ParseHeader:Found \"avih\" at 0x00000018", "TAVIParser.ParseHeader:Found \"strl\" at",
                             "TAVIParser.ParseStreamList:Found \"strh\" at", "TAVIParser.ParseStreamList:Found \"strf\" at",
                             "TAVIParser.Parse:Found \"INFO\" list at", "TAVIParser.Parse:Found \"movi\" list at",
                             "TAVIParser.Parse:Found \"idx1\" chunk at", "-TAVIParser.Parse", "-TAVIParser.LoadIndex(6)",
                             "+TAVIParser.ReadDataChunk(0,0)", "+TAVIParser.GetChunkIdx(0,0)", "-TAVIParser.ReadDataChunk(5)"})
        EXPECT_NE(Trace.find(Line), std::string::npos) << Line;
}

// VideoChunkIsKeyFrame answers from the chunk bytes alone: true or false when they show the
// picture type, and no value when they don't. That covers a cut start code, headers only, or a
// codec it does not inspect. An empty chunk of a known codec counts as not a key frame, and
// lower-case codes such as "divx" are recognised.
TEST(AVIParser, VideoChunkHeadersTellKeyFrames)
{
    struct TCase {
        const char* What;
        const char* Codec;
        std::vector<uint8_t> Bytes;
        std::optional<bool> Key;
    };
    const TCase Cases[] = {
        {"MPEG-4 headers then an intra VOP", "XVID", {0, 0, 1, 0xB0, 1, 0, 0, 1, 0xB6, 0x10}, true},
        {"MPEG-4 predicted VOP", "FMP4", {0, 0, 1, 0xB6, 0x50, 0x12}, false},
        {"MPEG-4 bidirectional VOP", "divx", {0, 0, 1, 0xB6, 0x90}, false},
        {"MPEG-4 VOP start code cut off", "DX50", {0, 0, 1, 0xB6}, std::nullopt},
        {"MPEG-4 without a VOP", "XVID", {0, 0, 1, 0xB0, 1}, std::nullopt},
        {"H.264 parameter sets then an IDR slice", "H264", {0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88}, true},
        {"H.264 delimiter then a non-IDR slice", "avc1", {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 1, 0x41, 0x9A}, false},
        {"H.264 parameter sets only", "X264", {0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68}, std::nullopt},
        {"an empty chunk of a known codec", "H264", {}, false},
        {"a codec that does not say", "MJPG", {0, 0, 1, 0x65}, std::nullopt},
    };
    for (const TCase& C : Cases) {
        // Code is zero-filled before the four bytes are copied, giving MakeFourCC a terminated
        // four-character string.
        char Code[5] = {};
        std::memcpy(Code, C.Codec, 4);
        EXPECT_EQ(VideoChunkIsKeyFrame(MakeFourCC(Code), C.Bytes.data(), C.Bytes.size()), C.Key) << C.What;
    }
}

}  // namespace
