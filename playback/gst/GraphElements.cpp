#include "GraphElements.h"

#include "GraphHelper.h"
#include "GstHandles.h"

#include <gst/gst.h>

namespace {

// The element's path from the pipeline down: plain names repeat in the
// renderer chains of several audio tracks.
std::string ElementName(GstElement* Element)
{
    TGCharPtr Name(gst_object_get_path_string(GST_OBJECT(Element)));
    return Name ? std::string(Name.get()) : std::string();
}

}  // namespace

std::vector<TGraphElementInfo> DescribeGraphElements(TGraphHelper& Graph)
{
    std::vector<TGraphElementInfo> Rows;
    for (GstElement* Element : Graph.Elements())
        Rows.push_back({ElementName(Element), Graph.GetFilterClass(Element)});
    return Rows;
}

bool ShowGraphElementSettings(TGraphHelper& Graph, const std::string& Name)
{
    for (GstElement* Element : Graph.Elements())
        if (ElementName(Element) == Name) {
            Graph.ShowPropertyPages(Element);
            return true;
        }
    return false;
}
