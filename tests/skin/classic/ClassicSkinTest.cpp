/*
 * Tests the classic skin translation. BMP sheets are written byte by byte and handed over either
 * as a TClassicMembers map or inside a ZIP archive. The resulting TClassicSkinPack is loaded into
 * a TSkin through TLoaded, and the windows and controls it builds are compared with the
 * ClassicControls layout table. AreaFrame cuts one frame of an image reference out of the loaded
 * resources, so face pixels can be matched against the colours the sheets were painted with. The
 * findings in Unusable, Problems and Notes are checked by the text they contain, and the skin
 * checker runs on both whole and broken packs. The last tests cover ScrolledText and the title
 * ticker, whose picture changes only after whole steps of the timer.
 */
#include "ClassicSkin.h"
#include "ClassicTicker.h"

#include "Entities.h"
#include "Paths.h"
#include "Skin.h"
#include "SkinChecker.h"
#include "SkinRes.h"
#include "SkinWnd.h"
#include "Streams.h"
#include "TextUtils.h"
#include "VodaCtl.h"
#include "ZipWriter.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

// Low byte first, as BMP header fields are stored: 0x1234 appends the bytes 0x34 and 0x12.
void Put16(std::string& Out, uint32_t V) { Out += char(V & 255), Out += char(V >> 8 & 255); }
// Two 16-bit halves, low half first, so all four bytes come out little-endian.
void Put32(std::string& Out, uint32_t V) { Put16(Out, V & 0xFFFF), Put16(Out, V >> 16); }

// A BMP written byte by byte at 1, 4, 8 or 24 bits; palette depths take the
// colour's index in Palette (a colour not in it gives index 0).
std::string Bmp(int W, int H, int Bits, const std::function<QRgb(int, int)>& Pixel, std::vector<QRgb> Palette = {})
{
    // Rows are padded to a whole number of 32-bit words. At 24 bits a width of 275 gives 6600
    // bits, so (6600 + 31) / 32 = 207 words, or 828 bytes. At 1 bit it gives 306 / 32 = 9 words,
    // or 36 bytes.
    const int RowBytes = ((W * Bits + 31) / 32) * 4;
    // Palette depths carry 2^Bits entries, for example 256 at 8 bits; 24 bits has none.
    const int PaletteSize = Bits <= 8 ? (1 << Bits) : 0;
    // Short palettes are padded with black and long ones cut, so the palette written below always
    // has exactly PaletteSize entries.
    Palette.resize(size_t(PaletteSize), qRgb(0, 0, 0));
    // Pixel data starts after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry; at 8 bits that is 14 + 40 + 1024 = 1078.
    const uint32_t Offset = 14 + 40 + 4 * uint32_t(PaletteSize);
    std::string Out = "BM";
    // File size, then the two reserved 16-bit fields as one zero word, then the pixel offset.
    Put32(Out, Offset + uint32_t(RowBytes * H)), Put32(Out, 0), Put32(Out, Offset);
    // Info header: its own size of 40, the width, a positive height (which means rows are stored
    // bottom up), one plane and the bit count.
    Put32(Out, 40), Put32(Out, uint32_t(W)), Put32(Out, uint32_t(H)), Put16(Out, 1), Put16(Out, uint16_t(Bits));
    // Compression, image size, both resolutions and both colour counts are all zero, so the file
    // is uncompressed with a full palette.
    for (int I = 0; I < 6; ++I)
        Put32(Out, 0);
    // Each palette entry is written as blue, green, red and a zero byte.
    for (QRgb C : Palette)
        Out += char(qBlue(C)), Out += char(qGreen(C)), Out += char(qRed(C)), Out += '\0';
    // Because the height is positive, the last row comes first; Pixel's Y of 0 therefore ends up
    // as the top row of the picture.
    for (int Y = H - 1; Y >= 0; --Y) {
        std::string Row(size_t(RowBytes), '\0');
        for (int X = 0; X < W; ++X) {
            const QRgb C = Pixel(X, Y);
            if (Bits == 24) {
                // Three bytes per pixel in blue, green, red order; the padding at the end of the
                // row stays zero.
                Row[size_t(3 * X)] = char(qBlue(C)), Row[size_t(3 * X + 1)] = char(qGreen(C)), Row[size_t(3 * X + 2)] = char(qRed(C));
                continue;
            }
            const auto Found = std::find(Palette.begin(), Palette.end(), C);
            const int Index = Found == Palette.end() ? 0 : int(Found - Palette.begin());
            // Indexes are packed from the high bits of each byte down. At 4 bits, X=2 gives Bit=8
            // and a shift of 4 into byte 1, and X=3 gives Bit=12 and a shift of 0 into the same
            // byte. At 1 bit, X=0 goes to bit 7.
            const int Bit = X * Bits;
            Row[size_t(Bit / 8)] = char(uint8_t(Row[size_t(Bit / 8)]) | (Index << (8 - Bits - Bit % 8)));
        }
        Out += Row;
    }
    return Out;
}

std::string Plain24(int W, int H, QRgb Color)
{
    return Bmp(W, H, 24, [=](int, int) { return Color; });
}

// Main sheet colour, chosen apart from every other sheet so a face that shows it would stand out.
constexpr QRgb MainBlue = qRgb(48, 80, 160);

// Every sheet at its classic size: cbuttons.bmp with its normal row light and
// its pressed row dark, shufrep.bmp with its active repeat face green.
TClassicMembers AllSheets()
{
    TClassicMembers M;
    M["main.bmp"] = Plain24(275, 116, MainBlue);
    // cbuttons.bmp is 36 rows high: rows 0 to 17 (the normal faces) are light, rows 18 to 35 (the
    // pressed faces) are dark.
    M["cbuttons.bmp"] = Bmp(136, 36, 24, [](int, int Y) { return Y < 18 ? qRgb(200, 200, 200) : qRgb(90, 90, 90); });
    // Only rows 30 to 44 are green, which is where the test expects the active repeat face.
    M["shufrep.bmp"] = Bmp(92, 85, 24, [](int, int Y) { return Y >= 30 && Y < 45 ? qRgb(0, 160, 0) : qRgb(140, 140, 140); });
    // Each of the other sheets gets a colour made from its own size, so that no two sheets look
    // alike.
    for (auto [Name, W, H] : {std::tuple{"titlebar.bmp", 344, 87}, {"posbar.bmp", 307, 10}, {"volume.bmp", 68, 433},
                              {"balance.bmp", 68, 433}, {"playpaus.bmp", 42, 9}, {"monoster.bmp", 58, 24},
                              {"numbers.bmp", 99, 13}, {"text.bmp", 155, 18}, {"pledit.bmp", 280, 186}})
        M[Name] = Plain24(W, H, qRgb(W % 256, H % 256, 77));
    M["pledit.txt"] = "[Text]\nNormal=#00C000\nCurrent=#FFFFFF\nNormalBG=#101010\nSelectedBG=#0000C6\nFont=Arial\n";
    return M;
}

// The skin as the program loads it, from the translated pack.
struct TLoaded {
    // Entities is declared before Skin, so it is already built when Skin's initializer takes its
    // address; loading from the pack runs only after both members exist.
    explicit TLoaded(TClassicSkinPack& Pack) { Skin.LoadFromPack(&Pack); }
    TEntityManager Entities;
    TSkin Skin{&Entities, nullptr, nullptr};
};

// Returns a null image both for an unknown reference and for a frame past FrameCount, so one
// isNull check catches either case. Otherwise it copies the frame's rectangle out of the bitmap.
QImage AreaFrame(TSkin& Skin, const std::string& Ref, int Frame)
{
    TImagePack* Pack = Skin.Resources->ImageByRef(Ref);
    if (!Pack || Frame >= Pack->FrameCount())
        return {};
    return Pack->Bitmap->copy(Pack->Frames[size_t(Frame)]);
}

}  // namespace

// For Main and PlayList, every control in the layout table for that window must exist with the
// table's geometry and link.
TEST(ClassicSkin, LayoutTableBuildsTheWindows)
{
    TClassicSkinPack Pack(AllSheets());
    ASSERT_TRUE(Pack.Skin().Unusable.empty());
    TLoaded Loaded(Pack);
    for (const char* Window : {"Main", "PlayList"}) {
        auto Built = Loaded.Skin.CreateWindowById(Window);
        ASSERT_TRUE(Built) << Window;
        for (const TClassicControl& Control : ClassicControls()) {
            if (Control.Window != Window)
                continue;
            const TVodaControl* Found = Built->FindControl(Control.Id);
            ASSERT_TRUE(Found) << Control.Id;
            EXPECT_EQ(Found->geometry(), QRect(Control.X, Control.Y, Control.W, Control.H)) << Control.Id;
            EXPECT_EQ(Found->Link, Control.Link) << Control.Id;
        }
    }
    auto Main = Loaded.Skin.CreateWindowById("Main");
    // The main window takes the 275 by 116 size of main.bmp.
    EXPECT_EQ(Main->Form->size(), QSize(275, 116));
    // The time and title texts and the playlist control come outside the table.
    for (auto [Id, Link] : {std::pair{"Time", "Player.Position"}, {"Title", "Player.Title"}})
        EXPECT_EQ(Main->FindControl(Id)->Link, Link) << Id;
    // The playlist control is not in the layout table but has a fixed rectangle of its own.
    EXPECT_EQ(Loaded.Skin.CreateWindowById("PlayList")->FindControl("PlayList")->geometry(), QRect(12, 20, 243, 174));
}

TEST(ClassicSkin, ButtonFacesComeFromTheirSheets)
{
    TClassicSkinPack Pack(AllSheets());
    TLoaded Loaded(Pack);
    // Normal, hover, pressed, disabled; toggles have a second set.
    const struct {
        const char* Area;
        int Frame;
        QRgb Expected;
    } Cases[] = {
        {"Classic.Play", 0, qRgb(200, 200, 200)}, {"Classic.Play", 2, qRgb(90, 90, 90)},
        {"Classic.Play", 4, qRgb(200, 200, 200)}, {"Classic.Eject", 2, qRgb(90, 90, 90)},
        {"Classic.Repeat", 0, qRgb(140, 140, 140)}, {"Classic.Repeat", 4, qRgb(0, 160, 0)},
        {"Classic.Main", 0, MainBlue},
    };
    for (const auto& Case : Cases) {
        const QImage Face = AreaFrame(Loaded.Skin, Case.Area, Case.Frame);
        ASSERT_FALSE(Face.isNull()) << Case.Area << " frame " << Case.Frame;
        // The pixel is sampled at the middle of the frame, away from its edges.
        EXPECT_EQ(Face.pixel(Face.width() / 2, Face.height() / 2), Case.Expected) << Case.Area << " frame " << Case.Frame;
    }
    // The Repeat toggle has two sets of four frames; the plain Stop button has one set.
    EXPECT_EQ(Loaded.Skin.Resources->ImageByRef("Classic.Repeat")->FrameCount(), 8);
    EXPECT_EQ(Loaded.Skin.Resources->ImageByRef("Classic.Stop")->FrameCount(), 4);
}

TEST(ClassicSkin, EveryBmpDepthReads)
{
    // Two colours, so that the palette depths have something to index.
    const QRgb Other = qRgb(255, 255, 0);
    // At every depth, columns 0 to 99 are MainBlue and the rest yellow. With the palette
    // {MainBlue, Other}, the indexes 0 and 1 fit even 1-bit pixels.
    for (int Bits : {1, 4, 8, 24}) {
        TClassicMembers Members;
        Members["main.bmp"] = Bmp(275, 116, Bits, [=](int X, int) { return X < 100 ? MainBlue : Other; }, {MainBlue, Other});
        TClassicSkinPack Pack(std::move(Members));
        // Only main.bmp is given, yet there are no Problems: absent sheets do not count as
        // problems.
        EXPECT_TRUE(Pack.Skin().Problems.empty()) << Bits << " bits";
        TLoaded Loaded(Pack);
        const QImage Main = AreaFrame(Loaded.Skin, "Classic.Main", 0);
        ASSERT_EQ(Main.size(), QSize(275, 116)) << Bits << " bits";
        // Columns 10 and 200 sit on either side of the colour change at column 100.
        EXPECT_EQ(Main.pixel(10, 50), MainBlue) << Bits << " bits";
        EXPECT_EQ(Main.pixel(200, 50), Other) << Bits << " bits";
    }
}

// main.bmp is good, cbuttons.bmp has the BM signature but no valid header, and every other member
// is absent.
TEST(ClassicSkin, MissingSheetsArePlainColours)
{
    TClassicMembers Members;
    Members["main.bmp"] = Plain24(275, 116, MainBlue);
    Members["cbuttons.bmp"] = "BM this is no bitmap";
    TClassicSkinPack Pack(std::move(Members));
    const TClassicSkin& Made = Pack.Skin();
    // Neither an absent sheet nor an unreadable one makes the skin unusable.
    ASSERT_TRUE(Made.Unusable.empty());
    // True when any line contains Word anywhere in it.
    const auto Mentions = [](const std::vector<std::string>& Lines, const std::string& Word) {
        return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.find(Word) != std::string::npos; });
    };
    // Absent members are reported in Notes; a member that is present but cannot be read is
    // reported in Problems.
    EXPECT_TRUE(Mentions(Made.Notes, "titlebar.bmp is missing"));
    EXPECT_TRUE(Mentions(Made.Notes, "pledit.txt is missing"));
    EXPECT_TRUE(Mentions(Made.Problems, "cbuttons.bmp is no readable picture"));

    TLoaded Loaded(Pack);
    auto Main = Loaded.Skin.CreateWindowById("Main");
    ASSERT_TRUE(Main);
    EXPECT_TRUE(Main->FindControl("Play"));
    // One plain colour for the normal face, a darker one for the pressed face.
    const QImage Normal = AreaFrame(Loaded.Skin, "Classic.Play", 0);
    const QImage Pressed = AreaFrame(Loaded.Skin, "Classic.Play", 2);
    // Opposite corners of the normal face are equal, so one plain colour fills the frame; it also
    // differs from the pressed face and from the main sheet.
    EXPECT_EQ(Normal.pixel(0, 0), Normal.pixel(22, 17));
    EXPECT_NE(Normal.pixel(0, 0), Pressed.pixel(0, 0));
    EXPECT_NE(Normal.pixel(0, 0), MainBlue);
}

TEST(ClassicSkin, RegionMasksTheMainSheet)
{
    TClassicMembers Members;
    // Only column 100 is magenta, and the region polygon covers x from 20 to the right edge.
    Members["main.bmp"] = Bmp(275, 116, 24, [](int X, int) { return X == 100 ? qRgb(255, 0, 255) : MainBlue; });
    Members["region.txt"] = "[Normal]\nNumPoints=4\nPointList=20,0, 275,0, 275,116, 20,116\n";
    TClassicSkinPack Pack(std::move(Members));
    // The translated description masks the main sheet by the colour #FF00FF.
    EXPECT_NE(Pack.Skin().Description.find("Mask=\"Color,#FF00FF\""), std::string::npos);
    TLoaded Loaded(Pack);
    const QImage Main = AreaFrame(Loaded.Skin, "Classic.Main", 0);
    // Left of x=20, outside the region, the sheet is painted in the mask colour.
    EXPECT_EQ(Main.pixel(5, 50), qRgb(255, 0, 255));  // cut away
    EXPECT_EQ(Main.pixel(50, 50), MainBlue);
    // Inside the region the magenta column is changed, so the colour mask does not punch a hole
    // there.
    EXPECT_NE(Main.pixel(100, 50), qRgb(255, 0, 255));  // the mask colour inside the region stays visible
    auto Window = Loaded.Skin.CreateWindowById("Main");
    ASSERT_TRUE(Window);
    // The window's mask follows the region: x=5 is cut away and x=50 is kept.
    EXPECT_FALSE(Window->Form->mask().contains(QPoint(5, 50)));
    EXPECT_TRUE(Window->Form->mask().contains(QPoint(50, 50)));
}

TEST(ClassicSkin, UnusableSkinsAreFindingsNotCrashes)
{
    const struct {
        const char* Name;
        std::string Archive;
        const char* Finding;
    } Cases[] = {
        {"not an archive", "PK\3\4 broken", "no readable ZIP archive"},
        {"empty file", "", "no readable ZIP archive"},
        {"an archive without main.bmp", "", "main.bmp is missing"},
    };
    for (const auto& Case : Cases) {
        std::string Bytes = Case.Archive;
        // Only the third case builds a real archive: a valid ZIP whose one member is cbuttons.bmp
        // in a skin folder.
        if (std::string_view(Case.Name) == "an archive without main.bmp") {
            TMemoryStream Out;
            TZipWriter Zip(&Out);
            Zip.AddMember("skin/cbuttons.bmp", Plain24(136, 36, MainBlue), TZipMethod::Deflated);
            Zip.Finish();
            Bytes.assign(Out.Data().begin(), Out.Data().end());
        }
        TMemoryStream Archive(Bytes);
        auto Pack = TClassicSkinPack::FromArchive(Archive);
        // Each broken input still gives a pack, and its Unusable text names the finding.
        EXPECT_NE(Pack->Skin().Unusable.find(Case.Finding), std::string::npos) << Case.Name << ": " << Pack->Skin().Unusable;
        EXPECT_FALSE(Pack->Open("interface.xml")) << Case.Name;
        // Loading and checking an unusable pack must not fail. The checker reports the finding
        // under the "classic skin: " prefix, here with no entities registered.
        TLoaded Loaded(*Pack);
        const TSkinCheckReport Report = CheckSkin(Loaded.Skin, Pack.get(), {});
        EXPECT_NE(Report.Unusable.find("classic skin: "), std::string::npos) << Case.Name;
        EXPECT_NE(Report.Unusable.find(Case.Finding), std::string::npos) << Case.Name;
    }
}

TEST(ClassicSkin, CheckerAcceptsAWholeSkin)
{
    TMemoryStream Out;
    {
        TZipWriter Zip(&Out);
        // Sheets in a folder inside the archive and in other letter cases, as skins often come.
        for (const auto& [Name, Bytes] : AllSheets())
            Zip.AddMember("MySkin/" + (Name == "main.bmp" ? std::string("Main.BMP") : Name), Bytes, TZipMethod::Deflated);
        Zip.Finish();
    }
    // Writing left the position at the end; reading has to start from the first byte.
    Out.SetPosition(0);
    auto Pack = TClassicSkinPack::FromArchive(Out);
    TLoaded Loaded(*Pack);
    TRegisteredEntities Registered;
    for (const char* Name : {"GUI.ShowWindow", "GUI.HideWindow", "GUI.Minimize", "Application.Exit", "Application.RunMacros",
                             "PlayList.Load", "PlayList.OpenFiles", "PlayList.Sort", "PlayList.Repeat", "PlayList.Add",
                             "PlayList.Remove", "Playlist.SaveAs", "Audio.Volume", "PlayList", "Application.SelectSkin"})
        Registered[LowerText(Name)] = {};
    const TSkinCheckReport Report = CheckSkin(Loaded.Skin, Pack.get(), Registered);
    EXPECT_TRUE(Report.Unusable.empty()) << Report.Unusable;
    // Every problem fails on its own line, so all of them show up at once.
    for (const std::string& Problem : Report.Problems)
        ADD_FAILURE() << Problem;
    // The checker sees at least every control of the layout table.
    EXPECT_GE(Report.Controls.size(), ClassicControls().size());
    // The original members are still there by their own names.
    auto Member = Pack->Open("pledit.txt");
    ASSERT_TRUE(Member);
    EXPECT_GT(Member->Size(), 0);
}

TEST(ClassicSkin, OpenSkinAtTellsClassicFromNative)
{
    QTemporaryDir Dir;
    const std::string Root = Dir.path().toStdString();
    // Relies on std::ofstream being destroyed at the end of the statement, which closes the file
    // before the skin is opened.
    const auto Write = [](const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; };
    std::filesystem::create_directories(Root + "/Classic");
    Write(Root + "/Classic/MAIN.BMP", Plain24(275, 116, MainBlue));
    std::filesystem::create_directories(Root + "/Native");
    Write(Root + "/Native/interface.xml", "<SKIN><WINDOW id=\"Main\"/></SKIN>");
    Write(Root + "/Native/main.bmp", Plain24(4, 4, MainBlue));
    Write(Root + "/Junk.wsz", "no archive");

    const struct {
        const char* Name;
        bool Classic;
    } Cases[] = {{"Classic", true}, {"Native", false}, {"Junk.wsz", true}};
    for (const auto& Case : Cases) {
        auto Pack = OpenSkinAt(Root + "/" + Case.Name);
        ASSERT_TRUE(Pack) << Case.Name;
        EXPECT_EQ(dynamic_cast<TClassicSkinPack*>(Pack.get()) != nullptr, Case.Classic) << Case.Name;
    }
    // A path that does not exist gives no pack at all.
    EXPECT_FALSE(OpenSkinAt(Root + "/Missing.wsz"));
}

TEST(ClassicTicker, ScrolledText)
{
    const struct {
        std::string Text;
        int64_t Step;
        std::string Expected;
    } Cases[] = {
        {"ABC", 0, "ABC  ***  "},
        {"ABC", 1, "BC  ***  A"},
        {"ABC", 10, "ABC  ***  "},  // a whole turn
        {"ABC", -1, " ABC  *** "},
        {"\xd0\x96Z", 1, "Z  ***  \xd0\x96"},  // a UTF-8 character moves whole
        {"", 3, "**    *"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ScrolledText(Case.Text, Case.Step), Case.Expected) << Case.Text << " " << Case.Step;
}

TEST(ClassicTicker, OnlyALongTitleScrollsWithTheClock)
{
    TClassicMembers Members = AllSheets();
    // Every glyph its own pattern, so a scrolled title looks different.
    Members["text.bmp"] = Bmp(155, 18, 24, [](int X, int Y) { return qRgb(X * 7 % 256, Y * 40 % 256, X / 5 * 9 % 256); });
    TClassicSkinPack Pack(std::move(Members));
    TLoaded Loaded(Pack);
    Loaded.Entities.SetEntity("System.Timer", std::make_unique<TBaseEntity>(0, 0, 0));
    Loaded.Entities.SetEntity("Player.Title", std::make_unique<TStringEntity>("SHORT"));
    auto Main = Loaded.Skin.CreateWindowById("Main");
    ASSERT_TRUE(Main);
    auto* Title = dynamic_cast<TClassicTicker*>(Main->FindControl("Title"));
    ASSERT_TRUE(Title);
    const auto ShotAt = [&](int64_t Timer) {
        Loaded.Entities.SetValue("System.Timer", Timer);
        return Title->grab().toImage();
    };
    // A title that fits does not move: the picture at timer 0 equals the one two whole steps
    // later.
    EXPECT_EQ(ShotAt(0), ShotAt(2 * TClassicTicker::TicksPerStep));
    Loaded.Entities.SetText("Player.Title", "A TITLE FAR TOO LONG FOR THE CLASSIC DISPLAY OF ONE HUNDRED FIFTY PIXELS");
    EXPECT_EQ(Title->Text.substr(0, 7), "A TITLE");
    const QImage First = ShotAt(0);
    // The long title keeps its picture for TicksPerStep - 1 ticks and changes once a whole step
    // has passed.
    EXPECT_EQ(First, ShotAt(TClassicTicker::TicksPerStep - 1));
    EXPECT_NE(First, ShotAt(TClassicTicker::TicksPerStep));
}
