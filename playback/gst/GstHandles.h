// Owning handles for GStreamer and GLib objects, so every reference taken
// is given back on every path. A pipeline handle takes its pipeline to
// NULL before the last reference goes, as an element must never be freed
// while it streams.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>

struct TGstObjectUnref {
    void operator()(gpointer Object) const { gst_object_unref(Object); }
};
struct TGstCapsUnref {
    void operator()(GstCaps* Caps) const { gst_caps_unref(Caps); }
};
struct TGstMessageUnref {
    void operator()(GstMessage* Message) const { gst_message_unref(Message); }
};
struct TGstSampleUnref {
    void operator()(GstSample* Sample) const { gst_sample_unref(Sample); }
};
struct TGstEventUnref {
    void operator()(GstEvent* Event) const { gst_event_unref(Event); }
};
struct TGstTagListUnref {
    void operator()(GstTagList* Tags) const { gst_tag_list_unref(Tags); }
};
struct TGstQueryUnref {
    void operator()(GstQuery* Query) const { gst_query_unref(Query); }
};
struct TGFree {
    void operator()(gpointer Memory) const { g_free(Memory); }
};
struct TGErrorFree {
    void operator()(GError* Error) const { g_error_free(Error); }
};
struct TGstIteratorFree {
    void operator()(GstIterator* Iterator) const { gst_iterator_free(Iterator); }
};
struct TGstPipelineRelease {
    void operator()(GstElement* Pipeline) const
    {
        gst_element_set_state(Pipeline, GST_STATE_NULL);
        gst_object_unref(Pipeline);
    }
};

template <typename T>
using TGstPtr = std::unique_ptr<T, TGstObjectUnref>;
using TElementPtr = TGstPtr<GstElement>;
using TPadPtr = TGstPtr<GstPad>;
using TBusPtr = TGstPtr<GstBus>;
using TCapsPtr = std::unique_ptr<GstCaps, TGstCapsUnref>;
using TMessagePtr = std::unique_ptr<GstMessage, TGstMessageUnref>;
using TSamplePtr = std::unique_ptr<GstSample, TGstSampleUnref>;
using TEventPtr = std::unique_ptr<GstEvent, TGstEventUnref>;
using TTagListPtr = std::unique_ptr<GstTagList, TGstTagListUnref>;
using TQueryPtr = std::unique_ptr<GstQuery, TGstQueryUnref>;
using TGCharPtr = std::unique_ptr<gchar, TGFree>;
using TGErrorPtr = std::unique_ptr<GError, TGErrorFree>;
using TIteratorPtr = std::unique_ptr<GstIterator, TGstIteratorFree>;
using TPipelinePtr = std::unique_ptr<GstElement, TGstPipelineRelease>;

// An element the caller owns: a new element's floating reference is sunk.
inline TElementPtr MakeElement(const char* Factory, const char* Name = nullptr)
{
    GstElement* Element = gst_element_factory_make(Factory, Name);
    if (Element)
        gst_object_ref_sink(Element);
    return TElementPtr(Element);
}

// The factory name of an element ("volume", "avdec_h264"); empty for an
// element made without a factory.
inline std::string FactoryName(GstElement* Element)
{
    GstElementFactory* Factory = Element ? gst_element_get_factory(Element) : nullptr;
    return Factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(Factory)) : "";
}

inline std::string CapsText(GstCaps* Caps)
{
    if (!Caps)
        return {};
    TGCharPtr Text(gst_caps_to_string(Caps));
    return Text ? Text.get() : "";
}
