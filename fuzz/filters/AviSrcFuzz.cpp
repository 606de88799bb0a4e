// Feeds arbitrary bytes as an AVI file through the AVI source element in a
// pipeline: load, preroll, one seek, play to the end, each step bounded in
// time, the pipeline back to NULL before it goes. Every pad ends in a
// fakesink, so only the element's own reading, timing and seeking run.
#include "AviSrc.h"
#include "MemoryFile.h"

#include <gst/gst.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr GstClockTime StepLimit = 2 * GST_SECOND;

// The pipeline of one input, always set back to NULL and freed.
class TPipeline {
public:
    TPipeline() : FPipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr)))) {}
    ~TPipeline()
    {
        gst_element_set_state(FPipeline, GST_STATE_NULL);
        gst_object_unref(FPipeline);
    }
    GstElement* Get() const { return FPipeline; }
    void Wait() { gst_element_get_state(FPipeline, nullptr, nullptr, StepLimit); }
    void WaitForEnd()
    {
        GstBus* Bus = gst_element_get_bus(FPipeline);
        if (GstMessage* Message = gst_bus_timed_pop_filtered(
                Bus, StepLimit, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
            gst_message_unref(Message);
        gst_object_unref(Bus);
    }

private:
    GstElement* FPipeline;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gst_init(nullptr, nullptr);
    RegisterAVISource();
    // A critical warning is a programming error of the element: a crash,
    // so that the input is kept.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_ERROR));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryFile File(Data, Size);
    if (!File.Valid())
        return 0;
    TPipeline P;
    GstElement* Source = gst_element_factory_make(AVISourceFactory, nullptr);
    if (!Source)
        return 0;
    gst_bin_add(GST_BIN(P.Get()), Source);
    g_object_set(Source, "location", File.Path().c_str(), nullptr);
    for (GList* L = Source->srcpads; L; L = L->next) {
        GstElement* Sink = gst_element_factory_make("fakesink", nullptr);
        g_object_set(Sink, "sync", FALSE, nullptr);
        gst_bin_add(GST_BIN(P.Get()), Sink);
        GstPad* In = gst_element_get_static_pad(Sink, "sink");
        gst_pad_link(GST_PAD(L->data), In);
        gst_object_unref(In);
    }
    // A refused file leaves an element without pads: nothing to play.
    if (Source->numsrcpads == 0 || gst_element_set_state(P.Get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return 0;
    P.Wait();
    // One seek, to a place the input chooses.
    const GstClockTime Target = Size > 0 ? (Data[Size / 2] % 16) * GST_SECOND / 4 : 0;
    gst_element_seek_simple(P.Get(), GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, Target);
    P.Wait();
    gst_element_set_state(P.Get(), GST_STATE_PLAYING);
    P.WaitForEnd();
    return 0;
}
