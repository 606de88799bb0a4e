// valmora-dvdcheck FOLDER [MILLISECONDS]: starts the disc in FOLDER in the
// DVD navigator, from its first-play program, up to its first picture, with
// nothing shown or heard. Exit 0 when a picture came, 1 when the navigator
// failed (the reason on standard output), 3 when no picture came in time
// (default 3500 ms). The player runs it in a process of its own because a
// disc whose program loops keeps the navigator busy inside the state change
// that starts it, where nothing can stop it but ending the process.
#include "DvdNavigator.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void LinkToDrop(GstElement*, GstPad* Pad, gpointer Data)
{
    GstElement* Pipeline = static_cast<GstElement*>(Data);
    GstElement* Drop = gst_element_factory_make("fakesink", nullptr);
    if (!Drop)
        return;
    // Only the picture takes part in the preroll.
    TGCharPtr Name(gst_pad_get_name(Pad));
    const bool Picture = Name && std::string(Name.get()) == "video";
    g_object_set(Drop, "sync", FALSE, "async", Picture ? TRUE : FALSE, nullptr);
    gst_bin_add(GST_BIN(Pipeline), Drop);
    gst_element_sync_state_with_parent(Drop);
    TPadPtr In(gst_element_get_static_pad(Drop, "sink"));
    gst_pad_link(Pad, In.get());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::puts("usage: valmora-dvdcheck FOLDER [MILLISECONDS]");
        return 2;
    }
    gst_init(nullptr, nullptr);
    const long Allowed = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 3500;
    TPipelinePtr Pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("dvdcheck"))));
    TElementPtr Navigator = MakeDvdNavigator(argv[1]);
    if (!Navigator) {
        std::puts("no DVD navigator (rsndvdbin)");
        return 1;
    }
    gst_bin_add(GST_BIN(Pipeline.get()), Navigator.get());
    g_signal_connect(Navigator.get(), "pad-added", G_CALLBACK(&LinkToDrop), Pipeline.get());
    if (gst_element_set_state(Pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        TBusPtr Bus(gst_element_get_bus(Pipeline.get()));
        TMessagePtr Message(gst_bus_pop_filtered(Bus.get(), GST_MESSAGE_ERROR));
        GError* Raw = nullptr;
        if (Message)
            gst_message_parse_error(Message.get(), &Raw, nullptr);
        TGErrorPtr Error(Raw);
        std::printf("%s\n", Error ? Error->message : "the navigator does not start");
        return 1;
    }
    TBusPtr Bus(gst_element_get_bus(Pipeline.get()));
    TMessagePtr Message(gst_bus_timed_pop_filtered(Bus.get(), static_cast<GstClockTime>(std::max(Allowed, 1L)) * GST_MSECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
    if (!Message) {
        std::puts("no picture in time");
        // The navigator may be stuck where no state change reaches it.
        std::fflush(stdout);
        std::_Exit(3);
    }
    if (GST_MESSAGE_TYPE(Message.get()) == GST_MESSAGE_ERROR) {
        GError* Raw = nullptr;
        gst_message_parse_error(Message.get(), &Raw, nullptr);
        TGErrorPtr Error(Raw);
        std::printf("%s\n", Error ? Error->message : "navigator error");
        return 1;
    }
    return 0;
}
