// A decoder shipped only in the player's codec folder, for the e2e tests:
// the plugin "voxware" with one element that takes the Voxware streams of
// AVI files (wave format 0x0075, which nothing here decodes) whose data is
// in fact 16-bit PCM, and hands the samples on. On a stream at 22050 Hz it
// fails after one second of sound, as a decoder meeting broken data does:
// an error on the bus and a flow error, which is what the player must
// survive while playing.
#include <gst/gst.h>

namespace {

constexpr int FailingRate = 22050;

struct TVoxwareDecoder {
    GstElement Parent;
    GstPad* Sink;
    GstPad* Src;
    int Rate;
    int Channels;
    guint64 Frames;
};

struct TVoxwareDecoderClass {
    GstElementClass Parent;
};

GType voxware_decoder_get_type();
G_DEFINE_TYPE(TVoxwareDecoder, voxware_decoder, GST_TYPE_ELEMENT)

GstStaticPadTemplate SinkTemplate = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-voxware, voxwaretype=(int)117, rate=(int)[1,MAX], channels=(int)[1,2]"));
GstStaticPadTemplate SrcTemplate = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)[1,MAX], "
                    "channels=(int)[1,2]"));

gboolean OnSinkEvent(GstPad* Pad, GstObject* Parent, GstEvent* Event)
{
    auto* Self = reinterpret_cast<TVoxwareDecoder*>(Parent);
    if (GST_EVENT_TYPE(Event) != GST_EVENT_CAPS)
        return gst_pad_event_default(Pad, Parent, Event);
    GstCaps* In = nullptr;
    gst_event_parse_caps(Event, &In);
    const GstStructure* S = gst_caps_get_structure(In, 0);
    gst_structure_get_int(S, "rate", &Self->Rate);
    gst_structure_get_int(S, "channels", &Self->Channels);
    gst_event_unref(Event);
    GstCaps* Out = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "layout", G_TYPE_STRING,
                                       "interleaved", "rate", G_TYPE_INT, Self->Rate, "channels", G_TYPE_INT,
                                       Self->Channels, nullptr);
    const gboolean Set = gst_pad_set_caps(Self->Src, Out);
    gst_caps_unref(Out);
    return Set;
}

GstFlowReturn OnChain(GstPad*, GstObject* Parent, GstBuffer* Buffer)
{
    auto* Self = reinterpret_cast<TVoxwareDecoder*>(Parent);
    const int Channels = Self->Channels > 0 ? Self->Channels : 1;
    Self->Frames += gst_buffer_get_size(Buffer) / (2 * Channels);
    if (Self->Rate == FailingRate && Self->Frames > static_cast<guint64>(FailingRate)) {
        gst_buffer_unref(Buffer);
        GST_ELEMENT_ERROR(Self, STREAM, DECODE, ("Voxware data is broken"), ("after one second"));
        return GST_FLOW_ERROR;
    }
    return gst_pad_push(Self->Src, Buffer);
}

void voxware_decoder_class_init(TVoxwareDecoderClass* Class)
{
    auto* Element = GST_ELEMENT_CLASS(Class);
    gst_element_class_add_static_pad_template(Element, &SinkTemplate);
    gst_element_class_add_static_pad_template(Element, &SrcTemplate);
    gst_element_class_set_static_metadata(Element, "Voxware test decoder", "Codec/Decoder/Audio",
                                          "Hands on the PCM of test Voxware streams", "Valmora tests");
}

void voxware_decoder_init(TVoxwareDecoder* Self)
{
    Self->Sink = gst_pad_new_from_static_template(&SinkTemplate, "sink");
    gst_pad_set_event_function(Self->Sink, OnSinkEvent);
    gst_pad_set_chain_function(Self->Sink, OnChain);
    gst_element_add_pad(GST_ELEMENT(Self), Self->Sink);
    Self->Src = gst_pad_new_from_static_template(&SrcTemplate, "src");
    gst_pad_use_fixed_caps(Self->Src);
    gst_element_add_pad(GST_ELEMENT(Self), Self->Src);
    Self->Rate = 0;
    Self->Channels = 0;
    Self->Frames = 0;
}

gboolean PluginInit(GstPlugin* Plugin)
{
    return gst_element_register(Plugin, "voxwaretestdec", GST_RANK_PRIMARY, voxware_decoder_get_type());
}

}  // namespace

#define PACKAGE "valmora-tests"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, voxware, "A test decoder for the codec folder", PluginInit,
                  "1.0", "LGPL", "valmora-tests", "https://example.org/valmora")
