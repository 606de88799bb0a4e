#include "RendererChains.h"

#include "MultiLog.h"
#include "Player.h"
#include "RawVideo.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/video/video.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace {

// Makes the listed elements, adds them to Bin and links them in order.
// Returns the elements (owned by the bin) or empty with the failed step.
std::vector<GstElement*> AddLinked(GstElement* Bin, const std::vector<std::pair<const char*, const char*>>& Chain,
                                   std::string& FailedStep)
{
    std::vector<GstElement*> Elements;
    for (const auto& [Factory, Name] : Chain) {
        GstElement* Element = gst_element_factory_make(Factory, Name);
        if (!Element) {
            FailedStep = std::string("ElementFactory.Make(") + Factory + ")";
            return {};
        }
        gst_bin_add(GST_BIN(Bin), Element);
        if (!Elements.empty() && !gst_element_link(Elements.back(), Element)) {
            FailedStep = "Element.Link(" + FactoryName(Elements.back()) + "," + Factory + ")";
            return {};
        }
        Elements.push_back(Element);
    }
    return Elements;
}

bool AddGhostPad(GstElement* Bin, GstElement* Inner, const char* InnerPad, const char* Name)
{
    TPadPtr Target(gst_element_get_static_pad(Inner, InnerPad));
    if (!Target)
        return false;
    GstPad* Ghost = gst_ghost_pad_new(Name, Target.get());
    return Ghost && gst_element_add_pad(Bin, Ghost);
}

TElementPtr MakeBin(const std::string& Name)
{
    GstElement* Bin = gst_bin_new(Name.c_str());
    gst_object_ref_sink(Bin);
    return TElementPtr(Bin);
}

// True when the sink opens its device. An automatic sink that found no
// device stands in with a fake one inside; that counts as no device.
bool OpensDevice(GstElement* Sink)
{
    if (gst_element_set_state(Sink, GST_STATE_READY) != GST_STATE_CHANGE_SUCCESS) {
        gst_element_set_state(Sink, GST_STATE_NULL);
        return false;
    }
    if (!GST_IS_BIN(Sink))
        return true;
    bool Fake = false;
    TIteratorPtr Children(gst_bin_iterate_elements(GST_BIN(Sink)));
    GValue Item = G_VALUE_INIT;
    while (gst_iterator_next(Children.get(), &Item) == GST_ITERATOR_OK) {
        if (FactoryName(GST_ELEMENT(g_value_get_object(&Item))) == "fakesink")
            Fake = true;
        g_value_reset(&Item);
    }
    g_value_unset(&Item);
    if (Fake)
        gst_element_set_state(Sink, GST_STATE_NULL);
    return !Fake;
}

// The video chain's way in for a stream whose caps carry an absurd pixel
// aspect ratio: its caps event goes on with square pixels, and the
// questions asked before it (may these caps come, which caps can come)
// are answered for the square form, so the link and the negotiation
// succeed. Runs on whatever thread sends the event or query.
GstPadProbeReturn SquarePixelsOnTheWayIn(GstPad* Pad, GstPadProbeInfo* Info, gpointer)
{
    if ((GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) != 0) {
        GstEvent* Event = GST_PAD_PROBE_INFO_EVENT(Info);
        if (GST_EVENT_TYPE(Event) != GST_EVENT_CAPS)
            return GST_PAD_PROBE_OK;
        GstCaps* Caps = nullptr;
        gst_event_parse_caps(Event, &Caps);
        if (TCapsPtr Square{SquareAbsurdPixels(Caps)}) {
            LogWrite("TGraphHelper.RenderFile:pixel aspect ratio of " + CapsText(Caps) + " taken as square");
            GstEvent* Replaced = gst_event_new_caps(Square.get());
            gst_event_set_seqnum(Replaced, gst_event_get_seqnum(Event));
            gst_event_unref(Event);
            GST_PAD_PROBE_INFO_DATA(Info) = Replaced;
        }
        return GST_PAD_PROBE_OK;
    }
    if ((GST_PAD_PROBE_INFO_TYPE(Info) & GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM) == 0)
        return GST_PAD_PROBE_OK;
    GstQuery* Query = GST_PAD_PROBE_INFO_QUERY(Info);
    TPadPtr Inside(gst_ghost_pad_get_target(GST_GHOST_PAD(Pad)));
    if (!Inside)
        return GST_PAD_PROBE_OK;
    if (GST_QUERY_TYPE(Query) == GST_QUERY_ACCEPT_CAPS) {
        GstCaps* Caps = nullptr;
        gst_query_parse_accept_caps(Query, &Caps);
        TCapsPtr Square{SquareAbsurdPixels(Caps)};
        if (!Square)
            return GST_PAD_PROBE_OK;
        gst_query_set_accept_caps_result(Query, gst_pad_query_accept_caps(Inside.get(), Square.get()));
        return GST_PAD_PROBE_HANDLED;
    }
    if (GST_QUERY_TYPE(Query) == GST_QUERY_CAPS) {
        // What the chain takes, asked for the square form of the filter;
        // the answer leaves the pixel aspect ratio open, because any ratio
        // gets through this pad (absurd ones as square pixels) and the
        // scaler behind it draws every real one.
        GstCaps* Filter = nullptr;
        gst_query_parse_caps(Query, &Filter);
        TCapsPtr SquareFilter{Filter ? SquareAbsurdPixels(Filter) : nullptr};
        TCapsPtr Takes(gst_pad_query_caps(Inside.get(), SquareFilter ? SquareFilter.get() : Filter));
        GstCaps* Open = gst_caps_make_writable(Takes.release());
        for (guint I = 0; I < gst_caps_get_size(Open); ++I)
            gst_structure_remove_field(gst_caps_get_structure(Open, I), "pixel-aspect-ratio");
        TCapsPtr Answer(Filter ? gst_caps_intersect_full(Filter, Open, GST_CAPS_INTERSECT_FIRST) : gst_caps_ref(Open));
        gst_caps_unref(Open);
        gst_query_set_caps_result(Query, Answer.get());
        return GST_PAD_PROBE_HANDLED;
    }
    return GST_PAD_PROBE_OK;
}

bool HasRenderNode()
{
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator("/dev/dri", Error))
        if (Entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    return false;
}

// Text drawn with an outline and no box, placed at one edge of the picture
// (Vertical "top" or "bottom", Horizontal "left" or "center").
void SetUpTextOverlay(GstElement* Overlay, const char* Vertical, const char* Horizontal)
{
    g_object_set(Overlay, "draw-outline", TRUE, "draw-shadow", FALSE, "shaded-background", FALSE, "wait-text", FALSE,
                 nullptr);
    gst_util_set_object_arg(G_OBJECT(Overlay), "valignment", Vertical);
    gst_util_set_object_arg(G_OBJECT(Overlay), "halignment", Horizontal);
    gst_util_set_object_arg(G_OBJECT(Overlay), "line-alignment", Horizontal);
    gst_util_set_object_arg(G_OBJECT(Overlay), "wrap-mode", "word-char");
}

}  // namespace

TAudioOutput MakeAudioOutput()
{
    TAudioOutput Output;
    Output.Bin = MakeBin("audiooutput");
    std::vector<GstElement*> Elements = AddLinked(
        Output.Bin.get(),
        {{"audiomixer", AudioMixerName},
         {"capsfilter", AudioFormatName},
         {"scaletempo", nullptr},
         {"audioconvert", nullptr},
         {"audioresample", nullptr}},
        Output.FailedStep);
    if (Elements.empty()) {
        Output.Bin.reset();
        return Output;
    }
    TElementPtr Sink;
    for (const char* Factory : {"autoaudiosink", "pulsesink", "alsasink"}) {
        TElementPtr Candidate = MakeElement(Factory);
        if (!Candidate)
            continue;
        if (OpensDevice(Candidate.get())) {
            Sink = std::move(Candidate);
            Output.SinkName = Factory;
        }
        // The automatic sink has tried every device sink already; asking
        // them again would only double the wait on a machine without sound.
        break;
    }
    if (!Sink) {
        // No sound device (a machine without sound, a build server): the
        // file still plays, kept in time by the pipeline clock.
        Sink = MakeElement("fakesink", "silentsink");
        if (!Sink) {
            Output.FailedStep = "ElementFactory.Make(fakesink)";
            Output.Bin.reset();
            return Output;
        }
        g_object_set(Sink.get(), "sync", TRUE, nullptr);
        Output.SinkName = "fakesink";
        Output.Silent = true;
    }
    gst_bin_add(GST_BIN(Output.Bin.get()), Sink.get());
    if (!gst_element_link(Elements.back(), Sink.get())) {
        Output.FailedStep = "Element.Link(audioresample," + Output.SinkName + ")";
        Output.Bin.reset();
        return Output;
    }
    return Output;
}

GstCaps* MixFormatFor(const GstCaps* FirstStream)
{
    int Rate = 48000, Channels = 2;
    guint64 Mask = 0;
    bool HasMask = false;
    if (FirstStream && gst_caps_get_size(FirstStream) > 0) {
        const GstStructure* S = gst_caps_get_structure(FirstStream, 0);
        int Value = 0;
        if (gst_structure_get_int(S, "rate", &Value) && Value > 0)
            Rate = Value;
        if (gst_structure_get_int(S, "channels", &Value) && Value > 0 && Value <= 64) {
            Channels = Value;
            HasMask = gst_structure_get(S, "channel-mask", GST_TYPE_BITMASK, &Mask, nullptr);
        }
    }
    // More than two channels need their positions; without them, stereo.
    if (Channels > 2 && !HasMask)
        Channels = 2;
    GstCaps* Caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, GST_AUDIO_NE(F32), "layout",
                                        G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, Rate, "channels", G_TYPE_INT,
                                        Channels, nullptr);
    if (Channels > 2)
        gst_caps_set_simple(Caps, "channel-mask", GST_TYPE_BITMASK, Mask, nullptr);
    return Caps;
}

void SetMixFormat(GstElement* OutputBin, const GstCaps* FirstStream)
{
    TElementPtr Filter(OutputBin ? gst_bin_get_by_name(GST_BIN(OutputBin), AudioFormatName) : nullptr);
    if (!Filter)
        return;
    TCapsPtr Caps(MixFormatFor(FirstStream));
    g_object_set(Filter.get(), "caps", Caps.get(), nullptr);
}

TChainBuild MakeAudioChain(int Index)
{
    TChainBuild Build;
    Build.Bin = MakeBin("audiorenderer" + std::to_string(Index));
    std::vector<GstElement*> Elements = AddLinked(
        Build.Bin.get(),
        {{"audioconvert", nullptr},
         {"audioresample", nullptr},
         {"volume", AudioVolumeName},
         {"audiopanorama", AudioPanoramaName}},
        Build.FailedStep);
    if (Elements.empty()) {
        Build.Bin.reset();
        return Build;
    }
    // Balance attenuates one side, the other stays at full level.
    gst_util_set_object_arg(G_OBJECT(Elements.back()), "method", "simple");
    if (!AddGhostPad(Build.Bin.get(), Elements.front(), "sink", "sink")
        || !AddGhostPad(Build.Bin.get(), Elements.back(), "src", "src")) {
        Build.FailedStep = "Bin.AddPad(audiorenderer)";
        Build.Bin.reset();
    }
    return Build;
}

TChainBuild MakeVideoChain(GstElement* Sink, bool DrawsText)
{
    TChainBuild Build;
    Build.Bin = MakeBin("videorenderer");
    std::vector<std::pair<const char*, const char*>> Parts = {
        {"videoconvert", nullptr}, {"videoflip", VideoFlipName}, {"videobalance", VideoBalanceName}};
    if (DrawsText)
        Parts.insert(Parts.end(), {{"textoverlay", VideoSubtitlesName},
                                   {"textoverlay", VideoTopSubtitlesName},
                                   {"textoverlay", VideoTextName}});
    Parts.push_back({"videoscale", nullptr});
    std::vector<GstElement*> Elements = AddLinked(Build.Bin.get(), Parts, Build.FailedStep);
    if (Elements.empty()) {
        Build.Bin.reset();
        return Build;
    }
    gst_util_set_object_arg(G_OBJECT(Elements[1]), "video-direction", "auto");
    // The texts are drawn into the picture, so they scale with it in the
    // window, zoomed and in full screen alike; an outline keeps light text
    // readable on a light picture.
    if (DrawsText) {
        SetUpTextOverlay(Elements[3], "bottom", "center");
        SetUpTextOverlay(Elements[4], "top", "center");
        SetUpTextOverlay(Elements[5], "top", "left");
    }
    gst_bin_add(GST_BIN(Build.Bin.get()), Sink);
    if (!gst_element_link(Elements.back(), Sink)) {
        Build.FailedStep = "Element.Link(videoscale," + FactoryName(Sink) + ")";
        Build.Bin.reset();
        return Build;
    }
    if (!AddGhostPad(Build.Bin.get(), Elements.front(), "sink", "sink")) {
        Build.FailedStep = "Bin.AddPad(videorenderer)";
        Build.Bin.reset();
        return Build;
    }
    TPadPtr In(gst_element_get_static_pad(Build.Bin.get(), "sink"));
    gst_pad_add_probe(In.get(),
                      static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM
                                                   | GST_PAD_PROBE_TYPE_PUSH),
                      &SquarePixelsOnTheWayIn, nullptr, nullptr);
    return Build;
}

int VideoChainTurn(GstElement* Chain)
{
    TElementPtr Flip(Chain && GST_IS_BIN(Chain) ? gst_bin_get_by_name(GST_BIN(Chain), VideoFlipName) : nullptr);
    TPadPtr In(Flip ? gst_element_get_static_pad(Flip.get(), "sink") : nullptr);
    if (!In)
        return 0;
    // The stream's own tags and the file's are both kept on the pad; the
    // flip follows the last one that names an orientation.
    int Degrees = 0;
    for (guint I = 0;; ++I) {
        GstEvent* Event = gst_pad_get_sticky_event(In.get(), GST_EVENT_TAG, I);
        if (!Event)
            break;
        GstTagList* Tags = nullptr;
        gst_event_parse_tag(Event, &Tags);
        gchar* Orientation = nullptr;
        if (Tags && gst_tag_list_get_string(Tags, "image-orientation", &Orientation)) {
            Degrees = OrientationDegrees(Orientation);
            g_free(Orientation);
        }
        gst_event_unref(Event);
    }
    return Degrees;
}

GstCaps* SquareAbsurdPixels(const GstCaps* Caps)
{
    GstCaps* Square = nullptr;
    for (guint I = 0; Caps && I < gst_caps_get_size(Caps); ++I) {
        gint N = 0, D = 0;
        if (!gst_structure_get_fraction(gst_caps_get_structure(Caps, I), "pixel-aspect-ratio", &N, &D)
            || !PixelAspectIsAbsurd(N, D))
            continue;
        if (!Square)
            Square = gst_caps_copy(Caps);
        gst_structure_set(gst_caps_get_structure(Square, I), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    }
    return Square;
}

TElementPtr ChooseOverlaySink(std::string& Name)
{
    std::vector<const char*> Candidates = {"xvimagesink"};
    // A GPU-less GL stack renders on the processor at a high cost.
    if (HasRenderNode())
        Candidates.push_back("glimagesink");
    Candidates.push_back("ximagesink");
    for (const char* Factory : Candidates) {
        TElementPtr Sink = MakeElement(Factory, "videosink");
        if (Sink && OpensDevice(Sink.get())) {
            Name = Factory;
            return Sink;
        }
    }
    Name.clear();
    return {};
}

TElementPtr MakeFrameSink()
{
    TElementPtr Sink = MakeElement("appsink", "videosink");
    if (!Sink)
        return Sink;
    TCapsPtr Caps(gst_caps_from_string("video/x-raw, format=(string){ BGRx, RGBx }"));
    g_object_set(Sink.get(), "caps", Caps.get(), "max-buffers", 1u, "drop", TRUE, "wait-on-eos", FALSE, "sync", TRUE,
                 "enable-last-sample", FALSE, nullptr);
    return Sink;
}

QImage SampleToImage(GstSample* Sample)
{
    GstCaps* Caps = Sample ? gst_sample_get_caps(Sample) : nullptr;
    GstBuffer* Buffer = Sample ? gst_sample_get_buffer(Sample) : nullptr;
    GstVideoInfo Info;
    if (!Caps || !Buffer || !gst_video_info_from_caps(&Info, Caps))
        return {};
    QImage::Format Format;
    switch (GST_VIDEO_INFO_FORMAT(&Info)) {
    case GST_VIDEO_FORMAT_BGRx:
        // Bytes B, G, R, x are the 32-bit value 0xxxRRGGBB only on a
        // little-endian machine.
        if (G_BYTE_ORDER != G_LITTLE_ENDIAN)
            return {};
        Format = QImage::Format_RGB32;
        break;
    case GST_VIDEO_FORMAT_RGBx:
        Format = QImage::Format_RGBX8888;
        break;
    default:
        return {};
    }
    GstVideoFrame Frame;
    if (!gst_video_frame_map(&Frame, &Info, Buffer, GST_MAP_READ))
        return {};
    const int Width = GST_VIDEO_FRAME_WIDTH(&Frame);
    const int Height = GST_VIDEO_FRAME_HEIGHT(&Frame);
    QImage Image(Width, Height, Format);
    if (!Image.isNull()) {
        const auto* Source = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&Frame, 0));
        const int Stride = GST_VIDEO_FRAME_PLANE_STRIDE(&Frame, 0);
        const size_t RowBytes = static_cast<size_t>(Width) * 4;
        for (int Row = 0; Row < Height; ++Row)
            std::memcpy(Image.scanLine(Row), Source + static_cast<ptrdiff_t>(Row) * Stride, RowBytes);
    }
    gst_video_frame_unmap(&Frame);
    return Image;
}
