/*
 * Tests TImagePack: frames cut from a shared QImage and drawn with a QPainter in four resize modes
 * (none, stretch, tile, and split around Center). The tests also cover an optional colour key from
 * SetMask, cross-fades through BlendFrames, window regions from CreateRegion and glyph splitting.
 * Each drawing test paints into a canvas filled with a background colour, so any pixel left
 * untouched shows that colour. The second half covers device pixel ratios: the helpers that name
 * and scale double-size pictures, drawing in whole blocks at ratio 2 when no double exists, and
 * pixel-for-pixel use of a double picture given to the constructor.
 */
#include "ImagePack.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>

namespace {

// Used as the colour key; RGBColor(255, 0, 255) names the same colour for SetMask.
const QRgb Magenta = qRgb(255, 0, 255);

// Format_RGB32 keeps every pixel opaque, so pixel() compares directly with qRgb values.
std::shared_ptr<QImage> Bitmap(int Width, int Height, QRgb Fill)
{
    auto Image = std::make_shared<QImage>(Width, Height, QImage::Format_RGB32);
    Image->fill(Fill);
    return Image;
}

// Paints Pack's frame into a canvas filled with Background and returns it.
QImage Draw(const TImagePack& Pack, int Index, QSize CanvasSize, QRect Dest, QRgb Background = qRgb(1, 2, 3))
{
    QImage Canvas(CanvasSize, QImage::Format_RGB32);
    Canvas.fill(Background);
    QPainter Painter(&Canvas);
    // DrawFrame takes exclusive right and bottom edges, hence left + width rather than
    // QRect::right(): Dest (1, 1, 10, 10) passes 1, 1, 11, 11.
    Pack.DrawFrame(Index, Painter, Dest.left(), Dest.top(), Dest.left() + Dest.width(), Dest.top() + Dest.height());
    return Canvas;
}

// Counts the pixels of Image inside Area that equal Color.
int Count(const QImage& Image, QRect Area, QRgb Color)
{
    int N = 0;
    // Loops include both ends, because QRect's right() and bottom() are the last pixels inside the
    // rectangle.
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            N += Image.pixel(X, Y) == Color;
    return N;
}

}  // namespace

TEST(ImagePack, ColourLayoutIsRedInTheLowByte)
{
    // Red 0xCE, green 0xCA and blue 0xA4 pack to 0xA4CACE, with blue in the high byte.
    EXPECT_EQ(RGBColor(0xCE, 0xCA, 0xA4), 0xA4CACEu);
    EXPECT_EQ(FromQRgb(qRgb(0xCE, 0xCA, 0xA4)), 0xA4CACEu);
    EXPECT_EQ(ToQColor(0xA4CACE), QColor(0xCE, 0xCA, 0xA4));
}

TEST(ImagePack, FrameSizeAndBitmap)
{
    auto Image = Bitmap(10, 4, qRgb(9, 9, 9));
    Image->setPixel(5, 1, qRgb(200, 0, 0));
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 4, 4);
    Pack.AddFrame(5, 0, 4, 4);
    // Frame 2 is one column wide, at the bitmap's right edge.
    Pack.AddFrame(9, 0, 1, 4);
    EXPECT_EQ(Pack.FrameSize(1), QSize(4, 4));
    // Indices outside the frame list, on either side, report 8 x 8.
    EXPECT_EQ(Pack.FrameSize(5), QSize(8, 8));
    EXPECT_EQ(Pack.FrameSize(-1), QSize(8, 8));
    const QImage Copy = Pack.FrameBitmap(1);
    EXPECT_EQ(Copy.size(), QSize(4, 4));
    // The copy starts at frame 1's origin (5, 0), so bitmap pixel (5, 1) appears at (0, 1).
    EXPECT_EQ(Copy.pixel(0, 1), qRgb(200, 0, 0));
}

TEST(ImagePack, PlaceholderForMissingFrame)
{
    // No frames are added, so index 3 draws the placeholder: a red outline with both diagonals on
    // black, filling exactly the destination.
    TImagePack Pack(Bitmap(4, 4, qRgb(9, 9, 9)));
    const QImage Out = Draw(Pack, 3, QSize(12, 12), QRect(1, 1, 10, 10));
    const QRgb Red = qRgb(255, 0, 0);
    EXPECT_EQ(Out.pixel(1, 1), Red);      // outline corners
    EXPECT_EQ(Out.pixel(10, 10), Red);
    EXPECT_EQ(Out.pixel(10, 1), Red);
    EXPECT_EQ(Out.pixel(5, 5), Red);      // the diagonal
    // (3, 6) lies on neither diagonal: 3 != 6, and 3 + 6 != 11.
    EXPECT_EQ(Out.pixel(3, 6), qRgb(0, 0, 0));  // black inside, off the diagonals
    EXPECT_EQ(Out.pixel(0, 0), qRgb(1, 2, 3));  // nothing outside
    EXPECT_EQ(Out.pixel(11, 11), qRgb(1, 2, 3));
}

TEST(ImagePack, NoneCopiesUnscaledWithOrWithoutColourKey)
{
    auto Image = Bitmap(3, 3, qRgb(50, 60, 70));
    Image->setPixel(1, 1, Magenta);
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 3, 3);

    // The destination is 6 x 6, but None draws the 3 x 3 frame at its top left with no scaling.
    QImage Out = Draw(Pack, 0, QSize(8, 8), QRect(2, 2, 6, 6));
    EXPECT_EQ(Out.pixel(2, 2), qRgb(50, 60, 70));
    EXPECT_EQ(Out.pixel(3, 3), Magenta);
    EXPECT_EQ(Out.pixel(5, 5), qRgb(1, 2, 3));  // unscaled: only 3 x 3 drawn

    Pack.SetMask(RGBColor(255, 0, 255));
    Out = Draw(Pack, 0, QSize(8, 8), QRect(2, 2, 6, 6));
    EXPECT_EQ(Out.pixel(3, 3), qRgb(1, 2, 3));  // the key colour is transparent
    EXPECT_EQ(Out.pixel(2, 3), qRgb(50, 60, 70));
}

TEST(ImagePack, StretchScalesToTheRectangle)
{
    // 2 x 1 stretched to 8 x 4 makes each source pixel an exact 4 x 4 block; the counts of 16 fail
    // if the edge is smoothed.
    auto Image = Bitmap(2, 1, qRgb(10, 10, 10));
    Image->setPixel(1, 0, qRgb(200, 200, 200));
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 2, 1);
    Pack.Resize = TResizeMode::Stretch;
    const QImage Out = Draw(Pack, 0, QSize(8, 4), QRect(0, 0, 8, 4));
    EXPECT_EQ(Count(Out, QRect(0, 0, 4, 4), qRgb(10, 10, 10)), 16);
    EXPECT_EQ(Count(Out, QRect(4, 0, 4, 4), qRgb(200, 200, 200)), 16);
}

TEST(ImagePack, TileRepeatsFromTheTopLeftClipped)
{
    auto Image = Bitmap(2, 2, qRgb(10, 10, 10));
    Image->setPixel(0, 0, qRgb(200, 0, 0));
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 2, 2);
    Pack.Resize = TResizeMode::Tile;
    // A 2 x 2 tile repeats from (0, 0) across 5 x 5, so the red pixel appears at 0, 2 and 4 on
    // each axis: 9 times. The last tile is clipped, and (5, 5) lies outside.
    const QImage Out = Draw(Pack, 0, QSize(6, 6), QRect(0, 0, 5, 5));
    EXPECT_EQ(Count(Out, QRect(0, 0, 5, 5), qRgb(200, 0, 0)), 9);  // at (0|2|4, 0|2|4)
    EXPECT_EQ(Out.pixel(5, 5), qRgb(1, 2, 3));
}

TEST(ImagePack, SplitKeepsCornersAndStretchesTheMiddle)
{
    // 18 x 18 with centre (9, 9): each source cell painted its own colour.
    auto Image = Bitmap(18, 18, 0);
    auto CellColour = [](int Col, int Row) { return qRgb(10 + Col * 80, 10 + Row * 80, 99); };
    // Source stops for centre (9, 9): a left or top cell of 9 pixels, a middle of 1, and a right
    // or bottom cell of 8.
    const int Stops[] = {0, 9, 10, 18};
    for (int Row = 0; Row < 3; ++Row)
        for (int Col = 0; Col < 3; ++Col)
            for (int Y = Stops[Row]; Y < Stops[Row + 1]; ++Y)
                for (int X = Stops[Col]; X < Stops[Col + 1]; ++X)
                    Image->setPixel(X, Y, CellColour(Col, Row));
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 18, 18);
    Pack.Resize = TResizeMode::Split;
    Pack.Center = QPoint(9, 9);
    // The corners keep their sizes, so the columns end at 100 - 8 = 92 and the rows at 50 - 8 =
    // 42; the middle cell stretches to 83 x 33.
    const QImage Out = Draw(Pack, 0, QSize(100, 50), QRect(0, 0, 100, 50));
    // Destination stops: columns 0, 9, 92, 100; rows 0, 9, 42, 50.
    struct TCell {
        int Col, Row;
        QRect Area;
    };
    const TCell Cells[] = {
        {0, 0, QRect(0, 0, 9, 9)},   {1, 0, QRect(9, 0, 83, 9)},   {2, 0, QRect(92, 0, 8, 9)},
        {0, 1, QRect(0, 9, 9, 33)},  {1, 1, QRect(9, 9, 83, 33)},  {2, 1, QRect(92, 9, 8, 33)},
        {0, 2, QRect(0, 42, 9, 8)},  {1, 2, QRect(9, 42, 83, 8)},  {2, 2, QRect(92, 42, 8, 8)},
    };
    for (const TCell& C : Cells)
        EXPECT_EQ(Count(Out, C.Area, CellColour(C.Col, C.Row)), C.Area.width() * C.Area.height())
            << "cell " << C.Col << "," << C.Row;
}

TEST(ImagePack, BlendFollowsTheChannelFormula)
{
    auto Image = Bitmap(4, 1, 0);
    Image->setPixel(0, 0, qRgb(0, 100, 255));
    Image->setPixel(2, 0, qRgb(255, 50, 0));
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 1, 1);
    Pack.AddFrame(2, 0, 1, 1);
    struct TCase {
        int Alpha;
        QRgb Expected;
    };
    // out = c1 + (c2 - c1) * alpha / 255, truncated toward zero
    const TCase Cases[] = {{0, qRgb(0, 100, 255)}, {255, qRgb(255, 50, 0)}, {100, qRgb(100, 81, 155)}, {230, qRgb(230, 55, 25)}};
    for (const TCase& C : Cases) {
        QImage Canvas(2, 2, QImage::Format_RGB32);
        Canvas.fill(qRgb(7, 7, 7));
        QPainter Painter(&Canvas);
        Pack.BlendFrames(0, 1, Painter, C.Alpha);
        Painter.end();
        EXPECT_EQ(Canvas.pixel(0, 0), C.Expected) << C.Alpha;
        // Only the 1 x 1 frame at the origin is painted.
        EXPECT_EQ(Canvas.pixel(1, 1), qRgb(7, 7, 7));
    }
    QImage Canvas(2, 2, QImage::Format_RGB32);
    Canvas.fill(qRgb(7, 7, 7));
    QPainter Painter(&Canvas);
    // Only frames 0 and 1 exist.
    Pack.BlendFrames(0, 2, Painter, 128);  // out of range: nothing drawn
    Painter.end();
    EXPECT_EQ(Canvas.pixel(0, 0), qRgb(7, 7, 7));
}

TEST(ImagePack, RegionOfMaskedNoneFrameHolesOnlyItsOwnArea)
{
    auto Image = Bitmap(4, 4, qRgb(9, 9, 9));
    for (int X = 0; X < 4; ++X)
        Image->setPixel(X, 0, Magenta);  // the whole top row
    Image->setPixel(3, 3, Magenta);
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 4, 4);
    // Without a mask, the region is the whole requested size.
    EXPECT_EQ(Pack.CreateRegion(10, 10), QRegion(0, 0, 10, 10));  // not masked: plain rectangle

    Pack.SetMask(RGBColor(255, 0, 255));
    const QRegion Region = Pack.CreateRegion(10, 10);
    // With a mask under None, only key pixels inside the unscaled 4 x 4 frame are cut out;
    // everything outside it stays.
    EXPECT_FALSE(Region.contains(QPoint(0, 0)));
    EXPECT_FALSE(Region.contains(QPoint(3, 0)));
    EXPECT_FALSE(Region.contains(QPoint(3, 3)));
    EXPECT_TRUE(Region.contains(QPoint(4, 0)));  // beyond the frame: untouched
    EXPECT_TRUE(Region.contains(QPoint(9, 9)));
    EXPECT_TRUE(Region.contains(QPoint(1, 1)));
}

TEST(ImagePack, RegionOfSplitFrameScalesTheMiddleCells)
{
    // 5 x 5, centre (2, 2): masked corners (0,0) and (4,4), masked middle pixel of the top row.
    auto Image = Bitmap(5, 5, qRgb(9, 9, 9));
    Image->setPixel(0, 0, Magenta);
    Image->setPixel(4, 4, Magenta);
    Image->setPixel(2, 0, Magenta);
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 5, 5);
    Pack.Resize = TResizeMode::Split;
    Pack.Center = QPoint(2, 2);
    Pack.SetMask(RGBColor(255, 0, 255));
    // Split with centre (2, 2): corner cells of 2 columns and rows, with the single middle column
    // and row stretched, giving columns 0, 2, 18, 20 and rows 0, 2, 8, 10. Source (4, 4) lands at
    // (19, 9).
    const QRegion Region = Pack.CreateRegion(20, 10);
    // Columns 0, 2, 18, 20; rows 0, 2, 8, 10.
    EXPECT_FALSE(Region.contains(QPoint(0, 0)));
    EXPECT_FALSE(Region.contains(QPoint(19, 9)));
    EXPECT_FALSE(Region.contains(QPoint(2, 0)));    // the middle pixel stretched over 16 columns
    EXPECT_FALSE(Region.contains(QPoint(17, 0)));
    EXPECT_TRUE(Region.contains(QPoint(18, 0)));
    EXPECT_TRUE(Region.contains(QPoint(1, 0)));
    EXPECT_TRUE(Region.contains(QPoint(10, 5)));
    EXPECT_EQ(Region.boundingRect(), QRect(0, 0, 20, 10));
}

TEST(ImagePack, SplitGlyphsByMarkerRow)
{
    // Marker row AAABAAB: glyphs of 3 and 2 columns, the last column a separator.
    auto Image = Bitmap(7, 4, qRgb(9, 9, 9));
    const QRgb A = qRgb(0, 0, 0), B = qRgb(255, 255, 255);
    const QRgb Markers[] = {A, A, A, B, A, A, B};
    for (int X = 0; X < 7; ++X)
        Image->setPixel(X, 3, Markers[X]);
    TImagePack Pack(Image);
    Pack.AddFrame(0, 0, 7, 4);
    // Glyph frames are added after frame 0; columns with the B marker belong to no glyph.
    Pack.SplitGlyphs();
    ASSERT_EQ(Pack.FrameCount(), 3);
    EXPECT_EQ(Pack.Frames[1], QRect(0, 0, 3, 2));
    EXPECT_EQ(Pack.Frames[2], QRect(4, 0, 2, 2));
}

// ---------------------------------------------------------------- high-density screens

namespace {

// Draws Pack's frame into a canvas of CanvasSize skin pixels at the device
// pixel ratio Ratio; the result has CanvasSize x Ratio screen pixels.
QImage DrawAt(const TImagePack& Pack, int Index, QSize CanvasSize, QRect Dest, int Ratio, QRgb Background = qRgb(1, 2, 3))
{
    // The canvas holds CanvasSize x Ratio real pixels, and setDevicePixelRatio makes painter
    // coordinates count in skin pixels.
    QImage Canvas(CanvasSize * Ratio, QImage::Format_RGB32);
    Canvas.fill(Background);
    Canvas.setDevicePixelRatio(Ratio);
    QPainter Painter(&Canvas);
    Pack.DrawFrame(Index, Painter, Dest.left(), Dest.top(), Dest.left() + Dest.width(), Dest.top() + Dest.height());
    return Canvas;
}

// A picture whose every pixel has a colour of its own.
std::shared_ptr<QImage> Distinct(int Width, int Height)
{
    // Colours stay distinct and inside 0..255 while Width and Height are at most 15.
    auto Image = std::make_shared<QImage>(Width, Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Image->setPixel(X, Y, qRgb(16 * X + 3, 16 * Y + 5, 77));
    return Image;
}

}  // namespace

TEST(ImagePackDouble, NamesRatiosAndAreaArithmetic)
{
    // "@2x" goes before the last extension of the last path component; a dot in a folder name, or
    // a leading dot, is not an extension, and both slash kinds separate folders.
    const std::pair<const char*, const char*> Names[] = {
        {"bg.png", "bg@2x.png"},           {"img/bg.bmp", "img/bg@2x.bmp"}, {"BG.PNG", "BG@2x.PNG"},
        {"my.skin/bg", "my.skin/bg@2x"},   {"a.b.png", "a.b@2x.png"},       {"noext", "noext@2x"},
        {"img\\bg.bmp", "img\\bg@2x.bmp"}, {".png", ".png@2x"},             {"", ""},
    };
    for (const auto& [File, Double] : Names)
        EXPECT_EQ(DoubleSizeName(File), Double) << File;

    const struct {
        double Ratio;
        bool HasDouble;
        int Scale;
    } Scales[] = {{1, true, 1}, {2, true, 2}, {2, false, 1}, {1.5, true, 1}, {3, true, 1}, {4, true, 2}, {2.000001, true, 2}};
    for (const auto& C : Scales)
        EXPECT_EQ(ArtScale(C.Ratio, C.HasDouble), C.Scale) << C.Ratio << " " << C.HasDouble;

    // Halves round up (1.5 gives 2, 2.5 gives 3); values below 1, and NaN, give 1.
    const std::pair<double, double> Factors[] = {{1, 1}, {1.25, 1}, {1.5, 2}, {1.75, 2}, {2, 2}, {2.5, 3}, {0.5, 1}, {std::nan(""), 1}};
    for (const auto& [Factor, Whole] : Factors)
        EXPECT_EQ(WholeScaleFactor(Factor), Whole) << Factor;

    EXPECT_EQ(ScaledRect(QRect(3, 4, 5, 6), 2), QRect(6, 8, 10, 12));
    EXPECT_EQ(ScaledRect(QRect(-3, 0, 1, 1), 2), QRect(-6, 0, 2, 2));
    EXPECT_EQ(ScaledRect(QRect(3, 4, 5, 6), 1), QRect(3, 4, 5, 6));
    // A frame at the far end of the coordinate range does not wrap round.
    const QRect Far = ScaledRect(QRect(std::numeric_limits<int>::max() - 10, 0, 5, 5), 2);
    EXPECT_GT(Far.x(), 0);
    EXPECT_GE(Far.width(), 0);
    // True only when the second size is exactly twice the first in both dimensions.
    EXPECT_TRUE(FitsAsDouble(QSize(6, 4), QSize(12, 8)));
    EXPECT_FALSE(FitsAsDouble(QSize(6, 4), QSize(12, 9)));
    EXPECT_FALSE(FitsAsDouble(QSize(6, 4), QSize(6, 4)));
}

// Without a double picture, ratio 2 draws every bitmap pixel as a block of
// whole screen pixels: a one-pixel checkerboard stays one, never grey.
TEST(ImagePackDouble, RatioTwoWithoutDoubleDrawsWholeBlocks)
{
    auto Checker = std::make_shared<QImage>(4, 4, QImage::Format_RGB32);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            Checker->setPixel(X, Y, (X + Y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const struct {
        const char* What;
        TResizeMode Resize;
        bool Masked;
        QRect Dest;
        // At ratio 2, None and Tile show each bitmap pixel as 2 x 2 screen pixels, and stretching
        // 4 to 8 skin pixels shows it as 4 x 4.
        int Block;  // screen pixels per bitmap pixel
        bool Tiled;
    } Cases[] = {
        {"none", TResizeMode::None, false, QRect(0, 0, 4, 4), 2, false},
        {"none, masked", TResizeMode::None, true, QRect(0, 0, 4, 4), 2, false},
        {"stretch to twice", TResizeMode::Stretch, false, QRect(0, 0, 8, 8), 4, false},
        {"tile", TResizeMode::Tile, false, QRect(0, 0, 8, 8), 2, true},
    };
    for (const auto& C : Cases) {
        TImagePack Pack(Checker);
        Pack.AddFrame(0, 0, 4, 4);
        Pack.Resize = C.Resize;
        if (C.Masked)
            Pack.SetMask(RGBColor(255, 0, 255));  // a colour the bitmap does not have
        const QImage Out = DrawAt(Pack, 0, QSize(8, 8), C.Dest, 2);
        int Wrong = 0;
        // Each screen pixel maps back to bitmap pixel (X / Block, Y / Block), wrapped by 4 when
        // tiled; any smoothed or shifted pixel counts as wrong.
        for (int Y = 0; Y < C.Dest.height() * 2; ++Y)
            for (int X = 0; X < C.Dest.width() * 2; ++X) {
                const int Sx = X / C.Block, Sy = Y / C.Block;
                Wrong += Out.pixel(X, Y) != Checker->pixel(C.Tiled ? Sx % 4 : Sx, C.Tiled ? Sy % 4 : Sy);
            }
        EXPECT_EQ(Wrong, 0) << C.What;
    }
}

// With a double picture, ratio 2 shows it pixel for pixel from the area at
// twice the coordinates; other ratios keep to the bitmap.
TEST(ImagePackDouble, RatioTwoDrawsTheDoublePicturePixelForPixel)
{
    // The plain bitmap is all red, so any pixel taken from it shows at once; every double pixel is
    // unique.
    auto Plain = Bitmap(6, 6, qRgb(200, 0, 0));
    auto Double = Distinct(12, 12);
    // Frame (2, 0) becomes (4, 0) in the double picture, so screen pixel (1, 1) of a draw at the
    // origin shows double pixel (5, 1).
    const QRgb Key = Double->pixel(5, 1);

    TImagePack None(Plain, Double);
    None.AddFrame(2, 0, 2, 2);
    // Destination (1, 1) begins at screen (2, 2), and the frame covers double pixels 4..7 by 0..3.
    const QImage Out = DrawAt(None, 0, QSize(6, 6), QRect(1, 1, 2, 2), 2);
    int Wrong = 0;
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            Wrong += Out.pixel(2 + X, 2 + Y) != Double->pixel(4 + X, Y);
    EXPECT_EQ(Wrong, 0);
    EXPECT_EQ(Out.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(Out.pixel(6, 6), qRgb(1, 2, 3));

    // The mask colour is cut where the double picture has it.
    TImagePack Masked(Plain, Double);
    Masked.AddFrame(2, 0, 2, 2);
    Masked.SetMask(FromQRgb(Key));
    const QImage Cut = DrawAt(Masked, 0, QSize(6, 6), QRect(0, 0, 2, 2), 2);
    EXPECT_EQ(Cut.pixel(1, 1), qRgb(1, 2, 3));
    EXPECT_EQ(Cut.pixel(0, 1), Double->pixel(4, 1));

    // A split frame keeps its corners one to one: 3 x 3 skin pixels at the
    // top left, 2 x 2 at the bottom right (skin pixels 8 and 9 of 10).
    TImagePack Split(Plain, Double);
    // Centre (3, 3) in a 6-pixel frame leaves a 3-pixel top-left cell, a 1-pixel middle and a
    // 2-pixel bottom-right cell.
    Split.AddFrame(0, 0, 6, 6);
    Split.Resize = TResizeMode::Split;
    Split.Center = QPoint(3, 3);
    const QImage Framed = DrawAt(Split, 0, QSize(10, 10), QRect(0, 0, 10, 10), 2);
    Wrong = 0;
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 6; ++X) {
            Wrong += Framed.pixel(X, Y) != Double->pixel(X, Y);
            if (X < 4 && Y < 4)
                Wrong += Framed.pixel(16 + X, 16 + Y) != Double->pixel(8 + X, 8 + Y);
        }
    EXPECT_EQ(Wrong, 0);

    // Ratios 1 and 3 draw the bitmap.
    EXPECT_EQ(DrawAt(None, 0, QSize(6, 6), QRect(0, 0, 2, 2), 1).pixel(1, 1), qRgb(200, 0, 0));
    // At ratio 3, screen pixel (5, 5) lies inside skin pixel (1, 1); ArtScale gives 1 at ratio 3,
    // so the red bitmap is drawn.
    EXPECT_EQ(DrawAt(None, 0, QSize(6, 6), QRect(0, 0, 2, 2), 3).pixel(5, 5), qRgb(200, 0, 0));
}

TEST(ImagePackDouble, BlendAtRatioTwoMixesTheDoublePictures)
{
    auto Plain = Bitmap(4, 1, qRgb(200, 0, 0));
    auto Double = Distinct(8, 2);
    TImagePack Pack(Plain, Double);
    Pack.AddFrame(0, 0, 1, 1);
    Pack.AddFrame(2, 0, 1, 1);
    QImage Canvas(QSize(2, 2) * 2, QImage::Format_RGB32);
    Canvas.fill(qRgb(7, 7, 7));
    Canvas.setDevicePixelRatio(2);
    QPainter Painter(&Canvas);
    // Alpha 255 shows frame 1 alone, which is double pixels 4..5 by 0..1; canvas pixel (2, 2) lies
    // outside the 1 x 1 skin frame.
    Pack.BlendFrames(0, 1, Painter, 255);
    Painter.end();
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 2; ++X)
            EXPECT_EQ(Canvas.pixel(X, Y), Double->pixel(4 + X, Y)) << X << "," << Y;
    EXPECT_EQ(Canvas.pixel(2, 2), qRgb(7, 7, 7));
}
