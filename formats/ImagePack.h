// One named area of a skin bitmap: equally sized frames, a resize mode and
// an optional mask colour. Skinned controls draw only through these.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QPainter;

// Colours as skins and the rest of the program hold them: red in the low
// byte, then green, then blue.
using TColor = uint32_t;
constexpr TColor RGBColor(int Red, int Green, int Blue)
{
    return static_cast<TColor>(Red & 0xff) | static_cast<TColor>(Green & 0xff) << 8 | static_cast<TColor>(Blue & 0xff) << 16;
}
QColor ToQColor(TColor Color);
TColor FromQRgb(QRgb Pixel);

enum class TResizeMode : uint8_t { None = 0, Stretch = 1, Tile = 2, Split = 3 };

// High-density screens. A skin may put a picture twice the size of a bitmap
// beside it ("name@2x.ext" beside "name.ext"), its areas at twice the
// coordinates; a screen with an even device pixel ratio draws from it, one
// picture pixel to one screen pixel. Otherwise skin pixels are drawn as
// blocks of whole screen pixels, never blurred.

// The name of the double-size picture of File: "@2x" before the extension
// of the last path component ("img/bg.png" gives "img/bg@2x.png"), or at the
// end when it has none; empty for an empty name.
std::string DoubleSizeName(std::string_view File);
// How many picture pixels one skin pixel spans on a screen of that device
// pixel ratio: 2 when there is a double-size picture and the ratio is a
// whole even number, else 1.
int ArtScale(double DevicePixelRatio, bool HasDouble);
// A rectangle of skin pixels in the pixels of a picture Scale times as large.
QRect ScaledRect(const QRect& Rect, int Scale);
// The device pixel ratio the player asks for instead of Factor: the nearest
// whole number, at least 1 (1.5 gives 2, 1.25 gives 1), so that every skin
// pixel covers the same whole number of screen pixels.
double WholeScaleFactor(double Factor);
// The double-size picture fits the bitmap: exactly twice its width and height.
bool FitsAsDouble(QSize Bitmap, QSize Double);

class TImagePack {
public:
    // The bitmaps are shared with the image resource and the other packs cut
    // from it; Double, when there is one, is Bitmap at twice the size.
    explicit TImagePack(std::shared_ptr<const QImage> Bitmap, std::shared_ptr<const QImage> Double = nullptr);

    void AddFrame(int X, int Y, int Width, int Height);
    void SetMask(TColor Color);
    // Masks with the current colour (black unless set before).
    void SetMask();
    int FrameCount() const { return static_cast<int>(Frames.size()); }
    // 8 by 8 for an index out of range.
    QSize FrameSize(int Index) const;
    QImage FrameBitmap(int Index) const;
    // Coordinates are skin pixels; the picture is chosen for the canvas's
    // device pixel ratio (ArtScale).
    void DrawFrame(int Index, QPainter& Canvas, int Left, int Top, int Right, int Bottom) const;
    void BlendFrames(int First, int Second, QPainter& Canvas, int Alpha) const;
    // In skin pixels at every ratio: the desktop cuts a window's shape in
    // whole pixels of its own coordinates, so the bitmap's mask decides it
    // and a screen of ratio 2 shows each skin pixel of it as 2 x 2.
    QRegion CreateRegion(int Width, int Height) const;
    // The picture drawn at Scale (1 or 2): Bitmap, or Double when there is one.
    const QImage& Art(int Scale) const;
    int ArtScaleFor(const QPainter& Canvas) const;
    // Cuts frame 0 into glyph frames 1, 2, ... for a bitmap font.
    void SplitGlyphs();

    std::shared_ptr<const QImage> Bitmap;
    std::shared_ptr<const QImage> Double;  // none when the skin has no double-size picture
    TColor MaskColor = 0;
    std::vector<QRect> Frames;
    bool Masked = false;
    std::string Id;
    TResizeMode Resize = TResizeMode::None;
    QPoint Center;

private:
    TColor PixelAt(int X, int Y) const;
    QRegion MaskRegion(const QRect& Source, int ScaleX, int ScaleY) const;
    // The part of the frame that lies on the picture of that scale,
    // mask-coloured pixels made transparent; built once per scale.
    const QImage& MaskedFrame(int Index, int Scale) const;
    mutable std::vector<QImage> FMaskedFrames[2];
};
