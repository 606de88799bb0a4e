#include "ImagePack.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

QColor ToQColor(TColor Color)
{
    return QColor(static_cast<int>(Color & 0xff), static_cast<int>(Color >> 8 & 0xff), static_cast<int>(Color >> 16 & 0xff));
}

TColor FromQRgb(QRgb Pixel)
{
    return RGBColor(qRed(Pixel), qGreen(Pixel), qBlue(Pixel));
}

std::string DoubleSizeName(std::string_view File)
{
    if (File.empty())
        return {};
    const size_t Slash = File.find_last_of("/\\");
    const size_t NameStart = Slash == std::string_view::npos ? 0 : Slash + 1;
    const size_t Dot = File.rfind('.');
    // A dot in a folder's name, or one that starts the name, is no extension.
    if (Dot == std::string_view::npos || Dot <= NameStart)
        return std::string(File) + "@2x";
    return std::string(File.substr(0, Dot)) + "@2x" + std::string(File.substr(Dot));
}

int ArtScale(double DevicePixelRatio, bool HasDouble)
{
    if (!HasDouble)
        return 1;
    const double Whole = std::round(DevicePixelRatio);
    // At 3, say, the double picture would be scaled by 1.5: the bitmap at
    // 3 x 3 keeps every skin pixel the same size.
    return Whole >= 2 && std::abs(DevicePixelRatio - Whole) < 0.01 && static_cast<long>(Whole) % 2 == 0 ? 2 : 1;
}

double WholeScaleFactor(double Factor)
{
    if (!std::isfinite(Factor))
        return 1;
    return std::max(1.0, std::floor(Factor + 0.5));
}

QRect ScaledRect(const QRect& Rect, int Scale)
{
    // Frames may lie anywhere in the integer range; far outside any picture
    // they draw nothing, so they are held where the arithmetic cannot wrap.
    auto Clamp = [](int64_t Value) {
        constexpr int64_t Limit = std::numeric_limits<int>::max() / 4;
        return static_cast<int>(std::clamp<int64_t>(Value, -Limit, Limit));
    };
    const int64_t Left = Rect.x(), Top = Rect.y();
    return {QPoint(Clamp(Left * Scale), Clamp(Top * Scale)),
            QPoint(Clamp((Left + Rect.width()) * Scale) - 1, Clamp((Top + Rect.height()) * Scale) - 1)};
}

bool FitsAsDouble(QSize Bitmap, QSize Double)
{
    return Double == Bitmap * 2;
}

namespace {

// The 3 x 3 cells of a split frame: source and destination column and row
// stops. The middle row and column of the source are one pixel wide.
struct TSplitGrid {
    std::array<int, 4> SourceX, SourceY, DestX, DestY;
};

TSplitGrid SplitGrid(const QRect& Frame, QPoint Center, int Left, int Top, int Right, int Bottom)
{
    const int W = Frame.width(), H = Frame.height(), Cx = Center.x(), Cy = Center.y();
    return {{0, Cx, Cx + 1, W}, {0, Cy, Cy + 1, H},
            {Left, Left + Cx, Right - (W - Cx - 1), Right}, {Top, Top + Cy, Bottom - (H - Cy - 1), Bottom}};
}

}  // namespace

TImagePack::TImagePack(std::shared_ptr<const QImage> Bitmap, std::shared_ptr<const QImage> Double)
    : Bitmap(std::move(Bitmap)), Double(std::move(Double))
{
}

void TImagePack::AddFrame(int X, int Y, int Width, int Height)
{
    Frames.emplace_back(X, Y, Width, Height);
    for (auto& Cache : FMaskedFrames)
        Cache.clear();
}

void TImagePack::SetMask(TColor Color)
{
    MaskColor = Color;
    Masked = true;
    for (auto& Cache : FMaskedFrames)
        Cache.clear();
}

void TImagePack::SetMask()
{
    Masked = true;
    for (auto& Cache : FMaskedFrames)
        Cache.clear();
}

const QImage& TImagePack::Art(int Scale) const
{
    return Scale == 2 && Double ? *Double : *Bitmap;
}

int TImagePack::ArtScaleFor(const QPainter& Canvas) const
{
    const QPaintDevice* Device = Canvas.device();
    return ArtScale(Device ? Device->devicePixelRatioF() : 1.0, Double != nullptr);
}

QSize TImagePack::FrameSize(int Index) const
{
    if (Index < 0 || Index >= FrameCount())
        return {8, 8};
    return Frames[static_cast<size_t>(Index)].size();
}

QImage TImagePack::FrameBitmap(int Index) const
{
    const QSize Size = FrameSize(Index);
    QImage Copy(Size, QImage::Format_RGB32);
    Copy.fill(Qt::black);
    if (Index >= 0 && Index < FrameCount() && Bitmap) {
        QPainter Painter(&Copy);
        Painter.drawImage(QPoint(0, 0), *Bitmap, Frames[static_cast<size_t>(Index)]);
    }
    return Copy;
}

TColor TImagePack::PixelAt(int X, int Y) const
{
    if (!Bitmap || !Bitmap->valid(X, Y))
        return 0xffffffff;  // outside the bitmap: matches no colour
    return FromQRgb(Bitmap->pixel(X, Y));
}

const QImage& TImagePack::MaskedFrame(int Index, int Scale) const
{
    std::vector<QImage>& Frames2 = FMaskedFrames[Scale == 2 ? 1 : 0];
    if (Frames2.size() != Frames.size())
        Frames2.assign(Frames.size(), QImage());
    QImage& Cached = Frames2[static_cast<size_t>(Index)];
    if (Cached.isNull() && Bitmap) {
        // Only the part of the frame that lies on the bitmap: a frame a skin
        // declares far larger than its bitmap must not cost a picture of
        // that size, and outside the bitmap there is nothing to draw.
        const QImage& Picture = Art(Scale);
        const QRect Part = ScaledRect(Frames[static_cast<size_t>(Index)], Scale).intersected(Picture.rect());
        if (Part.isEmpty())
            return Cached;
        Cached = Picture.copy(Part).convertToFormat(QImage::Format_ARGB32);
        const QRgb Transparent = qRgba(0, 0, 0, 0);
        for (int Y = 0; Y < Cached.height(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Cached.scanLine(Y));
            for (int X = 0; X < Cached.width(); ++X)
                if (FromQRgb(Line[X]) == MaskColor)
                    Line[X] = Transparent;
        }
        Cached.setDevicePixelRatio(Scale);
    }
    return Cached;
}

void TImagePack::DrawFrame(int Index, QPainter& Canvas, int Left, int Top, int Right, int Bottom) const
{
    if (Index < 0 || Index >= FrameCount() || !Bitmap) {
        const QRect Dest(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1));
        Canvas.fillRect(Dest, Qt::black);
        Canvas.setPen(QColor(255, 0, 0));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(Dest.adjusted(0, 0, -1, -1));
        Canvas.drawLine(Dest.topLeft(), Dest.bottomRight());
        Canvas.drawLine(Dest.bottomLeft(), Dest.topRight());
        return;
    }
    // Skin pixels map to whole screen pixels, so the painter's default
    // sampling (nearest, no smoothing) keeps a scaled bitmap sharp.
    const int Scale = ArtScaleFor(Canvas);
    const QImage& Picture = Art(Scale);
    const QRect& Frame = Frames[static_cast<size_t>(Index)];
    const QRect Source = ScaledRect(Frame, Scale);
    switch (Resize) {
    case TResizeMode::None:
        if (Masked) {
            // The cached picture holds the part of the frame on the bitmap.
            const QRect Part = Source.intersected(Picture.rect());
            const QPointF Offset = QPointF(Part.topLeft() - Source.topLeft()) / Scale;
            Canvas.drawImage(QPointF(Left, Top) + Offset, MaskedFrame(Index, Scale));
        }
        else
            Canvas.drawImage(QRectF(Left, Top, Frame.width(), Frame.height()), Picture, QRectF(Source));
        break;
    case TResizeMode::Stretch:
        Canvas.drawImage(QRectF(Left, Top, Right - Left, Bottom - Top), Picture, QRectF(Source));
        break;
    case TResizeMode::Tile: {
        // Repeated from the top-left corner, clipped to the rectangle.
        if (Frame.width() <= 0 || Frame.height() <= 0)
            break;
        Canvas.save();
        Canvas.setClipRect(QRect(Left, Top, Right - Left, Bottom - Top), Qt::IntersectClip);
        for (int Y = Top; Y < Bottom; Y += Frame.height())
            for (int X = Left; X < Right; X += Frame.width())
                Canvas.drawImage(QRectF(X, Y, Frame.width(), Frame.height()), Picture, QRectF(Source));
        Canvas.restore();
        break;
    }
    case TResizeMode::Split: {
        const TSplitGrid G = SplitGrid(Frame, Center, Left, Top, Right, Bottom);
        for (int Row = 0; Row < 3; ++Row)
            for (int Col = 0; Col < 3; ++Col) {
                const QRect Cell(Frame.x() + G.SourceX[Col], Frame.y() + G.SourceY[Row],
                                 G.SourceX[Col + 1] - G.SourceX[Col], G.SourceY[Row + 1] - G.SourceY[Row]);
                const QRect Dest(G.DestX[Col], G.DestY[Row], G.DestX[Col + 1] - G.DestX[Col], G.DestY[Row + 1] - G.DestY[Row]);
                // A rectangle smaller than the corners leaves some cells empty.
                if (Cell.width() > 0 && Cell.height() > 0 && Dest.width() > 0 && Dest.height() > 0)
                    Canvas.drawImage(QRectF(Dest), Picture, QRectF(ScaledRect(Cell, Scale)));
            }
        break;
    }
    }
}

void TImagePack::BlendFrames(int First, int Second, QPainter& Canvas, int Alpha) const
{
    if (First < 0 || First >= FrameCount() || Second < 0 || Second >= FrameCount() || !Bitmap)
        return;
    const int Scale = ArtScaleFor(Canvas);
    const QImage& Picture = Art(Scale);
    const QRect A = ScaledRect(Frames[static_cast<size_t>(First)], Scale);
    const QRect B = ScaledRect(Frames[static_cast<size_t>(Second)], Scale);
    // Pixels beyond the canvas are never seen: a frame larger than the
    // target is blended only as far as the target reaches.
    QSize Size = Frames[static_cast<size_t>(First)].size();
    if (const QPaintDevice* Device = Canvas.device())
        Size = Size.boundedTo(QSize(Device->width(), Device->height()));
    if (Size.isEmpty())
        return;
    Size *= Scale;
    QImage Out(Size, QImage::Format_RGB32);
    auto Mix = [Alpha](int C1, int C2) { return (C1 + (C2 - C1) * Alpha / 255) & 0xff; };
    for (int Y = 0; Y < Size.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Size.width(); ++X) {
            const QRgb C1 = Picture.valid(A.x() + X, A.y() + Y) ? Picture.pixel(A.x() + X, A.y() + Y) : 0;
            const QRgb C2 = Picture.valid(B.x() + X, B.y() + Y) ? Picture.pixel(B.x() + X, B.y() + Y) : 0;
            Line[X] = qRgb(Mix(qRed(C1), qRed(C2)), Mix(qGreen(C1), qGreen(C2)), Mix(qBlue(C1), qBlue(C2)));
        }
    }
    Out.setDevicePixelRatio(Scale);
    Canvas.drawImage(QPoint(0, 0), Out);
}

QRegion TImagePack::MaskRegion(const QRect& Source, int ScaleX, int ScaleY) const
{
    // One rectangle per run of mask-coloured pixels; rows are bands, so the
    // rectangles can be handed over in one piece.
    // Pixels off the bitmap never match, so only the part of the source on
    // the bitmap is scanned: a frame declared far larger than its bitmap
    // costs no more than the bitmap.
    std::vector<QRect> Runs;
    const QRect OnBitmap = Bitmap ? Source.intersected(Bitmap->rect()) : QRect();
    if (OnBitmap.isEmpty())
        return {};
    const int FirstRow = OnBitmap.y() - Source.y(), EndRow = FirstRow + OnBitmap.height();
    const int FirstColumn = OnBitmap.x() - Source.x(), EndColumn = FirstColumn + OnBitmap.width();
    for (int I = FirstRow; I < EndRow; ++I) {
        int RunStart = -1;
        for (int J = FirstColumn; J <= EndColumn; ++J) {
            const bool Hit = J < EndColumn && PixelAt(Source.x() + J, Source.y() + I) == MaskColor;
            if (Hit && RunStart < 0)
                RunStart = J;
            if (!Hit && RunStart >= 0) {
                Runs.emplace_back(RunStart * ScaleX, I * ScaleY, (J - RunStart) * ScaleX, ScaleY);
                RunStart = -1;
            }
        }
    }
    QRegion Region;
    if (!Runs.empty())
        Region.setRects(Runs.data(), static_cast<int>(Runs.size()));
    return Region;
}

QRegion TImagePack::CreateRegion(int Width, int Height) const
{
    QRegion Region(0, 0, Width, Height);
    if (!Masked || Frames.empty())
        return Region;
    const QRect& Frame = Frames.front();
    if (Resize == TResizeMode::None) {
        Region = Region.xored(MaskRegion(Frame, 1, 1));
    } else if (Resize == TResizeMode::Split) {
        const TSplitGrid G = SplitGrid(Frame, Center, 0, 0, Width, Height);
        for (int Row = 0; Row < 3; ++Row)
            for (int Col = 0; Col < 3; ++Col) {
                const QRect Source(Frame.x() + G.SourceX[Col], Frame.y() + G.SourceY[Row],
                                   G.SourceX[Col + 1] - G.SourceX[Col], G.SourceY[Row + 1] - G.SourceY[Row]);
                const int ScaleX = Col == 1 ? G.DestX[2] - G.DestX[1] : 1;
                const int ScaleY = Row == 1 ? G.DestY[2] - G.DestY[1] : 1;
                if (Source.width() <= 0 || Source.height() <= 0 || ScaleX <= 0 || ScaleY <= 0)
                    continue;
                Region = Region.xored(MaskRegion(Source, ScaleX, ScaleY).translated(G.DestX[Col], G.DestY[Row]));
            }
    }
    return Region;
}

void TImagePack::SplitGlyphs()
{
    if (Frames.empty())
        return;
    const QRect Pattern = Frames.front();
    const int MarkerRow = Pattern.y() + Pattern.height() - 1;
    const int End = Pattern.x() + Pattern.width();
    const TColor Reference = PixelAt(Pattern.x(), MarkerRow);
    for (int Start = Pattern.x(); Start < End;) {
        int Last = Start;
        while (Last + 1 < End && PixelAt(Last + 1, MarkerRow) == Reference)
            ++Last;
        AddFrame(Start, Pattern.y(), Last + 1 - Start, Pattern.height() - 2);
        Start = Last + 2;  // the separator column is skipped
    }
}
