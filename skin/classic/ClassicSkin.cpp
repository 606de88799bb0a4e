/*
 * Turns a classic skin, a folder or ZIP of bitmap sheets and text files with fixed names, into
 * this program's skin. BuildClassicSkin cuts each control's faces out of the sheets, packs every
 * piece into one composite bitmap through TPacker and writes an XML description whose elements
 * refer to that bitmap. TSheets decodes each sheet once and records missing or unreadable ones in
 * Notes or Problems. TClassicSkinPack collects the members, builds the skin in its constructor,
 * keeps the composite as BMP bytes and serves the description, the composite and the raw members
 * by name. OpenSkinAt decides whether a path is read this way or as a native pack.
 */
#include "ClassicSkin.h"

#include "MultiLog.h"
#include "PKZip.h"
#include "Paths.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

namespace {

// Only these lowercase base names are read from a folder or archive; IsWanted skips every other
// name.
constexpr std::array<std::string_view, 15> MemberNames = {
    "main.bmp",    "cbuttons.bmp", "titlebar.bmp", "posbar.bmp", "volume.bmp",
    "balance.bmp", "playpaus.bmp", "monoster.bmp", "shufrep.bmp", "numbers.bmp",
    "nums_ex.bmp", "text.bmp",     "pledit.bmp",   "pledit.txt", "region.txt",
};

constexpr int PlW = ClassicPlayListWidth;
constexpr int PlH = ClassicPlayListHeight;

// The playlist frame is put together from pledit.bmp first; its buttons are
// then cut from that picture like from any sheet.
constexpr std::string_view PlFrameSheet = "*plframe";

using C = TClassicControl;
using F = TClassicFace;
// clang-format off
const C Controls[] = {
    {"Main", "PANEL",  "TitleBar",       0,   0, 275, 14, "titlebar.bmp", F{27, 0}},
    {"Main", "BUTTON", "Options",        6,   3,   9,  9, "titlebar.bmp", F{0, 0},   F{0, 9},   {}, {}, false, "GUI.ShowWindow(Menu)"},
    {"Main", "BUTTON", "Minimize",     244,   3,   9,  9, "titlebar.bmp", F{9, 0},   F{9, 9},   {}, {}, false, "GUI.Minimize"},
    {"Main", "PANEL",  "Shade",        254,   3,   9,  9, "titlebar.bmp", F{0, 18}},
    {"Main", "BUTTON", "Close",        264,   3,   9,  9, "titlebar.bmp", F{18, 0},  F{18, 9},  {}, {}, true,  "Application.Exit"},
    // Paused (or stopped) while the player is loaded, playing when its value is 1, the stop sign without a file.
    {"Main", "BUTTON", "PlayState",     26,  28,   9,  9, "playpaus.bmp", F{9, 0},   F{9, 0},   F{0, 0}, F{0, 0}, true, "Player.Play"},
    {"Main", "PANEL",  "Mono",         212,  41,  27, 12, "monoster.bmp", F{29, 12}},
    {"Main", "PANEL",  "Stereo",       239,  41,  29, 12, "monoster.bmp", F{0, 12}},
    {"Main", "SLIDER", "Volume",       107,  57,  68, 13, "volume.bmp",   F{0, 0},   F{15, 422}, F{0, 422},   {}, false, "Audio.Volume", 14, 11},
    {"Main", "SLIDER", "Balance",      177,  57,  38, 13, "balance.bmp",  F{9, 0},   F{15, 422}, F{0, 422},   {}, false, "Audio.Balance0", 14, 11},
    {"Main", "PANEL",  "Equalizer",    219,  58,  23, 12, "shufrep.bmp",  F{0, 61}},
    {"Main", "BUTTON", "PlayListButton", 242, 58, 23, 12, "shufrep.bmp",  F{23, 61}, F{69, 61}, {}, {}, false, "GUI.ShowWindow(PlayList)"},
    {"Main", "SLIDER", "Seek",          16,  72, 248, 10, "posbar.bmp",   F{0, 0},   F{248, 0}, F{278, 0},   {}, false, "Player.Seek", 29, 10},
    {"Main", "BUTTON", "Prev",          16,  88,  23, 18, "cbuttons.bmp", F{0, 0},   F{0, 18},  {}, {}, false, "PlayList.Load(Prev)"},
    {"Main", "BUTTON", "Play",          39,  88,  23, 18, "cbuttons.bmp", F{23, 0},  F{23, 18}, {}, {}, true,  "Player.Play"},
    {"Main", "BUTTON", "Pause",         62,  88,  23, 18, "cbuttons.bmp", F{46, 0},  F{46, 18}, {}, {}, true,  "Player.Pause"},
    {"Main", "BUTTON", "Stop",          85,  88,  23, 18, "cbuttons.bmp", F{69, 0},  F{69, 18}, {}, {}, false, "Application.RunMacros(ClassicStop)"},
    {"Main", "BUTTON", "Next",         108,  88,  22, 18, "cbuttons.bmp", F{92, 0},  F{92, 18}, {}, {}, false, "PlayList.Load(Next)"},
    {"Main", "BUTTON", "Eject",        136,  89,  22, 16, "cbuttons.bmp", F{114, 0}, F{114, 16}, {}, {}, false, "PlayList.OpenFiles"},
    {"Main", "BUTTON", "Shuffle",      164,  89,  47, 15, "shufrep.bmp",  F{28, 0},  F{28, 15}, {}, {}, false, "PlayList.Sort(Shuffle)"},
    {"Main", "BUTTON", "Repeat",       210,  89,  28, 15, "shufrep.bmp",  F{0, 0},   F{0, 15},  F{0, 30}, F{0, 45}, true, "PlayList.Repeat"},

    {"PlayList", "BUTTON", "PLClose",  264,   3,   9,  9, PlFrameSheet,   F{264, 3}, F{-2, 0},  {}, {}, false, "GUI.HideWindow(PlayList)"},
    {"PlayList", "BUTTON", "PLAdd",     14, PlH - 30, 22, 18, PlFrameSheet, F{14, PlH - 30},  {}, {}, {}, false, "PlayList.Add(Files)"},
    {"PlayList", "BUTTON", "PLRemove",  43, PlH - 30, 22, 18, PlFrameSheet, F{43, PlH - 30},  {}, {}, {}, false, "PlayList.Remove(Selected)"},
    {"PlayList", "BUTTON", "PLMisc",   101, PlH - 30, 22, 18, PlFrameSheet, F{101, PlH - 30}, {}, {}, {}, false, "PlayList.Sort(ByFileName)"},
    {"PlayList", "BUTTON", "PLList", PlW - 46, PlH - 30, 22, 18, PlFrameSheet, F{PlW - 46, PlH - 30}, {}, {}, {}, false, "Playlist.SaveAs"},
};
// clang-format on

// The close button's pressed face lies on pledit.bmp itself, not on the frame.
constexpr QPoint PlClosePressed(52, 42);

// What stands in for a missing sheet: a plain colour per sheet.
QRgb PlainColor(std::string_view Sheet)
{
    // The comparisons are exact, so names must be lowercase as MemberNames has them. PlFrameSheet
    // falls through to the last case.
    if (Sheet == "main.bmp")
        return qRgb(0x2B, 0x2D, 0x3A);
    if (Sheet == "titlebar.bmp")
        return qRgb(0x2E, 0x3F, 0x8C);
    if (Sheet == "posbar.bmp" || Sheet == "volume.bmp" || Sheet == "balance.bmp")
        return qRgb(0x4A, 0x4E, 0x5C);
    if (Sheet == "pledit.bmp")
        return qRgb(0x3A, 0x3D, 0x4C);
    return qRgb(0xB4, 0xB6, 0xC0);  // buttons and indicators
}

// Plain stand-ins for thumbs and pressed faces: a shade darker.
QRgb Darker(QRgb Color)
{
    // Scales each channel to three quarters with integer division, so 0x2B,0x2D,0x3A becomes
    // 0x20,0x21,0x2B; alpha is not kept.
    return qRgb(qRed(Color) * 3 / 4, qGreen(Color) * 3 / 4, qBlue(Color) * 3 / 4);
}

std::string Hex(QRgb Color)
{
    // Eight bytes hold the seven characters of the #RRGGBB form plus the terminator; alpha is not
    // written.
    char Text[8];
    std::snprintf(Text, sizeof Text, "#%02X%02X%02X", qRed(Color), qGreen(Color), qBlue(Color));
    return Text;
}

std::string Lower(std::string_view Text)
{
    std::string Result(Text);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& Ch : Result)
        Ch = char(std::tolower(static_cast<unsigned char>(Ch)));
    return Result;
}

std::string BaseName(std::string_view Path)
{
    // Both slash kinds count, so archive names and folder paths with either separator reduce to
    // the file name. The result is lowercased for matching against MemberNames.
    const size_t Slash = Path.find_last_of("/\\");
    return Lower(Slash == std::string_view::npos ? Path : Path.substr(Slash + 1));
}

bool IsWanted(const std::string& Name)
{
    // The lookup is case-sensitive, so callers pass names through BaseName first.
    return std::find(MemberNames.begin(), MemberNames.end(), Name) != MemberNames.end();
}

// A sheet as a 32-bit picture; null when the bytes are no picture Qt reads
// or the picture is unreasonably large.
QImage DecodeSheet(const std::string& Bytes)
{
    QByteArray Data(Bytes.data(), qsizetype(Bytes.size()));
    QBuffer Buffer(&Data);
    Buffer.open(QIODevice::ReadOnly);
    QImageReader Reader(&Buffer);
    // The size from the header is checked before decoding, so an oversized picture is refused
    // without allocating its pixels. The decoded size is checked again after reading.
    const QSize Size = Reader.size();
    if (!Size.isValid() || Size.width() > MaxClassicSheetSide || Size.height() > MaxClassicSheetSide)
        return {};
    QImage Image = Reader.read();
    if (Image.isNull() || Image.width() > MaxClassicSheetSide || Image.height() > MaxClassicSheetSide)
        return {};
    // Paste needs RGB32, because it copies rows as QRgb words.
    return Image.convertToFormat(QImage::Format_RGB32);
}

// Piece drawn onto Target with its top-left corner at (Left, Top), clipped
// to Target; both are 32-bit pictures, so rows are copied whole.
void Paste(QImage& Target, const QImage& Piece, int Left, int Top)
{
    // Part is the overlap in Target coordinates, and an empty overlap makes the loop run zero
    // times. For example, a 10x10 Piece at (-3, 2) on a 5x5 Target fills rows 2..4 and columns
    // 0..4 from source rows 0..2 and columns 3..7.
    const QRect Part = Target.rect().intersected(QRect(Left, Top, Piece.width(), Piece.height()));
    for (int Y = Part.top(); Y <= Part.bottom(); ++Y)
        std::memcpy(reinterpret_cast<QRgb*>(Target.scanLine(Y)) + Part.left(),
                    reinterpret_cast<const QRgb*>(Piece.constScanLine(Y - Top)) + (Part.left() - Left),
                    size_t(Part.width()) * sizeof(QRgb));
}

// The sheets of one skin, decoded once; each missing or unreadable sheet is
// told once.
class TSheets {
public:
    TSheets(const TClassicMembers& Members, TClassicSkin& Out) : FMembers(Members), FOut(Out) {}

    const QImage* Find(std::string_view Name)
    {
        const std::string Key(Name);
        // A cached null image means the sheet was already found missing or unreadable, so its
        // message is not repeated.
        if (auto It = FImages.find(Key); It != FImages.end())
            return It->second.isNull() ? nullptr : &It->second;
        // The entry is created before the checks, so a failure is cached as a null image.
        QImage& Image = FImages[Key];
        const auto Member = FMembers.find(Key);
        if (Member == FMembers.end()) {
            FOut.Notes.push_back("classic skin: " + Key + " is missing: plain colours stand in for it");
            return nullptr;
        }
        Image = DecodeSheet(Member->second);
        if (Image.isNull()) {
            FOut.Problems.push_back("classic skin: " + Key + " is no readable picture (BMP of 1, 4, 8 or 24 bits): plain colours stand in for it");
            return nullptr;
        }
        // Only sheets that decoded are listed as used, in the order they were first asked for.
        FUsed.push_back(Key);
        return &Image;
    }
    // Put lets a built picture, such as the playlist frame, be found and cut like a real sheet. A
    // picture added this way is not listed in Used.
    void Put(std::string_view Name, QImage Image) { FImages[std::string(Name)] = std::move(Image); }
    bool Has(std::string_view Name) { return Find(Name) != nullptr; }
    const std::vector<std::string>& Used() const { return FUsed; }

    // Rect of the sheet, parts outside it (or all of it, for a missing
    // sheet) in the plain colour.
    QImage Cut(std::string_view Name, QRect Rect, QRgb Plain)
    {
        // The fill comes first, so any part of Rect beyond the sheet, or all of it for a missing
        // sheet, keeps Plain.
        QImage Out(Rect.size(), QImage::Format_RGB32);
        Out.fill(Plain);
        if (const QImage* Sheet = Find(Name))
            Paste(Out, *Sheet, -Rect.x(), -Rect.y());
        return Out;
    }
    // Uses the sheet's own plain colour from PlainColor.
    QImage Cut(std::string_view Name, QRect Rect) { return Cut(Name, Rect, PlainColor(Name)); }

private:
    const TClassicMembers& FMembers;
    TClassicSkin& FOut;
    std::map<std::string, QImage> FImages;
    std::vector<std::string> FUsed;
};


// Areas laid out on one bitmap, each as a row of equally sized frames one
// pixel apart, the way an AREA with a repeat count reads them.
class TPacker {
public:
    void Add(const std::string& Id, const std::vector<QImage>& Frames, const std::string& Extra = {})
    {
        // An empty frame list adds nothing, not even an AREA line.
        if (Frames.empty())
            return;
        const QSize Size = Frames.front().size();
        // All frames take the first frame's size, and each frame uses its width plus a one-pixel
        // gap.
        const int Total = int(Frames.size()) * (Size.width() + 1);
        // A new row starts when this area would pass RowWidth, unless the row is still empty. An
        // area wider than RowWidth therefore gets a row of its own.
        if (FX > 0 && FX + Total > RowWidth) {
            // FRowHeight already includes the one-pixel gap below the tallest area in the row.
            FY += FRowHeight;
            FX = 0;
            FRowHeight = 0;
        }
        for (size_t I = 0; I < Frames.size(); ++I)
            FPlaced.push_back({QPoint(FX + int(I) * (Size.width() + 1), FY), Frames[I]});
        // For example, three 23x18 frames placed at (0, 0) give pos 0,0, size 23,18 and repeat
        // 3,1, and FX then advances by 72.
        Areas += "    <AREA id=\"" + Id + "\" pos=\"" + std::to_string(FX) + "," + std::to_string(FY) + "\" size=\"" +
                 std::to_string(Size.width()) + "," + std::to_string(Size.height()) + "\" repeat=\"" +
                 std::to_string(Frames.size()) + ",1\"" + Extra + "/>\n";
        FX += Total;
        FWidth = std::max(FWidth, FX);
        FRowHeight = std::max(FRowHeight, Size.height() + 1);
    }
    QImage Compose() const
    {
        // Width and height are at least 1, so an empty packer still gives a valid picture. Gaps
        // between areas stay black.
        QImage Out(std::max(FWidth, 1), std::max(FY + FRowHeight, 1), QImage::Format_RGB32);
        Out.fill(qRgb(0, 0, 0));
        for (const auto& [At, Frame] : FPlaced)
            Paste(Out, Frame, At.x(), At.y());
        return Out;
    }
    std::string Areas;

private:
    static constexpr int RowWidth = 600;
    int FX = 0, FY = 0, FRowHeight = 0, FWidth = 0;
    std::vector<std::pair<QPoint, QImage>> FPlaced;
};

// A glyph strip as bitmap fonts read it: the glyphs side by side, one
// column apart, over a blank row and a marker row that tells where each
// glyph ends.
QImage GlyphStrip(const std::vector<QImage>& Glyphs, QRgb Back)
{
    // Height starts at 1, so an empty glyph list or zero-height glyphs still give a strip with
    // rows.
    int Width = 0, Height = 1;
    for (const QImage& Glyph : Glyphs) {
        Width += Glyph.width() + 1;
        Height = std::max(Height, Glyph.height());
    }
    // The two extra rows are one row left in Back and the marker row at the bottom.
    QImage Strip(std::max(Width, 1), Height + 2, QImage::Format_RGB32);
    Strip.fill(Back);
    int X = 0;
    for (const QImage& Glyph : Glyphs) {
        Paste(Strip, Glyph, X, 0);
        // Red marks each glyph column and blue marks the column after it. For example, glyphs 11
        // and 3 wide give a strip 16 wide, with red at 0..10 and 12..14 and blue at 11 and 15.
        for (int I = 0; I < Glyph.width(); ++I)
            Strip.setPixel(X + I, Height + 1, qRgb(255, 0, 0));
        X += Glyph.width();
        if (X < Strip.width())
            Strip.setPixel(X, Height + 1, qRgb(0, 0, 255));
        ++X;
    }
    return Strip;
}

// The cells of text.bmp (5 x 6 each) by character; lower case shares the
// capitals. The double quote is left out: it would end the attribute.
struct TTextCell {
    char Ch;
    int Col, Row;
};
std::vector<TTextCell> TextCells()
{
    // Upper- and lower-case letters get the same cell, so each letter's picture appears twice in
    // the strip. The order of this list is the order of the font's Symbols.
    std::vector<TTextCell> Cells{{' ', 30, 0}};
    for (int I = 0; I < 26; ++I) {
        Cells.push_back({char('A' + I), I, 0});
        Cells.push_back({char('a' + I), I, 0});
    }
    Cells.push_back({'@', 27, 0});
    for (int I = 0; I < 10; ++I)
        Cells.push_back({char('0' + I), I, 1});
    // Row 1 punctuation starts at column 11, in the order of this string. The doubled backslash is
    // a single character.
    const std::string_view Row1 = ".:()-'!_+\\/[]^&%,=$#";
    for (size_t I = 0; I < Row1.size(); ++I)
        Cells.push_back({Row1[I], int(I) + 11, 1});
    Cells.push_back({'?', 3, 2});
    Cells.push_back({'*', 4, 2});
    return Cells;
}

// The colour that most pixels of a picture other than Back have.
QRgb InkOf(const QImage& Image, QRgb Back)
{
    // Counts every pixel that differs from Back. The strict comparison leaves a tie to the colour
    // that sorts first in the map, and a picture that is all Back gives pure green.
    std::map<QRgb, int> Counts;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != Back)
                ++Counts[Image.pixel(X, Y)];
    QRgb Best = qRgb(0, 255, 0);
    int Most = 0;
    for (const auto& [Color, Count] : Counts)
        if (Count > Most) {
            Best = Color;
            Most = Count;
        }
    return Best;
}

std::string Attr(std::string_view Name, int A, int B)
{
    // For example, Attr with pos, 6 and 3 gives a pos="6,3" attribute with a leading space.
    return " " + std::string(Name) + "=\"" + std::to_string(A) + "," + std::to_string(B) + "\"";
}

// The main window's background, shaped by region.txt: what lies outside
// its polygons gets the mask colour, so the window is cut to them.
constexpr QRgb MaskColor = qRgb(255, 0, 255);

QImage ShapeBackground(QImage Main, const std::vector<TClassicPolygon>& Polygons)
{
    // Each polygon is filled odd-even and clipped to the picture, and the union of all of them is
    // the inside.
    QRegion Inside;
    for (const TClassicPolygon& Polygon : Polygons) {
        QPolygon Points;
        for (const TClassicPoint& P : Polygon)
            Points << QPoint(P.X, P.Y);
        Inside += QRegion(Points, Qt::OddEvenFill).intersected(Main.rect());
    }
    for (int Y = 0; Y < Main.height(); ++Y)
        for (int X = 0; X < Main.width(); ++X) {
            // Outside pixels become MaskColor. An inside pixel that already has MaskColor is
            // shifted by one step of red, so it is not cut out too.
            if (!Inside.contains(QPoint(X, Y)))
                Main.setPixel(X, Y, MaskColor);
            else if (Main.pixel(X, Y) == MaskColor)
                Main.setPixel(X, Y, qRgb(254, 0, 255));  // kept: only the outside is cut
        }
    return Main;
}

}  // namespace

std::span<const std::string_view> ClassicMemberNames()
{
    return MemberNames;
}

std::span<const TClassicControl> ClassicControls()
{
    return Controls;
}

TClassicSkin BuildClassicSkin(const TClassicMembers& Members)
{
    TClassicSkin Out;
    // Without main.bmp only Unusable is set, leaving no description and a null composite.
    if (!Members.count("main.bmp")) {
        Out.Unusable = "main.bmp is missing, and without it there is no main window";
        return Out;
    }
    TSheets Sheets(Members, Out);
    TPacker Packer;
    std::string Xml = "<SKIN id=\"Classic\">\n";
    // Text returns a view into the member bytes, or an empty view for a missing member. The view
    // stays valid as long as Members does.
    const auto Text = [&](std::string_view Name) {
        const auto It = Members.find(std::string(Name));
        return It == Members.end() ? std::string_view() : std::string_view(It->second);
    };

    // The main window, shaped by region.txt when it has polygons for it.
    std::string MainExtra;
    // The main background is always exactly the main window's size, and a smaller main.bmp leaves
    // its plain colour at the edges.
    QImage Main = Sheets.Cut("main.bmp", QRect(0, 0, ClassicMainWidth, ClassicMainHeight));
    if (Members.count("region.txt")) {
        // Only the polygons of the Normal section are used.
        const auto Polygons = ParseClassicRegion(Text("region.txt"), "Normal");
        if (Polygons.empty()) {
            Out.Notes.push_back("classic skin: region.txt has no polygons for [Normal]: the window stays rectangular");
        } else {
            Main = ShapeBackground(std::move(Main), Polygons);
            // MainExtra goes onto the Main AREA, so the area is masked by the same colour the
            // outside was painted with.
            MainExtra = " Mask=\"Color," + Hex(MaskColor) + "\"";
            Out.Notes.push_back("classic skin: region.txt shapes the main window with " + std::to_string(Polygons.size()) + " polygon(s)");
        }
    }
    // Main is packed first, so it starts at (0, 0) in the composite.
    Packer.Add("Main", {Main}, MainExtra);

    // The playlist frame from the pieces of pledit.bmp.
    {
        QImage Frame(PlW, PlH, QImage::Format_RGB32);
        Frame.fill(PlainColor("pledit.bmp"));
        const auto Piece = [&](int X, int Y, int W, int H) { return Sheets.Cut("pledit.bmp", QRect(X, Y, W, H)); };
        // The top row is tiled every 25 pixels from x 25 with the piece at (127,0). The corner
        // pieces and the 100-wide middle piece are pasted afterwards, so they cover the tiles
        // where they overlap.
        for (int X = 25; X < PlW - 25; X += 25)
            Paste(Frame, Piece(127, 0, 25, 20), X, 0);
        Paste(Frame, Piece(0, 0, 25, 20), 0, 0);
        Paste(Frame, Piece(26, 0, 100, 20), (PlW - 100) / 2, 0);
        Paste(Frame, Piece(153, 0, 25, 20), PlW - 25, 0);
        // The sides repeat every 29 pixels from y 20. A last repeat may reach into the bottom
        // band, which is pasted after it and covers it.
        for (int Y = 20; Y < PlH - 38; Y += 29) {
            Paste(Frame, Piece(0, 42, 12, 29), 0, Y);
            Paste(Frame, Piece(31, 42, 20, 29), PlW - 20, Y);
        }
        Paste(Frame, Piece(0, 72, 125, 38), 0, PlH - 38);
        Paste(Frame, Piece(126, 72, 150, 38), PlW - 150, PlH - 38);
        Packer.Add("PlFrame", {Frame});
        // Put comes after Add, so the playlist controls cut their faces from this built frame
        // through PlFrameSheet.
        Sheets.Put(PlFrameSheet, Frame);
    }

    // Buttons, panels and sliders from the layout table.
    std::map<std::string, std::string> Windows;
    for (const TClassicControl& Control : Controls) {
        const QRgb Plain = PlainColor(Control.Sheet);
        const QSize Size(Control.W, Control.H);
        // Color is the plain fill for any part the sheet lacks. An At.X of -2 sends the cut to
        // pledit.bmp at PlClosePressed instead of the control's own sheet.
        const auto Face = [&](TClassicFace At, QSize FaceSize, QRgb Color) {
            if (At.X == -2)  // the playlist's close button, pressed
                return Sheets.Cut("pledit.bmp", QRect(PlClosePressed, FaceSize), Color);
            return Sheets.Cut(Control.Sheet, QRect(QPoint(At.X, At.Y), FaceSize), Color);
        };
        const std::string Id(Control.Id);
        std::string Line = "    <" + std::string(Control.Element) + " id=\"" + Id + "\"" + Attr("pos", Control.X, Control.Y) +
                           Attr("size", Control.W, Control.H);
        // A slider gets two areas: the track, at the control's size from Normal, and a two-frame
        // thumb of ThumbW x ThumbH from Pressed and Active, each a shade darker when plain.
        if (Control.Element == "SLIDER") {
            Packer.Add(Id + "Track", {Face(Control.Normal, Size, Plain)});
            const QSize Thumb(Control.ThumbW, Control.ThumbH);
            Packer.Add(Id + "Thumb", {Face(Control.Pressed, Thumb, Darker(Plain)), Face(Control.Active, Thumb, Darker(Darker(Plain)))});
            Line += " Track=\"Classic." + Id + "Track\" Bar=\"Classic." + Id + "Thumb\"";
        } else if (Control.Element == "BUTTON") {
            const QImage Normal = Face(Control.Normal, Size, Plain);
            // Without a given pressed face, the normal face is used for pressed as well. An X of
            // -2 counts as given.
            const QImage Pressed = Control.Pressed.Given() || Control.Pressed.X == -2 ? Face(Control.Pressed, Size, Darker(Plain)) : Normal;
            // Faces: normal, hover, pressed, disabled; a toggle has a second set for its value 1.
            std::vector<QImage> Frames{Normal, Normal, Pressed, Normal};
            if (Control.Id == "PlayState")  // without a file: the stop sign
                Frames[3] = Face(TClassicFace{18, 0}, Size, Plain);
            if (Control.Toggle) {
                const QImage Active = Control.Active.Given() ? Face(Control.Active, Size, Plain) : Normal;
                const QImage ActivePressed = Control.ActivePressed.Given() ? Face(Control.ActivePressed, Size, Darker(Plain)) : Pressed;
                // A toggle's second set repeats the first set's disabled face, so the button holds
                // eight frames.
                Frames.insert(Frames.end(), {Active, Active, ActivePressed, Frames[3]});
            }
            Packer.Add(Id, Frames);
            Line += " BG=\"Classic." + Id + "\"";
        } else {
            Packer.Add(Id, {Face(Control.Normal, Size, Plain)});
            Line += " BG=\"Classic." + Id + "\"";
        }
        if (!Control.Link.empty())
            Line += " Link=\"" + std::string(Control.Link) + "\"";
        if (Control.Id == "TitleBar")
            Line += " Popup=\"ClassicMenu\"";
        // Lines are grouped by window name in table order and inserted into the WINDOW elements at
        // the end.
        Windows[std::string(Control.Window)] += Line + "/>\n";
    }

    // The time in numbers.bmp (nums_ex.bmp when only that is there): digits
    // nine pixels wide on a twelve-pixel pitch, and a colon drawn in their ink.
    std::string Fonts;
    // numbers.bmp wins. Has decodes the sheet, so a present but unreadable numbers.bmp falls
    // through to nums_ex.bmp, and its problem is recorded.
    const std::string_view Digits = Sheets.Has("numbers.bmp") ? "numbers.bmp" : Sheets.Has("nums_ex.bmp") ? "nums_ex.bmp" : "";
    std::string TimeBack = "#000000";
    if (!Digits.empty()) {
        const QImage* Sheet = Sheets.Find(Digits);
        // The background is sampled at (94, 6) when the sheet is at least 99 wide, and is black
        // otherwise.
        const QRgb Back = Sheet->width() >= 99 ? Sheet->pixel(94, std::min(6, Sheet->height() - 1)) : qRgb(0, 0, 0);
        // Glyph 0 is the blank, eleven wide and filled with Back. The ten digits and then the
        // colon follow, matching the Symbols order of space, digits, colon.
        std::vector<QImage> Glyphs{Sheets.Cut(Digits, QRect(0, 0, 11, 13), Back)};
        Glyphs.front().fill(Back);  // the blank, for characters without a glyph
        for (int I = 0; I < 10; ++I) {
            // Each digit is cut nine wide at I*9 and padded to eleven with Back on the right.
            // GlyphStrip's one-column gap then makes the pitch twelve.
            QImage Glyph = Sheets.Cut(Digits, QRect(I * 9, 0, 9, 13), Back);
            QImage Wide(11, 13, QImage::Format_RGB32);
            Wide.fill(Back);
            Paste(Wide, Glyph, 0, 0);
            Glyphs.push_back(Wide);
        }
        QImage Colon(3, 13, QImage::Format_RGB32);
        Colon.fill(Back);
        // Index 9 holds the digit 8, because index 0 is the blank.
        const QRgb Ink = InkOf(Glyphs[9], Back);  // the "8"
        // The colon is two dots, each two pixels tall, in its middle column.
        for (int Y : {3, 4, 8, 9})
            Colon.setPixel(1, Y, Ink);
        Glyphs.push_back(Colon);
        Packer.Add("Digits", {GlyphStrip(Glyphs, Back)});
        Fonts += "  <FONT id=\"ClassicTime\" Symbols=\" 0123456789:\" Pattern=\"Classic.Digits\"/>\n";
        TimeBack = Hex(Back);
    } else {
        // Without a digit sheet, the time uses a bold monospace system font and TimeBack stays
        // black.
        Fonts += "  <FONT id=\"ClassicTime\" Type=\"System\" Family=\"DejaVu Sans Mono\" Size=\"9\" Style=\"Bold\"/>\n";
    }
    Windows["Main"] += "    <TEXT id=\"Time\" pos=\"36,26\" size=\"72,13\" Font=\"ClassicTime\" FGColor=\"#00E000\" BGColor=\"" +
                       TimeBack + "\" Link=\"Player.Position\"/>\n";

    // The title in text.bmp, or a small system font without it.
    std::string TitleBack = "#000000";
    if (const QImage* Sheet = Sheets.Find("text.bmp")) {
        // The background is sampled at (152, 2), with the point clamped into smaller sheets.
        const QRgb Back = Sheet->pixel(std::min(152, Sheet->width() - 1), std::min(2, Sheet->height() - 1));
        std::vector<QImage> Glyphs;
        std::string Symbols;
        // Glyphs and Symbols are filled in the same order, so each character maps to its own glyph
        // in the strip.
        for (const TTextCell& Cell : TextCells()) {
            Glyphs.push_back(Sheets.Cut("text.bmp", QRect(Cell.Col * 5, Cell.Row * 6, 5, 6), Back));
            Symbols += Cell.Ch;
        }
        Packer.Add("Text", {GlyphStrip(Glyphs, Back)});
        Fonts += "  <FONT id=\"ClassicText\" Symbols=\"" + Symbols + "\" Pattern=\"Classic.Text\"/>\n";
        TitleBack = Hex(Back);
    } else {
        Fonts += "  <FONT id=\"ClassicText\" Type=\"System\" Family=\"DejaVu Sans\" Size=\"5\"/>\n";
    }
    // A title wider than its place scrolls.
    Windows["Main"] += "    <ClassicTicker id=\"Title\" pos=\"111,27\" size=\"154,6\" Font=\"ClassicText\" FGColor=\"#00E000\" BGColor=\"" +
                       TitleBack + "\" Link=\"Player.Title\"/>\n";

    // The playlist's colours and font from pledit.txt.
    TClassicPlEdit PlEdit;
    if (Members.count("pledit.txt")) {
        // The note lists the four colours used. Without pledit.txt, the values TClassicPlEdit
        // starts with are used.
        PlEdit = ParseClassicPlEdit(Text("pledit.txt"));
        Out.Notes.push_back("classic skin: pledit.txt gives the playlist colours " + PlEdit.Normal + " on " + PlEdit.NormalBG +
                            ", current " + PlEdit.Current + ", selection " + PlEdit.SelectedBG);
    } else {
        Out.Notes.push_back("classic skin: pledit.txt is missing: the playlist takes green on black");
    }
    // The font family comes from PlEdit whether or not pledit.txt was there.
    Fonts += "  <FONT id=\"ClassicList\" Type=\"System\" Family=\"" + PlEdit.Font + "\" Size=\"8\"/>\n";
    Windows["PlayList"] += "    <PlayList id=\"PlayList\"" + Attr("pos", 12, 20) + Attr("size", PlW - 32, PlH - 58) +
                           " BGColor=\"" + PlEdit.NormalBG + "\" FGColor=\"" + PlEdit.Normal + "\" CurrentColor=\"" +
                           PlEdit.Current + "\" SelectColor=\"" + PlEdit.SelectedBG + "\" Font=\"ClassicList\" Link=\"PlayList\"/>\n";

    // Compose runs after every Add, so the composite holds all the areas listed in Packer.Areas.
    Out.Composite = Packer.Compose();
    Xml += "  <IMAGE id=\"Classic\" file=\"" + std::string(ClassicCompositeName) + "\">\n" + Packer.Areas + "  </IMAGE>\n";
    Xml += Fonts;
    // Stop is not a command of the player: a pause back at the start.
    Xml += "  <MACROS id=\"ClassicStop\" do1=\"Player.Pause\" do2=\"Player.SeekTo(0)\"/>\n";
    Xml += "  <MENU id=\"ClassicMenu\">\n"
           "    <ITEM Link=\"PlayList.OpenFiles\"/>\n    <ITEM Link=\"Player.Play\"/>\n    <ITEM Link=\"Player.Pause\"/>\n"
           "    <ITEM Link=\"PlayList.Load(Prev)\"/>\n    <ITEM Link=\"PlayList.Load(Next)\"/>\n    <ITEM/>\n"
           "    <ITEM Link=\"GUI.ShowWindow(PlayList)\"/>\n    <ITEM Link=\"Application.SelectSkin\"/>\n    <ITEM/>\n"
           "    <ITEM Link=\"Application.Exit\"/>\n  </MENU>\n";
    // The Main window has the main window's fixed size and takes the Main area as its background,
    // masked when region.txt shaped it.
    Xml += "  <WINDOW id=\"Main\"" + Attr("size", ClassicMainWidth, ClassicMainHeight) +
           " BG=\"Classic.Main\" BGColor=\"#000000\" Popup=\"ClassicMenu\">\n" + Windows["Main"] + "  </WINDOW>\n";
    Xml += "  <WINDOW id=\"PlayList\"" + Attr("size", PlW, PlH) + " BG=\"Classic.PlFrame\" BGColor=\"" + PlEdit.NormalBG +
           "\" Popup=\"ClassicMenu\">\n" + Windows["PlayList"] + "  </WINDOW>\n";
    Xml += "</SKIN>\n";
    Out.Description = std::move(Xml);

    std::string Used;
    for (const std::string& Name : Sheets.Used())
        Used += (Used.empty() ? "" : ", ") + Name;
    // The summary goes to the front of Notes, ahead of the notes collected while building.
    Out.Notes.insert(Out.Notes.begin(), "classic skin: windows Main (275x116) and PlayList (275x232) built from " +
                                            (Used.empty() ? std::string("no readable sheet") : Used));
    return Out;
}

TClassicSkinPack::TClassicSkinPack(TClassicMembers Members, std::string Unusable) : FMembers(std::move(Members))
{
    // A non-empty Unusable skips building, leaving the description and the composite empty.
    if (!Unusable.empty()) {
        FSkin.Unusable = std::move(Unusable);
        return;
    }
    FSkin = BuildClassicSkin(FMembers);
    if (!FSkin.Composite.isNull()) {
        QByteArray Bytes;
        QBuffer Buffer(&Bytes);
        Buffer.open(QIODevice::WriteOnly);
        // The composite is encoded as BMP into memory once, and Open serves these bytes.
        FSkin.Composite.save(&Buffer, "BMP");
        FCompositeBytes.assign(Bytes.constData(), size_t(Bytes.size()));
    }
}

std::unique_ptr<TClassicSkinPack> TClassicSkinPack::FromFolder(const std::string& Folder)
{
    TClassicMembers Members;
    std::vector<std::string> TooLarge;
    std::error_code Error;
    // The error_code overload is used, so a folder that cannot be opened gives no members instead
    // of throwing.
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Error)) {
        const std::string Name = BaseName(Entry.path().filename().string());
        // Names are matched in lowercase, so a second file whose name differs only in case is
        // skipped, and directories are never read.
        if (!IsWanted(Name) || Members.count(Name) || !Entry.is_regular_file(Error))
            continue;
        // Oversized files are only remembered by name here and are reported once the pack exists.
        if (Entry.file_size(Error) > uint64_t(MaxClassicMemberSize)) {
            TooLarge.push_back(Name);
            continue;
        }
        auto File = TFileStream::Open(Entry.path().string(), TFileMode::Read);
        if (!File)
            continue;
        // A negative size or read count becomes 0, and the string is trimmed to the bytes actually
        // read.
        std::string Bytes(size_t(std::max<int64_t>(File->Size(), 0)), '\0');
        Bytes.resize(size_t(std::max<int64_t>(File->Read(Bytes.data(), int64_t(Bytes.size())), 0)));
        Members[Name] = std::move(Bytes);
    }
    auto Pack = std::make_unique<TClassicSkinPack>(std::move(Members));
    // TellTooLarge must run after construction, because the constructor replaces FSkin with the
    // built skin.
    Pack->TellTooLarge(TooLarge);
    return Pack;
}

void TClassicSkinPack::TellTooLarge(const std::vector<std::string>& Names)
{
    for (const std::string& Name : Names)
        FSkin.Problems.push_back("classic skin: " + Name + " is larger than " + std::to_string(MaxClassicMemberSize >> 20) +
                                 " MB and was not read");
}

std::unique_ptr<TClassicSkinPack> TClassicSkinPack::FromArchive(TStream& Archive)
{
    TCachedStream Cached(&Archive, 16384, 2);
    TPKZIP Zip;
    // Whole tells whether the archive was read to its end. Entries found before a cut are still
    // used.
    const bool Whole = Zip.Open(&Cached);
    // With no entries at all, the pack is unusable and carries a reason instead of a skin.
    if (Zip.Entries().empty())
        return std::make_unique<TClassicSkinPack>(TClassicMembers{}, "the file is no readable ZIP archive (no member found)");
    TClassicMembers Members;
    std::vector<std::string> TooLarge;
    for (size_t I = 0; I < Zip.Entries().size(); ++I) {
        TZIPEntry& Entry = Zip.Entries()[I];
        const std::string Name = BaseName(Entry.FileName);
        // The first of a name wins; an archive may hold a folder of older sheets too.
        if (!IsWanted(Name) || Members.count(Name))
            continue;
        // A member is skipped only when both its declared size and the ContentLimit the archive
        // gives for it exceed the limit.
        if (std::min<int64_t>(Entry.UncompressedSize, Zip.ContentLimit(Entry)) > MaxClassicMemberSize) {
            TooLarge.push_back(Name);
            continue;
        }
        Zip.Extract(I);
        Members[Name].assign(Entry.Content.begin(), Entry.Content.end());
        // Each member's extracted content is released right after it is copied, so the archive
        // holds at most one extracted member at a time.
        Entry.Content.clear();
        Entry.Content.shrink_to_fit();
    }
    auto Pack = std::make_unique<TClassicSkinPack>(std::move(Members));
    Pack->TellTooLarge(TooLarge);
    if (!Whole)
        Pack->FSkin.Problems.push_back("classic skin: the ZIP archive is cut short; only the members before the cut were read");
    return Pack;
}

std::unique_ptr<TStream> TClassicSkinPack::Open(std::string_view Name)
{
    // An unusable pack serves nothing.
    if (!FSkin.Unusable.empty())
        return nullptr;
    const std::string Key = Lower(Name);
    // Names are matched in lowercase, so interface.xml and the composite name are found in any
    // case.
    if (Key == "interface.xml")
        return std::make_unique<TMemoryStream>(std::string_view(FSkin.Description));
    if (Key == ClassicCompositeName)
        return std::make_unique<TMemoryStream>(std::string_view(FCompositeBytes));
    // Other names are matched by base name, so a path inside the skin finds a member by its file
    // name.
    if (const auto It = FMembers.find(BaseName(Key)); It != FMembers.end())
        return std::make_unique<TMemoryStream>(std::string_view(It->second));
    return nullptr;
}

bool IsClassicSkinFile(std::string_view Path)
{
    // Only a .wsz extension, in any case, marks a classic skin file.
    return Path.size() >= 4 && Lower(Path.substr(Path.size() - 4)) == ".wsz";
}

std::unique_ptr<TStreamPack> OpenSkinAt(const std::string& Path)
{
    // A .wsz path that is a folder takes the general route below.
    if (IsClassicSkinFile(Path) && !DirectoryExists(Path)) {
        auto File = TFileStream::Open(Path, TFileMode::Read);
        if (!File)
            return nullptr;
        LogWrite("OpenSkinAt: classic skin " + Path);
        return TClassicSkinPack::FromArchive(*File);
    }
    // Every other path is opened as a native pack first.
    std::unique_ptr<TStreamPack> Pack = OpenSkinPack(Path);
    if (!Pack)
        return nullptr;
    // A native description wins; only a pack without one but with the
    // classic main sheet is read the classic way.
    const auto Holds = [&](std::string_view Name) {
        auto Stream = Pack->Open(Name);
        return Stream && Stream->Size() > 0;
    };
    if (Holds("interface.xml"))
        return Pack;
    // For a folder, the main.bmp test lists the folder itself and matches the name in any case.
    if (DirectoryExists(Path)) {
        std::error_code Error;
        for (const auto& Entry : std::filesystem::directory_iterator(Path, Error))
            if (BaseName(Entry.path().filename().string()) == "main.bmp") {
                LogWrite("OpenSkinAt: classic skin " + Path);
                return TClassicSkinPack::FromFolder(Path);
            }
        return Pack;
    }
    if (Holds("main.bmp")) {
        // The native pack is released before the file is opened again for the classic reader.
        Pack.reset();
        auto File = TFileStream::Open(Path, TFileMode::Read);
        if (!File)
            return nullptr;
        LogWrite("OpenSkinAt: classic skin " + Path);
        return TClassicSkinPack::FromArchive(*File);
    }
    return Pack;
}
