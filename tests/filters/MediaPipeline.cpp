// The pipelines of the test media, run in this process on GStreamer: for
// programs that link the framework anyway (the media detector's tests, the
// e2e media maker and the pipeline helper program).
#include "TestMedia.h"

#include <gst/gst.h>

std::string MissingElement(const std::vector<std::string>& Elements)
{
    // Initialises GStreamer on first use, so callers need no setup. The null arguments pass no
    // command-line options.
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    for (const std::string& Name : Elements) {
        // A factory lookup tells whether the element is installed without creating one; the
        // reference it returns is dropped at once.
        GstElementFactory* Factory = gst_element_factory_find(Name.c_str());
        // Stops at the first absent name, so later names go unchecked. An empty list gives the
        // empty string.
        if (!Factory)
            return Name;
        gst_object_unref(Factory);
    }
    return {};
}

std::string RunPipeline(const std::string& Description)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    GError* Error = nullptr;
    GstElement* Pipeline = gst_parse_launch(Description.c_str(), &Error);
    // A parse error can come with a partly built pipeline, so both are released before returning.
    if (Error) {
        std::string Message = Error->message;
        g_clear_error(&Error);
        if (Pipeline)
            gst_object_unref(Pipeline);
        return "parse: " + Message;
    }
    std::string Result;
    if (gst_element_set_state(Pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        Result = "cannot start the pipeline";
    } else {
        GstBus* Bus = gst_element_get_bus(Pipeline);
        // Blocks for up to two minutes for end of stream or an error, skipping every other bus
        // message; a null message means the wait ran out.
        GstMessage* Message = gst_bus_timed_pop_filtered(Bus, 120 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        if (!Message) {
            Result = "timed out";
        } else {
            // End of stream leaves Result empty, which callers take as success.
            if (GST_MESSAGE_TYPE(Message) == GST_MESSAGE_ERROR) {
                GError* Failure = nullptr;
                gst_message_parse_error(Message, &Failure, nullptr);
                Result = Failure ? Failure->message : "error";
                g_clear_error(&Failure);
            }
            gst_message_unref(Message);
        }
        gst_object_unref(Bus);
    }
    // The pipeline goes back to the NULL state on every path before its reference is dropped.
    gst_element_set_state(Pipeline, GST_STATE_NULL);
    gst_object_unref(Pipeline);
    return Result;
}
