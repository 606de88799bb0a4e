/*
 * Builds the skin's image sheets: chrome, button faces, sliders, the time font, an animation and
 * the logo. Each sheet is a list of areas, and each area is a grid of equal frames drawn by a
 * callback, either Paint through a scaled QPainter or Pixels writing the image directly.
 * BuildSheets makes the six sheets and calls Render on each. Render packs each sheet's areas onto
 * shelves, paints every frame at single and double size into Bitmap and Double, and keys masked
 * frames out to the mask colour. ToXML then writes each area's position, size, repeat, resize and
 * mask; it reads the positions Render assigns, so it belongs after Render.
 */
#include "Sheets.h"

#include "Art.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace Art;

namespace {

// Space between areas of a sheet, and the colour of pixels no area uses.
constexpr int AreaGap = 2;
const QColor Filler{0x30, 0x30, 0x30};

// Formats two numbers for the XML attributes Pos, Size, Repeat and Center, e.g. Pair(20, 20) gives
// "20,20".
std::string Pair(int A, int B)
{
    return std::to_string(A) + "," + std::to_string(B);
}

// One row of faces per state: frame 4 x state + face, as buttons read them.
TArea Faces(std::string Id, int Width, int Height, const TFace& Face, bool TwoStates, std::string Comment = {})
{
    TArea A;
    A.Id = std::move(Id);
    A.Comment = std::move(Comment);
    A.Width = Width;
    A.Height = Height;
    // Four columns per state row: normal, hover, pressed, disabled, as the button sheet's comment
    // lists them.
    A.Columns = 4;
    A.Rows = TwoStates ? 2 : 1;
    // PaintFace takes the state before the face, so the grid's Row goes first; a two-state
    // button's second row holds frames 4 to 7.
    A.Paint = [Face](QPainter& C, const QRect& F, int Column, int Row) { PaintFace(C, F, Face, Row, Column); };
    return A;
}

// Icon and IconOn start equal, so a one-state face shows the same icon whatever state PaintFace is
// asked for; Toggle replaces only IconOn.
TFace Ghost(TIcon Icon, double Size, const QColor& Surface = Chrome)
{
    TFace F;
    F.Style = TFaceStyle::Ghost;
    F.Surface = Surface;
    F.Icon = F.IconOn = Icon;
    F.IconSize = Size;
    return F;
}

// Builds on Ghost and changes only the second state's icon; Tint is stored in the face for
// PaintFace to read.
TFace Toggle(TIcon Off, TIcon On, double Size, bool Tint, const QColor& Surface = Chrome)
{
    TFace F = Ghost(Off, Size, Surface);
    F.IconOn = On;
    F.Toggle = Tint;
    return F;
}

// TIcon::Play doubles as "no second icon": Tile(TIcon::Open) gives Open in both states and
// Tile(TIcon::Play, TIcon::Pause) gives Play then Pause. A tile cannot ask for Play as its second
// icon.
TFace Tile(TIcon Icon, TIcon IconOn = TIcon::Play)
{
    TFace F;
    F.Style = TFaceStyle::Tile;
    F.Surface = Chrome;
    F.Icon = Icon;
    F.IconOn = IconOn == TIcon::Play ? Icon : IconOn;
    F.IconSize = 28;
    return F;
}

// Accented picks the accent pill, as the OK button uses; the text is drawn by PaintFace.
TFace Pill(const QString& Text, bool Accented)
{
    TFace F;
    F.Style = Accented ? TFaceStyle::PillAccent : TFaceStyle::Pill;
    F.Surface = Chrome;
    F.Text = Text;
    return F;
}

// A rounded window shape with a one-pixel outline; Header > 0 adds a
// header band of that height with a separator under it.
void PaintWindowShape(QPainter& C, const QRect& F, int Header)
{
    C.setRenderHint(QPainter::Antialiasing, true);
    // Insetting by half a pixel puts the one-pixel outline on pixel centres, so it stays inside
    // the frame instead of being half cut off at the edges.
    const QRectF Outer = QRectF(F).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath Shape;
    Shape.addRoundedRect(Outer, 10, 10);
    C.fillPath(Shape, Chrome);
    if (Header > 0) {
        C.save();
        // Clipping to the rounded shape keeps the square header band from painting over the cut
        // corners.
        C.setClipPath(Shape);
        QLinearGradient G(0, 0, 0, Header);
        G.setColorAt(0, Head.lighter(104));
        G.setColorAt(1, Head);
        C.fillRect(QRectF(0, 0, F.width(), Header), G);
        // The separator is the row just under the band; for Dialog (Header 44) the band covers
        // rows 0 to 43 and the separator is row 44.
        C.fillRect(QRectF(0, Header, F.width(), 1), Line);
        C.restore();
    }
    C.setPen(QPen(Outline, 1.0));
    C.setBrush(Qt::NoBrush);
    C.drawPath(Shape);
}

void PaintEmblem(QPainter& C, const QRectF& Box)
{
    C.setRenderHint(QPainter::Antialiasing, true);
    // Everything scales with the box width, so a box is drawn as a square. The callers pass 18, 56
    // and 64 pixel squares, e.g. an 18-pixel box gets corner radius 4.5 and a 1.08-pixel triangle
    // outline.
    const double R = Box.width() * 0.25;
    QLinearGradient G(Box.topLeft(), Box.bottomRight());
    G.setColorAt(0, QColor(0x7B, 0xA4, 0xFF));
    G.setColorAt(1, QColor(0x6A, 0x4D, 0xF0));
    QPainterPath Shape;
    Shape.addRoundedRect(Box, R, R);
    C.fillPath(Shape, G);
    // A sheen over the top half.
    QLinearGradient Sheen(Box.topLeft(), QPointF(Box.left(), Box.center().y()));
    Sheen.setColorAt(0, QColor(255, 255, 255, 60));
    Sheen.setColorAt(1, QColor(255, 255, 255, 0));
    C.fillPath(Shape, Sheen);
    const double S = Box.width();
    QPainterPath Triangle;
    Triangle.moveTo(Box.left() + S * 0.38, Box.top() + S * 0.28);
    Triangle.lineTo(Box.left() + S * 0.74, Box.top() + S * 0.50);
    Triangle.lineTo(Box.left() + S * 0.38, Box.top() + S * 0.72);
    Triangle.closeSubpath();
    C.setPen(QPen(Qt::white, S * 0.06, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    C.setBrush(Qt::white);
    C.drawPath(Triangle);
}

// A slider groove: a rounded line through the middle of the frame.
void PaintGroove(QPainter& C, const QRect& F, bool Vertical, const QColor& Colour, const QColor& Surface)
{
    // The whole frame gets the surface first, so pixels outside the groove match what surrounds
    // the slider. The groove is 4 pixels thick and inset 2 from each end; for the 21x20 Track that
    // is the rect (2, 8, 17, 4).
    C.fillRect(F, Surface);
    C.setRenderHint(QPainter::Antialiasing, true);
    C.setPen(Qt::NoPen);
    C.setBrush(Colour);
    if (Vertical)
        C.drawRoundedRect(QRectF(F.width() / 2.0 - 2, 2, 4, F.height() - 4), 2, 2);
    else
        C.drawRoundedRect(QRectF(2, F.height() / 2.0 - 2, F.width() - 4, 4), 2, 2);
}

// Shared by the empty groove row and the strip under the thumb, so the thumb continues the empty
// groove seamlessly.
const QColor GrooveColour{0x3A, 0x40, 0x4C};

// A thumb painted over the groove it rides on, so it needs no mask.
void PaintKnob(QPainter& C, const QRect& F, bool Vertical, bool Hover)
{
    C.fillRect(F, Chrome);
    C.setRenderHint(QPainter::Antialiasing, true);
    C.setPen(Qt::NoPen);
    C.setBrush(GrooveColour);
    // The strip runs the full length of the frame, so the groove appears unbroken on both sides of
    // the knob.
    if (Vertical)
        C.drawRect(QRectF(F.width() / 2.0 - 2, 0, 4, F.height()));
    else
        C.drawRect(QRectF(0, F.height() / 2.0 - 2, F.width(), 4));
    const QPointF Centre(F.width() / 2.0, F.height() / 2.0);
    // Hover draws a translucent accent ring (radius 7) around a white core. The normal state
    // instead has a dark disk shifted 0.7 pixel down as a shadow under a light disk.
    if (Hover) {
        QColor Ring = Accent;
        Ring.setAlpha(90);
        C.setBrush(Ring);
        C.drawEllipse(Centre, 7, 7);
        C.setBrush(Qt::white);
        C.drawEllipse(Centre, 4.6, 4.6);
    } else {
        C.setBrush(QColor(0, 0, 0, 90));
        C.drawEllipse(Centre + QPointF(0, 0.7), 6.2, 6.2);
        C.setBrush(QColor(0xF2, 0xF4, 0xF8));
        C.drawEllipse(Centre, 5.6, 5.6);
    }
}

// The glyph strip of the time display: glyphs side by side with one
// separator column between them, a spacer row, and a marker row whose
// pixels are white under glyph columns and magenta under separators.
TArea TimeFont()
{
    struct TGlyph {
        QChar Symbol;
        int Width;
    };
    std::vector<TGlyph> Glyphs;
    // Reads TimeSymbols up to its terminating NUL; the order of the string is the order of the
    // glyphs in the strip.
    for (const char* S = TimeSymbols; *S; ++S) {
        const char Ch = *S;
        // Cells fit DejaVu Sans Bold at 14 pixels; digits share one width
        // so that a running time does not jitter.
        int W = 10;
        if (Ch == ':' || Ch == '.')
            W = 5;
        else if (Ch == ' ')
            W = 4;
        else if (Ch == '-' || Ch == '/')
            W = 6;
        Glyphs.push_back({QChar(Ch), W});
    }
    // Starting at -1 counts one separator fewer than glyphs, because there is none after the last
    // one: for ":" and one digit, -1 + (5 + 1) + (10 + 1) = 16 = 10 + 5 + 1.
    int Total = -1;
    for (const TGlyph& G : Glyphs)
        Total += G.Width + 1;
    TArea A;
    A.Id = "Time";
    A.Comment = std::string("glyph strip of the font \"Time\": ") + TimeSymbols +
                " (the last row marks glyph columns, the one above it is empty)";
    A.Width = Total;
    A.Height = 16;
    // Pixels is used instead of Paint so the marker row can be written in whole pixels. PaintFrame
    // hands over an opaque RGB32 image, so the fill below must cover the whole frame.
    A.Pixels = [Glyphs](QImage& Frame, int Scale) {
        Frame.fill(Chrome);
        QPainter C(&Frame);
        C.scale(Scale, Scale);
        C.setRenderHint(QPainter::TextAntialiasing, true);
        QFont Font = UiFont(14, QFont::Bold);
        Font.setHintingPreference(QFont::PreferVerticalHinting);
        C.setFont(Font);
        C.setPen(Ink);
        const QFontMetricsF M(Font);
        int X = 0;
        for (const TGlyph& G : Glyphs) {
            const double Advance = M.horizontalAdvance(G.Symbol);
            C.save();
            // Clipping each glyph to its cell and the top 14 rows keeps a wide glyph out of the
            // separator column, its neighbour and the spacer and marker rows.
            C.setClipRect(X, 0, G.Width, 14);
            // Each glyph is centred in its fixed-width cell by its own advance, with its baseline
            // at row 12.
            C.drawText(QPointF(X + (G.Width - Advance) / 2.0, 12), QString(G.Symbol));
            C.restore();
            X += G.Width + 1;
        }
        // The marker row: glyph columns white, each separator the mask key.
        X = 0;
        for (size_t I = 0; I < Glyphs.size(); ++I) {
            // Row 15 is the marker row; row 14 is left as the empty spacer row.
            C.fillRect(QRect(X, 15, Glyphs[I].Width, 1), Qt::white);
            X += Glyphs[I].Width;
            // The last glyph has no separator after it: with Total 16, X reaches 16 after the last
            // glyph, and 16 x Scale is not less than the frame width at either scale, so no
            // magenta pixel is written outside the strip.
            if (X * Scale < Frame.width())
                C.fillRect(QRect(X, 15, 1, 1), MaskKey);
            ++X;
        }
    };
    return A;
}

TSheet ChromeSheet()
{
    TSheet S;
    S.Id = "Chrome";
    S.File = "chrome.bmp";
    S.Comment = "window shapes, bars and the artwork of panels";

    TArea Main;
    Main.Id = "MainFrame";
    Main.Comment = "the main window: rounded, cut out along the magenta corners, split so it fits any size";
    // 41 pixels with the centre at 20 leaves 20-pixel corners on each side of the middle row and
    // column.
    Main.Width = Main.Height = 41;
    Main.Resize = "Split";
    Main.Center = {20, 20};
    Main.Masked = true;
    // The fringe colour goes to the keying in Render together with the frame's transparency.
    Main.Fringe = QColor(0x10, 0x11, 0x14);
    Main.Paint = [](QPainter& C, const QRect& F, int, int) { PaintWindowShape(C, F, 0); };
    S.Areas.push_back(Main);

    // A copy of Main, so Dialog inherits the width, mask, fringe and Split resize, and changes
    // only the height, centre and paint.
    TArea Dialog = Main;
    Dialog.Id = "Dialog";
    Dialog.Comment = "dialog windows: a 44-pixel header band above the body";
    Dialog.Height = 61;
    // Centre row 50 lies below the 44-pixel band and its separator, in the plain body.
    Dialog.Center = {20, 50};
    Dialog.Paint = [](QPainter& C, const QRect& F, int, int) { PaintWindowShape(C, F, 44); };
    S.Areas.push_back(Dialog);

    TArea Bar;
    Bar.Id = "Bar";
    Bar.Comment = "control bars: a hairline along the top";
    Bar.Width = Bar.Height = 21;
    Bar.Resize = "Split";
    Bar.Center = {10, 10};
    Bar.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        C.fillRect(0, 0, F.width(), 1, Line);
    };
    S.Areas.push_back(Bar);

    TArea BarBottom = Bar;
    BarBottom.Id = "BarBottom";
    BarBottom.Comment = "a hairline along the bottom";
    BarBottom.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        C.fillRect(0, F.height() - 1, F.width(), 1, Line);
    };
    S.Areas.push_back(BarBottom);

    TArea Grip;
    Grip.Id = "Grip";
    Grip.Comment = "the playlist's resizer: the seam between video and list";
    Grip.Width = 5;
    Grip.Height = 21;
    Grip.Resize = "Split";
    Grip.Center = {2, 10};
    Grip.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        C.fillRect(0, 0, 1, F.height(), Line);
        // The right column is halfway between the line colour and the list background, blending
        // the seam into the list beside it.
        C.fillRect(F.width() - 1, 0, 1, F.height(), Mix(Line, ListBack, 0.5));
    };
    S.Areas.push_back(Grip);

    TArea Empty;
    Empty.Id = "PLEmpty";
    Empty.Comment = "the empty playlist: a drop zone in the top-left cell, flat beyond";
    Empty.Width = 295;
    Empty.Height = 150;
    Empty.Resize = "Split";
    // The centre sits at the bottom-right, past the dashed box (which ends near 280, 135), so only
    // flat background lies in the rows and columns beyond the drop zone.
    Empty.Center = {293, 148};
    Empty.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, ListBack);
        C.setRenderHint(QPainter::Antialiasing, true);
        QPen Dash(Mix(ListBack, InkOff, 0.9), 1.4, Qt::DashLine, Qt::RoundCap);
        Dash.setDashPattern({3, 3});
        C.setPen(Dash);
        C.setBrush(Mix(ListBack, Chrome, 0.5));
        C.drawRoundedRect(QRectF(14.5, 14.5, 266, 121), 12, 12);
        // 147 is the horizontal middle of the dashed box (14.5 + 266 / 2), so the 32-pixel icon
        // and the texts share its centre line.
        DrawIcon(C, TIcon::Music, QRectF(147 - 16, 38, 32, 32), InkDim);
        C.setFont(UiFont(12.5, QFont::Normal));
        C.setPen(InkDim);
        C.drawText(QRectF(14, 82, 267, 20), Qt::AlignCenter, QStringLiteral("Drop files here"));
        C.setFont(UiFont(11, QFont::Normal));
        C.setPen(Mix(ListBack, InkDim, 0.7));
        C.drawText(QRectF(14, 101, 267, 18), Qt::AlignCenter, QStringLiteral("or add them with the buttons below"));
    };
    S.Areas.push_back(Empty);

    TArea Icon;
    Icon.Id = "AppIcon";
    Icon.Comment = "the small emblem of the title bar";
    Icon.Width = Icon.Height = 20;
    Icon.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        PaintEmblem(C, QRectF(1, 1, 18, 18));
    };
    S.Areas.push_back(Icon);

    TArea Emblem;
    Emblem.Id = "Emblem";
    Emblem.Comment = "the emblem of the about window";
    Emblem.Width = Emblem.Height = 72;
    Emblem.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        C.setRenderHint(QPainter::Antialiasing, true);
        // The glow is centred a little below the middle of the 72-pixel frame and fades to alpha 0
        // at radius 36.
        QRadialGradient Glow(QPointF(36, 40), 36);
        Glow.setColorAt(0, QColor(0x5B, 0x8C, 0xFF, 70));
        Glow.setColorAt(1, QColor(0x5B, 0x8C, 0xFF, 0));
        C.fillRect(F, Glow);
        PaintEmblem(C, QRectF(8, 8, 56, 56));
    };
    S.Areas.push_back(Emblem);

    TArea Alert;
    Alert.Id = "AlertIcon";
    Alert.Comment = "the sign of the alert window";
    Alert.Width = Alert.Height = 36;
    Alert.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        C.setRenderHint(QPainter::Antialiasing, true);
        C.setPen(Qt::NoPen);
        QColor Halo = Warn;
        Halo.setAlpha(40);
        C.setBrush(Halo);
        C.drawEllipse(QPointF(18, 18), 17.5, 17.5);
        C.setBrush(Warn);
        C.drawEllipse(QPointF(18, 18), 13, 13);
        // The exclamation mark is a round-capped stroke above a dot, both in the same dark colour
        // on the warning disk.
        C.setPen(QPen(QColor(0x2A, 0x1C, 0x05), 3.0, Qt::SolidLine, Qt::RoundCap));
        C.drawLine(QPointF(18, 11.5), QPointF(18, 19.5));
        C.setPen(Qt::NoPen);
        C.setBrush(QColor(0x2A, 0x1C, 0x05));
        C.drawEllipse(QPointF(18, 24.5), 1.8, 1.8);
    };
    S.Areas.push_back(Alert);

    TArea Card;
    Card.Id = "Card";
    Card.Comment = "a light card for web links, which are drawn in dark ink";
    Card.Width = Card.Height = 21;
    Card.Resize = "Split";
    Card.Center = {10, 10};
    Card.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, Chrome);
        C.setRenderHint(QPainter::Antialiasing, true);
        C.setPen(Qt::NoPen);
        C.setBrush(Paper);
        // The card is rounded over a Chrome fill, so its corners blend into the chrome surface.
        C.drawRoundedRect(QRectF(F), 8, 8);
    };
    S.Areas.push_back(Card);

    TArea LinkIcon;
    LinkIcon.Id = "LinkIcon";
    LinkIcon.Comment = "the chain sign on a link card";
    LinkIcon.Width = LinkIcon.Height = 18;
    LinkIcon.Paint = [](QPainter& C, const QRect& F, int, int) {
        // Filled with Paper so the sign sits on the link card without a visible box.
        C.fillRect(F, Paper);
        DrawIcon(C, TIcon::Link, QRectF(F), AccentDeep);
    };
    S.Areas.push_back(LinkIcon);
    return S;
}

TSheet ButtonSheet()
{
    TSheet S;
    S.Id = "Btn";
    S.File = "buttons.bmp";
    S.Comment = "button faces: per state one row of normal, hover, pressed, disabled";

    // Title bar of the main window.
    S.Areas.push_back(Faces("TMenu", 30, 24, Ghost(TIcon::Menu, 16), false, "title bar"));
    S.Areas.push_back(Faces("TPin", 30, 24, Toggle(TIcon::Pin, TIcon::PinOn, 16, true), true));
    S.Areas.push_back(Faces("TMin", 30, 24, Ghost(TIcon::Minimize, 16), false));
    // The close box reuses the Ghost face and switches only the style to Danger.
    TFace Close = Ghost(TIcon::Close, 16);
    Close.Style = TFaceStyle::Danger;
    S.Areas.push_back(Faces("TClose", 30, 24, Close, false));
    // The dialog version keeps the Danger style but sits on the header colour, and is two pixels
    // narrower.
    TFace HeadClose = Close;
    HeadClose.Surface = Head;
    S.Areas.push_back(Faces("HClose", 28, 24, HeadClose, false, "the close box of dialog headers"));

    // The control bar and everything else on the chrome surface.
    struct TBarIcon {
        const char* Id;
        TIcon Icon;
    };
    const TBarIcon BarIcons[] = {
        {"Open", TIcon::Open}, {"Prev", TIcon::Prev}, {"Next", TIcon::Next}, {"Rewind", TIcon::Rewind},
        {"Forward", TIcon::Forward}, {"Restart", TIcon::Restart}, {"FrameStep", TIcon::FrameStep},
        {"PList", TIcon::PlayList}, {"Info", TIcon::Info}, {"Gear", TIcon::Gear},
        {"Audio", TIcon::Sliders}, {"Video", TIcon::Monitor}, {"Track", TIcon::Music}, {"Decoder", TIcon::Chip},
        {"ZoomIn", TIcon::ZoomIn}, {"ZoomOut", TIcon::ZoomOut}, {"Original", TIcon::Original},
        {"Reload", TIcon::Reload}, {"Skin", TIcon::Palette},
    };
    // Only the first area of a group carries the group's comment; ToXML skips empty comments, so
    // the XML gets one comment per group.
    bool First = true;
    for (const TBarIcon& B : BarIcons) {
        S.Areas.push_back(Faces(B.Id, 32, 32, Ghost(B.Icon, 20), false, First ? "icon buttons on the chrome surface" : ""));
        First = false;
    }
    S.Areas.push_back(Faces("Mute", 32, 32, Toggle(TIcon::Volume, TIcon::Mute, 20, false), true, "two states: sound on, muted"));
    S.Areas.push_back(Faces("Repeat", 32, 32, Toggle(TIcon::Repeat, TIcon::RepeatOn, 20, true), true, "two states: off, on"));
    S.Areas.push_back(Faces("Full", 32, 32, Toggle(TIcon::FullScreen, TIcon::Windowed, 20, false), true,
                            "two states: in a window, full screen"));
    TFace Play;
    Play.Style = TFaceStyle::Primary;
    Play.Surface = Chrome;
    Play.Icon = TIcon::Play;
    Play.IconOn = TIcon::Pause;
    Play.IconSize = 20;
    // The play button is the one 44-pixel Primary face; its two rows hold Play and Pause.
    S.Areas.push_back(Faces("Play", 44, 44, Play, true, "two states: stopped or paused, playing"));

    // The playlist's toolbar.
    const TBarIcon ToolIcons[] = {
        {"Add", TIcon::AddFiles}, {"AddDir", TIcon::AddFolder}, {"Remove", TIcon::Remove}, {"Clear", TIcon::Clear},
        {"Up", TIcon::Up}, {"Down", TIcon::Down}, {"Sort", TIcon::Sort}, {"Shuffle", TIcon::Shuffle},
        {"Report", TIcon::Report},
    };
    First = true;
    for (const TBarIcon& B : ToolIcons) {
        S.Areas.push_back(Faces(B.Id, 28, 28, Ghost(B.Icon, 17), false, First ? "the playlist's toolbar" : ""));
        First = false;
    }

    TFace Switch;
    Switch.Style = TFaceStyle::Switch;
    Switch.Surface = Chrome;
    // A switch face has no icon or text set; its drawing comes entirely from the Switch style in
    // PaintFace.
    S.Areas.push_back(Faces("Switch", 40, 22, Switch, true, "an on/off switch"));
    S.Areas.push_back(Faces("OK", 88, 30, Pill(QStringLiteral("OK"), true), false, "text buttons"));
    S.Areas.push_back(Faces("English", 108, 30, Pill(QStringLiteral("English"), false), false));
    S.Areas.push_back(Faces("Russian", 108, 30, Pill(QStringLiteral("Русский"), false), false));

    // The tiles of the menu window.
    const TBarIcon TileIcons[] = {
        {"MOpen", TIcon::Open}, {"MPrev", TIcon::Prev}, {"MNext", TIcon::Next}, {"MMain", TIcon::Monitor},
        {"MList", TIcon::PlayList}, {"MCinema", TIcon::Film}, {"MInfo", TIcon::Info},
        {"MPrefs", TIcon::Gear}, {"MAbout", TIcon::Logo}, {"MExit", TIcon::Exit},
    };
    First = true;
    for (const TBarIcon& B : TileIcons) {
        S.Areas.push_back(Faces(B.Id, 96, 64, Tile(B.Icon), false, First ? "the tiles of the menu window" : ""));
        First = false;
    }
    // The menu's play and full-screen tiles are the only two-state tiles, using Tile's second
    // icon.
    S.Areas.push_back(Faces("MPlay", 96, 64, Tile(TIcon::Play, TIcon::Pause), true));
    S.Areas.push_back(Faces("MFull", 96, 64, Tile(TIcon::FullScreen, TIcon::Windowed), true));
    return S;
}

TSheet SliderSheet()
{
    TSheet S;
    S.Id = "Sld";
    S.File = "sliders.bmp";
    S.Comment = "slider grooves (frame 0 empty, frame 1 filled) and thumbs (normal, hover)";

    TArea Track;
    Track.Id = "Track";
    Track.Width = 21;
    Track.Height = 20;
    // Row 0 is the empty groove and row 1 the filled one, matching the sheet's comment.
    Track.Rows = 2;
    Track.Resize = "Split";
    Track.Center = {10, 10};
    Track.Paint = [](QPainter& C, const QRect& F, int, int Row) {
        PaintGroove(C, F, false, Row == 0 ? GrooveColour : Accent, Chrome);
    };
    S.Areas.push_back(Track);

    TArea Thumb;
    Thumb.Id = "Thumb";
    Thumb.Width = 14;
    Thumb.Height = 20;
    Thumb.Columns = 2;
    // Column 0 is the normal thumb, column 1 the hover one.
    Thumb.Paint = [](QPainter& C, const QRect& F, int Column, int) { PaintKnob(C, F, false, Column == 1); };
    S.Areas.push_back(Thumb);

    TArea VTrack;
    VTrack.Id = "VTrack";
    VTrack.Comment = "vertical";
    VTrack.Width = 20;
    VTrack.Height = 21;
    VTrack.Rows = 2;
    VTrack.Resize = "Split";
    VTrack.Center = {10, 10};
    // Mirrors Track with the groove vertical; the frame is 20 wide and 21 high.
    VTrack.Paint = [](QPainter& C, const QRect& F, int, int Row) {
        PaintGroove(C, F, true, Row == 0 ? GrooveColour : Accent, Chrome);
    };
    S.Areas.push_back(VTrack);

    TArea VThumb;
    VThumb.Id = "VThumb";
    VThumb.Width = 20;
    VThumb.Height = 14;
    VThumb.Columns = 2;
    VThumb.Paint = [](QPainter& C, const QRect& F, int Column, int) { PaintKnob(C, F, true, Column == 1); };
    S.Areas.push_back(VThumb);
    return S;
}

TSheet FontSheet()
{
    TSheet S;
    S.Id = "Font";
    S.File = "font.bmp";
    S.Comment = "the bitmap font of the time display";
    S.Areas.push_back(TimeFont());
    return S;
}

TSheet AnimationSheet()
{
    TSheet S;
    S.Id = "Anim";
    S.File = "anim.bmp";
    S.Comment = "animations: one frame per tenth of a second";
    TArea Eq;
    Eq.Id = "Eq";
    Eq.Comment = "level bars, 12 frames";
    Eq.Width = 28;
    Eq.Height = 20;
    Eq.Columns = 12;
    Eq.Paint = [](QPainter& C, const QRect& F, int Column, int) {
        C.fillRect(F, Chrome);
        C.setRenderHint(QPainter::Antialiasing, true);
        // Column 0 to 11 maps to 0 to 11/12 of a full turn, so the twelve frames make one loop.
        const double Phase = Column * 2 * std::numbers::pi / 12;
        for (int Bar = 0; Bar < 5; ++Bar) {
            // Each bar swings at a whole multiple of the loop's frequency,
            // so frame 11 runs smoothly into frame 0.
            const int Speed[] = {1, 2, 1, 3, 2};
            // Level stays between 0.05 and 0.95; each bar's own offset (Bar x 1.3) keeps the bars
            // out of step.
            const double Level = 0.5 + 0.45 * std::sin(Phase * Speed[Bar] + Bar * 1.3);
            // With the 20-pixel frame, bar heights run from 3 + 0.05 x 16 = 3.8 to 3 + 0.95 x 16 =
            // 18.2 pixels.
            const double H = 3 + Level * (F.height() - 4);
            // Bars stand on row 19, five pixels apart and 3.4 wide; the last starts at 22 and ends
            // before 25.5, inside the 28-pixel frame.
            const QRectF R(2 + Bar * 5, F.height() - 1 - H, 3.4, H);
            // The gradient runs from each bar's foot up to row 1 whatever its height, so a taller
            // bar reaches further into the lighter colour.
            QLinearGradient G(R.bottomLeft(), QPointF(R.left(), 1));
            G.setColorAt(0, Accent);
            G.setColorAt(1, QColor(0xA8, 0x8B, 0xFF));
            C.setPen(Qt::NoPen);
            C.setBrush(G);
            C.drawRoundedRect(R, 1.5, 1.5);
        }
    };
    S.Areas.push_back(Eq);
    return S;
}

TSheet LogoSheet()
{
    TSheet S;
    S.Id = "Logo";
    S.File = "logo.bmp";
    S.Comment = "shown by the video control while nothing plays";
    TArea L;
    L.Id = "Full";
    L.Width = 300;
    L.Height = 200;
    L.Paint = [](QPainter& C, const QRect& F, int, int) {
        C.fillRect(F, VideoBack);
        C.setRenderHint(QPainter::Antialiasing, true);
        C.setRenderHint(QPainter::TextAntialiasing, true);
        // The glow fades to the video colour well inside the edges, so the
        // logo's rectangle never shows.
        QRadialGradient Glow(QPointF(150, 78), 95);
        Glow.setColorAt(0, QColor(0x4A, 0x5F, 0xC8, 64));
        Glow.setColorAt(0.55, QColor(0x4A, 0x5F, 0xC8, 18));
        Glow.setColorAt(1, QColor(0x4A, 0x5F, 0xC8, 0));
        C.fillRect(F, Glow);
        // The 64-pixel emblem spans 118 to 182, centred on the 300-pixel frame's middle, 150.
        PaintEmblem(C, QRectF(118, 40, 64, 64));
        QFont Word = UiFont(30, QFont::Bold);
        Word.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        C.setFont(Word);
        C.setPen(QColor(0xE6, 0xE9, 0xF0));
        C.drawText(QRectF(0, 112, 300, 40), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Valmora"));
        QFont Tag = UiFont(12);
        Tag.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
        C.setFont(Tag);
        C.setPen(QColor(0x6C, 0x73, 0x84));
        C.drawText(QRectF(0, 152, 300, 20), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("MEDIA PLAYER"));
    };
    S.Areas.push_back(L);
    return S;
}

}  // namespace

namespace {

// One frame of an area painted at Scale times its size; masked frames come
// out opaque with the mask key where the shape is not.
QImage PaintFrame(const TArea& A, int Column, int Row, int Scale)
{
    // A premultiplied, transparent start lets Paint callbacks leave pixels untouched; masked areas
    // are keyed from this transparency in Render.
    QImage Frame(A.Width * Scale, A.Height * Scale, QImage::Format_ARGB32_Premultiplied);
    Frame.fill(Qt::transparent);
    if (A.Pixels) {
        // The Pixels path gets an opaque image, so the callback has to fill every pixel itself.
        Frame = Frame.convertToFormat(QImage::Format_RGB32);
        A.Pixels(Frame, Scale);
    } else {
        QPainter C(&Frame);
        // Scaling the painter lets Paint callbacks draw in single-size coordinates; the frame rect
        // passed in is unscaled.
        C.scale(Scale, Scale);
        A.Paint(C, QRect(0, 0, A.Width, A.Height), Column, Row);
    }
    return Frame;
}

}  // namespace

void TSheet::Render()
{
    // Shelves as wide as the widest area, filled left to right in order:
    // every pixel of a sheet is decoded at start-up (four times over in the
    // double-size sheet), so narrow areas share a row instead of leaving it
    // empty beside them.
    auto AreaWidth = [](const TArea& A) { return A.Columns * (A.Width + 1) - 1; };
    auto AreaHeight = [](const TArea& A) { return A.Rows * (A.Height + 1) - 1; };
    // Starting at 1 keeps the bitmap at least one pixel wide when a sheet has no areas.
    int Width = 1;
    for (const TArea& A : Areas)
        Width = std::max(Width, AreaWidth(A));
    int X = 0, ShelfTop = 0, ShelfHeight = 0;
    for (TArea& A : Areas) {
        // A new shelf starts only after the first area of the current one. The sheet is as wide as
        // its widest area, so every area fits on a fresh shelf.
        if (X > 0 && X + AreaWidth(A) > Width) {
            // Shelves are separated vertically by the same gap as areas within a shelf.
            ShelfTop += ShelfHeight + AreaGap;
            X = 0;
            ShelfHeight = 0;
        }
        A.Pos = QPoint(X, ShelfTop);
        X += AreaWidth(A) + AreaGap;
        ShelfHeight = std::max(ShelfHeight, AreaHeight(A));
    }
    // Height is at least 1, so an empty sheet still yields a valid image.
    const int Height = std::max(1, ShelfTop + ShelfHeight);
    Bitmap = QImage(Width, Height, QImage::Format_RGB32);
    Bitmap.fill(Filler);
    // The double-size sheet keeps the same layout at twice every coordinate, so one set of XML
    // positions serves both.
    Double = QImage(Width * 2, Height * 2, QImage::Format_RGB32);
    Double.fill(Filler);
    QPainter Sheet(&Bitmap);
    QPainter DoubleSheet(&Double);
    for (TArea& A : Areas) {
        for (int Row = 0; Row < A.Rows; ++Row)
            for (int Column = 0; Column < A.Columns; ++Column) {
                // Each frame is painted anew at scale 2, not enlarged from the single-size frame,
                // so curves and text stay sharp.
                QImage Frame = PaintFrame(A, Column, Row, 1);
                QImage Large = PaintFrame(A, Column, Row, 2);
                if (A.Masked) {
                    // The single-size frame is keyed from its own transparency. KeyOutLike is then
                    // given that keyed frame together with the large one.
                    KeyOutTransparency(Frame, A.Fringe);
                    KeyOutLike(Large, Frame, A.Fringe);
                }
                // Frame positions step by the frame size plus the one-pixel seam, e.g. Mute's row
                // 1, column 2 lands at Pos + (66, 33).
                const QPoint At(A.Pos.x() + Column * (A.Width + 1), A.Pos.y() + Row * (A.Height + 1));
                Sheet.drawImage(At, Frame);
                DoubleSheet.drawImage(At * 2, Large);
            }
    }
}

std::string TSheet::ToXML() const
{
    std::string X;
    // The sheet's comment is written even when empty, unlike the areas' comments below.
    X += "  <!-- " + Comment + " -->\n";
    X += "  <IMAGE id=\"" + Id + "\" file=\"" + File + "\">\n";
    for (const TArea& A : Areas) {
        if (!A.Comment.empty())
            X += "    <!-- " + A.Comment + " -->\n";
        X += "    <AREA id=\"" + A.Id + "\" Pos=\"" + Pair(A.Pos.x(), A.Pos.y()) + "\" Size=\"" + Pair(A.Width, A.Height) + "\"";
        // Single-frame areas omit Repeat.
        if (A.Columns != 1 || A.Rows != 1)
            X += " Repeat=\"" + Pair(A.Columns, A.Rows) + "\"";
        if (!A.Resize.empty())
            X += " Resize=\"" + A.Resize + "\"";
        // Center is written only for Split areas; other areas leave their Center unused.
        if (A.Resize == "Split")
            X += " Center=\"" + Pair(A.Center.x(), A.Center.y()) + "\"";
        if (A.Masked)
            X += " Mask=\"Color," + HexOf(MaskKey).toStdString() + "\"";
        X += "/>\n";
    }
    X += "  </IMAGE>\n";
    return X;
}

std::vector<TSheet> BuildSheets()
{
    std::vector<TSheet> Sheets;
    // The sheets come out in this fixed order, and each is rendered before returning, so callers
    // get positions and both bitmaps ready for ToXML and writing.
    Sheets.push_back(ChromeSheet());
    Sheets.push_back(ButtonSheet());
    Sheets.push_back(SliderSheet());
    Sheets.push_back(FontSheet());
    Sheets.push_back(AnimationSheet());
    Sheets.push_back(LogoSheet());
    for (TSheet& S : Sheets)
        S.Render();
    return Sheets;
}
