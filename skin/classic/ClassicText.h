// The two text files of a classic (Winamp 2 style) skin: "pledit.txt", the
// playlist's colours and font, and "region.txt", the polygons that shape a
// window. Both are INI-like text from anywhere, read leniently: what cannot
// be read keeps its default, nothing throws. No GUI here, so tests and the
// fuzzer take them on their own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Colours as "#RRGGBB", ready for a skin description.
struct TClassicPlEdit {
    std::string Normal = "#00FF00";
    std::string Current = "#FFFFFF";
    std::string NormalBG = "#000000";
    std::string SelectedBG = "#0000FF";
    std::string Font = "Arial";
};

struct TClassicPoint {
    int X = 0;
    int Y = 0;
};
using TClassicPolygon = std::vector<TClassicPoint>;

// Bounds on what a region file may ask for; beyond them the rest is dropped.
inline constexpr int MaxClassicPolygons = 256;
inline constexpr int MaxClassicPoints = 8192;
// Coordinates are clamped to this range: windows are a few hundred pixels.
inline constexpr int MaxClassicCoordinate = 4096;

// The value of Key in Section (both ignoring ASCII case), trimmed; empty
// when absent. A key may appear before any section header: Section "" finds it.
std::string ClassicIniValue(std::string_view Text, std::string_view Section, std::string_view Key);

// "#00ff00", "00FF00", " #00FF00 ; comment": the first six hex digits after an
// optional "#", as "#RRGGBB"; empty when there are not six.
std::string ClassicColor(std::string_view Value);

// [Text] Normal, Current, NormalBG, SelectedBG, Font.
TClassicPlEdit ParseClassicPlEdit(std::string_view Text);

// The polygons of one section ("Normal" for the main window): NumPoints is
// a list of counts, PointList the x,y pairs of all polygons in turn (commas
// and blanks both separate numbers). Polygons with fewer than three points
// are skipped; a list shorter than its counts ends with the last polygon it
// fills. None when the section is missing or holds no polygon.
std::vector<TClassicPolygon> ParseClassicRegion(std::string_view Text, std::string_view Section = "Normal");
