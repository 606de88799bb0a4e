// The media detector and the media information of real files made by
// GStreamer at test time: today's formats with their tags, checked against
// what each pipeline gave its encoder.
#include "MediaDetector.h"
#include "AVIParser.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MediaDetector, CapsToCodes)
{
    // This has to come before any caps helper, since they parse their text through GStreamer; no
    // element names are checked here.
    MissingElement({});  // initialises GStreamer
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/x-h264, stream-format=avc")), "H264");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("image/jpeg")), "MJPG");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/x-raw, format=I420")), "I420");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/mpeg, mpegversion=(int)2")), "MPG2");
    EXPECT_EQ(FourCCText(VideoCapsFourCC("video/x-wmv, wmvversion=(int)3, format=WVC1")), "WVC1");
    // A raw format without a four-character code and an unknown media type both give zero rather
    // than a guessed code.
    EXPECT_EQ(VideoCapsFourCC("video/x-raw, format=NV12_10LE32"), 0u);
    EXPECT_EQ(VideoCapsFourCC("video/x-unheard-of"), 0u);
    // Audio caps map to numeric format tags: layer 3 and layer 2 get different tags, and FLAC,
    // which has none, gives 0.
    EXPECT_EQ(AudioCapsFormatTag("audio/mpeg, mpegversion=(int)1, layer=(int)3"), 0x55);
    EXPECT_EQ(AudioCapsFormatTag("audio/mpeg, mpegversion=(int)1, layer=(int)2"), 0x50);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-raw, format=S16LE"), 0x01);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-raw, format=F32LE"), 0x03);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-ac3"), 0x2000);
    EXPECT_EQ(AudioCapsFormatTag("audio/x-flac"), 0);

    // The quicktime variant field picks MP4, QuickTime or 3GP, and systemstream marks the MPEG
    // container types. Both Matroska media types share one name, as do both Ogg types, while bare
    // audio/mpeg caps name the elementary stream itself.
    const std::pair<const char*, const char*> Containers[] = {
        {"video/quicktime, variant=(string)iso", "MP4"}, {"video/quicktime, variant=(string)apple", "QuickTime"},
        {"video/quicktime, variant=(string)3gpp", "3GP"}, {"video/x-matroska", "Matroska"},
        {"audio/x-matroska", "Matroska"}, {"video/webm", "WebM"}, {"audio/ogg", "Ogg"}, {"application/ogg", "Ogg"},
        {"video/mpegts, systemstream=(boolean)true", "MPEG-TS"}, {"audio/x-wav", "WAV"}, {"audio/x-flac", "FLAC"},
        {"audio/mpeg, mpegversion=(int)1, layer=(int)3", "MP3"}, {"audio/mpeg, mpegversion=(int)4", "AAC"},
        {"video/mpeg, systemstream=(boolean)true, mpegversion=(int)2", "MPEG-PS"}, {"video/x-flv", "FLV"},
    };
    // Streaming the caps text into the failure message names the row that failed, since the loop
    // has no other label.
    for (const auto& [Caps, Name] : Containers)
        EXPECT_EQ(ContainerCapsName(Caps), Name) << Caps;
    // Codec names are display names, such as H.264 and MPEG-2, where the four-character codes
    // above give H264 and MPG2.
    const std::pair<const char*, const char*> Codecs[] = {
        {"audio/x-flac", "FLAC"}, {"audio/mpeg, mpegversion=(int)4, stream-format=(string)raw", "AAC"},
        {"audio/mpeg, mpegversion=(int)1, layer=(int)3", "MP3"}, {"audio/mpeg, mpegversion=(int)1, layer=(int)2", "MP2"},
        {"audio/x-opus", "Opus"}, {"audio/x-vorbis", "Vorbis"}, {"video/x-h264, stream-format=(string)avc", "H.264"},
        {"video/x-h265", "HEVC"}, {"video/x-vp9", "VP9"}, {"video/x-av1", "AV1"}, {"image/jpeg", "MJPEG"},
        {"video/mpeg, mpegversion=(int)2", "MPEG-2"}, {"video/x-wmv, wmvversion=(int)3", "WMV3"},
    };
    for (const auto& [Caps, Name] : Codecs)
        EXPECT_EQ(CodecCapsName(Caps), Name) << Caps;
    // Caps without a short name get GStreamer's description; none for nothing.
    EXPECT_FALSE(CodecCapsName("audio/x-adpcm, layout=(string)dvi").empty());
    // Text that is not caps at all gives an empty name rather than a description.
    EXPECT_EQ(CodecCapsName("not caps at all ,,,"), "");
}

// Twenty buffers of 2205 mono 16-bit samples at 44100 Hz make exactly one second of audio.
TEST(MediaDetector, WaveFileThroughTheMediaInformation)
{
    REQUIRE_ELEMENTS("audiotestsrc", "wavenc", "filesink");
    TTempFile File(".wav");
    // RunPipeline returns an empty string on success, so any error text it gives fails the
    // assertion and is printed as the mismatch.
    ASSERT_EQ(RunPipeline("audiotestsrc num-buffers=20 samplesperbuffer=2205 ! "
                          "audio/x-raw,format=S16LE,rate=44100,channels=1 ! wavenc ! filesink location="
                          + File.Path()),
              "");
    TGstMediaDetector Detector;
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    // Detector is declared before Info, so it is destroyed after it and the pointer stays valid
    // for as long as Info exists.
    Info.SetMediaDetector(&Detector);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "WAV");
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    EXPECT_TRUE(Info.VideoStreams.empty());
    const TAudioStreamInfo& Audio = Info.AudioStreams[0];
    EXPECT_EQ(Audio.SampleRate, 44100u);
    EXPECT_EQ(Audio.Channels, 1u);
    EXPECT_EQ(Audio.FormatTag, 1);
    // The PCM bit rate is rate × channels × bits per sample: 44100 × 1 × 16 = 705600.
    EXPECT_EQ(Audio.BitRate, 705600u);
    // Duration is counted in 100 ns units, so dividing by 1e7 gives seconds, here with 10 ms of
    // slack.
    EXPECT_NEAR(Info.Duration / 1e7, 1.0, 0.01);
    // The PCM format tag reads back as the codec name, and the duration is formatted as
    // h:mm:ss.mmm.
    EXPECT_EQ(Info.ReplaceTAGs("%AudioCodec%|%Duration%"), "Microsoft PCM|0:00:01.000");
}

// Both streams last two seconds: 50 frames at 25 fps, and 20 × 4800 samples at 48000 Hz.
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
    // The detector is asked directly here, without TMediaInfo, so the raw detected streams can be
    // checked before the same file goes through the media information below.
    ASSERT_TRUE(Detector.Detect(File.Path(), Streams));
    ASSERT_EQ(Streams.Video.size(), 1u);
    ASSERT_EQ(Streams.Audio.size(), 1u);
    EXPECT_EQ(Streams.Video[0].Width, 320);
    EXPECT_EQ(Streams.Video[0].Height, 240);
    EXPECT_DOUBLE_EQ(Streams.Video[0].FrameRate, 25.0);
    EXPECT_EQ(FourCCText(Streams.Video[0].Compression), "MJPG");
    EXPECT_EQ(Streams.Audio[0].SampleRate, 48000u);
    EXPECT_EQ(Streams.Audio[0].Channels, 2u);
    // 50 frames ÷ 25 fps = 2 s, in the same 100 ns units as Info.Duration.
    EXPECT_NEAR(Streams.Video[0].Duration / 1e7, 2.0, 0.05);

    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.SetMediaDetector(&Detector);
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "Matroska");
    // 320x240 reduces to 4:3, and with the detector set the codec reads as the display name MJPEG.
    EXPECT_EQ(Info.ReplaceTAGs("%VideoAspectRatio% %VideoCodec%"), "4:3 MJPEG");
}

// 50 frames at 25 fps and 20 × 2205 samples at 44100 Hz both last two seconds. The MP3 encoder is
// held at a constant 192 kbit/s so the bit rate can be checked exactly.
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
    // No detector is set, yet format, streams and tags are still expected below, so they come from
    // Info's reading of the AVI alone.
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "AVI");
    ASSERT_EQ(Info.VideoStreams.size(), 1u);
    ASSERT_EQ(Info.AudioStreams.size(), 1u);
    // 20000000 × 100 ns is exactly the 2 s of 50 frames at 25 fps.
    EXPECT_EQ(Info.VideoStreams[0].Duration, 20000000);
    // 1280x720 reduces to 16:9, and without the detector the video codec reads as its
    // four-character code MJPG rather than a display name.
    EXPECT_EQ(Info.ReplaceTAGs("%VideoWidth%x%VideoHeight% %VideoAspectRatio% %VideoCodec% %AudioCodec% %AudioFormat%"),
              "1280x720 16:9 MJPG MPEG: ISO/MPEG Layer3 44100 <Info.Hz>, <Info.Stereo>");
    // The constant 192 kbit/s given to the encoder must come back as exactly 192000 bits per
    // second.
    EXPECT_EQ(Info.AudioStreams[0].BitRate, 192000u);
    EXPECT_NEAR(Info.Duration / 1e7, 2.0, 0.01);
}

TEST(MediaDetector, FilesItCannotReadGiveNoStreams)
{
    TGstMediaDetector Detector;
    TTempFile Junk(".bin", std::vector<uint8_t>(1000, 0x42));
    // A file of 1000 identical bytes and a path that does not exist must end the same way: no
    // streams, format Unknown and zero duration.
    for (const std::string& Path : {Junk.Path(), std::string("/tmp/valmora-test-no-such-file.mkv")}) {
        TDetectedStreams Streams;
        // Detect's return value is not checked here, only the stream lists it leaves behind.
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

// What a pipeline gave its encoders, and what the media information must
// find in the file it wrote. Zero, empty or negative fields are not checked.
struct TGeneratedCase {
    const char* Name;
    const char* Suffix;
    std::vector<std::string> Elements;
    std::string Pipeline;  // "$F" stands for the file
    std::string Format;
    // Expected duration in seconds, allowed 50 ms either way.
    double Seconds;
    struct TAudio {
        std::string Codec;
        // A BitRate of 0 only asks for some non-zero rate; any other value must be met within 5%.
        uint32_t SampleRate, Channels, BitRate;
    };
    std::vector<TAudio> Audio;
    std::string VideoCodec;
    int Width = 0, Height = 0;
    // Empty tags skip the tag checks, and an empty Track skips only the track check.
    TMediaTags Tags;
};

// gtest prints a failing parameter through this, so a failure names the case instead of dumping
// the struct's bytes.
void PrintTo(const TGeneratedCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Tags the pipelines hand to the muxers and encoders.
const std::string TagInjection =
    R"(taginject tags="title=\"Gen Title\",artist=\"Gen Artist\",album=\"Gen Album\",track-number=(uint)3")";
// The order is artist, title, album, track, date, matching TagInjection; the track number it
// injects as an integer is expected back as the text 3.
const TMediaTags GivenTags{"Gen Artist", "Gen Title", "Gen Album", "3", ""};

// An MPEG audio encoder delays its output by a frame and fills the last one
// up: 2 s given come out as 2.04 s of frames, inside the 50 ms allowed.
const TGeneratedCase GeneratedCases[] = {
    {"Mp3Id3v23AndV1", ".mp3", {"audiotestsrc", "lamemp3enc", "taginject", "id3mux"},
     "audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! "
     "lamemp3enc target=bitrate bitrate=128 cbr=true ! " + TagInjection + " ! id3mux v2-version=3 write-v1=true ! filesink location=$F",
     "MPEG1.Audio", 2.0, {{"MPEG", 44100, 2, 128000}}, "", 0, 0, GivenTags},
    {"Mp3Id3v24AndV1", ".mp3", {"audiotestsrc", "lamemp3enc", "taginject", "id3mux"},
     "audiotestsrc num-buffers=50 samplesperbuffer=2400 ! audio/x-raw,rate=48000,channels=1 ! "
     "lamemp3enc target=bitrate bitrate=64 cbr=true ! " + TagInjection + " ! id3mux v2-version=4 write-v1=true ! filesink location=$F",
     "MPEG1.Audio", 2.5, {{"MPEG", 48000, 1, 64000}}, "", 0, 0, GivenTags},
    {"FlacWithVorbisComments", ".flac", {"audiotestsrc", "flacenc", "taginject"},
     "audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! " + TagInjection +
     " ! flacenc ! filesink location=$F",
     "FLAC", 2.0, {{"FLAC", 44100, 2, 0}}, "", 0, 0, GivenTags},
    {"OpusInOgg", ".opus", {"audiotestsrc", "opusenc", "oggmux", "taginject"},
     "audiotestsrc num-buffers=250 samplesperbuffer=960 ! audio/x-raw,rate=48000,channels=2 ! " + TagInjection +
     " ! opusenc bitrate=96000 bitrate-type=cbr ! oggmux ! filesink location=$F",
     "Ogg", 5.0, {{"Opus", 48000, 2, 96000}}, "", 0, 0, GivenTags},
    {"Mp4AacAndH264", ".mp4", {"videotestsrc", "x264enc", "audiotestsrc", "avenc_aac", "aacparse", "mp4mux", "taginject"},
     "mp4mux name=mux ! filesink location=$F "
     "videotestsrc num-buffers=50 ! video/x-raw,width=640,height=360,framerate=25/1 ! x264enc ! " + TagInjection + " ! mux. "
     "audiotestsrc num-buffers=40 samplesperbuffer=2400 ! audio/x-raw,rate=48000,channels=2 ! avenc_aac bitrate=128000 ! aacparse ! mux.",
     "MP4", 2.0, {{"AAC", 48000, 2, 128000}}, "H.264", 640, 360, GivenTags},
    {"MatroskaTwoAudioTracks", ".mka", {"audiotestsrc", "opusenc", "vorbisenc", "matroskamux", "taginject"},
     "matroskamux name=mux ! filesink location=$F "
     "audiotestsrc num-buffers=100 samplesperbuffer=960 ! audio/x-raw,rate=48000,channels=2 ! opusenc bitrate=64000 ! " + TagInjection + " ! mux. "
     "audiotestsrc num-buffers=40 samplesperbuffer=2205 freq=880 ! audio/x-raw,rate=44100,channels=1 ! vorbisenc bitrate=96000 ! mux.",
     // The Matroska muxer stores no track number.
     "Matroska", 2.0, {{"Opus", 48000, 2, 64000}, {"Vorbis", 44100, 1, 96000}}, "", 0, 0,
     {"Gen Artist", "Gen Title", "Gen Album", "", ""}},
    {"Wave", ".wav", {"audiotestsrc", "wavenc"},
     "audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! wavenc ! filesink location=$F",
     "WAV", 2.0, {{"Microsoft PCM", 44100, 2, 1411200}}, "", 0, 0, {}},
};

// An empty fixture, needed only to run one test over every case in GeneratedCases.
class GeneratedMedia : public testing::TestWithParam<TGeneratedCase> {};

TEST_P(GeneratedMedia, FormatCodecsDurationBitRatesSizeAndTags)
{
    const TGeneratedCase& Case = GetParam();
    // Each case names the elements it needs, and a missing one skips the case instead of failing
    // the pipeline.
    if (const std::string Missing = MissingElement(Case.Elements); !Missing.empty())
        GTEST_SKIP() << "GStreamer element " << Missing << " is not installed";
    TTempFile File(Case.Suffix);
    std::string Pipeline = Case.Pipeline;
    // Only the first $F is replaced, and every pipeline in the table names its file once.
    Pipeline.replace(Pipeline.find("$F"), 2, File.Path());
    ASSERT_EQ(RunPipeline(Pipeline), "");

    TGstMediaDetector Detector;
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    Info.SetMediaDetector(&Detector);
    Info.RetreiveInfo();
    EXPECT_TRUE(Info.HasMedia());
    EXPECT_EQ(Info.FileFormat, Case.Format);
    // The expected seconds follow from buffers × samples per buffer ÷ rate, for example 40 × 2205
    // ÷ 44100 = 2.0 for the first MP3 and 250 × 960 ÷ 48000 = 5.0 for Opus.
    EXPECT_NEAR(Info.Duration / 1e7, Case.Seconds, 0.050);
    ASSERT_EQ(Info.AudioStreams.size(), Case.Audio.size());
    for (size_t I = 0; I < Case.Audio.size(); ++I) {
        const TAudioStreamInfo& Audio = Info.AudioStreams[I];
        // When a stream carries no codec name, the name of its numeric format tag is compared
        // instead.
        const std::string Codec = !Audio.Codec.empty() ? Audio.Codec : FormatTagName(Audio.FormatTag);
        EXPECT_EQ(Codec, Case.Audio[I].Codec) << "audio " << I;
        EXPECT_EQ(Audio.SampleRate, Case.Audio[I].SampleRate) << "audio " << I;
        EXPECT_EQ(Audio.Channels, Case.Audio[I].Channels) << "audio " << I;
        // 5% of 128000 lets anything from 121600 to 134400 pass.
        if (Case.Audio[I].BitRate)
            EXPECT_NEAR(Audio.BitRate, Case.Audio[I].BitRate, Case.Audio[I].BitRate * 0.05) << "audio " << I;
        else
            EXPECT_GT(Audio.BitRate, 0u) << "audio " << I;
    }
    if (Case.VideoCodec.empty()) {
        EXPECT_TRUE(Info.VideoStreams.empty());
        // With no video stream, the %Video% tag expands to a dash.
        EXPECT_EQ(Info.ReplaceTAGs("%Video%"), "-");
    } else {
        ASSERT_EQ(Info.VideoStreams.size(), 1u);
        EXPECT_EQ(Info.ReplaceTAGs("%VideoCodec% %VideoWidth%x%VideoHeight%"),
                  Case.VideoCodec + " " + std::to_string(Case.Width) + "x" + std::to_string(Case.Height));
    }
    // Nothing in these files may count as a stream beyond the audio and video checked above.
    EXPECT_TRUE(Info.OtherStreams.empty());
    if (!Case.Tags.Empty()) {
        EXPECT_EQ(Info.Artist, Case.Tags.Artist);
        EXPECT_EQ(Info.Title, Case.Tags.Title);
        EXPECT_EQ(Info.Album, Case.Tags.Album);
        // Skipped for Matroska, whose case expects no track number.
        if (!Case.Tags.Track.empty())
            EXPECT_EQ(Info.Track, Case.Tags.Track);
    }

    // The player's title comes from the same tags for MPEG audio.
    if (Case.Format == "MPEG1.Audio") {
        // TMediaInformer reads an opened file stream rather than the cached reader, so the same
        // tags are checked along a second, separate path.
        auto Stream = TFileStream::Open(File.Path(), TFileMode::Read);
        ASSERT_TRUE(Stream);
        TMediaInformer Informer(*Stream);
        Informer.Identify();
        EXPECT_EQ(Informer.Artist, Case.Tags.Artist);
        EXPECT_EQ(Informer.Title, Case.Tags.Title);
    }
}

// Each instantiation is named after its case, so every Name must be a valid gtest name of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, GeneratedMedia, testing::ValuesIn(GeneratedCases),
                         [](const testing::TestParamInfo<TGeneratedCase>& Info) { return std::string(Info.param.Name); });

// A variable-rate MP3 counts its frames in the Xing header a muxer writes;
// the duration is what GStreamer's own parser makes of the same header.
TEST(MediaDetector, VariableRateMp3AgreesWithGStreamer)
{
    REQUIRE_ELEMENTS("audiotestsrc", "lamemp3enc", "xingmux", "id3mux");
    TTempFile File(".mp3");
    // lamemp3enc in quality mode varies the bit rate per frame, xingmux adds the frame-count
    // header, and id3mux puts a version 2.4 tag in front.
    ASSERT_EQ(RunPipeline("audiotestsrc num-buffers=100 samplesperbuffer=1152 ! audio/x-raw,rate=44100,channels=2 ! "
                          "lamemp3enc target=quality quality=2 ! xingmux ! " + TagInjection + " ! id3mux v2-version=4 ! "
                          "filesink location=" + File.Path()),
              "");
    TGstMediaDetector Detector;
    TDetectedStreams Streams;
    // GStreamer's own reading of the file; its audio duration serves as the reference below.
    ASSERT_TRUE(Detector.Detect(File.Path(), Streams));
    ASSERT_EQ(Streams.Audio.size(), 1u);
    EXPECT_EQ(Streams.Container, "MP3");
    EXPECT_TRUE(Streams.Other.empty()) << "the ID3 tag is no stream";
    TCachedFile Reader(File.Path());
    TMediaInfo Info(Reader);
    // No detector is given to Info, so its duration comes from its own reading and must match
    // GStreamer's within 1 ms.
    Info.RetreiveInfo();
    EXPECT_EQ(Info.FileFormat, "MPEG1.Audio");
    EXPECT_NEAR(Info.Duration / 1e7, Streams.Audio[0].Duration / 1e7, 0.001);
    // The title comes from the ID3 tag that id3mux wrote ahead of the frames.
    EXPECT_EQ(Info.Title, "Gen Title");
}

}  // namespace
