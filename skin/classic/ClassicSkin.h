// Classic skins (Winamp 2 style: bitmap sheets laid out by a fixed table,
// in a ".wsz" ZIP archive or a folder holding "main.bmp") turned into this
// player's own skin: a description and one bitmap cut from the sheets,
// served as a stream pack, so the ordinary loader, the checker and every
// control read them like any skin and each control carries the player's
// link names. What the classic format has and the player lacks (equaliser,
// bit rate, the shade mode) is drawn but does nothing.
#pragma once

#include "ClassicText.h"
#include "StrPack.h"

#include <QImage>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The files of a classic skin by lower-case file name, as read.
using TClassicMembers = std::map<std::string, std::string>;

// The member names a classic skin is read from; nothing else is taken.
std::span<const std::string_view> ClassicMemberNames();
// A sheet larger than this (bytes) is not read.
inline constexpr int64_t MaxClassicMemberSize = 4 << 20;
// Nor a picture larger than this in either direction (pixels).
inline constexpr int MaxClassicSheetSide = 2048;

// The name of the bitmap made from the sheets, a member of the pack.
inline constexpr std::string_view ClassicCompositeName = "classic-sheets.bmp";

// A point on a sheet; X < 0 means none.
struct TClassicFace {
    int X = -1;
    int Y = -1;
    bool Given() const { return X >= 0; }
};

// One control of the fixed classic layout. Buttons have a normal and a
// pressed face (toggles also an active pair); sliders a track (Normal) and a
// thumb (Pressed the thumb, Active the thumb while dragged) of ThumbW x ThumbH.
struct TClassicControl {
    std::string_view Window;
    std::string_view Element;  // PANEL, BUTTON or SLIDER
    std::string_view Id;
    int X, Y, W, H;
    std::string_view Sheet;
    TClassicFace Normal;
    TClassicFace Pressed = {};
    TClassicFace Active = {};
    TClassicFace ActivePressed = {};
    bool Toggle = false;
    std::string_view Link = {};
    int ThumbW = 0;
    int ThumbH = 0;
};

// The classic layout: main window 275 x 116, playlist window 275 x 232.
std::span<const TClassicControl> ClassicControls();
inline constexpr int ClassicMainWidth = 275;
inline constexpr int ClassicMainHeight = 116;
inline constexpr int ClassicPlayListWidth = 275;
inline constexpr int ClassicPlayListHeight = 232;

struct TClassicSkin {
    std::string Description;  // "interface.xml"
    QImage Composite;         // ClassicCompositeName
    // What was built from what, and the plain-colour stand-ins.
    std::vector<std::string> Notes;
    // Sheets that are there but cannot be read.
    std::vector<std::string> Problems;
    // Why nothing can be built (no "main.bmp", not an archive); empty otherwise.
    std::string Unusable;
};

TClassicSkin BuildClassicSkin(const TClassicMembers& Members);

// The translated classic skin; other members are passed on by file name,
// wherever they lay in the archive.
class TClassicSkinPack : public TStreamPack {
public:
    explicit TClassicSkinPack(TClassicMembers Members, std::string Unusable = {});
    static std::unique_ptr<TClassicSkinPack> FromFolder(const std::string& Folder);
    // Archive: a ZIP archive from its current position, read at once.
    static std::unique_ptr<TClassicSkinPack> FromArchive(TStream& Archive);

    std::unique_ptr<TStream> Open(std::string_view Name) override;
    const TClassicSkin& Skin() const { return FSkin; }

private:
    // Members skipped for their size: the sheet is missing, and the author should know why.
    void TellTooLarge(const std::vector<std::string>& Names);

    TClassicMembers FMembers;
    TClassicSkin FSkin;
    std::string FCompositeBytes;
};

// True for a file name a classic skin archive has (".wsz").
bool IsClassicSkinFile(std::string_view Path);

// The skin at Path as the loader reads it: a native skin as OpenSkinPack
// gives it, a classic one (a ".wsz" file, or a folder or ZIP holding
// "main.bmp" and no "interface.xml") translated. None when there is nothing.
std::unique_ptr<TStreamPack> OpenSkinAt(const std::string& Path);
