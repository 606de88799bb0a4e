#include "ImagePack.h"

#include <QPainter>
#include <algorithm>
#include <array>

QColor ToQColor(TColor Color)
{
    return QColor(static_cast<int>(Color & 0xff), static_cast<int>(Color >> 8 & 0xff), static_cast<int>(Color >> 16 & 0xff));
}

TColor FromQRgb(QRgb Pixel)
{
    return RGBColor(qRed(Pixel), qGreen(Pixel), qBlue(Pixel));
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

TImagePack::TImagePack(std::shared_ptr<const QImage> Bitmap) : Bitmap(std::move(Bitmap)) {}

void TImagePack::AddFrame(int X, int Y, int Width, int Height)
{
    Frames.emplace_back(X, Y, Width, Height);
    FMaskedFrames.clear();
}

void TImagePack::SetMask(TColor Color)
{
    MaskColor = Color;
    Masked = true;
    FMaskedFrames.clear();
}

void TImagePack::SetMask()
{
    Masked = true;
    FMaskedFrames.clear();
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

const QImage& TImagePack::MaskedFrame(int Index) const
{
    if (FMaskedFrames.size() != Frames.size())
        FMaskedFrames.assign(Frames.size(), QImage());
    QImage& Cached = FMaskedFrames[static_cast<size_t>(Index)];
    if (Cached.isNull() && Bitmap) {
        // Only the part of the frame that lies on the bitmap: a frame a skin
        // declares far larger than its bitmap must not cost a picture of
        // that size, and outside the bitmap there is nothing to draw.
        const QRect& Frame = Frames[static_cast<size_t>(Index)];
        const QRect Part = Frame.intersected(Bitmap->rect());
        if (Part.isEmpty())
            return Cached;
        Cached = Bitmap->copy(Part).convertToFormat(QImage::Format_ARGB32);
        const QRgb Transparent = qRgba(0, 0, 0, 0);
        for (int Y = 0; Y < Cached.height(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Cached.scanLine(Y));
            for (int X = 0; X < Cached.width(); ++X)
                if (FromQRgb(Line[X]) == MaskColor)
                    Line[X] = Transparent;
        }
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
    const QRect& Frame = Frames[static_cast<size_t>(Index)];
    switch (Resize) {
    case TResizeMode::None:
        if (Masked) {
            // The cached picture holds the part of the frame on the bitmap.
            const QRect Part = Frame.intersected(Bitmap->rect());
            Canvas.drawImage(QPoint(Left, Top) + (Part.topLeft() - Frame.topLeft()), MaskedFrame(Index));
        }
        else
            Canvas.drawImage(QPoint(Left, Top), *Bitmap, Frame);
        break;
    case TResizeMode::Stretch:
        Canvas.drawImage(QRect(Left, Top, Right - Left, Bottom - Top), *Bitmap, Frame);
        break;
    case TResizeMode::Tile: {
        // Repeated from the top-left corner, clipped to the rectangle.
        if (Frame.width() <= 0 || Frame.height() <= 0)
            break;
        Canvas.save();
        Canvas.setClipRect(QRect(Left, Top, Right - Left, Bottom - Top), Qt::IntersectClip);
        for (int Y = Top; Y < Bottom; Y += Frame.height())
            for (int X = Left; X < Right; X += Frame.width())
                Canvas.drawImage(QPoint(X, Y), *Bitmap, Frame);
        Canvas.restore();
        break;
    }
    case TResizeMode::Split: {
        const TSplitGrid G = SplitGrid(Frame, Center, Left, Top, Right, Bottom);
        for (int Row = 0; Row < 3; ++Row)
            for (int Col = 0; Col < 3; ++Col) {
                const QRect Source(Frame.x() + G.SourceX[Col], Frame.y() + G.SourceY[Row],
                                   G.SourceX[Col + 1] - G.SourceX[Col], G.SourceY[Row + 1] - G.SourceY[Row]);
                const QRect Dest(G.DestX[Col], G.DestY[Row], G.DestX[Col + 1] - G.DestX[Col], G.DestY[Row + 1] - G.DestY[Row]);
                // A rectangle smaller than the corners leaves some cells empty.
                if (Source.width() > 0 && Source.height() > 0 && Dest.width() > 0 && Dest.height() > 0)
                    Canvas.drawImage(Dest, *Bitmap, Source);
            }
        break;
    }
    }
}

void TImagePack::BlendFrames(int First, int Second, QPainter& Canvas, int Alpha) const
{
    if (First < 0 || First >= FrameCount() || Second < 0 || Second >= FrameCount() || !Bitmap)
        return;
    const QRect& A = Frames[static_cast<size_t>(First)];
    const QRect& B = Frames[static_cast<size_t>(Second)];
    // Pixels beyond the canvas are never seen: a frame larger than the
    // target is blended only as far as the target reaches.
    QSize Size = A.size();
    if (const QPaintDevice* Device = Canvas.device())
        Size = Size.boundedTo(QSize(Device->width(), Device->height()));
    if (Size.isEmpty())
        return;
    QImage Out(Size, QImage::Format_RGB32);
    auto Mix = [Alpha](int C1, int C2) { return (C1 + (C2 - C1) * Alpha / 255) & 0xff; };
    for (int Y = 0; Y < Size.height(); ++Y) {
        auto* Line = reinterpret_cast<QRgb*>(Out.scanLine(Y));
        for (int X = 0; X < Size.width(); ++X) {
            const QRgb C1 = Bitmap->valid(A.x() + X, A.y() + Y) ? Bitmap->pixel(A.x() + X, A.y() + Y) : 0;
            const QRgb C2 = Bitmap->valid(B.x() + X, B.y() + Y) ? Bitmap->pixel(B.x() + X, B.y() + Y) : 0;
            Line[X] = qRgb(Mix(qRed(C1), qRed(C2)), Mix(qGreen(C1), qGreen(C2)), Mix(qBlue(C1), qBlue(C2)));
        }
    }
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
