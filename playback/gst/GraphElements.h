// The elements of a playing graph by name, for the window that lists them:
// a listing taken once, and the settings dialog of an element looked up by
// its name when asked, so that a listing older than the graph never
// reaches an element that is gone.
#pragma once

#include <string>
#include <vector>

class TGraphHelper;

struct TGraphElementInfo {
    std::string Name;     // its path in the graph ("/GstPipeline:graph/GstBin:chain/volume:volume"), unique
    std::string Factory;  // what kind of element it is
};

std::vector<TGraphElementInfo> DescribeGraphElements(TGraphHelper& Graph);
// The settings dialog of the element called Name; false when the graph has
// none by that name (any more).
bool ShowGraphElementSettings(TGraphHelper& Graph, const std::string& Name);
