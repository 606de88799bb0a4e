// The AVI source element in real pipelines, on AVI files made at test time.
#include "AviSrc.h"
#include "BrokenAVI.h"
#include "MediaData.h"
#include "TestMedia.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Deleter that lets a unique_ptr drop one GStreamer reference when it goes out of scope. Objects
// are ref-sunk before they are handed to TElementPtr, so this unref is the owning one.
struct TGstUnref {
    void operator()(gpointer Object) const { gst_object_unref(Object); }
};
using TElementPtr = std::unique_ptr<GstElement, TGstUnref>;

// One buffer as the pad probe saw it. Record fills every field, so the GST_CLOCK_TIME_NONE
// defaults stay only where the buffer itself carries no time.
struct TSeen {
    GstClockTime Pts = GST_CLOCK_TIME_NONE;
    GstClockTime Duration = GST_CLOCK_TIME_NONE;
    bool Delta = false;
    bool Discont = false;
    size_t Size = 0;
    uint64_t Hash = 0;  // of the bytes
};

// FNV-1a of a buffer's bytes: two buffers with the same hash hold the
// same bytes, as far as these tests are concerned.
uint64_t HashOf(GstBuffer* Buffer)
{
    uint64_t Hash = 14695981039346656037u;
    GstMapInfo Map;
    // A buffer that cannot be mapped hashes to 0, so any two unmappable buffers compare equal.
    if (!gst_buffer_map(Buffer, &Map, GST_MAP_READ))
        return 0;
    for (gsize I = 0; I < Map.size; ++I)
        Hash = (Hash ^ Map.data[I]) * 1099511628211u;
    gst_buffer_unmap(Buffer, &Map);
    return Hash;
}

// What one source pad pushed: buffers, the last segment, end of stream.
struct TPadLog {
    // Guards every field below. Record writes from the source's streaming threads while the test
    // reads on the main thread, so both sides take this lock.
    std::mutex Lock;
    std::vector<TSeen> Buffers;
    // Start of the most recent segment event. After a flushing seek to 1.03 s it reads 1030 ms,
    // the seek target rather than the key frame the source starts from.
    GstClockTime SegmentStart = GST_CLOCK_TIME_NONE;
    bool Eos = false;
    std::string Description;
    // Runs before a seek, so the log then holds only what follows the seek. SegmentStart and
    // Description are kept, and the next segment or tag event overwrites them.
    void Clear()
    {
        std::lock_guard Guard(Lock);
        Buffers.clear();
        Eos = false;
    }
};

// Pad probe callback; Data is the pad's own TPadLog. Buffers are appended in push order. Of the
// events, only segment, EOS and tag are looked at. Returning GST_PAD_PROBE_OK lets everything pass
// on unchanged.
GstPadProbeReturn Record(GstPad*, GstPadProbeInfo* Info, gpointer Data)
{
    auto& Log = *static_cast<TPadLog*>(Data);
    std::lock_guard Guard(Log.Lock);
    // The probe was installed for buffers and downstream events only, so anything that is not a
    // buffer is handled as an event.
    if (GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_BUFFER) {
        GstBuffer* B = GST_PAD_PROBE_INFO_BUFFER(Info);
        Log.Buffers.push_back({GST_BUFFER_PTS(B), GST_BUFFER_DURATION(B), GST_BUFFER_FLAG_IS_SET(B, GST_BUFFER_FLAG_DELTA_UNIT),
                               GST_BUFFER_FLAG_IS_SET(B, GST_BUFFER_FLAG_DISCONT), gst_buffer_get_size(B), HashOf(B)});
    } else if (GstEvent* Event = GST_PAD_PROBE_INFO_EVENT(Info)) {
        if (GST_EVENT_TYPE(Event) == GST_EVENT_SEGMENT) {
            const GstSegment* Segment = nullptr;
            gst_event_parse_segment(Event, &Segment);
            // Only the segment's start is kept; its stop, rate and position are dropped.
            Log.SegmentStart = Segment->start;
        } else if (GST_EVENT_TYPE(Event) == GST_EVENT_EOS) {
            Log.Eos = true;
        } else if (GST_EVENT_TYPE(Event) == GST_EVENT_TAG) {
            GstTagList* Tags = nullptr;
            gst_event_parse_tag(Event, &Tags);
            gchar* Text = nullptr;
            // A tag list without a description leaves the previously recorded one in place.
            if (gst_tag_list_get_string(Tags, GST_TAG_DESCRIPTION, &Text)) {
                Log.Description = Text;
                g_free(Text);
            }
        }
    }
    return GST_PAD_PROBE_OK;
}

// The source with each pad into its own chain ending in a fakesink: the
// chain is "fakesink" alone or "decodebin" in front of one.
class TSourcePipeline {
public:
    // Pads already exist once "location" is set, so the loop runs before any state change. Logs[N]
    // and Sinks[N] both belong to the N-th pad in the source's pad list, which the tests pair with
    // stream N of the parser's table.
    explicit TSourcePipeline(const std::string& FileName, bool Decode = false)
    {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        // Registration is checked with EXPECT, so a failure is recorded but construction carries
        // on.
        EXPECT_TRUE(RegisterAVISource());
        // ref_sink takes the pipeline's floating reference, so the unref done by TElementPtr is
        // the last one.
        Pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("test"))));
        // Not referenced separately: once added, the bin owns the source. Source stays a borrowed
        // pointer, valid while Pipeline lives.
        Source = gst_element_factory_make(AVISourceFactory, "source");
        g_object_set(Source, "location", FileName.c_str(), nullptr);
        gst_bin_add(GST_BIN(Pipeline.get()), Source);
        for (GList* L = GST_ELEMENT(Source)->srcpads; L; L = L->next) {
            GstPad* Pad = GST_PAD(L->data);
            Logs.push_back(std::make_unique<TPadLog>());
            // The probe keeps a raw pointer to the log. Holding each log in a unique_ptr keeps its
            // address fixed while Logs grows.
            gst_pad_add_probe(Pad,
                              static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                              &Record, Logs.back().get(), nullptr);
            GstElement* Sink = gst_element_factory_make("fakesink", nullptr);
            // With sync off, the sink renders as soon as a buffer arrives, so playing to the end
            // does not take the file's real duration.
            g_object_set(Sink, "sync", FALSE, nullptr);
            gst_bin_add(GST_BIN(Pipeline.get()), Sink);
            if (Decode) {
                GstElement* Decoder = gst_element_factory_make("decodebin", nullptr);
                gst_bin_add(GST_BIN(Pipeline.get()), Decoder);
                // decodebin adds its source pad only after it has typed the stream, so the link to
                // the sink happens later in LinkDecoded, which receives the sink as user data.
                g_signal_connect(Decoder, "pad-added", G_CALLBACK(&TSourcePipeline::LinkDecoded), Sink);
                // The TPadPtr temporary releases the reference from gst_element_get_static_pad
                // once the link is made.
                EXPECT_EQ(gst_pad_link(Pad, TPadPtr(gst_element_get_static_pad(Decoder, "sink")).get()), GST_PAD_LINK_OK);
                Sinks.push_back(Sink);
            } else {
                EXPECT_EQ(gst_pad_link(Pad, TPadPtr(gst_element_get_static_pad(Sink, "sink")).get()), GST_PAD_LINK_OK);
                Sinks.push_back(Sink);
            }
        }
    }
    // Going to NULL in the destructor body stops the streaming threads before the members are
    // destroyed, so no probe writes into a TPadLog after Logs is freed.
    ~TSourcePipeline()
    {
        if (Pipeline)
            gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
    }

    // Waits for the state, bounded; false on an error or time-out.
    bool SetState(GstState State)
    {
        // Changes that need preroll return ASYNC. gst_element_get_state then waits up to 10 s. Any
        // result other than SUCCESS, including a time-out, counts as failure, as does reaching a
        // state other than the one asked for.
        if (gst_element_set_state(Pipeline.get(), State) == GST_STATE_CHANGE_FAILURE)
            return false;
        GstState Now = GST_STATE_NULL;
        return gst_element_get_state(Pipeline.get(), &Now, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS
               && Now == State;
    }
    // Plays to the end: true on EOS, false on an error or time-out.
    std::string PlayToEnd()
    {
        if (!SetState(GST_STATE_PLAYING))
            return "cannot play";
        GstBus* Bus = gst_element_get_bus(Pipeline.get());
        // Only EOS and ERROR are popped; other bus messages stay queued. The wait is bounded at 20
        // s.
        GstMessage* Message = gst_bus_timed_pop_filtered(Bus, 20 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        gst_object_unref(Bus);
        // The result is an empty string on EOS, the error's message on an error, and "timed out"
        // when no message came. Callers compare it against "".
        std::string Result = Message ? "" : "timed out";
        if (Message && GST_MESSAGE_TYPE(Message) == GST_MESSAGE_ERROR) {
            GError* Error = nullptr;
            gst_message_parse_error(Message, &Error, nullptr);
            Result = Error->message;
            g_error_free(Error);
        }
        if (Message)
            gst_message_unref(Message);
        return Result;
    }
    // Clears every log, then does a flushing seek and waits for the new preroll in PAUSED. Call it
    // only after the pipeline has reached PAUSED, as each caller does.
    bool Seek(GstClockTime Time)
    {
        for (auto& Log : Logs)
            Log->Clear();
        // A time-format flushing seek to Time. The tests expect the source to start from the key
        // frame at or before Time, while the new segment starts at Time itself.
        return gst_element_seek_simple(Pipeline.get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, Time)
               && SetState(GST_STATE_PAUSED);
    }

    // The same deleter as TGstUnref, typed for GstPad so that TPadPtr can hold pads.
    struct TPadUnref {
        void operator()(GstPad* Pad) const { gst_object_unref(Pad); }
    };
    using TPadPtr = std::unique_ptr<GstPad, TPadUnref>;

    // Owning handle of the pipeline. Source and the sinks are owned by the bin and live exactly as
    // long as it.
    TElementPtr Pipeline;
    GstElement* Source = nullptr;
    std::vector<GstElement*> Sinks;
    std::vector<std::unique_ptr<TPadLog>> Logs;

private:
    // Called for each pad decodebin adds. Only the first one is linked to the sink; any later pad
    // stays unlinked.
    static void LinkDecoded(GstElement*, GstPad* Pad, gpointer Sink)
    {
        TPadPtr SinkPad(gst_element_get_static_pad(GST_ELEMENT(Sink), "sink"));
        if (!gst_pad_is_linked(SinkPad.get()))
            gst_pad_link(Pad, SinkPad.get());
    }
};

// The samples the parser's table gives for each stream of the file.
std::vector<std::vector<TSampleInfo>> Tables(const std::string& FileName)
{
    // The expected values come straight from the parser, not from the pipeline. The tests
    // therefore check the element's output against the parser's own table for the same file.
    TCachedFile File(FileName);
    TAVIParser Parser(File);
    Parser.Parse();
    Parser.LoadIndex(true);
    std::vector<std::vector<TSampleInfo>> Result;
    // One vector per stream, in the parser's stream order. ExpectAllSamples matches it to the pads
    // by index.
    for (int N = 0; N < Parser.StreamCount(); ++N)
        Result.push_back(TAVIData(Parser, N).Samples());
    return Result;
}

// Every sample of every pad, in order, with its times and flags; the
// first one a discontinuity; an end of stream on every pad.
void ExpectAllSamples(TSourcePipeline& P, const std::vector<std::vector<TSampleInfo>>& Expected)
{
    // Sample Start and Stop are in 100 ns units, which the multiplications by 100 turn into
    // GStreamer nanoseconds. For example, frame 1 at 25 fps starts at 400000 units, which is 40
    // 000 000 ns or 40 ms.
    ASSERT_EQ(P.Logs.size(), Expected.size());
    for (size_t N = 0; N < Expected.size(); ++N) {
        TPadLog& Log = *P.Logs[N];
        std::lock_guard Guard(Log.Lock);
        EXPECT_TRUE(Log.Eos) << N;
        // ASSERT here ends the check before the loop indexes past either vector when the counts
        // differ.
        ASSERT_EQ(Log.Buffers.size(), Expected[N].size()) << N;
        for (size_t I = 0; I < Log.Buffers.size(); ++I) {
            const TSeen& B = Log.Buffers[I];
            const TSampleInfo& S = Expected[N][I];
            EXPECT_EQ(B.Pts, static_cast<GstClockTime>(S.Start) * 100) << N << ":" << I;
            EXPECT_EQ(B.Duration, static_cast<GstClockTime>(S.Stop - S.Start) * 100) << N << ":" << I;
            EXPECT_EQ(B.Delta, !S.KeyFrame) << N << ":" << I;
            // Only the first buffer may carry DISCONT; every later buffer must follow without a
            // gap.
            EXPECT_EQ(B.Discont, I == 0) << N << ":" << I;
            EXPECT_EQ(B.Size, static_cast<size_t>(S.Size)) << N << ":" << I;
        }
    }
}

// Writes an AVI of Frames MPEG-4 frames and returns "" on success. gop-size=10 gives key frames at
// frames 0, 10, 20 and so on. max-bframes=0 keeps decode order equal to display order, so PTS only
// increase.
std::string MakeMpeg4(const std::string& Path, int Frames)
{
    // 25 fps, a key frame every 10 frames.
    return RunPipeline("videotestsrc num-buffers=" + std::to_string(Frames)
                       + " ! video/x-raw,width=176,height=144,framerate=25/1 ! "
                         "avenc_mpeg4 gop-size=10 max-bframes=0 ! avimux ! filesink location="
                       + Path);
}

// 2 s of MPEG-4 at 25 fps with a key frame every 10 frames and a PCM tone,
// interleaved chunk by chunk as downloads are (avimux writes each stream in
// one run, so a cut file would lose a whole stream).
std::string MakeInterleavedFilm(const std::string& Path)
{
    // The same video layout as MakeMpeg4 (-g 10, -bf 0), plus stereo 16-bit PCM. At 25 fps, -t 2
    // gives 50 frames. The path is single-quoted for the shell.
    const std::string Command = "ffmpeg -v error -y -f lavfi -i testsrc=size=176x144:rate=25 -f lavfi -i "
                                "sine=frequency=440:sample_rate=44100 -t 2 -c:v mpeg4 -g 10 -bf 0 -c:a pcm_s16le "
                                "-ac 2 '" + Path + "'";
    return std::system(Command.c_str()) == 0 ? "" : "ffmpeg failed";
}

}  // namespace

// Each bad location must leave the element without pads and with "location" reading back as null,
// shown as "(none)". A loaded file must then keep its pad and its name.
TEST(AviSrc, RefusesWhatItCannotLoadAndStaysLoadable)
{
    REQUIRE_ELEMENTS("videotestsrc", "avenc_mpeg4", "avimux", "filesink");
    ASSERT_TRUE(RegisterAVISource());
    ASSERT_TRUE(RegisterAVISource());  // a second registration is harmless
    TTempFile Avi(".avi");
    ASSERT_EQ(MakeMpeg4(Avi.Path(), 10), "");
    // Named .avi but holding plain text, so the file name's extension alone cannot get it
    // accepted.
    TTempFile Text(".avi", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'A', 'V', 'I', ' ', 'f', 'i', 'l', 'e'});

    // The element is not in a bin, so ref_sink makes the test the owner of its floating reference.
    TElementPtr Source(GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make(AVISourceFactory, nullptr))));
    ASSERT_TRUE(Source);
    auto Location = [&] {
        gchar* Name = nullptr;
        g_object_get(Source.get(), "location", &Name, nullptr);
        std::string Text = Name ? Name : "(none)";
        g_free(Name);
        return Text;
    };
    struct TCase {
        const char* Name;
        const char* Location;
    };
    // Text.Path().c_str() stays valid because Text outlives the loop.
    const TCase Refused[] = {{"no name", nullptr}, {"empty name", ""}, {"not an AVI", Text.Path().c_str()},
                             {"missing file", "/nonexistent/x.avi"}};
    for (const TCase& C : Refused) {
        g_object_set(Source.get(), "location", C.Location, nullptr);
        // numsrcpads is read straight from the GstElement struct; no state change is needed for
        // it.
        EXPECT_EQ(Source->numsrcpads, 0) << C.Name;
        EXPECT_EQ(Location(), "(none)") << C.Name;
    }
    g_object_set(Source.get(), "location", Avi.Path().c_str(), nullptr);
    EXPECT_EQ(Source->numsrcpads, 1);
    EXPECT_EQ(Location(), Avi.Path());
    // A second file is refused; the first stays.
    g_object_set(Source.get(), "location", Text.Path().c_str(), nullptr);
    EXPECT_EQ(Source->numsrcpads, 1);
    EXPECT_EQ(Location(), Avi.Path());
}

// 30 JPEG frames at 25 fps, plus 10 audio buffers of 4410 samples at 44.1 kHz, give two streams:
// video first, audio second.
TEST(AviSrc, MotionJpegAndPcmArriveWithTheirTimesAndFlags)
{
    REQUIRE_ELEMENTS("videotestsrc", "jpegenc", "audiotestsrc", "avimux", "filesink");
    TTempFile File(".avi");
    ASSERT_EQ(RunPipeline("avimux name=mux ! filesink location=" + File.Path()
                          + " videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc ! mux. "
                            "audiotestsrc num-buffers=10 samplesperbuffer=4410 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! mux."),
              "");
    TSourcePipeline P(File.Path());
    ASSERT_EQ(P.Logs.size(), 2u);
    EXPECT_EQ(P.PlayToEnd(), "");
    ExpectAllSamples(P, Tables(File.Path()));
    std::lock_guard Guard(P.Logs[1]->Lock);
    // Each pad sends a tag whose description is built from its stream number, its stream type and
    // its handler or format code.
    EXPECT_EQ(P.Logs[0]->Description, "Stream 00 (vids:MJPG)");
    EXPECT_EQ(P.Logs[1]->Description, "Stream 01 (auds:0001)");
    // One second of audio: the last sample ends at 1 s.
    ASSERT_FALSE(P.Logs[1]->Buffers.empty());
    const TSeen& Last = P.Logs[1]->Buffers.back();
    // 10 buffers × 4410 samples / 44100 Hz = 1 s, so the last audio sample's PTS plus duration is
    // exactly GST_SECOND.
    EXPECT_EQ(Last.Pts + Last.Duration, GST_SECOND);
}

TEST(AviSrc, Mpeg4KeyFramesAndASeekToTheKeyFrameBefore)
{
    REQUIRE_ELEMENTS("videotestsrc", "avenc_mpeg4", "avimux", "filesink", "decodebin", "avdec_mpeg4");
    TTempFile File(".avi");
    ASSERT_EQ(MakeMpeg4(File.Path(), 50), "");
    const auto Expected = Tables(File.Path());
    ASSERT_EQ(Expected.size(), 1u);
    ASSERT_EQ(Expected[0].size(), 50u);
    {
        TSourcePipeline P(File.Path());
        EXPECT_EQ(P.PlayToEnd(), "");
        ExpectAllSamples(P, Expected);
        size_t Keys = 0;
        for (const TSeen& B : P.Logs[0]->Buffers)
            Keys += !B.Delta;
        // 50 frames with a key frame every 10 give key frames at frames 0, 10, 20, 30 and 40: five
        // in all.
        EXPECT_EQ(Keys, 5u);
    }
    struct TCase {
        GstClockTime Target;
        GstClockTime KeyFrame;
    };
    // Frames of 40 ms; key frames at 0, 0.4, 0.8, 1.2 and 1.6 s.
    const TCase Cases[] = {
        {GST_MSECOND * 1030, GST_MSECOND * 800},
        {GST_MSECOND * 1200, GST_MSECOND * 1200},
        {GST_MSECOND * 100, 0},
        {GST_MSECOND * 1990, GST_MSECOND * 1600},
    };
    // The expected key frame is the largest multiple of 400 ms not after the target. 1030 ms gives
    // 800, 1200 ms lands exactly on 1200, 100 ms gives 0, and 1990 ms gives 1600.
    for (const TCase& C : Cases) {
        // A fresh pipeline for each case, so every seek starts from the preroll at position 0.
        TSourcePipeline P(File.Path(), true);
        ASSERT_TRUE(P.SetState(GST_STATE_PAUSED));
        ASSERT_TRUE(P.Seek(C.Target)) << C.Target;
        EXPECT_EQ(P.PlayToEnd(), "");
        TPadLog& Log = *P.Logs[0];
        std::lock_guard Guard(Log.Lock);
        ASSERT_FALSE(Log.Buffers.empty());
        EXPECT_EQ(Log.Buffers[0].Pts, C.KeyFrame) << C.Target;
        EXPECT_FALSE(Log.Buffers[0].Delta) << C.Target;
        EXPECT_TRUE(Log.Buffers[0].Discont) << C.Target;
        for (size_t I = 1; I < Log.Buffers.size(); ++I)
            EXPECT_FALSE(Log.Buffers[I].Discont);
        EXPECT_EQ(Log.SegmentStart, C.Target);
        // The last of the 50 frames is frame 49, at 49 × 40 ms = 1960 ms.
        EXPECT_EQ(Log.Buffers.back().Pts, GST_MSECOND * 1960);
        EXPECT_TRUE(Log.Eos);
    }
}

TEST(AviSrc, DecodedPictureStartsAtTheSeekTarget)
{
    REQUIRE_ELEMENTS("videotestsrc", "avenc_mpeg4", "avimux", "filesink", "decodebin", "avdec_mpeg4");
    TTempFile File(".avi");
    ASSERT_EQ(MakeMpeg4(File.Path(), 50), "");
    TSourcePipeline P(File.Path(), true);
    std::mutex Lock;
    std::vector<GstClockTime> Shown;
    g_object_set(P.Sinks[0], "signal-handoffs", TRUE, nullptr);
    struct TShown {
        std::mutex* Lock;
        std::vector<GstClockTime>* Times;
    } Data{&Lock, &Shown};
    // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK. It
    // runs on a streaming thread, hence the mutex.
    g_signal_connect(P.Sinks[0], "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* B, GstPad*, gpointer D) {
                         auto* S = static_cast<TShown*>(D);
                         std::lock_guard Guard(*S->Lock);
                         S->Times->push_back(GST_BUFFER_PTS(B));
                     }),
                     &Data);
    ASSERT_TRUE(P.SetState(GST_STATE_PAUSED));
    {
        std::lock_guard Guard(Lock);
        // Drops the picture shown during the preroll at position 0, so Shown holds only what
        // follows the seek.
        Shown.clear();
    }
    ASSERT_TRUE(P.Seek(GST_MSECOND * 1030));
    EXPECT_EQ(P.PlayToEnd(), "");
    std::lock_guard Guard(Lock);
    ASSERT_FALSE(Shown.empty());
    // The frame holding 1.03 s (1.0 s to 1.04 s, clipped to the segment) is
    // the first one shown; the frames decoded from the key frame at 0.8 s
    // are not.
    EXPECT_EQ(Shown.front(), GST_MSECOND * 1030);
    // The source starts at frame 20 (0.8 s). Decoded frames 20–24 end by 1.0 s, so they fall
    // outside the segment and are not shown. Frames 25 to 49 are shown: 49 − 25 + 1 = 25 pictures.
    EXPECT_EQ(Shown.size(), 25u);
}

TEST(AviSrc, H264SamplesAndEndOfStream)
{
    REQUIRE_ELEMENTS("videotestsrc", "x264enc", "avimux", "filesink");
    TTempFile File(".avi");
    ASSERT_EQ(RunPipeline("videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,framerate=25/1 ! "
                          "x264enc key-int-max=10 bframes=0 speed-preset=ultrafast ! avimux ! filesink location="
                          + File.Path()),
              "");
    // With Decode set, the probe still sits on the source pad, so the log holds the H.264 samples
    // as the source pushed them.
    TSourcePipeline P(File.Path(), true);
    EXPECT_EQ(P.PlayToEnd(), "");
    ExpectAllSamples(P, Tables(File.Path()));
    size_t Keys = 0;
    for (const TSeen& B : P.Logs[0]->Buffers)
        Keys += !B.Delta;
    // 30 frames with key-int-max=10 and no B-frames give key frames at frames 0, 10 and 20.
    EXPECT_EQ(Keys, 3u);
}

TEST(AviSrc, BrokenFilesPlayToTheLastCompleteFrameAndSeek)
{
    REQUIRE_ELEMENTS("decodebin", "avdec_mpeg4");
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    // Each kind of break starts from a fresh interleaved file, so no break depends on another.
    for (TAVIBreak Kind : {TAVIBreak::CutInMovi, TAVIBreak::GarbageIdx1, TAVIBreak::WrongMoviSize, TAVIBreak::IndexPastEnd,
                           TAVIBreak::IndexAtOtherStream}) {
        SCOPED_TRACE(BreakName(Kind));
        TTempFile File(".avi");
        ASSERT_EQ(MakeInterleavedFilm(File.Path()), "");
        ASSERT_TRUE(BreakAVI(File.Path(), Kind));
        const auto Expected = Tables(File.Path());
        ASSERT_EQ(Expected.size(), 2u);
        const size_t Frames = Expected[0].size();
        // Only a cut inside movi loses frames. The bounds say that more than the first GOP and
        // fewer than all 50 frames survive.
        if (Kind == TAVIBreak::CutInMovi) {
            EXPECT_GT(Frames, 10u);
            EXPECT_LT(Frames, 50u);
        } else {
            EXPECT_EQ(Frames, 50u);
        }
        {
            TSourcePipeline P(File.Path(), true);
            std::atomic<int> Pictures{0};
            g_object_set(P.Sinks[0], "signal-handoffs", TRUE, nullptr);
            g_signal_connect(P.Sinks[0], "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer D) {
                                 ++*static_cast<std::atomic<int>*>(D);
                             }),
                             &Pictures);
            EXPECT_EQ(P.PlayToEnd(), "");
            TPadLog& Video = *P.Logs[0];
            std::lock_guard Guard(Video.Lock);
            EXPECT_TRUE(Video.Eos);
            EXPECT_TRUE(P.Logs[1]->Eos);
            // Every complete chunk, from the first; a chunk cut short ends the stream.
            ASSERT_GE(Video.Buffers.size() + 1, Frames);
            EXPECT_LE(Video.Buffers.size(), Frames);
            EXPECT_EQ(Video.Buffers.front().Pts, 0u);
            // Every frame pushed is decoded and shown.
            EXPECT_EQ(static_cast<size_t>(Pictures.load()), Video.Buffers.size());
        }
        // A seek into what is left lands on the key frame before it, also
        // where the index was rebuilt: the MPEG-4 headers tell key frames.
        size_t Keys = 0;
        for (const TSampleInfo& Sample : Expected[0])
            Keys += Sample.KeyFrame;
        // (Frames + 9) / 10 rounds up. For example, 50 frames give 5 key frames, and a cut leaving
        // 23 frames gives 3, at frames 0, 10 and 20.
        EXPECT_EQ(Keys, (Frames + 9) / 10);
        TSourcePipeline P(File.Path(), true);
        ASSERT_TRUE(P.SetState(GST_STATE_PAUSED));
        // 500 ms lies between the key frames at 400 ms and 800 ms. Because every broken file keeps
        // more than 10 frames, frame 10, the key frame at 400 ms, is always present.
        ASSERT_TRUE(P.Seek(GST_MSECOND * 500));
        EXPECT_EQ(P.PlayToEnd(), "");
        std::lock_guard Guard(P.Logs[0]->Lock);
        ASSERT_FALSE(P.Logs[0]->Buffers.empty());
        EXPECT_EQ(P.Logs[0]->Buffers.front().Pts, GST_MSECOND * 400);
        EXPECT_TRUE(P.Logs[0]->Buffers.front().Discont);
    }
}

TEST(AviSrc, HeadersWithOpenFieldsStillGiveFixedCaps)
{
    // Video with a handler but no format block: gst-riff answers with
    // ranges for size and rate, which the source settles on one value.
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    W.Chunk("avih", MainHeaderData(0, 2, 2, 16, 16));
    size_t Strl = W.BeginList("strl");
    // No strf chunk follows this strh, so the video stream has a handler but no format block.
    W.Chunk("strh", StreamHeaderData("vids", "MJPG", 0, 0, 2));
    W.EndList(Strl);
    Strl = W.BeginList("strl");
    W.Chunk("strh", StreamHeaderData("auds", "\0\0\0\0", 0, 0, 8, 0));
    W.Chunk("strf", WaveFormatData(1, 0, 0, 0, 0, 16));
    W.EndList(Strl);
    W.EndList(Hdrl);
    const size_t Movi = W.BeginList("movi");
    W.Chunk("00dc", "abcd");
    W.Chunk("01wb", "efgh");
    W.Chunk("00dc", "ijkl");
    W.EndList(Movi);
    W.EndChunk(Riff, false);
    TTempFile File(".avi", W.Bytes);
    const GLogLevelFlags Old = g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    {
        TSourcePipeline P(File.Path());
        ASSERT_EQ(P.Logs.size(), 2u);
        EXPECT_EQ(P.PlayToEnd(), "");
        // movi holds two 00dc chunks and one 01wb chunk: two video buffers and one audio buffer.
        EXPECT_EQ(P.Logs[0]->Buffers.size(), 2u);
        EXPECT_EQ(P.Logs[1]->Buffers.size(), 1u);
        for (GList* L = GST_ELEMENT(P.Source)->srcpads; L; L = L->next) {
            GstCaps* Caps = gst_pad_get_current_caps(GST_PAD(L->data));
            ASSERT_TRUE(Caps);
            // Fixed means no range or list is left in the caps.
            EXPECT_TRUE(gst_caps_is_fixed(Caps));
            gst_caps_unref(Caps);
        }
    }
    g_log_set_always_fatal(Old);
}

// An index that lies about its last third, past the end of the file or at
// the other stream's chunks, is rebuilt: both streams play every sample of
// the intact file, with its times, flags and bytes, to the same end.
TEST(AviSrc, LyingIndexesPlayAsTheIntactFile)
{
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    TTempFile Intact(".avi");
    ASSERT_EQ(MakeInterleavedFilm(Intact.Path()), "");
    const auto Expected = Tables(Intact.Path());
    ASSERT_EQ(Expected.size(), 2u);
    ASSERT_EQ(Expected[0].size(), 50u);
    // Per-stream byte hashes from playing the intact file. Each broken copy must reproduce them
    // exactly.
    std::vector<std::vector<uint64_t>> IntactBytes;
    {
        TSourcePipeline P(Intact.Path());
        ASSERT_EQ(P.PlayToEnd(), "");
        ExpectAllSamples(P, Expected);
        for (auto& Log : P.Logs) {
            std::lock_guard Guard(Log->Lock);
            IntactBytes.emplace_back();
            for (const TSeen& B : Log->Buffers)
                IntactBytes.back().push_back(B.Hash);
        }
    }
    for (TAVIBreak Kind : {TAVIBreak::IndexPastEnd, TAVIBreak::IndexAtOtherStream}) {
        SCOPED_TRACE(BreakName(Kind));
        TTempFile File(".avi");
        // Every break starts from the same intact bytes.
        std::filesystem::copy_file(Intact.Path(), File.Path(), std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(BreakAVI(File.Path(), Kind));
        {
            TCachedFile Reader(File.Path());
            TAVIParser Parser(Reader);
            Parser.Parse();
            // The parser reports that it dropped this index, so the pipeline below plays from a
            // rebuilt one.
            Parser.LoadIndex(false);
            EXPECT_TRUE(Parser.IndexDropped());
        }
        TSourcePipeline P(File.Path());
        ASSERT_TRUE(P.SetState(GST_STATE_PAUSED));
        // The streams last as the headers say: 2 s each.
        for (GList* L = GST_ELEMENT(P.Source)->srcpads; L; L = L->next) {
            gint64 Duration = -1;
            EXPECT_TRUE(gst_pad_query_duration(GST_PAD(L->data), GST_FORMAT_TIME, &Duration));
            // Allows 10 ms either side of 2 s.
            EXPECT_NEAR(static_cast<double>(Duration), 2.0 * GST_SECOND, GST_SECOND / 100.0);
        }
        EXPECT_EQ(P.PlayToEnd(), "");
        ExpectAllSamples(P, Expected);
        for (size_t N = 0; N < P.Logs.size(); ++N) {
            std::lock_guard Guard(P.Logs[N]->Lock);
            std::vector<uint64_t> Bytes;
            for (const TSeen& B : P.Logs[N]->Buffers)
                Bytes.push_back(B.Hash);
            EXPECT_EQ(Bytes, IntactBytes[N]) << "stream " << N;
        }
        std::lock_guard Guard(P.Logs[1]->Lock);
        ASSERT_FALSE(P.Logs[1]->Buffers.empty());
        const TSeen& Last = P.Logs[1]->Buffers.back();
        // Audio in the intact film also ends at 2 s, as set by ffmpeg's -t 2.
        EXPECT_EQ(Last.Pts + Last.Duration, 2 * GST_SECOND);
    }
}

namespace {

// The first picture a source pad delivers, converted to RGBx, and the
// caps the pad sent.
struct TFirstPicture {
    // Empty on success; otherwise it holds the reason no picture was taken.
    std::string Error;
    std::vector<uint8_t> Pixels;
    int Width = 0;
    int Height = 0;
    // The pixel aspect ratio in the source's caps, "none" without one.
    std::string SourceAspect;
    // The colour 0xRRGGBB at the picture's X, Y.
    uint32_t At(int X, int Y) const
    {
        // RGBx uses 4 bytes per pixel with no row padding, which FirstPicture's size check
        // guarantees. For example, at Width 16, the pixel at X 3, Y 2 starts at (2·16+3)·4 = 140.
        // Bytes 0–2 are R, G and B; the x byte is ignored.
        const uint8_t* P = Pixels.data() + (static_cast<size_t>(Y) * Width + X) * 4;
        return (uint32_t{P[0]} << 16) | (uint32_t{P[1]} << 8) | P[2];
    }
};

// Launches source ! videoconvert ! RGBx ! fakesink, prerolls it to PAUSED, and keeps the first
// prerolled buffer together with the caps at the sink.
TFirstPicture FirstPicture(const std::string& FileName)
{
    TFirstPicture Result;
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    if (!RegisterAVISource()) {
        Result.Error = "no source element";
        return Result;
    }
    GError* Error = nullptr;
    // The file name is double-quoted inside the launch string so that paths with spaces parse as
    // one value.
    GstElement* Launched = gst_parse_launch((std::string(AVISourceFactory) + " name=source location=\"" + FileName
                                             + "\" ! videoconvert ! video/x-raw,format=RGBx ! fakesink name=sink "
                                               "signal-handoffs=true")
                                                .c_str(),
                                            &Error);
    // gst_parse_launch can return a pipeline together with a recoverable error. Both that case and
    // a null pipeline are reported as errors here.
    TElementPtr Pipeline(Launched ? GST_ELEMENT(gst_object_ref_sink(Launched)) : nullptr);
    if (Error || !Pipeline) {
        Result.Error = Error ? Error->message : "no pipeline";
        if (Error)
            g_error_free(Error);
        return Result;
    }
    // Shared with the preroll-handoff callback, which runs on the streaming thread.
    struct TGrab {
        std::mutex Lock;
        std::vector<uint8_t> Bytes;
        GstCaps* Caps = nullptr;
    } Grab;
    GstElement* Sink = gst_bin_get_by_name(GST_BIN(Pipeline.get()), "sink");
    // The buffer the sink prerolls on.
    g_signal_connect(Sink, "preroll-handoff", G_CALLBACK(+[](GstElement*, GstBuffer* B, GstPad* Pad, gpointer D) {
                         auto& G = *static_cast<TGrab*>(D);
                         std::lock_guard Guard(G.Lock);
                         // Keeps only the first prerolled buffer; later prerolls are ignored.
                         if (!G.Bytes.empty())
                             return;
                         GstMapInfo Map;
                         if (gst_buffer_map(B, &Map, GST_MAP_READ)) {
                             G.Bytes.assign(Map.data, Map.data + Map.size);
                             gst_buffer_unmap(B, &Map);
                         }
                         // These are the sink pad's caps, already converted to RGBx. They supply
                         // the width and height used below.
                         G.Caps = gst_pad_get_current_caps(Pad);
                     }),
                     &Grab);
    // The bin still holds the sink, so the signal connection stays alive after this unref.
    gst_object_unref(Sink);
    gst_element_set_state(Pipeline.get(), GST_STATE_PAUSED);
    GstState State = GST_STATE_NULL;
    if (gst_element_get_state(Pipeline.get(), &State, nullptr, 10 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS) {
        Result.Error = "no preroll";
    } else {
        GstElement* Source = gst_bin_get_by_name(GST_BIN(Pipeline.get()), "source");
        // The caps on the source's first pad, before conversion. Only their pixel-aspect-ratio is
        // read.
        if (GstCaps* Caps = Source->numsrcpads > 0 ? gst_pad_get_current_caps(GST_PAD(Source->srcpads->data)) : nullptr) {
            gint N = 0, D = 0;
            Result.SourceAspect =
                gst_structure_get_fraction(gst_caps_get_structure(Caps, 0), "pixel-aspect-ratio", &N, &D)
                    ? std::to_string(N) + "/" + std::to_string(D)
                    : "none";
            gst_caps_unref(Caps);
        }
        gst_object_unref(Source);
        std::lock_guard Guard(Grab.Lock);
        const GstStructure* S = Grab.Caps ? gst_caps_get_structure(Grab.Caps, 0) : nullptr;
        // The size check guarantees that At never reads past the end of Pixels for any X and Y
        // inside the picture.
        if (!S || !gst_structure_get_int(S, "width", &Result.Width) || !gst_structure_get_int(S, "height", &Result.Height)
            || Grab.Bytes.size() != static_cast<size_t>(Result.Width) * Result.Height * 4)
            Result.Error = "no picture";
        else
            Result.Pixels = Grab.Bytes;
    }
    // Grab is declared after Pipeline, so it is destroyed first. Going to NULL here stops the
    // callback before Grab goes away.
    gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
    if (Grab.Caps)
        gst_caps_unref(Grab.Caps);
    return Result;
}

}  // namespace

// Uncompressed pictures come out the right way up whether their rows are
// stored bottom up (a positive height) or top down (a negative height),
// and with caps a converter takes.
TEST(AviSrc, UncompressedPicturesStandTheRightWayUp)
{
    REQUIRE_ELEMENTS("videoconvert", "fakesink");
    struct TCase {
        const char* Name;
        TRawPictures Pictures;
    };
    const TCase Cases[] = {
        {"24-bit, bottom up", {16, 8, 24, true}},
        {"24-bit, top down", {16, 8, 24, false}},
        // Rows of 18 bytes padded to 20.
        {"24-bit, padded rows, bottom up", {6, 4, 24, true}},
        {"32-bit, bottom up", {16, 8, 32, true}},
        {"32-bit, top down", {16, 8, 32, false}},
        {"green over yellow", {10, 6, 24, true, 0x00FF00, 0xFFFF00}},
        // The frame's shape, which the framework's demuxer misreads.
        {"top down with a frame shape", {16, 8, 24, false, 0xFF0000, 0x0000FF, 5, true}},
    };
    for (const TCase& C : Cases) {
        TTempFile File(".avi", RawPicturesAVI(C.Pictures));
        const TFirstPicture Picture = FirstPicture(File.Path());
        ASSERT_EQ(Picture.Error, "") << C.Name;
        EXPECT_EQ(Picture.Width, C.Pictures.Width) << C.Name;
        EXPECT_EQ(Picture.Height, C.Pictures.Height) << C.Name;
        // Checks the left and right columns on the first and last row of each half. With a height
        // of 8, rows 0 and 3 must be Top and rows 4 and 7 must be Bottom.
        for (int X : {0, C.Pictures.Width - 1}) {
            EXPECT_EQ(Picture.At(X, 0), C.Pictures.Top) << C.Name << ", top row";
            EXPECT_EQ(Picture.At(X, C.Pictures.Height / 2 - 1), C.Pictures.Top) << C.Name;
            EXPECT_EQ(Picture.At(X, C.Pictures.Height / 2), C.Pictures.Bottom) << C.Name;
            EXPECT_EQ(Picture.At(X, C.Pictures.Height - 1), C.Pictures.Bottom) << C.Name << ", bottom row";
        }
        // The source's caps must either carry no pixel aspect ratio or carry 1/1.
        EXPECT_TRUE(Picture.SourceAspect == "none" || Picture.SourceAspect == "1/1") << Picture.SourceAspect;
    }
}

// ffmpeg writes uncompressed RGB top down, with a frame shape; the
// framework's demuxer gives such files a pixel aspect ratio of -1/1, this
// source none or square pixels.
TEST(AviSrc, FfmpegRgbFilesPlayTheRightWayUp)
{
    REQUIRE_ELEMENTS("videoconvert", "fakesink");
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    for (const char* Format : {"bgr24", "bgra"}) {
        TTempFile File(".avi");
        // The colours made in the file's own format, so that they stay exact.
        const std::string F = Format;
        // A red 160×60 picture stacked above a blue 160×60 one gives 160×120, at 10 fps for 1 s,
        // stored as uncompressed video in Format.
        const std::string Command = "ffmpeg -v error -y -f lavfi -i 'color=c=red:s=160x60:r=10,format=" + F
                                    + "[t];color=c=blue:s=160x60:r=10,format=" + F + "[b];[t][b]vstack' -t 1 "
                                    "-c:v rawvideo -pix_fmt " + F + " '" + File.Path() + "'";
        ASSERT_EQ(std::system(Command.c_str()), 0) << Format;
        const TFirstPicture Picture = FirstPicture(File.Path());
        ASSERT_EQ(Picture.Error, "") << Format;
        ASSERT_EQ(Picture.Width, 160);
        ASSERT_EQ(Picture.Height, 120);
        EXPECT_EQ(Picture.At(0, 0), 0xFF0000u) << Format;
        EXPECT_EQ(Picture.At(159, 59), 0xFF0000u) << Format;
        EXPECT_EQ(Picture.At(0, 60), 0x0000FFu) << Format;
        EXPECT_EQ(Picture.At(159, 119), 0x0000FFu) << Format;
        EXPECT_TRUE(Picture.SourceAspect == "none" || Picture.SourceAspect == "1/1") << Picture.SourceAspect;
    }
}
