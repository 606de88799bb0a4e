// Real AVI files made by GStreamer's avimux at test time.
#include "AVIParser.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace {

// Counts the index entries flagged as key frames; each bool adds 0 or 1.
size_t KeyFrames(const TAVIStream& Stream)
{
    size_t Count = 0;
    for (const TAVIIndexEntry& Entry : Stream.Index)
        Count += Entry.IsKeyFrame();
    return Count;
}

// Writes 1.2 s of MJPEG video and 1 s of stereo PCM with avimux, then checks that the parser reads
// the headers, index and chunks as written.
TEST(AVIMux, MotionJpegVideoWithPcmAudio)
{
    REQUIRE_ELEMENTS("videotestsrc", "jpegenc", "audiotestsrc", "avimux", "filesink");
    TTempFile File(".avi");
    // 30 frames at 25 fps (1.2 s) and 1 s of 44.1 kHz stereo.
    ASSERT_EQ(RunPipeline("avimux name=mux ! filesink location=" + File.Path()
                          + " videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc ! mux. "
                            "audiotestsrc num-buffers=10 samplesperbuffer=4410 ! "
                            "audio/x-raw,format=S16LE,rate=44100,channels=2 ! mux."),
              "");
    // Parse must run before LoadIndex. LoadIndex(false) takes idx1 as avimux wrote it, without
    // rebuilding.
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    ASSERT_TRUE(Parser.IsAVI());
    EXPECT_FALSE(Parser.IsBroken());
    Parser.Parse();
    Parser.LoadIndex(false);
    ASSERT_EQ(Parser.StreamCount(), 2);
    // avimux decides the stream order, so video is found by type and audio is the other stream.
    const int V = Parser.IsVideo(0) ? 0 : 1;
    const int A = 1 - V;
    ASSERT_TRUE(Parser.IsVideo(V));
    ASSERT_TRUE(Parser.IsAudio(A));
    const TAVIStream& Video = Parser.Streams()[V];
    const TAVIStream& Audio = Parser.Streams()[A];

    EXPECT_DOUBLE_EQ(Parser.GetFrameRate(V), 25.0);
    // Durations are in 100 ns units: 30 frames at 25 fps is 1.2 s, or 12,000,000.
    EXPECT_EQ(Parser.GetStreamDuration(V), 12000000);
    // Offsets 4, 8 and 16 of the bitmap format hold width, height and compression code.
    EXPECT_EQ(Video.FormatDWord(4), 160u);
    EXPECT_EQ(Video.FormatDWord(8), 120u);
    EXPECT_EQ(FourCCText(Video.FormatDWord(16)), "MJPG");
    ASSERT_EQ(Video.Index.size(), 30u);
    // Every MJPEG frame is an intra picture, so all 30 entries carry the key flag.
    EXPECT_EQ(KeyFrames(Video), 30u);
    EXPECT_EQ(Parser.GetDuration(), 12000000);

    // Offsets 0 and 2 of the wave format hold the format tag (1 here) and the channel count.
    // Offsets 4 and 8 hold the sample rate and the bytes per second, 44100 × 2 channels × 2 bytes
    // = 176400.
    EXPECT_EQ(Audio.FormatWord(0), 1u);
    EXPECT_EQ(Audio.FormatWord(2), 2u);
    EXPECT_EQ(Audio.FormatDWord(4), 44100u);
    EXPECT_EQ(Audio.FormatDWord(8), 176400u);
    // 10 buffers of 4410 samples make 44100 samples, 1 s, or 10,000,000; the audio chunk lengths
    // add up to the same 176400 bytes.
    EXPECT_EQ(Parser.GetStreamDuration(A), 10000000);
    uint64_t AudioBytes = 0;
    for (const TAVIIndexEntry& Entry : Audio.Index)
        AudioBytes += Entry.Length;
    EXPECT_EQ(AudioBytes, 176400u);

    // Every video chunk is a JPEG picture.
    for (size_t N = 0; N < Video.Index.size(); ++N) {
        std::vector<uint8_t> Data;
        // The vector overload returns the bytes read, which must equal the index length. The two
        // bytes checked are how a JPEG stream begins.
        ASSERT_EQ(Parser.ReadDataChunk(V, static_cast<int64_t>(N), Data), Video.Index[N].Length);
        ASSERT_GE(Data.size(), 2u);
        EXPECT_EQ(Data[0], 0xFF);
        EXPECT_EQ(Data[1], 0xD8);
    }
}

// A GOP of 10 with no B-frames puts the key frames at entries 0, 10, 20 and 30.
TEST(AVIMux, KeyFramesOfAnMpeg4StreamAndTheRebuiltIndex)
{
    REQUIRE_ELEMENTS("videotestsrc", "avenc_mpeg4", "avimux", "filesink");
    TTempFile File(".avi");
    // 40 frames with a key frame every 10: 4 key frames.
    ASSERT_EQ(RunPipeline("videotestsrc num-buffers=40 ! video/x-raw,width=176,height=144,framerate=30000/1001 ! "
                          "avenc_mpeg4 gop-size=10 max-bframes=0 ! avimux ! filesink location="
                          + File.Path()),
              "");
    // Original and Idx1 carry the first reading out of the block, which closes the first parser
    // and reader before the file is cut.
    std::vector<TAVIIndexEntry> Original;
    int64_t Idx1 = -1;
    {
        TCachedFile Reader(File.Path());
        TAVIParser Parser(Reader);
        Parser.Parse();
        Parser.LoadIndex(true);
        ASSERT_EQ(Parser.StreamCount(), 1);
        EXPECT_NEAR(Parser.GetFrameRate(0), 29.97, 0.001);
        EXPECT_EQ(Parser.GetStreamDuration(0), 13346667);  // 40 x 1001 / 30000 s
        const TAVIStream& Video = Parser.Streams()[0];
        const std::string Codec = FourCCText(Video.FormatDWord(16));
        EXPECT_TRUE(Codec == "DIVX" || Codec == "FMP4" || Codec == "XVID") << Codec;
        ASSERT_EQ(Video.Index.size(), 40u);
        EXPECT_EQ(KeyFrames(Video), 4u);
        EXPECT_TRUE(Video.Index[0].IsKeyFrame());
        EXPECT_TRUE(Video.Index[10].IsKeyFrame());
        Original = Video.Index;
        Idx1 = Parser.Idx1Position();
    }
    // Cut the index off: the file is broken and its index is rebuilt with
    // the same chunks; the VOP headers tell the same key frames.
    ASSERT_GT(Idx1, 0);
    // Cutting at idx1 keeps every movi chunk whole but leaves no index.
    File.Truncate(Idx1);
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    EXPECT_TRUE(Parser.IsBroken());
    Parser.Parse();
    Parser.LoadIndex(false);
    // LoadIndex(false) leaves a missing index empty. LoadIndex(true) then rebuilds it by walking
    // movi.
    EXPECT_TRUE(Parser.Streams()[0].Index.empty());
    Parser.LoadIndex(true);
    const TAVIStream& Video = Parser.Streams()[0];
    ASSERT_EQ(Video.Index.size(), Original.size());
    EXPECT_EQ(KeyFrames(Video), 4u);
    // The rebuilt entries must match the written ones in offset, length and key flag, entry for
    // entry.
    for (size_t N = 0; N < Original.size(); ++N) {
        EXPECT_EQ(Video.Index[N].Offset, Original[N].Offset) << N;
        EXPECT_EQ(Video.Index[N].Length, Original[N].Length) << N;
        EXPECT_EQ(Video.Index[N].IsKeyFrame(), Original[N].IsKeyFrame()) << N;
    }
}

// 20 buffers of 2205 samples at 44.1 kHz make 1 s of stereo, encoded as constant 128 kbit/s MP3.
TEST(AVIMux, Mp3AudioStream)
{
    REQUIRE_ELEMENTS("audiotestsrc", "lamemp3enc", "avimux", "filesink");
    TTempFile File(".avi");
    ASSERT_EQ(RunPipeline("audiotestsrc num-buffers=20 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! "
                          "lamemp3enc target=bitrate bitrate=128 cbr=true ! avimux ! filesink location="
                          + File.Path()),
              "");
    TCachedFile Reader(File.Path());
    TAVIParser Parser(Reader);
    Parser.Parse();
    // avimux writes no idx1 for a file with sound only: the index is rebuilt.
    Parser.LoadIndex(true);
    ASSERT_EQ(Parser.StreamCount(), 1);
    ASSERT_TRUE(Parser.IsAudio(0));
    const TAVIStream& Audio = Parser.Streams()[0];
    // 0x55 is the format tag avimux stores for this MP3 stream. Dword 8 holds bytes per second, so
    // times 8 gives 128000 bit/s.
    EXPECT_EQ(Audio.FormatWord(0), 0x55u);
    EXPECT_EQ(Audio.FormatWord(2), 2u);
    EXPECT_EQ(Audio.FormatDWord(4), 44100u);
    EXPECT_EQ(Audio.FormatDWord(8) * 8, 128000u);
    ASSERT_FALSE(Audio.Index.empty());
    for (size_t N = 0; N < Audio.Index.size(); ++N) {
        std::vector<uint8_t> Data;
        ASSERT_EQ(Parser.ReadDataChunk(0, static_cast<int64_t>(N), Data), Audio.Index[N].Length);
        ASSERT_GE(Data.size(), 2u);
        EXPECT_EQ(Data[0], 0xFF);  // an MPEG audio frame
        // With the first byte 0xFF, these three set bits complete the frame sync.
        EXPECT_EQ(Data[1] & 0xE0, 0xE0);
    }
    // 1 s of sound, give or take the encoder's frame granularity.
    EXPECT_NEAR(Parser.GetStreamDuration(0) / 1e7, 1.0, 0.1);
}

}  // namespace
