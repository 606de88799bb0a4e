/*
 * Renders the skin's vector icons and button faces with QPainter, and turns antialiased images
 * into opaque ones marked with a mask key. DrawIcon scales a 24-unit grid into any box and draws
 * through TIconPen, which resets pen and brush for every shape. PaintFace fills the frame with the
 * face's surface, then hands it to one painter per style, which picks colours from the face index
 * and State before calling DrawIcon. KeyOutTransparency keys an image against a fringe colour, and
 * KeyOutLike reuses that mask for a copy twice the size, so it must run second.
 */
#include "Art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace Art {

// Builds "#RRGGBB" from the 0 to 255 channels, each padded to two upper-case hex digits; alpha is
// dropped. Example: red 10, green 255, blue 0 gives "#0AFF00".
QString HexOf(const QColor& Color)
{
    return QStringLiteral("#%1%2%3")
        .arg(Color.red(), 2, 16, QLatin1Char('0'))
        .arg(Color.green(), 2, 16, QLatin1Char('0'))
        .arg(Color.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

namespace {

// Icons are stroked outlines 2 units wide with round ends, and filled
// shapes whose corners are softened by a thin stroke of the same colour.
class TIconPen {
public:
    // Keeps a reference to the painter, so it must not outlive it; every method sets both pen and
    // brush before drawing, so no state from an earlier shape carries over.
    TIconPen(QPainter& Canvas, const QColor& Color) : C(Canvas), Colour(Color) {}

    void Stroke(const QPainterPath& Path, double Width = 2.0)
    {
        // Clearing the brush keeps closed outlines such as circles hollow.
        C.setBrush(Qt::NoBrush);
        C.setPen(QPen(Colour, Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        C.drawPath(Path);
    }
    // The first point starts the path and each later one extends it; an empty list draws nothing.
    void Lines(std::initializer_list<QPointF> Points, double Width = 2.0)
    {
        QPainterPath Path;
        bool First = true;
        for (const QPointF& P : Points) {
            if (First)
                Path.moveTo(P);
            else
                Path.lineTo(P);
            First = false;
        }
        Stroke(Path, Width);
    }
    void Line(QPointF A, QPointF B, double Width = 2.0) { Lines({A, B}, Width); }
    // A positive Soften strokes the outline in the fill colour, which widens the shape by half
    // that width on each side and rounds its corners; zero fills the exact outline with no pen.
    void Fill(const QPainterPath& Path, double Soften = 1.4)
    {
        C.setBrush(Colour);
        if (Soften > 0)
            C.setPen(QPen(Colour, Soften, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        else
            C.setPen(Qt::NoPen);
        C.drawPath(Path);
    }
    void Polygon(std::initializer_list<QPointF> Points, double Soften = 1.4)
    {
        QPainterPath Path;
        bool First = true;
        for (const QPointF& P : Points) {
            if (First)
                Path.moveTo(P);
            else
                Path.lineTo(P);
            First = false;
        }
        // Closing joins the last point back to the first, so callers list each corner once.
        Path.closeSubpath();
        Fill(Path, Soften);
    }
    void Dot(QPointF Centre, double Radius)
    {
        QPainterPath Path;
        Path.addEllipse(Centre, Radius, Radius);
        // No softening, so the dot's radius is exact.
        Fill(Path, 0);
    }
    void Circle(QPointF Centre, double Radius, double Width = 2.0)
    {
        QPainterPath Path;
        Path.addEllipse(Centre, Radius, Radius);
        Stroke(Path, Width);
    }
    void RoundRect(const QRectF& R, double Radius, bool Filled, double Width = 2.0)
    {
        QPainterPath Path;
        Path.addRoundedRect(R, Radius, Radius);
        // Filled rectangles get no softening stroke, keeping their size exact.
        if (Filled)
            Fill(Path, 0);
        else
            Stroke(Path, Width);
    }

private:
    QPainter& C;
    QColor Colour;
};

void Speaker(TIconPen& P)
{
    // Body and cone form one polygon; Volume and Mute add their marks right of x = 12.5, where the
    // cone ends.
    P.Polygon({{3.5, 9}, {7.5, 9}, {12.5, 4.8}, {12.5, 19.2}, {7.5, 15}, {3.5, 15}});
}

void Document(TIconPen& P)
{
    // The outline starts at (14, 3), runs round the page and returns along the cut corner from
    // (19, 8); the second stroke draws the fold's two inner edges.
    P.Lines({{14, 3}, {6.5, 3}, {5, 4.5}, {5, 19.5}, {6.5, 21}, {17.5, 21}, {19, 19.5}, {19, 8}, {14, 3}});
    P.Lines({{14, 3}, {14, 8}, {19, 8}});
}

void Folder(TIconPen& P)
{
    P.Lines({{3, 6.5}, {3, 17.5}, {4.5, 19}, {19.5, 19}, {21, 17.5}, {21, 10}, {19.5, 8.5}, {12, 8.5}, {10, 5}, {4.5, 5}, {3, 6.5}});
}

void Pin(TIconPen& P, bool Filled)
{
    // Body holds two subpaths: the bar across the top, then the body outline, left open at the top
    // where the bar sits.
    QPainterPath Body;
    Body.moveTo(8.5, 3.5);
    Body.lineTo(15.5, 3.5);
    Body.moveTo(9.5, 3.5);
    Body.lineTo(9.5, 9.5);
    Body.lineTo(6.5, 13.5);
    Body.lineTo(6.5, 15.5);
    Body.lineTo(17.5, 15.5);
    Body.lineTo(17.5, 13.5);
    Body.lineTo(14.5, 9.5);
    Body.lineTo(14.5, 3.5);
    // The filled variant paints the closed outline first and strokes over it, so the stroke hides
    // the fill's edge.
    if (Filled) {
        QPainterPath Shape;
        Shape.moveTo(9.5, 3.5);
        Shape.lineTo(9.5, 9.5);
        Shape.lineTo(6.5, 13.5);
        Shape.lineTo(6.5, 15.5);
        Shape.lineTo(17.5, 15.5);
        Shape.lineTo(17.5, 13.5);
        Shape.lineTo(14.5, 9.5);
        Shape.lineTo(14.5, 3.5);
        Shape.closeSubpath();
        P.Fill(Shape, 2.0);
    }
    P.Stroke(Body);
    P.Line({12, 15.5}, {12, 21});
}

}  // namespace

void DrawIcon(QPainter& Canvas, TIcon Icon, const QRectF& Box, const QColor& Color)
{
    // save and restore bracket the translation, the scaling and the rotation the Link icon
    // applies, so the caller's transform is unchanged afterwards.
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.translate(Box.topLeft());
    // Each axis scales separately, so a box that is not square distorts the icon. Example: a 48 by
    // 48 box at (10, 10) scales by 2, and the grid point (12, 12) lands at (34, 34).
    Canvas.scale(Box.width() / 24.0, Box.height() / 24.0);
    TIconPen P(Canvas, Color);
    switch (Icon) {
    case TIcon::Play:
        P.Polygon({{7.5, 4.8}, {19.3, 12}, {7.5, 19.2}}, 2.2);
        break;
    case TIcon::Pause:
        P.RoundRect({6, 4.5, 4.4, 15}, 1.3, true);
        P.RoundRect({13.6, 4.5, 4.4, 15}, 1.3, true);
        break;
    case TIcon::Prev:
        P.RoundRect({4.6, 5, 2.8, 14}, 1.2, true);
        P.Polygon({{19, 5.4}, {9.6, 12}, {19, 18.6}}, 2.0);
        break;
    case TIcon::Next:
        P.RoundRect({16.6, 5, 2.8, 14}, 1.2, true);
        P.Polygon({{5, 5.4}, {14.4, 12}, {5, 18.6}}, 2.0);
        break;
    case TIcon::Rewind:
        P.Polygon({{11.5, 6}, {3.2, 12}, {11.5, 18}}, 1.8);
        P.Polygon({{20.8, 6}, {12.5, 12}, {20.8, 18}}, 1.8);
        break;
    case TIcon::Forward:
        P.Polygon({{3.2, 6}, {11.5, 12}, {3.2, 18}}, 1.8);
        P.Polygon({{12.5, 6}, {20.8, 12}, {12.5, 18}}, 1.8);
        break;
    case TIcon::Restart:
        P.RoundRect({3, 5.5, 2.6, 13}, 1.2, true);
        P.Polygon({{13, 6}, {7, 12}, {13, 18}}, 1.6);
        P.Polygon({{20.6, 6}, {14.6, 12}, {20.6, 18}}, 1.6);
        break;
    case TIcon::FrameStep:
        P.RoundRect({3.5, 6.5, 10, 11}, 1.6, false, 1.8);
        P.Polygon({{16.5, 7.2}, {21, 12}, {16.5, 16.8}}, 1.6);
        break;
    case TIcon::Stop:
        P.RoundRect({6, 6, 12, 12}, 2.2, true);
        break;
    case TIcon::Open:
        Folder(P);
        break;
    case TIcon::AddFolder:
        Folder(P);
        P.Line({12, 11}, {12, 16.5});
        P.Line({9.25, 13.75}, {14.75, 13.75});
        break;
    case TIcon::AddFiles:
        Document(P);
        P.Line({12, 11.5}, {12, 17.5});
        P.Line({9, 14.5}, {15, 14.5});
        break;
    case TIcon::Remove:
        P.Line({3.5, 6}, {16, 6});
        P.Line({3.5, 12}, {16, 12});
        P.Line({3.5, 18}, {10, 18});
        P.Line({14.5, 18}, {21, 18});
        break;
    case TIcon::Clear:
        P.Line({3.5, 6.5}, {20.5, 6.5});
        P.Lines({{9, 6.5}, {9, 4.5}, {10, 3.5}, {14, 3.5}, {15, 4.5}, {15, 6.5}});
        P.Lines({{6, 6.5}, {7, 19.5}, {8.5, 21}, {15.5, 21}, {17, 19.5}, {18, 6.5}});
        P.Line({10, 10.5}, {10, 16.5});
        P.Line({14, 10.5}, {14, 16.5});
        break;
    case TIcon::Up:
        P.Line({12, 19.5}, {12, 4.8});
        P.Lines({{5.8, 11}, {12, 4.8}, {18.2, 11}});
        break;
    case TIcon::Down:
        P.Line({12, 4.5}, {12, 19.2});
        P.Lines({{5.8, 13}, {12, 19.2}, {18.2, 13}});
        break;
    case TIcon::Sort:
        P.Line({3.5, 6}, {12.5, 6});
        P.Line({3.5, 12}, {10, 12});
        P.Line({3.5, 18}, {7.5, 18});
        P.Line({17.5, 4}, {17.5, 20});
        P.Lines({{14, 16.5}, {17.5, 20}, {21, 16.5}});
        break;
    case TIcon::Shuffle: {
        // One curve crosses the whole icon; the stubs B and D stop short of it at (9.4, 9.6) and
        // (12.4, 14.4), leaving a gap on either side of the crossing.
        QPainterPath A;
        A.moveTo(2.5, 17.5);
        A.lineTo(4.5, 17.5);
        A.cubicTo(10.5, 17.5, 12, 6.5, 17, 6.5);
        A.lineTo(21, 6.5);
        P.Stroke(A);
        QPainterPath B;
        B.moveTo(2.5, 6.5);
        B.lineTo(4.5, 6.5);
        B.cubicTo(6.8, 6.5, 8.2, 7.8, 9.4, 9.6);
        P.Stroke(B);
        QPainterPath D;
        D.moveTo(21, 17.5);
        D.lineTo(17, 17.5);
        D.cubicTo(15, 17.5, 13.6, 16.2, 12.4, 14.4);
        P.Stroke(D);
        P.Lines({{18, 3.5}, {21, 6.5}, {18, 9.5}});
        P.Lines({{18, 14.5}, {21, 17.5}, {18, 20.5}});
        break;
    }
    case TIcon::Report:
        Document(P);
        P.Line({8.5, 12.5}, {15.5, 12.5});
        P.Line({8.5, 16.5}, {15.5, 16.5});
        P.Line({8.5, 8.5}, {10.5, 8.5});
        break;
    case TIcon::Volume: {
        Speaker(P);
        QPainterPath W;
        // Qt measures angles counter-clockwise from three o'clock, so a 100-degree sweep from -50
        // gives an arc centred on the right; the small arc's centre (12.5, 12) is the cone's right
        // edge.
        W.arcMoveTo(QRectF(8.5, 8, 8, 8), -50);
        W.arcTo(QRectF(8.5, 8, 8, 8), -50, 100);
        P.Stroke(W);
        QPainterPath W2;
        W2.arcMoveTo(QRectF(6, 4.5, 15, 15), -50);
        W2.arcTo(QRectF(6, 4.5, 15, 15), -50, 100);
        P.Stroke(W2);
        break;
    }
    case TIcon::Mute:
        Speaker(P);
        P.Line({15.5, 9}, {21, 14.5});
        P.Line({21, 9}, {15.5, 14.5});
        break;
    case TIcon::FullScreen:
        P.Lines({{4, 9}, {4, 4}, {9, 4}});
        P.Lines({{15, 4}, {20, 4}, {20, 9}});
        P.Lines({{20, 15}, {20, 20}, {15, 20}});
        P.Lines({{9, 20}, {4, 20}, {4, 15}});
        break;
    case TIcon::Windowed:
        // The full-screen corners turned inward: back to the window.
        P.Lines({{4, 9}, {9, 9}, {9, 4}});
        P.Lines({{15, 4}, {15, 9}, {20, 9}});
        P.Lines({{20, 15}, {15, 15}, {15, 20}});
        P.Lines({{9, 20}, {9, 15}, {4, 15}});
        break;
    case TIcon::PlayList:
        P.Line({3.5, 6}, {18, 6});
        P.Line({3.5, 11.5}, {18, 11.5});
        P.Line({3.5, 17}, {10, 17});
        P.Polygon({{14, 14}, {20.5, 17.5}, {14, 21}}, 1.4);
        break;
    case TIcon::Repeat:
    // Both states draw the same arrows; any difference between them comes from the colours and the
    // dot the face painters choose.
    case TIcon::RepeatOn: {
        QPainterPath A;
        A.moveTo(3.5, 11);
        A.lineTo(3.5, 10);
        // Sweeping -90 from 180 degrees turns clockwise from the rectangle's left point to its
        // top, rounding the upper-left corner.
        A.arcTo(QRectF(3.5, 6, 8, 8), 180, -90);
        A.lineTo(20.5, 6);
        P.Stroke(A);
        P.Lines({{17, 2.5}, {20.5, 6}, {17, 9.5}});
        QPainterPath B;
        B.moveTo(20.5, 13);
        B.lineTo(20.5, 14);
        B.arcTo(QRectF(12.5, 10, 8, 8), 0, -90);
        B.lineTo(3.5, 18);
        P.Stroke(B);
        P.Lines({{7, 14.5}, {3.5, 18}, {7, 21.5}});
        break;
    }
    case TIcon::Menu:
        P.Line({4.5, 7}, {19.5, 7});
        P.Line({4.5, 12}, {19.5, 12});
        P.Line({4.5, 17}, {19.5, 17});
        break;
    case TIcon::Minimize:
        P.Line({6, 12.5}, {18, 12.5});
        break;
    case TIcon::Close:
        P.Line({6.5, 6.5}, {17.5, 17.5});
        P.Line({17.5, 6.5}, {6.5, 17.5});
        break;
    case TIcon::Pin:
        Pin(P, false);
        break;
    case TIcon::PinOn:
        Pin(P, true);
        break;
    case TIcon::Info:
        P.Circle({12, 12}, 9);
        P.Dot({12, 8}, 1.35);
        P.Line({12, 11.5}, {12, 16.5});
        break;
    case TIcon::Gear: {
        QPainterPath Gear;
        Gear.addEllipse(QPointF(12, 12), 6.6, 6.6);
        // Eight teeth 45 degrees apart, offset by 22.5 so none points straight up; each spans 5 to
        // 10 units from the centre, overlapping the 6.6 body so the union joins them.
        for (int I = 0; I < 8; ++I) {
            QPainterPath Tooth;
            Tooth.addRoundedRect(QRectF(-1.9, -10, 3.8, 5), 1.0, 1.0);
            QTransform T;
            T.translate(12, 12);
            T.rotate(I * 45.0 + 22.5);
            Gear = Gear.united(T.map(Tooth));
        }
        QPainterPath Hole;
        Hole.addEllipse(QPointF(12, 12), 2.8, 2.8);
        // The hole is subtracted from the outline rather than painted over, so the surface shows
        // through it, and the fill has no softening so the hole keeps its 2.8 radius.
        P.Fill(Gear.subtracted(Hole), 0);
        break;
    }
    case TIcon::Sliders:
        P.Line({3.5, 7}, {20.5, 7});
        P.Line({3.5, 12}, {20.5, 12});
        P.Line({3.5, 17}, {20.5, 17});
        P.Dot({9, 7}, 2.6);
        P.Dot({16, 12}, 2.6);
        P.Dot({7.5, 17}, 2.6);
        break;
    case TIcon::Monitor:
        P.RoundRect({3, 4, 18, 12.5}, 2.2, false);
        P.Line({8.5, 20.5}, {15.5, 20.5});
        P.Line({12, 16.5}, {12, 20.5});
        P.Polygon({{10.3, 7.6}, {14.6, 10.25}, {10.3, 12.9}}, 1.2);
        break;
    case TIcon::Film:
        P.RoundRect({3.5, 3.5, 17, 17}, 2.2, false);
        P.Line({8, 3.5}, {8, 20.5});
        P.Line({16, 3.5}, {16, 20.5});
        P.Line({3.5, 12}, {20.5, 12});
        P.Line({3.5, 7.75}, {8, 7.75});
        P.Line({3.5, 16.25}, {8, 16.25});
        P.Line({16, 7.75}, {20.5, 7.75});
        P.Line({16, 16.25}, {20.5, 16.25});
        break;
    case TIcon::Reload: {
        QPainterPath A;
        const QRectF R(3.5, 3.5, 17, 17);
        A.arcMoveTo(R, 0);
        // A negative sweep runs clockwise: -318 degrees from three o'clock ends at 42 degrees,
        // leaving a gap above the start where the arrow head from (20.5, 3) to (15, 8.5) sits.
        A.arcTo(R, 0, -318);
        P.Stroke(A);
        P.Lines({{20.5, 3}, {20.5, 8.5}, {15, 8.5}});
        break;
    }
    case TIcon::Palette:
        P.Circle({12, 12}, 9);
        P.Dot({8, 9.5}, 1.6);
        P.Dot({12.5, 7}, 1.6);
        P.Dot({16.5, 10}, 1.6);
        P.Dot({8.5, 14.5}, 1.6);
        P.Dot({15, 15.5}, 2.3);
        break;
    case TIcon::Music:
        P.Lines({{9, 18}, {9, 5.5}, {20.5, 3.5}, {20.5, 16}});
        P.Line({9, 9.5}, {20.5, 7.5});
        P.Dot({6.2, 18}, 3.0);
        P.Dot({17.7, 16}, 3.0);
        break;
    case TIcon::Chip:
        P.RoundRect({5.5, 5.5, 13, 13}, 2.2, false);
        P.RoundRect({9.5, 9.5, 5, 5}, 1, true);
        // Three pins on each side at 9, 12 and 15, the same values serving as x on the top and
        // bottom and as y on the left and right.
        for (double X : {9.0, 12.0, 15.0}) {
            P.Line({X, 2.5}, {X, 5.5});
            P.Line({X, 18.5}, {X, 21.5});
            P.Line({2.5, X}, {5.5, X});
            P.Line({18.5, X}, {21.5, X});
        }
        break;
    case TIcon::ZoomIn:
    case TIcon::ZoomOut:
        P.Circle({10.5, 10.5}, 6.8);
        P.Line({15.6, 15.6}, {20.5, 20.5});
        P.Line({7.5, 10.5}, {13.5, 10.5});
        // ZoomOut shares the lens and the minus; only ZoomIn adds the vertical stroke.
        if (Icon == TIcon::ZoomIn)
            P.Line({10.5, 7.5}, {10.5, 13.5});
        break;
    case TIcon::Original:
        P.RoundRect({2.5, 4.5, 19, 15}, 2.2, false);
        P.Lines({{6.6, 10}, {8, 8.8}, {8, 15.2}}, 1.8);
        P.Lines({{14.6, 10}, {16, 8.8}, {16, 15.2}}, 1.8);
        P.Dot({12, 10.4}, 1.05);
        P.Dot({12, 13.8}, 1.05);
        break;
    case TIcon::Power: {
        QPainterPath A;
        const QRectF R(4, 5, 16, 16);
        A.arcMoveTo(R, 55);
        // Starting at 55 degrees and sweeping clockwise by 290 ends at 125 degrees, leaving a
        // 70-degree gap centred on twelve o'clock, where the vertical line stands.
        A.arcTo(R, 55, -290);
        P.Stroke(A);
        P.Line({12, 3}, {12, 11.5});
        break;
    }
    case TIcon::Exit:
        P.Lines({{9.5, 3.5}, {5, 3.5}, {3.5, 5}, {3.5, 19}, {5, 20.5}, {9.5, 20.5}});
        P.Lines({{15.5, 7}, {20.5, 12}, {15.5, 17}});
        P.Line({20.5, 12}, {9.5, 12});
        break;
    case TIcon::Alert:
        P.Circle({12, 12}, 9);
        P.Line({12, 7}, {12, 13});
        P.Dot({12, 16.6}, 1.35);
        break;
    case TIcon::Link: {
        // Rotating about the grid centre lays the two rounded links on a diagonal; the rotation
        // lasts until the restore at the end.
        Canvas.translate(12, 12);
        Canvas.rotate(-45);
        P.RoundRect({-9.5, -3.4, 10.5, 6.8}, 3.4, false);
        P.RoundRect({-1, -3.4, 10.5, 6.8}, 3.4, false);
        break;
    }
    case TIcon::Logo:
        P.Circle({12, 12}, 9.5);
        P.Polygon({{9.5, 7.5}, {16.8, 12}, {9.5, 16.5}}, 1.6);
        break;
    case TIcon::Check:
        P.Lines({{5, 12.5}, {10, 17.5}, {19, 7}}, 2.4);
        break;
    }
    Canvas.restore();
}

QColor Mix(const QColor& A, const QColor& B, double T)
{
    // A linear mix per channel: T 0 gives A and T 1 gives B; alpha is dropped and the result is
    // opaque. Example: black and white at T 0.25 give 0.25 in each channel.
    return QColor::fromRgbF(static_cast<float>(A.redF() + (B.redF() - A.redF()) * T),
                            static_cast<float>(A.greenF() + (B.greenF() - A.greenF()) * T),
                            static_cast<float>(A.blueF() + (B.blueF() - A.blueF()) * T));
}

QFont UiFont(double PixelSize, int Weight)
{
    QFont Font(QStringLiteral("DejaVu Sans"));
    // Pixel sizes are truncated to whole pixels: 12.5 becomes 12.
    Font.setPixelSize(static_cast<int>(PixelSize));
    // Weight arrives as an int and is cast, so callers pass QFont::Weight values such as
    // QFont::DemiBold.
    Font.setWeight(static_cast<QFont::Weight>(Weight));
    Font.setHintingPreference(QFont::PreferFullHinting);
    return Font;
}

namespace {

// Icon colours for the faces of ghost and tile buttons.
QColor IconColor(int FaceIndex, bool On)
{
    if (On) {
        switch (FaceIndex) {
        case 0: return Accent;
        case 1:
        case 2: return AccentLight;
        default: return AccentOff;
        }
    }
    switch (FaceIndex) {
    case 0: return InkSoft;
    case 1:
    case 2: return Ink;
    default: return InkOff;
    }
}

QRectF IconBox(const QRect& Frame, double Size, double Dy = 0)
{
    // A Size square centred in Frame and moved down by Dy. Example: frame (0, 0, 40, 30) and size
    // 20 give (10, 5, 20, 20).
    return {Frame.x() + (Frame.width() - Size) / 2.0, Frame.y() + (Frame.height() - Size) / 2.0 + Dy, Size, Size};
}

void PaintGhost(QPainter& C, const QRect& F, const TFace& Face, int State, int FaceIndex)
{
    const bool On = State == 1 && Face.Toggle;
    const TIcon Icon = State == 1 ? Face.IconOn : Face.Icon;
    // The plate's corner radius is a quarter of the height, up to 7: a 24-pixel face gets 6.
    const double Radius = std::min(7.0, F.height() / 4.0);
    const QRectF Plate = QRectF(F).adjusted(1, 1, -1, -1);
    // Only faces 1 and 2 get a plate; faces 0 and 3 show just the surface PaintFace filled.
    if (FaceIndex == 1 || FaceIndex == 2) {
        QColor Fill = FaceIndex == 1 ? Raised : RaisedDown;
        if (Face.Style == TFaceStyle::Danger)
            Fill = FaceIndex == 1 ? Danger : Danger.darker(118);
        C.setPen(Qt::NoPen);
        C.setBrush(Fill);
        C.drawRoundedRect(Plate, Radius, Radius);
    }
    QColor Colour = IconColor(FaceIndex, On);
    // On a danger plate the icon turns white whatever its state.
    if (Face.Style == TFaceStyle::Danger && (FaceIndex == 1 || FaceIndex == 2))
        Colour = Qt::white;
    // A pressed icon sinks by half a pixel, as a physical key would.
    const double Dy = FaceIndex == 2 ? 0.5 : 0;
    DrawIcon(C, Icon, IconBox(F, Face.IconSize, Dy), Colour);
    // A switched-on toggle gets a dot under its icon, where there is room.
    if (On && FaceIndex != 3 && F.height() >= 30) {
        C.setPen(Qt::NoPen);
        C.setBrush(Colour);
        // QRect::bottom is the last row inside the frame, so the dot's centre sits two pixels
        // above it.
        C.drawEllipse(QPointF(F.x() + F.width() / 2.0, F.bottom() - 2.0), 1.5, 1.5);
    }
}

void PaintPrimary(QPainter& C, const QRect& F, const TFace& Face, int State, int FaceIndex)
{
    const TIcon Icon = State == 1 ? Face.IconOn : Face.Icon;
    const QPointF Centre(F.x() + F.width() / 2.0, F.y() + F.height() / 2.0);
    // The disc's radius comes from the width alone, and face 2 shrinks it by one more. Example: a
    // 40-wide face has radius 17.5, or 16.5 on face 2.
    double R = F.width() / 2.0 - 2.5;
    if (FaceIndex == 2)
        R -= 1;
    if (FaceIndex == 1) {
        // A soft halo under the pointer.
        QRadialGradient Halo(Centre, F.width() / 2.0);
        QColor Glow = Accent;
        Glow.setAlpha(0);
        QColor Core = Accent;
        Core.setAlpha(110);
        Halo.setColorAt(0.0, Core);
        // The halo stays solid to one unit inside the disc edge, then fades to clear at the
        // frame's half width: for width 40 that stop is 16.5 / 20 = 0.825.
        Halo.setColorAt((R - 1) / (F.width() / 2.0), Core);
        Halo.setColorAt(1.0, Glow);
        C.setPen(Qt::NoPen);
        C.setBrush(Halo);
        C.drawEllipse(Centre, F.width() / 2.0, F.width() / 2.0);
    }
    QLinearGradient Body(Centre.x(), Centre.y() - R, Centre.x(), Centre.y() + R);
    QColor Icon_ = Qt::white;
    switch (FaceIndex) {
    case 0:
        Body.setColorAt(0, AccentLight);
        Body.setColorAt(1, AccentDeep);
        break;
    case 1:
        Body.setColorAt(0, AccentLight.lighter(108));
        Body.setColorAt(1, Accent);
        break;
    case 2:
        Body.setColorAt(0, AccentDeep);
        Body.setColorAt(1, AccentDeep.darker(115));
        break;
    // Face 3 gets a flat Raised disc, an InkOff icon and, below, no rim.
    default:
        Body.setColorAt(0, Raised);
        Body.setColorAt(1, Raised);
        Icon_ = InkOff;
        break;
    }
    C.setPen(Qt::NoPen);
    C.setBrush(Body);
    C.drawEllipse(Centre, R, R);
    if (FaceIndex != 3) {
        // A thin light rim on the upper half gives the disc some depth.
        QLinearGradient Rim(Centre.x(), Centre.y() - R, Centre.x(), Centre.y());
        Rim.setColorAt(0, QColor(255, 255, 255, 70));
        Rim.setColorAt(1, QColor(255, 255, 255, 0));
        C.setBrush(Qt::NoBrush);
        C.setPen(QPen(QBrush(Rim), 1.0));
        C.drawEllipse(Centre, R - 0.5, R - 0.5);
    }
    // The play triangle's optical centre lies right of its box centre.
    const double Dx = Icon == TIcon::Play ? 1.0 : 0.0;
    DrawIcon(C, Icon, IconBox(F, Face.IconSize).translated(Dx, FaceIndex == 2 ? 0.5 : 0), Icon_);
}

void PaintTile(QPainter& C, const QRect& F, const TFace& Face, int State, int FaceIndex)
{
    const bool On = State == 1 && Face.Toggle;
    const TIcon Icon = State == 1 ? Face.IconOn : Face.Icon;
    // Insetting by half a pixel puts the 1-pixel border on pixel centres, so it covers whole
    // pixels rather than straddling two.
    const QRectF Box = QRectF(F).adjusted(0.5, 0.5, -0.5, -0.5);
    // These are face 0's colours; the switch replaces them for faces 1 to 3.
    QColor Fill = Mix(Chrome, Raised, 0.55), Border = Line;
    switch (FaceIndex) {
    case 1: Fill = Raised; Border = Mix(Outline, Accent, 0.45); break;
    case 2: Fill = RaisedHover; Border = Accent; break;
    case 3: Fill = Mix(Chrome, Raised, 0.25); Border = Mix(Chrome, Line, 0.6); break;
    default: break;
    }
    QLinearGradient G(Box.topLeft(), Box.bottomLeft());
    // The top is 6 percent lighter, fading to the plain fill at the bottom.
    G.setColorAt(0, Fill.lighter(106));
    G.setColorAt(1, Fill);
    C.setPen(QPen(Border, 1.0));
    C.setBrush(G);
    C.drawRoundedRect(Box, 10, 10);
    QColor Colour = IconColor(FaceIndex, On);
    // An off tile at rest uses Ink rather than the softer colour IconColor gives face 0.
    if (!On && FaceIndex == 0)
        Colour = Ink;
    DrawIcon(C, Icon, IconBox(F, Face.IconSize, FaceIndex == 2 ? 0.5 : 0), Colour);
}

void PaintPill(QPainter& C, const QRect& F, const TFace& Face, int FaceIndex)
{
    const QRectF Box = QRectF(F).adjusted(0.5, 0.5, -0.5, -0.5);
    // Corners are fully round up to 8: a 14-pixel frame gives a 13-pixel box and radius 6.5, while
    // a 20-pixel frame is capped at 8.
    const double R = std::min(8.0, Box.height() / 2.0);
    QColor Fill, Border, Text;
    if (Face.Style == TFaceStyle::PillAccent) {
        // The four-entry tables are indexed by FaceIndex, so only 0 to 3 are valid here.
        const QColor Fills[4] = {Accent, AccentLight, AccentDeep, AccentOff};
        Fill = Fills[FaceIndex];
        Border = Fill.lighter(112);
        Text = FaceIndex == 3 ? QColor(0x8A, 0x93, 0xA8) : QColor(Qt::white);
    } else {
        const QColor Fills[4] = {Raised, RaisedHover, RaisedDown, Mix(Chrome, Raised, 0.4)};
        Fill = Fills[FaceIndex];
        Border = FaceIndex == 3 ? Line : Outline;
        Text = FaceIndex == 3 ? InkOff : Ink;
    }
    C.setPen(QPen(Border, 1.0));
    C.setBrush(Fill);
    C.drawRoundedRect(Box, R, R);
    // The font is set before measuring, because the metrics below read it from the painter.
    C.setFont(UiFont(12.5, QFont::DemiBold));
    C.setPen(Text);
    const double Dy = FaceIndex == 2 ? 0.5 : 0;
    if (Face.PillIcon) {
        // An icon before the caption, the pair centred.
        const QFontMetricsF M(C.font());
        // Example: a 16-pixel icon and a caption 50 wide give W = 72, so in a 100-wide frame the
        // run starts 14 pixels in.
        const double W = Face.IconSize + 6 + M.horizontalAdvance(Face.Text);
        const double X = F.x() + (F.width() - W) / 2.0;
        DrawIcon(C, Face.Icon, QRectF(X, F.y() + (F.height() - Face.IconSize) / 2.0 + Dy, Face.IconSize, Face.IconSize), Text);
        // The caption rectangle starts after the 6-pixel gap and is left aligned, so its extra
        // width does not move the text.
        C.drawText(QRectF(X + Face.IconSize + 6, F.y() + Dy, W, F.height()), Qt::AlignLeft | Qt::AlignVCenter, Face.Text);
    } else {
        C.drawText(QRectF(F).translated(0, Dy), Qt::AlignCenter, Face.Text);
    }
}

void PaintSwitch(QPainter& C, const QRect& F, int State, int FaceIndex)
{
    const bool On = State == 1;
    const QRectF Track = QRectF(F).adjusted(1, 1, -1, -1);
    const double R = Track.height() / 2.0;
    QColor TrackFill, Knob = QColor(0xE4, 0xE7, 0xED);
    if (On) {
        const QColor Fills[4] = {Accent, AccentLight, AccentDeep, AccentOff};
        TrackFill = Fills[FaceIndex];
        Knob = FaceIndex == 3 ? QColor(0x7D, 0x85, 0x99) : QColor(Qt::white);
    } else {
        const QColor Fills[4] = {QColor(0x3A, 0x40, 0x4C), QColor(0x46, 0x4D, 0x5B), QColor(0x50, 0x57, 0x66), Raised};
        TrackFill = Fills[FaceIndex];
        if (FaceIndex == 3)
            Knob = InkOff;
    }
    C.setPen(Qt::NoPen);
    C.setBrush(TrackFill);
    C.drawRoundedRect(Track, R, R);
    // The knob sits 2.5 inside the track on every side. Example: a 24-high frame gives a 22-high
    // track, R 11 and knob radius 8.5, so an off knob spans from the track's left plus 2.5 to plus
    // 19.5.
    const double KnobR = R - 2.5;
    // A pressed knob stretches toward the side it is about to move to.
    const double Stretch = FaceIndex == 2 ? 4 : 0;
    const double Cy = Track.center().y();
    QRectF KnobRect;
    if (On)
        KnobRect = QRectF(Track.right() - 2.5 - 2 * KnobR - Stretch, Cy - KnobR, 2 * KnobR + Stretch, 2 * KnobR);
    else
        KnobRect = QRectF(Track.left() + 2.5, Cy - KnobR, 2 * KnobR + Stretch, 2 * KnobR);
    if (FaceIndex != 3) {
        // A soft shadow 0.8 below the knob, left out on face 3.
        C.setBrush(QColor(0, 0, 0, 60));
        C.drawRoundedRect(KnobRect.translated(0, 0.8), KnobR, KnobR);
    }
    C.setBrush(Knob);
    C.drawRoundedRect(KnobRect, KnobR, KnobR);
}

}  // namespace

void PaintFace(QPainter& Canvas, const QRect& Frame, const TFace& Face, int State, int FaceIndex)
{
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, true);
    Canvas.setRenderHint(QPainter::TextAntialiasing, true);
    // The surface fills the whole frame first, so every style paints onto an opaque background and
    // areas a style leaves bare show the surface.
    Canvas.fillRect(Frame, Face.Surface);
    switch (Face.Style) {
    case TFaceStyle::Ghost:
    case TFaceStyle::Danger:
        PaintGhost(Canvas, Frame, Face, State, FaceIndex);
        break;
    case TFaceStyle::Primary:
        PaintPrimary(Canvas, Frame, Face, State, FaceIndex);
        break;
    case TFaceStyle::Tile:
        PaintTile(Canvas, Frame, Face, State, FaceIndex);
        break;
    case TFaceStyle::Pill:
    case TFaceStyle::PillAccent:
        // Pills take no State; their look depends only on the face index.
        PaintPill(Canvas, Frame, Face, FaceIndex);
        break;
    case TFaceStyle::Switch:
        PaintSwitch(Canvas, Frame, State, FaceIndex);
        break;
    }
    Canvas.restore();
}

void KeyOutTransparency(QImage& Image, const QColor& Fringe)
{
    // ARGB32 is not premultiplied, so qAlpha and the colour channels read as straight values.
    Image = Image.convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Image.height(); ++Y) {
        auto* Row = reinterpret_cast<QRgb*>(Image.scanLine(Y));
        for (int X = 0; X < Image.width(); ++X) {
            const QRgb P = Row[X];
            const int A = qAlpha(P);
            // Pixels under half opacity become the mask key colour outright.
            if (A < 128) {
                Row[X] = MaskKey.rgb();
                continue;
            }
            // The rest is composited over Fringe with rounding: alpha 255 keeps a channel exactly,
            // and alpha 200 over a black fringe turns 255 into (51000 + 127) / 255 = 200.
            auto Blend = [A](int Over, int Under) { return (Over * A + Under * (255 - A) + 127) / 255; };
            Row[X] = qRgb(Blend(qRed(P), Fringe.red()), Blend(qGreen(P), Fringe.green()), Blend(qBlue(P), Fringe.blue()));
        }
    }
    // RGB32 drops the alpha, leaving an opaque image where only the key colour marks transparency.
    Image = Image.convertToFormat(QImage::Format_RGB32);
}

void KeyOutLike(QImage& Double, const QImage& Keyed, const QColor& Fringe)
{
    // Each pixel of Double maps to the pixel at half its coordinates in Keyed, which must already
    // have gone through KeyOutTransparency; both sizes then share one mask, whatever Double's own
    // alpha says.
    Double = Double.convertToFormat(QImage::Format_ARGB32);
    const QRgb Key = MaskKey.rgb();
    for (int Y = 0; Y < Double.height(); ++Y) {
        auto* Row = reinterpret_cast<QRgb*>(Double.scanLine(Y));
        for (int X = 0; X < Double.width(); ++X) {
            // OR-ing in full alpha makes the comparison match Key's alpha byte; pixels outside
            // Keyed are never keyed.
            if (Keyed.valid(X / 2, Y / 2) && (Keyed.pixel(X / 2, Y / 2) | 0xff000000) == Key) {
                Row[X] = Key;
                continue;
            }
            const QRgb P = Row[X];
            const int A = qAlpha(P);
            // Every pixel that is not keyed is blended over Fringe, even a nearly transparent one,
            // unlike KeyOutTransparency's half-opacity cutoff.
            auto Blend = [A](int Over, int Under) { return (Over * A + Under * (255 - A) + 127) / 255; };
            Row[X] = qRgb(Blend(qRed(P), Fringe.red()), Blend(qGreen(P), Fringe.green()), Blend(qBlue(P), Fringe.blue()));
        }
    }
    Double = Double.convertToFormat(QImage::Format_RGB32);
}

}  // namespace Art
