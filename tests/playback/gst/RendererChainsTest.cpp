// The video chain behind the framework's own demuxer on uncompressed AVI
// files: a stream whose caps carry a pixel aspect ratio no picture has
// (the demuxer gives -1/1 for RGB rows stored top down when a "vprp"
// chunk gives the frame's shape, as in every such file ffmpeg writes)
// links, prerolls and shows its picture the right way up with square
// pixels.
#include "GstHandles.h"
#include "RendererChains.h"
#include "TestMedia.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace {

void InitGst()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

// The pixel aspect ratio of the first structure, "none" without one.
std::string PixelAspectOf(const GstCaps* Caps)
{
    gint N = 0, D = 0;
    if (!Caps || gst_caps_get_size(Caps) == 0
        || !gst_structure_get_fraction(gst_caps_get_structure(Caps, 0), "pixel-aspect-ratio", &N, &D))
        return "none";
    return std::to_string(N) + "/" + std::to_string(D);
}

// filesrc ! decodebin, the decoded picture into the chain MakeVideoChain
// builds around a frame sink, prerolled.
struct TChainRun {
    std::mutex Lock;
    TElementPtr Chain;
    TElementPtr Sink;
    std::string DemuxedAspect;  // of the stream decodebin hands over
    GstPadLinkReturn Link = GST_PAD_LINK_REFUSED;
    std::string FailedStep;
    TPipelinePtr Pipeline;  // last: goes first, to NULL before the rest
};

void LinkPicture(GstElement*, GstPad* Pad, gpointer Data)
{
    auto& Run = *static_cast<TChainRun*>(Data);
    TCapsPtr Caps(gst_pad_get_current_caps(Pad));
    if (!Caps || !gst_structure_has_name(gst_caps_get_structure(Caps.get(), 0), "video/x-raw"))
        return;
    std::lock_guard Guard(Run.Lock);
    if (Run.Chain)
        return;
    TChainBuild Build = MakeVideoChain(Run.Sink.get());
    if (!Build.Bin) {
        Run.FailedStep = Build.FailedStep;
        return;
    }
    Run.DemuxedAspect = PixelAspectOf(Caps.get());
    gst_bin_add(GST_BIN(Run.Pipeline.get()), Build.Bin.get());
    TPadPtr In(gst_element_get_static_pad(Build.Bin.get(), "sink"));
    Run.Link = gst_pad_link(Pad, In.get());
    gst_element_sync_state_with_parent(Build.Bin.get());
    Run.Chain = std::move(Build.Bin);
}

// Prerolls File; the sample the sink holds, or nothing and why not.
TSamplePtr Preroll(TChainRun& Run, const std::string& File, std::string& Error)
{
    Run.Sink = MakeFrameSink();
    Run.Pipeline.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("chaintest"))));
    GstElement* Source = gst_element_factory_make("filesrc", nullptr);
    GstElement* Decoder = gst_element_factory_make("decodebin", nullptr);
    if (!Run.Sink || !Source || !Decoder) {
        Error = "missing elements";
        return {};
    }
    g_object_set(Source, "location", File.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(Run.Pipeline.get()), Source, Decoder, nullptr);
    gst_element_link(Source, Decoder);
    g_signal_connect(Decoder, "pad-added", G_CALLBACK(&LinkPicture), &Run);
    gst_element_set_state(Run.Pipeline.get(), GST_STATE_PAUSED);
    if (gst_element_get_state(Run.Pipeline.get(), nullptr, nullptr, 10 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS) {
        Error = "no preroll";
        TBusPtr Bus(gst_element_get_bus(Run.Pipeline.get()));
        if (TMessagePtr Message{gst_bus_pop_filtered(Bus.get(), GST_MESSAGE_ERROR)}) {
            GError* Failure = nullptr;
            gchar* Debug = nullptr;
            gst_message_parse_error(Message.get(), &Failure, &Debug);
            Error += std::string(": ") + Failure->message + " (" + (Debug ? Debug : "") + ")";
            g_error_free(Failure);
            g_free(Debug);
        }
        return {};
    }
    TSamplePtr Sample(gst_app_sink_try_pull_preroll(GST_APP_SINK(Run.Sink.get()), 5 * GST_SECOND));
    if (!Sample)
        Error = "no sample";
    return Sample;
}

bool HasFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

}  // namespace

TEST(VideoChain, AbsurdPixelAspectRatiosBecomeSquare)
{
    InitGst();
    const struct {
        const char* Caps;
        const char* Square;  // nullptr: nothing to change
    } Cases[] = {
        {"video/x-raw, format=BGR, width=160, height=120, pixel-aspect-ratio=(fraction)-1/1",
         "video/x-raw, format=BGR, width=160, height=120, pixel-aspect-ratio=(fraction)1/1"},
        {"video/x-raw, pixel-aspect-ratio=(fraction)0/1", "video/x-raw, pixel-aspect-ratio=(fraction)1/1"},
        {"video/x-raw, pixel-aspect-ratio=(fraction)101/1", "video/x-raw, pixel-aspect-ratio=(fraction)1/1"},
        {"video/x-raw, pixel-aspect-ratio=(fraction)1/200", "video/x-raw, pixel-aspect-ratio=(fraction)1/1"},
        {"video/x-raw, pixel-aspect-ratio=(fraction)16/11", nullptr},
        {"video/x-raw, pixel-aspect-ratio=(fraction)100/1", nullptr},
        {"video/x-raw, format=BGR", nullptr},
        // A range is no single shape; it is left to negotiation.
        {"video/x-raw, pixel-aspect-ratio=(fraction)[ 1/2, 2/1 ]", nullptr},
        // Each structure on its own.
        {"video/x-raw, pixel-aspect-ratio=(fraction)4/3; video/x-raw, pixel-aspect-ratio=(fraction)-1/1",
         "video/x-raw, pixel-aspect-ratio=(fraction)4/3; video/x-raw, pixel-aspect-ratio=(fraction)1/1"},
    };
    for (const auto& C : Cases) {
        TCapsPtr Caps(gst_caps_from_string(C.Caps));
        ASSERT_TRUE(Caps) << C.Caps;
        TCapsPtr Square(SquareAbsurdPixels(Caps.get()));
        if (!C.Square) {
            EXPECT_FALSE(Square) << C.Caps;
            continue;
        }
        ASSERT_TRUE(Square) << C.Caps;
        TCapsPtr Expected(gst_caps_from_string(C.Square));
        EXPECT_TRUE(gst_caps_is_strictly_equal(Square.get(), Expected.get())) << CapsText(Square.get());
    }
    EXPECT_FALSE(TCapsPtr(SquareAbsurdPixels(nullptr)));
}

// Before anything streams, the chain's way in says it takes such caps.
TEST(VideoChain, TakesCapsWithAnAbsurdPixelAspectRatio)
{
    InitGst();
    TElementPtr Sink = MakeElement("fakesink");
    ASSERT_TRUE(Sink);
    TChainBuild Build = MakeVideoChain(Sink.get());
    ASSERT_TRUE(Build.Bin) << Build.FailedStep;
    TPadPtr In(gst_element_get_static_pad(Build.Bin.get(), "sink"));
    for (const char* Aspect : {"-1/1", "0/1", "1/1", "16/11", "1000/1"}) {
        TCapsPtr Caps(gst_caps_from_string(
            (std::string("video/x-raw, format=BGR, width=160, height=120, framerate=10/1, pixel-aspect-ratio=")
             + Aspect)
                .c_str()));
        EXPECT_TRUE(gst_pad_query_accept_caps(In.get(), Caps.get())) << Aspect;
        TCapsPtr Takes(gst_pad_query_caps(In.get(), Caps.get()));
        EXPECT_FALSE(gst_caps_is_empty(Takes.get())) << Aspect;
        TCapsPtr All(gst_pad_query_caps(In.get(), nullptr));
        EXPECT_TRUE(gst_caps_can_intersect(All.get(), Caps.get())) << Aspect;
    }
}

// The framework's demuxer and decodebin in front of the chain, on
// uncompressed AVI files whose top and bottom halves differ in colour.
TEST(VideoChain, UncompressedAviThroughTheFrameworksDemuxer)
{
    InitGst();
    for (const char* Factory : {"filesrc", "decodebin", "avidemux", "videoconvert", "videoscale", "appsink"}) {
        TElementPtr Element = MakeElement(Factory);
        if (!Element)
            GTEST_SKIP() << "GStreamer element " << Factory << " is not installed";
    }
    struct TCase {
        const char* Name;
        std::string Ffmpeg;      // the ffmpeg pixel format, or empty for RawPictures
        TRawPictures Pictures;   // otherwise
        const char* Demuxed;     // the pixel aspect ratio the demuxer gives
    };
    const TCase Cases[] = {
        {"ffmpeg bgr24 (top down)", "bgr24", {}, "-1/1"},
        {"ffmpeg bgra (top down)", "bgra", {}, "-1/1"},
        // The frame's shape from "vprp" and the negative height give -1/1.
        {"24-bit, top down, frame shape", "", {16, 8, 24, false, 0xFF0000, 0x0000FF, 5, true}, "-1/1"},
        {"32-bit, top down, frame shape", "", {16, 8, 32, false, 0x00FF00, 0xFFFFFF, 5, true}, "-1/1"},
        {"24-bit, top down", "", {16, 8, 24, false}, "1/1"},
        {"24-bit, bottom up, frame shape", "", {16, 8, 24, true, 0xFF0000, 0x0000FF, 5, true}, "1/1"},
        {"32-bit, bottom up", "", {16, 8, 32, true}, "1/1"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTempFile File(".avi");
        int Width = C.Pictures.Width, Height = C.Pictures.Height;
        uint32_t Top = C.Pictures.Top, Bottom = C.Pictures.Bottom;
        if (C.Ffmpeg.empty()) {
            File.Write(RawPicturesAVI(C.Pictures));
        } else {
            if (!HasFfmpeg())
                continue;
            Width = 160, Height = 120, Top = 0xFF0000, Bottom = 0x0000FF;
            // The colours made in the file's own format, so that they stay exact.
            const std::string Command = "ffmpeg -v error -y -f lavfi -i 'color=c=red:s=160x60:r=10,format=" + C.Ffmpeg
                                        + "[t];color=c=blue:s=160x60:r=10,format=" + C.Ffmpeg
                                        + "[b];[t][b]vstack' -t 1 -c:v rawvideo -pix_fmt " + C.Ffmpeg + " '"
                                        + File.Path() + "'";
            ASSERT_EQ(std::system(Command.c_str()), 0);
        }
        TChainRun Run;
        std::string Error;
        TSamplePtr Sample = Preroll(Run, File.Path(), Error);
        {
            std::lock_guard Guard(Run.Lock);
            EXPECT_EQ(Run.FailedStep, "");
            EXPECT_EQ(Run.Link, GST_PAD_LINK_OK);
            EXPECT_EQ(Run.DemuxedAspect, C.Demuxed);
            // The caps the chain keeps on its way in, which the graph
            // reads the picture's size from, are square too.
            TPadPtr In(Run.Chain ? gst_element_get_static_pad(Run.Chain.get(), "sink") : nullptr);
            TCapsPtr Kept(In ? gst_pad_get_current_caps(In.get()) : nullptr);
            EXPECT_EQ(PixelAspectOf(Kept.get()), "1/1");
        }
        ASSERT_TRUE(Sample) << Error;
        EXPECT_EQ(PixelAspectOf(gst_sample_get_caps(Sample.get())), "1/1");
        const QImage Picture = SampleToImage(Sample.get());
        ASSERT_EQ(Picture.size(), QSize(Width, Height));
        for (int X : {0, Width - 1}) {
            EXPECT_EQ(Picture.pixel(X, 0) & 0xFFFFFF, Top) << "top row";
            EXPECT_EQ(Picture.pixel(X, Height / 2 - 1) & 0xFFFFFF, Top);
            EXPECT_EQ(Picture.pixel(X, Height / 2) & 0xFFFFFF, Bottom);
            EXPECT_EQ(Picture.pixel(X, Height - 1) & 0xFFFFFF, Bottom) << "bottom row";
        }
    }
}
