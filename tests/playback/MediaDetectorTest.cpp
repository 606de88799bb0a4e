// The media detector and the media information of real files made by
// GStreamer at test time.
#include "MediaDetector.h"
#include "AVIParser.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

namespace {

#define REQUIRE_ELEMENTS(...)                                                        \
    do {                                                                             \
        const std::string Missing = MissingElement({__VA_ARGS__});                  \
        if (!Missing.empty())                                                        \
            GTEST_SKIP() << "GStreamer element " << Missing << " is not installed"; \
    } while (0)

TEST(MediaDetector, CapsToCodes)
{
    MissingElement({});  // initialises GStreamer
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/x-h264, stream-format=avc")), "H264");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("image/jpeg")), "MJPG");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/x-raw, format=I420")), "I420");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/mpeg, mpegversion=(int)2")), "MPG2");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/x-wmv, wmvversion=(int)3, format=WVC1")), "WVC1");
    EXPECT_EQ(VideoCapsFourCC("video/x-raw, format=NV12_10LE32"), 0u);
    EXPECT_EQ(VideoCapsFourCC("video/x-unheard-of"), 0u);
    EXPECT_EQ(AudioCapsFormatTag("audio/mpeg, mpegversion=(int)1, layer=(int)3"), 0x55);
    EXPECT_EQ(AudioCapsFormatTag("audio/mpeg, mpegversion=(int)1, layer=(int)2"), 0x50);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-raw, format=S16LE"), 0x01);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-raw, format=F32LE"), 0x03);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-ac3"), 0x2000);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-flac"), 0);
}

TEST(MediaDetector, WaveFileThroughTheMediaInformation)
{
    REQUIRE_ELEMENTS("audiotestsrc", "wavenc", "filesink");
    TTempFile File(".wav");
    ASSERT_EQ(RunPipeline("audiotestsrc num-buffers=20 samplesperbuffer=2205 ! "
                          "audio/x-raw,format=S16LE,rate=44100,channels=1 ! wavenc ! filesink location="
                          + File.Path()),
              "");
    TGstMediaDetector Detector;
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.SetMediaDetector(&Detector);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "WAV");
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    EXPECT_TRUE(Info.VideoStreams.empty());
    const TAudioStreamInfo& Audio = Info.AudioStreams[0];
    EXPECT_EQ(Audio.SampleRate, 44100u);
    EXPECT_EQ(Audio.Channels, 1u);
    EXPECT_EQ(Audio.FormatTag, 1);
    EXPECT_EQ(Audio.BitRate, 705600u);
    EXPECT_NEAR(Info.Duration / 1e7, 1.0, 0.01);
    EXPECT_EQ(Info.ReplaceTAGs("%AudioCodec%|%Duration%"), "Microsoft PCM|0:00:01.000");
}

TEST(MediaDetector, MatroskaVideoAndSound)
{
    REQUIRE_ELEMENTS("videotestsrc", "jpegenc", "audiotestsrc", "matroskamux", "filesink");
    TTempFile File(".mkv");
    ASSERT_EQ(RunPipeline("matroskamux name=mux ! filesink location=" + File.Path()
                          + " videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc ! mux. "
                            "audiotestsrc num-buffers=20 samplesperbuffer=4800 ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! mux."),
              "");
    TGstMediaDetector Detector;
    TDetectedStreams Streams;
    ASSERT_TRUE(Detector.Detect(File.Path(), Streams));
    ASSERT_EQ(Streams.Video.size(), 1u);
    ASSERT_EQ(Streams.Audio.size(), 1u);
    EXPECT_EQ(Streams.Video[0].Width, 320);
    EXPECT_EQ(Streams.Video[0].Height, 240);
    EXPECT_DOUBLE_EQ(Streams.Video[0].FrameRate, 25.0);
    EXPECT_EQ(FourCCText(Streams.Video[0].Compression), "MJPG");
    EXPECT_EQ(Streams.Audio[0].SampleRate, 48000u);
    EXPECT_EQ(Streams.Audio[0].Channels, 2u);
    EXPECT_NEAR(Streams.Video[0].Duration / 1e7, 2.0, 0.05);

    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.SetMediaDetector(&Detector);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "Unknown");
    EXPECT_EQ(Info.ReplaceTAGs("%VideoAspectRatio% %VideoCodec%"), "4:3 MJPG");
}

TEST(MediaDetector, AviFromAvimuxThroughTheMediaInformation)
{
    REQUIRE_ELEMENTS("videotestsrc", "jpegenc", "audiotestsrc", "lamemp3enc", "avimux", "filesink");
    TTempFile File(".avi");
    ASSERT_EQ(RunPipeline("avimux name=mux ! filesink location=" + File.Path()
                          + " videotestsrc num-buffers=50 ! video/x-raw,width=1280,height=720,framerate=25/1 ! jpegenc ! mux. "
                            "audiotestsrc num-buffers=20 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! "
                            "lamemp3enc target=bitrate bitrate=192 cbr=true ! mux."),
              "");
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "AVI");
    ASSERT_EQ(Info.VideoStreams.size(), 1u);
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    EXPECT_EQ(Info.VideoStreams[0].Duration, 20000000);
    EXPECT_EQ(Info.ReplaceTAGs("%VideoWidth%x%VideoHeight% %VideoAspectRatio% %VideoCodec% %AudioCodec% %AudioFormat%"),
              "1280x720 16:9 MJPG MPEG: ISO/MPEG Layer3 44100 <Info.Hz>, <Info.Stereo>");
    EXPECT_EQ(Info.AudioStreams[0].BitRate, 192000u);
    EXPECT_NEAR(Info.Duration / 1e7, 2.0, 0.01);
}

TEST(MediaDetector, FilesItCannotReadGiveNoStreams)
{
    TGstMediaDetector Detector;
    TTempFile Junk(".bin", std::vector<uint8_t>(1000, 0x42));
    for (const std::string& Path : {Junk.Path(), std::string("/tmp/valmora-test-no-such-file.mkv")}) {
        TDetectedStreams Streams;
        Detector.Detect(Path, Streams);
        EXPECT_TRUE(Streams.Video.empty()) << Path;
        EXPECT_TRUE(Streams.Audio.empty()) << Path;
        TCachedFile Reader(Path);
        TMediaInfo Info(Reader);
        Info.SetMediaDetector(&Detector);
        Info.RetreiveInfo();
        EXPECT_EQ(Info.FileFormat, "Unknown");
        EXPECT_EQ(Info.Duration, 0);
    }
}

}  // namespace
