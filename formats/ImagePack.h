// One named area of a skin bitmap: equally sized frames, a resize mode and
// an optional mask colour. Skinned controls draw only through these.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>
#include <memory>
#include <string>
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

class TImagePack {
public:
    // The bitmap is shared with the image resource and the other packs cut from it.
    explicit TImagePack(std::shared_ptr<const QImage> Bitmap);

    void AddFrame(int X, int Y, int Width, int Height);
    void SetMask(TColor Color);
    // Masks with the current colour (black unless set before).
    void SetMask();
    int FrameCount() const { return static_cast<int>(Frames.size()); }
    // 8 by 8 for an index out of range.
    QSize FrameSize(int Index) const;
    QImage FrameBitmap(int Index) const;
    void DrawFrame(int Index, QPainter& Canvas, int Left, int Top, int Right, int Bottom) const;
    void BlendFrames(int First, int Second, QPainter& Canvas, int Alpha) const;
    QRegion CreateRegion(int Width, int Height) const;
    // Cuts frame 0 into glyph frames 1, 2, ... for a bitmap font.
    void SplitGlyphs();

    std::shared_ptr<const QImage> Bitmap;
    TColor MaskColor = 0;
    std::vector<QRect> Frames;
    bool Masked = false;
    std::string Id;
    TResizeMode Resize = TResizeMode::None;
    QPoint Center;

private:
    TColor PixelAt(int X, int Y) const;
    QRegion MaskRegion(const QRect& Source, int ScaleX, int ScaleY) const;
    // The part of the frame that lies on the bitmap, mask-coloured pixels
    // made transparent; built once.
    const QImage& MaskedFrame(int Index) const;
    mutable std::vector<QImage> FMaskedFrames;
};
