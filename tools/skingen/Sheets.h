// The bitmaps of the built-in skin: each sheet is one IMAGE resource, a set
// of named areas packed on shelves, whose frames are painted one by one and
// placed as the AREA element describes them (frames one pixel apart).
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

class QPainter;

struct TArea {
    std::string Id;
    std::string Comment;
    int Width = 10, Height = 10;
    int Columns = 1, Rows = 1;
    std::string Resize;         // "", "Split" or "Stretch"
    QPoint Center{-1, -1};      // the split point of a Split area
    bool Masked = false;        // pixels of the mask key are transparent
    QColor Fringe;              // what masked edges are seen against
    // Paints one frame into Frame (the painter's coordinates are the
    // frame's own); Column and Row say which frame of the repeat it is.
    std::function<void(QPainter&, const QRect& Frame, int Column, int Row)> Paint;
    // Raw pixels instead of painting (the glyph strip with its marker row),
    // into a frame Scale times the area's size.
    std::function<void(QImage&, int Scale)> Pixels;

    QPoint Pos;  // placed by the sheet
};

struct TSheet {
    std::string Id;    // IMAGE id
    std::string File;  // member name in the archive
    std::string Comment;
    std::vector<TArea> Areas;
    QImage Bitmap;     // rendered, 32 bits, opaque
    // The same sheet painted at twice the size for high-density screens:
    // every area at twice its coordinates, masks cut exactly where the
    // bitmap's are, so the window shapes (whole skin pixels) fit both.
    QImage Double;

    // Places the areas on shelves and paints every frame at both sizes.
    void Render();
    // The IMAGE element with its AREA children, indented for reading.
    std::string ToXML() const;
};

// Every sheet of the skin, rendered.
std::vector<TSheet> BuildSheets();

// The symbols of the time display font, in glyph order.
inline constexpr const char* TimeSymbols = "0123456789:-./ ";
