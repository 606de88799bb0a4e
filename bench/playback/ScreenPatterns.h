// What the screen watcher looks for in pixels read back from the X server:
// the colour bars of a first frame, the box where a picture moves, and how
// much of a still picture changed. Pure functions over rows of pixels, so
// they know nothing of X and work the same for every player.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace bench {

struct TRgb {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
};

// The seven upper bars of the SMPTE pattern at 75 %, plus everything else.
enum class TBarColour { Other, Grey, Yellow, Cyan, Green, Magenta, Red, Blue };

// The bar a pixel belongs to. Each channel is either "on" (about 191) or
// "off" (about 0); the bands are wide because every player converts YUV to
// RGB a little differently.
TBarColour ClassifyBar(TRgb Pixel);

// True when the row crosses the bars: yellow, cyan, green, magenta and red
// side by side in that order, each at least MinWidth samples wide. Runs
// narrower than four samples (the blur between two bars after chroma
// subsampling or scaling) are ignored.
bool RowCrossesBars(std::span<const TRgb> Row, int MinWidth);

// True when the two pixels differ by more than Tolerance, summed over the
// three channels.
bool PixelsDiffer(TRgb A, TRgb B, int Tolerance);

// The share (0..1) of positions whose pixels differ between two samples of
// the same points; 0 for empty or mismatched samples.
double ChangedShare(std::span<const TRgb> Before, std::span<const TRgb> After, int Tolerance);

struct TBox {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool Empty() const { return Width <= 0 || Height <= 0; }
};

// A grid of screen points sampled several times: for every point, in how
// many of the sampling intervals it changed.
struct TMotionGrid {
    int Left = 0;
    int Top = 0;
    int Step = 1;
    int Columns = 0;
    int Rows = 0;
    int Intervals = 0;
    std::vector<int> Changes;  // Rows x Columns, row by row
};

// The box of the moving picture: a point moves when it changed in at least
// half of the intervals; the box spans the rows and columns holding at least
// a quarter as many moving points as the busiest one, so a clock or a seek
// bar ticking beside the video does not widen it. Empty when fewer than
// MinPoints points moved.
TBox MovingBox(const TMotionGrid& Grid, int MinPoints);

}  // namespace bench
