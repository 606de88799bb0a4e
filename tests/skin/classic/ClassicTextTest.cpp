/*
 * Tests the parsers for classic text members. ClassicColor normalizes a colour value.
 * ParseClassicPlEdit reads only the [Text] section of pledit.txt and keeps the defaults for keys
 * it cannot read. ParseClassicRegion turns NumPoints and PointList under [Normal] into polygons,
 * within the limits on coordinates and polygon count.
 */
#include "ClassicText.h"

#include <gtest/gtest.h>

TEST(ClassicText, Colors)
{
    const struct {
        const char* Text;
        const char* Expected;
    } Cases[] = {
        {"#00ff00", "#00FF00"}, {"00FF00", "#00FF00"}, {"  #1a2B3c ; a comment", "#1A2B3C"},
        {"#12345", ""},         {"#GG0000", ""},       {"", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ClassicColor(Case.Text), Case.Expected) << Case.Text;
}

TEST(ClassicText, PlEdit)
{
    // As skins write it: CR LF, other sections around, keys in any case.
    const TClassicPlEdit Read = ParseClassicPlEdit(
        "[Other]\r\nNormal=#111111\r\n[text]\r\nnormal=#00C000\r\nCURRENT=FFFF00\r\nNormalBG=#101010\r\n"
        "SelectedBG=#zz0000\r\nFont=Arial \"Narrow\" <b>\r\n[Next]\r\nCurrent=#222222\r\n");
    EXPECT_EQ(Read.Normal, "#00C000");
    EXPECT_EQ(Read.Current, "#FFFF00");
    EXPECT_EQ(Read.NormalBG, "#101010");
    EXPECT_EQ(Read.SelectedBG, "#0000FF");  // unreadable: the default stays
    EXPECT_EQ(Read.Font, "Arial Narrow b");  // nothing that could end a skin attribute

    // Without any [Text] section, every field keeps its default.
    const TClassicPlEdit Empty = ParseClassicPlEdit("no sections at all");
    EXPECT_EQ(Empty.Normal, "#00FF00");
    EXPECT_EQ(Empty.Font, "Arial");
}

TEST(ClassicText, Region)
{
    using P = std::vector<std::pair<int, int>>;
    // Turns a polygon into plain pairs so whole lists can be compared.
    const auto Points = [](const TClassicPolygon& Polygon) {
        P Result;
        for (const TClassicPoint& Point : Polygon)
            Result.emplace_back(Point.X, Point.Y);
        return Result;
    };
    const struct {
        const char* Name;
        const char* Text;
        std::vector<P> Expected;
    } Cases[] = {
        {"one polygon", "[Normal]\nNumPoints=4\nPointList=0,0, 275,0, 275,116, 0,116\n",
         {{{0, 0}, {275, 0}, {275, 116}, {0, 116}}}},
        {"two polygons, blanks as separators", "[normal]\r\nNumPoints=3, 3\r\nPointList=0 0 10 0 10 10  20,20,30,20,30,30\r\n",
         {{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}}}},
        {"a list shorter than its counts ends early", "[Normal]\nNumPoints=3,4\nPointList=0,0,5,0,5,5,9,9\n",
         {{{0, 0}, {5, 0}, {5, 5}}}},
        {"fewer than three points are no polygon", "[Normal]\nNumPoints=2,3\nPointList=1,1,2,2,0,0,4,0,4,4\n",
         {{{0, 0}, {4, 0}, {4, 4}}}},
        {"other sections are not read", "[WindowShade]\nNumPoints=3\nPointList=0,0,1,0,1,1\n", {}},
        {"huge numbers are clamped", "[Normal]\nNumPoints=3\nPointList=-99999999999,0,99999,0,0,5\n",
         {{{-MaxClassicCoordinate, 0}, {MaxClassicCoordinate, 0}, {0, 5}}}},
    };
    for (const auto& Case : Cases) {
        const auto Polygons = ParseClassicRegion(Case.Text);
        ASSERT_EQ(Polygons.size(), Case.Expected.size()) << Case.Name;
        for (size_t I = 0; I < Polygons.size(); ++I)
            EXPECT_EQ(Points(Polygons[I]), Case.Expected[I]) << Case.Name;
    }
}

TEST(ClassicText, RegionLimits)
{
    std::string Text = "[Normal]\nNumPoints=";
    // Twice the allowed number of triangles, each with enough points; the parser keeps only the
    // first MaxClassicPolygons.
    for (int I = 0; I < 2 * MaxClassicPolygons; ++I)
        Text += "3,";
    Text += "\nPointList=";
    for (int I = 0; I < 2 * MaxClassicPolygons * 3; ++I)
        Text += "1,2,";
    EXPECT_EQ(ParseClassicRegion(Text).size(), size_t(MaxClassicPolygons));
}
