// The artwork of the built-in skin: its palette, its vector icons and the
// painters of every kind of button face, background and slider part.
// Everything is drawn with QPainter at the exact pixel size it is used at.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace Art {

// The palette. Surfaces go from the video black up to raised chrome; the
// skin's COLOR resources carry the same values, so controls that erase with
// a colour meet the bitmaps without a seam.
inline const QColor VideoBack{0x0A, 0x0B, 0x0E};
inline const QColor ListBack{0x13, 0x15, 0x1A};
inline const QColor Chrome{0x1B, 0x1E, 0x25};
inline const QColor Head{0x22, 0x26, 0x2E};
inline const QColor Line{0x2C, 0x31, 0x3B};
inline const QColor Outline{0x34, 0x39, 0x45};
inline const QColor Raised{0x2A, 0x2F, 0x39};
inline const QColor RaisedHover{0x33, 0x39, 0x45};
inline const QColor RaisedDown{0x3C, 0x43, 0x51};
inline const QColor Ink{0xEE, 0xF0, 0xF4};
inline const QColor InkSoft{0xBC, 0xC2, 0xCE};
inline const QColor InkDim{0x8E, 0x95, 0xA4};
inline const QColor InkOff{0x4C, 0x52, 0x5E};
inline const QColor Accent{0x5B, 0x8C, 0xFF};
inline const QColor AccentLight{0x86, 0xAA, 0xFF};
inline const QColor AccentDeep{0x45, 0x6F, 0xE6};
inline const QColor AccentOff{0x36, 0x44, 0x66};
inline const QColor Danger{0xE5, 0x48, 0x4D};
inline const QColor Warn{0xF5, 0xA5, 0x24};
inline const QColor Paper{0xE9, 0xEC, 0xF2};
inline const QColor MenuBack{0xF4, 0xF5, 0xF7};
// Pixels of this colour are cut out of masked areas.
inline const QColor MaskKey{0xFF, 0x00, 0xFF};

// Hex text of a colour as skins write it: "#RRGGBB".
QString HexOf(const QColor& Color);
// A linear blend of two colours, T from 0 (A) to 1 (B).
QColor Mix(const QColor& A, const QColor& B, double T);
// DejaVu Sans, which every machine of the project has, at a pixel size.
QFont UiFont(double PixelSize, int Weight = 400);

enum class TIcon {
    Play, Pause, Prev, Next, Rewind, Forward, Restart, FrameStep, Stop,
    Open, AddFiles, AddFolder, Remove, Clear, Up, Down, Sort, Shuffle, Report,
    Volume, Mute, FullScreen, Windowed, PlayList, Repeat, RepeatOn,
    Menu, Minimize, Close, Pin, PinOn,
    Info, Gear, Sliders, Monitor, Film, Reload, Palette, Music, Chip,
    ZoomIn, ZoomOut, Original, Power, Exit, Alert, Link, Logo, Check,
};

// An icon drawn on a 24-unit grid scaled into Box, in one colour.
void DrawIcon(QPainter& Canvas, TIcon Icon, const QRectF& Box, const QColor& Color);

// Button faces. Face: 0 normal, 1 hover, 2 pressed, 3 disabled. On: the
// second state of a two-state button.
enum class TFaceStyle {
    Ghost,    // an icon on the surface, a soft plate under the pointer
    Danger,   // a ghost whose plate turns red (window close)
    Primary,  // the round accent play button
    Tile,     // the large tiles of the menu window
    Pill,     // a rounded text button
    PillAccent,
    Switch,   // an on/off switch
};
struct TFace {
    TFaceStyle Style = TFaceStyle::Ghost;
    QColor Surface;         // what the button sits on
    TIcon Icon = TIcon::Play;
    TIcon IconOn = TIcon::Play;  // the icon of the second state
    bool Toggle = false;    // the second state tints the icon with the accent
    double IconSize = 20;   // pixels
    QString Text;           // pills
    bool PillIcon = false;  // a pill shows Icon before its text
};
void PaintFace(QPainter& Canvas, const QRect& Frame, const TFace& Face, int State, int FaceIndex);

// Converts an antialiased shape painted on transparency into a masked,
// opaque bitmap: pixels less than half covered become the mask key, the
// others are laid over Fringe (the colour the edge is seen against).
void KeyOutTransparency(QImage& Image, const QColor& Fringe);
// The same for a shape painted at twice the size of Keyed, an already keyed
// bitmap: a pixel becomes the mask key exactly where its skin pixel in Keyed
// is, every other pixel is laid over Fringe, however little it is covered.
void KeyOutLike(QImage& Double, const QImage& Keyed, const QColor& Fringe);

}  // namespace Art
