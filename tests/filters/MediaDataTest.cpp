#include "MediaData.h"
#include "MultiLog.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

std::vector<TAVIIndexEntry> Chunks(size_t Count, uint32_t Length, const std::vector<size_t>& Keys = {})
{
    std::vector<TAVIIndexEntry> Index(Count);
    for (size_t I = 0; I < Count; ++I) {
        Index[I].Length = Length;
        Index[I].Offset = static_cast<uint32_t>(I * (Length + 8));
        Index[I].Flags = Keys.empty() ? TAVIIndexEntry::KeyFrame : 0;
    }
    for (size_t Key : Keys)
        Index[Key].Flags = TAVIIndexEntry::KeyFrame;
    return Index;
}

// A provider over a table, for the cursor rules.
class TTableData : public TMediaData {
public:
    explicit TTableData(std::vector<TSampleInfo> Samples) { FSamples = std::move(Samples); }
};

std::string ReadText(const std::string& Path)
{
    std::ifstream In(Path);
    std::stringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

}  // namespace

TEST(SampleTable, VideoFramesAt25PerSecond)
{
    const auto Table = BuildSampleTable(Chunks(5, 100, {0, 3}), false, 25.0, 0);
    ASSERT_EQ(Table.size(), 5u);
    for (int64_t I = 0; I < 5; ++I) {
        EXPECT_EQ(Table[I].Start, 400000 * I);
        EXPECT_EQ(Table[I].Stop, 400000 * (I + 1));
        EXPECT_EQ(Table[I].MediaStart, I);
        EXPECT_EQ(Table[I].MediaStop, I + 1);
        EXPECT_EQ(Table[I].Size, 100);
        EXPECT_EQ(Table[I].KeyFrame, I == 0 || I == 3);
    }
}

TEST(SampleTable, ConstantRateAudioCountsBytesOtherStreamsCountChunks)
{
    // Chunks of unequal sizes: only constant-rate sound times them by size.
    std::vector<TAVIIndexEntry> Index = Chunks(3, 4000);
    Index[1].Length = 208;
    Index[2].Length = 209;
    struct TCase {
        const char* Name;
        bool Audio;
        uint32_t SampleSize;
        double Rate;  // rate / scale of the stream header
        int64_t MediaStart[3], Start[3], LastStop;
    };
    const TCase Cases[] = {
        // PCM, 4 bytes per sample frame, rate 176400 / scale 4: bytes / 4.
        {"pcm", true, 4, 44100.0, {0, 1000, 1052}, {0, 226757, 238549}, 250340},
        // MP3 in AVI, sample size 0, rate 44100 / scale 1152: one frame of
        // 1152 samples a chunk, 26.12 ms each, however many bytes it has.
        {"mp3", true, 0, 44100.0 / 1152, {0, 1, 2}, {0, 261224, 522449}, 783673},
        // Video at 25 fps: a frame a chunk.
        {"video", false, 0, 25.0, {0, 1, 2}, {0, 400000, 800000}, 1200000},
    };
    for (const TCase& C : Cases) {
        const auto Table = BuildSampleTable(Index, C.Audio, C.Rate, C.SampleSize);
        ASSERT_EQ(Table.size(), 3u) << C.Name;
        for (size_t I = 0; I < 3; ++I) {
            EXPECT_EQ(Table[I].MediaStart, C.MediaStart[I]) << C.Name << " " << I;
            EXPECT_EQ(Table[I].Start, C.Start[I]) << C.Name << " " << I;
            EXPECT_EQ(Table[I].Size, static_cast<int32_t>(Index[I].Length)) << C.Name << " " << I;
            if (I > 0) {
                EXPECT_EQ(Table[I - 1].Stop, Table[I].Start) << C.Name << " " << I;
                EXPECT_EQ(Table[I - 1].MediaStop, Table[I].MediaStart) << C.Name << " " << I;
            }
        }
        EXPECT_EQ(Table[2].Stop, C.LastStop) << C.Name;
    }
}

TEST(SampleTable, HeadersWithoutRateGetFiniteRisingTimes)
{
    for (double Rate : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        for (bool Audio : {false, true}) {
            const auto Table = BuildSampleTable(Chunks(4, 10), Audio, Rate, 0, 0.0);
            ASSERT_EQ(Table.size(), 4u);
            for (size_t I = 1; I < Table.size(); ++I) {
                EXPECT_GT(Table[I].Start, Table[I - 1].Start) << Rate << " " << Audio;
                EXPECT_LT(Table[I].Stop, INT64_MAX);
            }
        }
    }
    // The fallback the stream's format gives is used when it is there.
    EXPECT_EQ(BuildSampleTable(Chunks(2, 10), false, 0.0, 0, 10.0)[1].Start, 1000000);
}

TEST(SampleTable, RestartSampleIsTheKeyFrameBeforeTheTime)
{
    // 25 fps, key frames at 0 s and 8 s (frames 0 and 200).
    const auto Table = BuildSampleTable(Chunks(300, 10, {0, 200}), false, 25.0, 0);
    struct TCase {
        int64_t Time;
        int64_t Sample;
    };
    const TCase Cases[] = {
        {0, 0}, {79999999, 0}, {80000000, 200}, {100000000, 200}, {200000000, 200}, {-5, 0},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(RestartSample(Table, C.Time), C.Sample) << C.Time;

    // Before the first key frame: from the start of the stream.
    const auto Late = BuildSampleTable(Chunks(20, 10, {10}), false, 25.0, 0);
    EXPECT_EQ(RestartSample(Late, 2 * 400000), 0);
    EXPECT_EQ(RestartSample(Late, 12 * 400000), 10);
    EXPECT_EQ(RestartSample({}, 1000), 0);
}

TEST(SampleCursor, SeekRestartsAtTheKeyFrameAndPrerollsUpToTheTarget)
{
    TTableData Data(BuildSampleTable(Chunks(300, 10, {0, 200}), false, 25.0, 0));
    TSampleCursor Cursor(Data);
    // A fresh pad starts at 0 with a discontinuity.
    auto First = Cursor.Next();
    ASSERT_TRUE(First);
    EXPECT_EQ(First->Index, 0);
    EXPECT_TRUE(First->Discontinuity);
    EXPECT_FALSE(First->Preroll);
    EXPECT_FALSE(Cursor.Next()->Discontinuity);

    Cursor.SetPos(100000000);  // 10 s
    auto D = Cursor.Next();
    ASSERT_TRUE(D);
    EXPECT_EQ(D->Index, 200);
    EXPECT_EQ(D->Info.Start, 80000000);  // samples keep their own times
    EXPECT_TRUE(D->Info.KeyFrame);
    EXPECT_TRUE(D->Discontinuity);
    EXPECT_TRUE(D->Preroll);
    // Nothing before 10 s is shown; the frame holding 10 s is.
    int64_t Shown = -1;
    for (auto Next = Cursor.Next(); Next; Next = Cursor.Next()) {
        EXPECT_FALSE(Next->Discontinuity);
        EXPECT_EQ(Next->Preroll, Next->Info.Stop < 100000000) << Next->Index;
        if (!Next->Preroll && Shown < 0)
            Shown = Next->Index;
    }
    EXPECT_EQ(Shown, 249);  // 9.96 s to 10 s
    EXPECT_FALSE(Cursor.Next());
}

TEST(SampleCursor, EmptyStreamEndsAtOnce)
{
    TTableData Data({});
    TSampleCursor Cursor(Data);
    EXPECT_EQ(Data.GetMaxSampleSize(), 1);
    EXPECT_FALSE(Cursor.Next());
    Cursor.SetPos(5000);
    EXPECT_FALSE(Cursor.Next());
}

// A small AVI: MJPG video at 25 fps with key frames 0 and 2, PCM audio
// (tag 0x55 for the name), optionally with a video stream that has no chunks.
std::vector<uint8_t> SmallAVI(bool EmptyStream, bool GarbageIndex)
{
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    W.Chunk("avih", MainHeaderData(40000, 4, EmptyStream ? 3 : 2, 32, 32));
    size_t Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("vids", "MJPG", 1, 25, 4));
    W.Chunk("strf", BitmapInfoData(32, 32, "MJPG"));
    W.EndList(Strl);
    Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("auds", "\0\0\0\0", 1, 8000, 4000, 0));
    W.Chunk("strf", WaveFormatData(0x55, 1, 8000, 8000, 1, 0));
    W.EndList(Strl);
    if (EmptyStream) {
        Strl = W.BeginList("strl");
        W.Chunk("strh", StreamHeaderData("vids", "XVID", 1, 25, 0));
        W.Chunk("strf", BitmapInfoData(32, 32, "XVID"));
        W.EndList(Strl);
    }
    W.EndList(Hdrl);
    const size_t Movi = W.BeginList("movi");
    std::vector<std::pair<std::string, size_t>> Written;
    const std::vector<std::pair<std::string, std::string>> Data = {
        {"00dc", "AAAA"}, {"01wb", "bbbbbb"}, {"00dc", "CCC"}, {"00dc", "DDDDD"}, {"01wb", "ee"}, {"00dc", "FFFF"}};
    for (const auto& [Id, Bytes] : Data) {
        Written.emplace_back(Id, W.Position() - (Movi + 8));
        W.Chunk(Id, Bytes);
    }
    W.EndList(Movi);
    const size_t Idx1 = W.BeginChunk("idx1");
    for (size_t I = 0; I < Data.size(); ++I) {
        const bool Key = Data[I].first == "01wb" || I == 0 || I == 3;
        // Garbage: offsets that land inside data, never on a chunk header.
        const uint32_t Offset = GarbageIndex ? static_cast<uint32_t>(Written[I].second + 9 + I) : Written[I].second;
        W.Raw(IndexEntry(Data[I].first, Key ? 0x10 : 0, Offset, static_cast<uint32_t>(Data[I].second.size())));
    }
    W.EndChunk(Idx1);
    W.EndChunk(Riff, false);
    return W.Bytes;
}

TEST(AVIData, SamplesNamesAndAnEmptyStream)
{
    TTempFile File(".avi", SmallAVI(true, false));
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    Parser.LoadIndex(true);
    ASSERT_EQ(Parser.StreamCount(), 3);

    TAVIData Video(Parser, 0);
    EXPECT_EQ(Video.GetName(), "Stream 00 (vids:MJPG)");
    ASSERT_EQ(Video.GetSampleCount(), 4);
    EXPECT_EQ(Video.GetMaxSampleSize(), 5);
    EXPECT_EQ(Video.GetDuration(), 1600000);
    EXPECT_EQ(Video.GetSample(2).Start, 800000);
    EXPECT_TRUE(Video.GetSample(2).KeyFrame);
    EXPECT_FALSE(Video.GetSample(1).KeyFrame);
    EXPECT_EQ(Video.GetSample(9).Size, 0);  // out of range: all zero
    char Buffer[8] = {};
    EXPECT_EQ(Video.FillSample(2, Buffer, sizeof Buffer), 5u);
    EXPECT_EQ(std::string(Buffer, 5), "DDDDD");
    // A buffer too small for the chunk reads nothing.
    EXPECT_EQ(Video.FillSample(2, Buffer, 4), 0u);

    TAVIData Audio(Parser, 1);
    EXPECT_EQ(Audio.GetName(), "Stream 01 (auds:0055)");
    ASSERT_EQ(Audio.GetSampleCount(), 2);
    // Sample size 0 (MP3): a block a chunk, each scale / rate = 1 / 8000 s
    // long, whatever its bytes.
    EXPECT_EQ(Audio.GetSample(1).MediaStart, 1);
    EXPECT_EQ(Audio.GetSample(1).Start, 1250);

    TAVIData Empty(Parser, 2);
    EXPECT_EQ(Empty.GetName(), "Stream 02 (vids:XVID)");
    EXPECT_EQ(Empty.GetSampleCount(), 0);
    EXPECT_EQ(Empty.GetMaxSampleSize(), 1);
    TSampleCursor Cursor(Empty);
    EXPECT_FALSE(Cursor.Next());
}

TEST(AVIData, AnIndexThatLiesIsRebuiltFromMovi)
{
    for (bool Garbage : {false, true}) {
        TTempFile Log(".log");
        LogStart(Log.Path());
        TTempFile File(".avi", SmallAVI(false, Garbage));
        TCachedFile Reader(File.Path());
        TAVIParser Parser(Reader);
        Parser.Parse();
        Parser.LoadIndex(false);
        // Without rebuilding, a lying index leaves no index at all.
        EXPECT_EQ(Parser.Streams()[0].Index.size(), Garbage ? 0u : 4u);
        Parser.LoadIndex(true);
        LogShutdown();
        TAVIData Video(Parser, 0);
        ASSERT_EQ(Video.GetSampleCount(), 4) << Garbage;
        char Buffer[8] = {};
        ASSERT_EQ(Video.FillSample(1, Buffer, sizeof Buffer), 3u) << Garbage;
        EXPECT_EQ(std::string(Buffer, 3), "CCC");
        // A sound index keeps its key frames; a rebuilt one counts every chunk as one.
        EXPECT_EQ(Video.GetSample(1).KeyFrame, Garbage);
        const std::string Trace = ReadText(Log.Path());
        EXPECT_EQ(Trace.find("does not point at its chunks") != std::string::npos, Garbage) << Trace;
    }
}
