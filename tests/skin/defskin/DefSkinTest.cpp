// The built-in skin as the player reads it: the embedded "DefSkin" archive
// through the program's own ZIP reader and XML tree. Checks that every
// window the player asks for is there, that every reference in it resolves,
// that every area lies on its bitmap and that buttons have the frames
// their links need.
#include "CachedStream.h"
#include "Entities.h"
#include "ImagePack.h"
#include "Keyboard.h"
#include "Language.h"
#include "LinkCatalogue.h"
#include "StrPack.h"
#include "Streams.h"
#include "XMLTree.h"

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Each byte is passed to tolower as unsigned char, so bytes above 127 are never handed over as
// negative values.
std::string Lower(std::string_view Text)
{
    std::string Out(Text);
    std::transform(Out.begin(), Out.end(), Out.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return Out;
}

// Splits "a,b" at the first comma and parses each side with stoi. A side falls back to its default
// when it is empty, when it has trailing characters, or when stoi throws. For example, "16,x"
// gives {16, DefaultB}, ",3" gives {DefaultA, 3}, and "12" gives {12, DefaultB}.
std::pair<int, int> Numbers(const std::string& Text, int DefaultA, int DefaultB)
{
    auto Parse = [](const std::string& Part, int Default) {
        if (Part.empty())
            return Default;
        size_t Used = 0;
        try {
            const int V = std::stoi(Part, &Used);
            return Used == Part.size() ? V : Default;
        } catch (...) {
            return Default;
        }
    };
    const size_t Comma = Text.find(',');
    if (Comma == std::string::npos)
        return {Parse(Text, DefaultA), DefaultB};
    return {Parse(Text.substr(0, Comma), DefaultA), Parse(Text.substr(Comma + 1), DefaultB)};
}

// Depth-first and pre-order: each child is visited before its own children. Node itself is never
// passed to Visit.
void Walk(const TXMLNode& Node, const std::function<void(const TXMLNode&)>& Visit)
{
    for (const auto& Child : Node.Children) {
        Visit(*Child);
        Walk(*Child, Visit);
    }
}

// The skin loaded once for all tests, the way the UI manager loads it.
class DefSkin : public ::testing::Test {
protected:
    // The skin is loaded once for all tests. Any missing step returns early with the state only
    // partly filled, and SetUp then fails every test with a message.
    static void SetUpTestSuite()
    {
        S = new TState;
        S->Resource = OpenResource("DefSkin");
        if (!S->Resource)
            return;
        // The archive is read through a cache over the resource, and the ZIP pack reads from that
        // cache. Both keep raw pointers to the layer below them.
        S->Archive = std::make_unique<TCachedStream>(S->Resource.get(), 16384, 2);
        S->Pack = std::make_unique<TZIPStrPack>(S->Archive.get());
        auto Description = S->Pack->Open("interface.xml");
        if (!Description)
            return;
        // The cached reader is local to this function; the tree is fully loaded from it before the
        // reader goes out of scope.
        TCachedStream Cached(Description.get(), 16384, 4);
        S->Tree.LoadFromStream(&Cached);
        S->Language.LoadFromStream(OpenResource("LangEn").get());
        // Only direct children of the root named IMAGE are loaded. Area lookups later see these
        // images and nothing else.
        if (const TXMLNode* Root = S->Tree.Root())
            for (const auto& Child : Root->Children)
                if (SameText(Child->Name, "IMAGE"))
                    LoadImage(*Child);
    }
    static void TearDownTestSuite()
    {
        delete S;
        S = nullptr;
    }
    void SetUp() override
    {
        // Asserting in SetUp stops each test before it dereferences a missing tree or pack.
        ASSERT_TRUE(S->Resource) << "no embedded resource DefSkin";
        ASSERT_NE(S->Tree.Root(), nullptr) << "interface.xml missing or empty";
    }

    // Bitmap is shared by every TImagePack built from this image. Double stays a null image when
    // the archive has no double-size member.
    struct TImage {
        std::shared_ptr<QImage> Bitmap;
        QImage Double;
        std::map<std::string, std::unique_ptr<TImagePack>> Areas;  // by lower-case id
    };
    // Members are destroyed in reverse order, so Pack and then Archive go before the Resource they
    // read from.
    struct TState {
        std::unique_ptr<TMemoryStream> Resource;
        std::unique_ptr<TCachedStream> Archive;
        std::unique_ptr<TZIPStrPack> Pack;
        TXMLTree Tree;
        TLanguageManager Language;
        std::map<std::string, TImage> Images;  // by lower-case id
    };
    static TState* S;

    // An area as the skin's IMAGE resource builds it.
    static void LoadImage(const TXMLNode& Element)
    {
        // Ids are stored lower-cased, so Area and other lookups ignore case.
        TImage& Image = S->Images[Lower(Element.AttributeValue("id"))];
        Image.Bitmap = std::make_shared<QImage>();
        if (auto Member = S->Pack->Open(Element.AttributeValue("file"))) {
            // The whole member is read into a buffer of its own size, and Qt detects the image
            // format from the bytes.
            QByteArray Bytes(static_cast<qsizetype>(Member->Size()), '\0');
            Member->Read(Bytes.data(), Bytes.size());
            Image.Bitmap->loadFromData(Bytes);
        }
        // The double-size sheet comes from the member named by DoubleSizeName; when that member is
        // absent, Double stays null.
        if (auto Member = S->Pack->Open(DoubleSizeName(Element.AttributeValue("file")))) {
            QByteArray Bytes(static_cast<qsizetype>(Member->Size()), '\0');
            Member->Read(Bytes.data(), Bytes.size());
            Image.Double.loadFromData(Bytes);
        }
        for (const auto& Area : Element.Children) {
            if (!SameText(Area->Name, "AREA"))
                continue;
            auto Pack = std::make_unique<TImagePack>(Image.Bitmap);
            Pack->Id = Area->AttributeValue("id");
            const std::string Resize = Area->AttributeValue("Resize");
            // The Resize mode is matched ignoring case. Any value other than Split or Stretch,
            // including none, means None.
            Pack->Resize = SameText(Resize, "Split") ? TResizeMode::Split : SameText(Resize, "Stretch") ? TResizeMode::Stretch : TResizeMode::None;
            const auto [W, H] = Numbers(Area->AttributeValue("Size"), 10, 10);
            // Without a Center attribute, the split point is half the frame. For example, 8 x 10
            // gives 4,5.
            const auto [Cx, Cy] = Numbers(Area->AttributeValue("Center"), W / 2, H / 2);
            Pack->Center = QPoint(Cx, Cy);
            const std::string Mask = Area->AttributeValue("Mask");
            // Only "Color,#rrggbb" masks are applied. substr(6) drops "Color," and keeps the "#"
            // that QColor parses.
            if (Mask.rfind("Color,#", 0) == 0) {
                const QColor C(QString::fromStdString(Mask.substr(6)));
                Pack->SetMask(RGBColor(C.red(), C.green(), C.blue()));
            }
            const auto [Columns, Rows] = Numbers(Area->AttributeValue("Repeat"), 1, 1);
            const auto [X, Y] = Numbers(Area->AttributeValue("Pos"), 0, 0);
            // Frames form a grid of Columns x Rows starting at Pos, with one spare pixel between
            // neighbours. For example, Size 8,10 with Repeat 1,2 at 0,0 gives frames at 0,0 and
            // 0,11.
            for (int R = 0; R < Rows; ++R)
                for (int C = 0; C < Columns; ++C)
                    Pack->AddFrame(X + C * (W + 1), Y + R * (H + 1), W, H);
            // A later area with the same id, in any case, replaces the earlier one in the map.
            Image.Areas[Lower(Pack->Id)] = std::move(Pack);
        }
    }

    static const TXMLNode& Root() { return *S->Tree.Root(); }

    // "Image.Area", strictly: a reference that would fall back to the whole
    // bitmap because of a misspelt area is a fault in this skin.
    static TImagePack* Area(const std::string& Ref)
    {
        // A reference with no dot gives null. Neither image nor area falls back to anything, so a
        // misspelt part fails the caller's check.
        const size_t Dot = Ref.find('.');
        if (Dot == std::string::npos)
            return nullptr;
        auto Image = S->Images.find(Lower(Ref.substr(0, Dot)));
        if (Image == S->Images.end())
            return nullptr;
        auto It = Image->second.Areas.find(Lower(Ref.substr(Dot + 1)));
        return It == Image->second.Areas.end() ? nullptr : It->second.get();
    }

    // Only direct children of the root are searched, by element name and id, both ignoring case.
    static const TXMLNode* TopLevel(std::string_view Kind, std::string_view Id)
    {
        for (const auto& Child : Root().Children)
            if (SameText(Child->Name, Kind) && SameText(Child->AttributeValue("id"), Id))
                return Child.get();
        return nullptr;
    }

    // Returns the first match in pre-order below Start; Start itself is never matched. The walk
    // still runs to the end, but Found is set only once.
    static const TXMLNode* FindById(const TXMLNode& Start, std::string_view Id)
    {
        const TXMLNode* Found = nullptr;
        Walk(Start, [&](const TXMLNode& N) {
            if (!Found && SameText(N.AttributeValue("id"), Id))
                Found = &N;
        });
        return Found;
    }
};

DefSkin::TState* DefSkin::S = nullptr;

TEST_F(DefSkin, ArchiveMembersCarryTheirSizesAndAreAllUsed)
{
    // The allowed set holds "interface.xml" plus, for each IMAGE, its file and the double-size
    // name, all lower-cased. Any other member in the archive fails the test.
    std::set<std::string> Referenced{"interface.xml"};
    for (const auto& Child : Root().Children)
        if (SameText(Child->Name, "IMAGE")) {
            Referenced.insert(Lower(Child->AttributeValue("file")));
            Referenced.insert(Lower(DoubleSizeName(Child->AttributeValue("file"))));
        }
    ASSERT_FALSE(S->Pack->Zip().Entries().empty());
    for (const TZIPEntry& Entry : S->Pack->Zip().Entries()) {
        // Bit 3 would defer the sizes to a data descriptor after the data.
        EXPECT_EQ(Entry.Flags & 8, 0) << Entry.FileName;
        // An entry of size zero fails the test.
        EXPECT_GT(Entry.UncompressedSize, 0u) << Entry.FileName;
        EXPECT_TRUE(Referenced.count(Lower(Entry.FileName))) << "unused member " << Entry.FileName;
    }
    EXPECT_TRUE(SameText(Root().Name, "SKIN"));
}

TEST_F(DefSkin, EveryWindowThePlayerShowsExists)
{
    // Each of the nine window ids must name a top-level WINDOW.
    for (const char* Id : {"Main", "About", "Info", "Menu", "Alert", "WebRequest", "Preferences", "AudioProps", "VideoProps"}) {
        const TXMLNode* Window = TopLevel("WINDOW", Id);
        ASSERT_NE(Window, nullptr) << Id;
        // The UI manager finds windows ignoring case but keeps them by the
        // exact id; the skin spells them as the player asks for them.
        EXPECT_EQ(Window->AttributeValue("id"), Id);
        // A missing Size parses to 0,0 and so fails the checks for a width and height above 100.
        const auto [W, H] = Numbers(Window->AttributeValue("Size"), 0, 0);
        EXPECT_GT(W, 100) << Id;
        EXPECT_GT(H, 100) << Id;
        TImagePack* Background = Area(Window->AttributeValue("BG"));
        ASSERT_NE(Background, nullptr) << Id;
        // Rounded corners: the masked split background cuts the corners at
        // the window's size and keeps its edges and middle.
        ASSERT_TRUE(Background->Masked) << Id;
        ASSERT_EQ(Background->Resize, TResizeMode::Split) << Id;
        // The shape is built at the window's design size. The checks below test the four corners
        // and the midpoints of the edges and the centre.
        const QRegion Shape = Background->CreateRegion(W, H);
        for (QPoint Corner : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(0, H - 1), QPoint(W - 1, H - 1)})
            EXPECT_FALSE(Shape.contains(Corner)) << Id << " corner " << Corner.x() << "," << Corner.y();
        for (QPoint Inside : {QPoint(W / 2, H / 2), QPoint(W / 2, 0), QPoint(0, H / 2), QPoint(W / 2, H - 1), QPoint(W - 1, H / 2)})
            EXPECT_TRUE(Shape.contains(Inside)) << Id << " point " << Inside.x() << "," << Inside.y();
    }
}

TEST_F(DefSkin, MainWindowHoldsThePlayer)
{
    const TXMLNode* Main = TopLevel("WINDOW", "Main");
    ASSERT_NE(Main, nullptr);
    // The first number of Resizer is the width of the resize band, which must be more than zero.
    EXPECT_GT(Numbers(Main->AttributeValue("Resizer"), 0, 0).first, 0);
    const auto [MinW, MinH] = Numbers(Main->AttributeValue("MinSize"), 0, 0);
    EXPECT_GT(MinW, 300);
    EXPECT_GT(MinH, 200);
    // The window's Popup attribute must name a top-level MENU.
    EXPECT_NE(TopLevel("MENU", Main->AttributeValue("Popup")), nullptr);

    struct TExpected {
        const char* Element;
        const char* Link;
    };
    const TExpected Expected[] = {
        {"TEXT", "Application.Title"}, {"BUTTON", "GUI.Minimize"}, {"BUTTON", "GUI.StayOnTop"},
        {"BUTTON", "Application.Exit"}, {"Video", "Application.VideoWindow"}, {"BUTTON", "PlayList.OpenFiles"},
        {"SHIFTBUTTON", "PlayList.Load(Prev)"}, {"BUTTON", "Application.OpenPlayPause"}, {"SHIFTBUTTON", "PlayList.Load(Next)"},
        {"SLIDER", "Player.Seek"}, {"TEXT", "Player.Position"}, {"TEXT", "Player.Duration"}, {"SLIDER", "Audio.Volume"},
        {"BUTTON", "Audio.Mute"}, {"BUTTON", "Video.FullScreen"}, {"BUTTON", "GUI.ToggleControl(PLPanel)"},
        {"BUTTON", "PlayList.Repeat"}, {"PlayList", "PlayList"}, {"BUTTON", "PlayList.Add(Files)"},
        {"BUTTON", "PlayList.Add(Dir)"}, {"BUTTON", "PlayList.Remove(Selected)"}, {"BUTTON", "PlayList.Remove(All)"},
        {"BUTTON", "PlayList.Move(Up)"}, {"BUTTON", "PlayList.Move(Down)"}, {"BUTTON", "PlayList.Sort(ByFileName)"},
        {"BUTTON", "PlayList.Sort(Shuffle)"}, {"BUTTON", "PlayList.Report"},
    };
    for (const TExpected& E : Expected) {
        bool Found = false;
        // Element names are compared ignoring case, but the link must match exactly. Any
        // descendant of Main counts.
        Walk(*Main, [&](const TXMLNode& N) { Found = Found || (SameText(N.Name, E.Element) && N.AttributeValue("Link") == E.Link); });
        EXPECT_TRUE(Found) << E.Element << " linked to " << E.Link;
    }

    const TXMLNode* Video = FindById(*Main, "Video");
    ASSERT_NE(Video, nullptr);
    // The video control's logo names a whole top-level IMAGE, not an area.
    EXPECT_NE(TopLevel("IMAGE", Video->AttributeValue("logo")), nullptr);
    // The edge panels are children of the video control, hidden until full
    // screen reveals them; the bottom one can seek and play.
    for (const char* Panel : {"LeftVideoPanel", "TopVideoPanel", "RightVideoPanel", "BottomVideoPanel"}) {
        const TXMLNode* P = FindById(*Video, Panel);
        ASSERT_NE(P, nullptr) << Panel;
        EXPECT_EQ(P->AttributeValue("Visible"), "No") << Panel;
    }
    // Bottom was found in the loop above, which would have stopped the test if it were missing.
    const TXMLNode* Bottom = FindById(*Video, "BottomVideoPanel");
    bool Seeks = false, Plays = false;
    Walk(*Bottom, [&](const TXMLNode& N) {
        Seeks = Seeks || N.AttributeValue("Link") == "Player.Seek";
        Plays = Plays || N.AttributeValue("Link") == "Application.OpenPlayPause";
    });
    EXPECT_TRUE(Seeks);
    EXPECT_TRUE(Plays);

    const TXMLNode* PLPanel = FindById(*Main, "PLPanel");
    ASSERT_NE(PLPanel, nullptr);
    bool HasResizer = false;
    // The playlist panel needs a RESIZER somewhere below it.
    Walk(*PLPanel, [&](const TXMLNode& N) { HasResizer = HasResizer || SameText(N.Name, "RESIZER"); });
    EXPECT_TRUE(HasResizer);
}

TEST_F(DefSkin, SkinShowsTheWholeVocabulary)
{
    std::set<std::string> Kinds;
    // Every element name below the root, lower-cased. The SKIN root itself is not visited by Walk.
    Walk(Root(), [&](const TXMLNode& N) { Kinds.insert(Lower(N.Name)); });
    for (const char* Kind : {"color", "font", "image", "area", "menu", "macros", "tgroup", "group", "window", "panel", "button",
                             "shiftbutton", "link", "slider", "text", "animation", "resizer", "video", "playlist"})
        EXPECT_TRUE(Kinds.count(Kind)) << Kind;
    // The tray menu offers playing, showing the player and leaving.
    const TXMLNode* Tray = TopLevel("MENU", "Tray");
    ASSERT_NE(Tray, nullptr);
    std::set<std::string> TrayLinks;
    // Only the tray menu's direct items are read; links in submenus do not count here.
    for (const auto& Item : Tray->Children)
        TrayLinks.insert(Item->AttributeValue("Link"));
    for (const char* Link : {"Application.OpenPlayPause", "PlayList.Load(Prev)", "PlayList.Load(Next)", "GUI.ShowWindow(Main)", "Application.Exit"})
        EXPECT_TRUE(TrayLinks.count(Link)) << Link;
    // A macro runs only its do1..do9 attributes.
    for (const auto& Child : Root().Children)
        if (SameText(Child->Name, "MACROS"))
            for (const TXMLAttr& A : Child->Attributes)
                if (Lower(A.Name).rfind("do", 0) == 0) {
                    // An attribute beginning with "do" in any case must be exactly three
                    // characters, ending in a digit from 1 to 9.
                    EXPECT_TRUE(A.Name.size() == 3 && A.Name[2] >= '1' && A.Name[2] <= '9') << A.Name;
                }
}

TEST_F(DefSkin, BitmapsDecodeAndAreasLieOnThem)
{
    ASSERT_FALSE(S->Images.empty());
    for (const auto& [Id, Image] : S->Images) {
        // A null bitmap means the file was missing or did not decode; the asserts stop the test at
        // the first such image.
        ASSERT_FALSE(Image.Bitmap->isNull()) << "IMAGE " << Id << " does not decode";
        for (const auto& [AreaId, Pack] : Image.Areas) {
            ASSERT_GT(Pack->FrameCount(), 0) << Id << "." << AreaId;
            for (const QRect& Frame : Pack->Frames)
                EXPECT_TRUE(Image.Bitmap->rect().contains(Frame)) << Id << "." << AreaId << " frame at " << Frame.x() << "," << Frame.y();
            if (Pack->Resize == TResizeMode::Split) {
                const QSize Size = Pack->FrameSize(0);
                // A split point must leave at least one column and one row on each side of it. For
                // a 10 x 10 frame, x and y must be 0..8.
                EXPECT_TRUE(Pack->Center.x() >= 0 && Pack->Center.x() < Size.width() - 1 && Pack->Center.y() >= 0 &&
                            Pack->Center.y() < Size.height() - 1)
                    << Id << "." << AreaId << " split point";
            }
        }
    }
}

// High-density screens draw from the double-size sheets; a window's shape
// comes from the bitmap's mask, so the double sheet must be cut exactly
// where the bitmap is: each mask pixel a 2 x 2 block of mask pixels.
TEST_F(DefSkin, DoubleSheetsFitTheirBitmapsAndTheirMasks)
{
    for (const auto& [Id, Image] : S->Images) {
        // The double sheet's size must fit the bitmap's size as FitsAsDouble defines it, before
        // any pixel below is read at double coordinates.
        ASSERT_TRUE(FitsAsDouble(Image.Bitmap->size(), Image.Double.size())) << "IMAGE " << Id;
        for (const auto& [AreaId, Pack] : Image.Areas) {
            if (!Pack->Masked)
                continue;
            // Alpha is forced to opaque on both the key and each pixel, so only RGB decides
            // whether a pixel is cut.
            const QRgb Key = ToQColor(Pack->MaskColor).rgb();
            int Mismatches = 0;
            for (const QRect& Frame : Pack->Frames)
                for (int Y = Frame.top(); Y <= Frame.bottom(); ++Y)
                    for (int X = Frame.left(); X <= Frame.right(); ++X) {
                        const bool Cut = (Image.Bitmap->pixel(X, Y) | 0xff000000) == Key;
                        // D selects the four pixels of the 2 x 2 block at 2X,2Y: the x offset is D
                        // % 2 and the y offset is D / 2. Each pixel whose cut state differs from
                        // the bitmap's counts as one mismatch.
                        for (int D = 0; D < 4; ++D)
                            Mismatches += ((Image.Double.pixel(2 * X + D % 2, 2 * Y + D / 2) | 0xff000000) == Key) != Cut;
                    }
            EXPECT_EQ(Mismatches, 0) << Id << "." << AreaId;
        }
    }
}

TEST_F(DefSkin, EveryReferenceResolves)
{
    // A colour is "#" followed by exactly six hex digits, one of the sixteen named colours in any
    // case, or the id of a top-level COLOR.
    auto IsColour = [](const std::string& Ref) {
        static const std::set<std::string> Named{"black", "maroon", "green", "olive", "navy", "purple", "teal", "gray",
                                                 "silver", "red", "lime", "yellow", "blue", "fuchsia", "aqua", "white"};
        if (!Ref.empty() && Ref[0] == '#')
            return Ref.size() == 7 && std::all_of(Ref.begin() + 1, Ref.end(), [](unsigned char C) { return std::isxdigit(C); });
        return Named.count(Lower(Ref)) || TopLevel("COLOR", Ref) != nullptr;
    };
    int Checked = 0;
    Walk(Root(), [&](const TXMLNode& N) {
        for (const TXMLAttr& A : N.Attributes) {
            const std::string Name = Lower(A.Name);
            // Empty values are skipped, so a blank attribute is neither checked nor counted.
            if (A.Value.empty())
                continue;
            // These attributes all take "Image.Area" references, and each must resolve to a
            // defined area.
            if (Name == "bg" || Name == "track" || Name == "bar" || Name == "sequence" || Name == "face" || Name == "shift_face" ||
                Name == "ctrl_face" || Name == "alt_face" || Name == "pattern") {
                EXPECT_NE(Area(A.Value), nullptr) << N.Name << " " << A.Name << "=" << A.Value;
                ++Checked;
            } else if (Name == "logo") {
                EXPECT_NE(TopLevel("IMAGE", A.Value), nullptr) << A.Value;
            } else if (Name == "font") {
                EXPECT_NE(TopLevel("FONT", A.Value), nullptr) << A.Value;
            } else if (Name == "popup") {
                EXPECT_NE(TopLevel("MENU", A.Value), nullptr) << A.Value;
            } else if (Name == "group") {
                EXPECT_NE(TopLevel("TGROUP", A.Value), nullptr) << A.Value;
            } else if (Name == "bgcolor" || Name == "fgcolor" || Name == "rgb") {
                EXPECT_TRUE(IsColour(A.Value)) << N.Name << " " << A.Name << "=" << A.Value;
            } else if (Name == "mask") {
                // A mask must be "Color," followed by a colour as IsColour accepts it.
                EXPECT_TRUE(A.Value.rfind("Color,", 0) == 0 && IsColour(A.Value.substr(6))) << A.Value;
            }
        }
    });
    // At least 51 area references must be checked, so a skin that loses most of them fails.
    EXPECT_GT(Checked, 50);
    // Skin colours must not take a named colour's id: lookups would never
    // reach them.
    for (const auto& Child : Root().Children)
        if (SameText(Child->Name, "COLOR")) {
            static const std::set<std::string> Named{"black", "maroon", "green", "olive", "navy", "purple", "teal", "gray",
                                                     "silver", "red", "lime", "yellow", "blue", "fuchsia", "aqua", "white"};
            // Ids are compared lower-cased with the same sixteen names that IsColour checks first.
            EXPECT_FALSE(Named.count(Lower(Child->AttributeValue("id")))) << Child->AttributeValue("id");
        }
}

TEST_F(DefSkin, ButtonsHaveTheFramesTheirLinksNeed)
{
    // Value entities whose Value switches the button to its second row of
    // faces.
    const std::set<std::string> TwoStates{"gui.stayontop", "audio.mute", "audio.mute0", "audio.mute1", "playlist.repeat",
                                          "application.openplaypause", "config.window.tray", "config.window.multiinstance"};
    int Buttons = 0;
    Walk(Root(), [&](const TXMLNode& N) {
        const bool Shift = SameText(N.Name, "SHIFTBUTTON");
        if (!SameText(N.Name, "BUTTON") && !Shift)
            return;
        ++Buttons;
        // Every button has its BG faces; a SHIFTBUTTON also needs its four modifier faces, and all
        // are checked alike.
        std::vector<std::string> Faces{N.AttributeValue("BG")};
        if (Shift)
            for (const char* Key : {"Face", "Shift_Face", "Ctrl_Face", "Alt_Face"})
                Faces.push_back(N.AttributeValue(Key));
        // Two-state links need two rows of four faces, 8 frames; any other link needs one row, 4
        // frames.
        const int Needed = TwoStates.count(Lower(GetLinkName(N.AttributeValue("Link")))) ? 8 : 4;
        for (const std::string& Ref : Faces) {
            TImagePack* Pack = Area(Ref);
            ASSERT_NE(Pack, nullptr) << N.AttributeValue("id") << " " << Ref;
            EXPECT_GE(Pack->FrameCount(), Needed) << N.AttributeValue("id") << " " << Ref;
            // Frames come in whole rows of four: normal, hover, pressed and disabled.
            EXPECT_EQ(Pack->FrameCount() % 4, 0) << Ref;
            // The control is as large as its faces, so nothing is cut.
            const auto [W, H] = Numbers(N.AttributeValue("Size"), Pack->FrameSize(0).width(), Pack->FrameSize(0).height());
            EXPECT_EQ(QSize(W, H), Pack->FrameSize(0)) << N.AttributeValue("id");
            // Hover, pressed and disabled each look different from normal.
            const QImage Normal = Pack->FrameBitmap(0);
            for (int Face = 1; Face < 4; ++Face)
                EXPECT_NE(Normal, Pack->FrameBitmap(Face)) << Ref << " face " << Face;
        }
    });
    // At least 41 buttons must be found, so a broken walk cannot pass with nothing checked.
    EXPECT_GT(Buttons, 40);
}

TEST_F(DefSkin, SlidersFitTheirThumbs)
{
    Walk(Root(), [&](const TXMLNode& N) {
        if (!SameText(N.Name, "SLIDER"))
            return;
        // Both references must resolve strictly; a slider with a missing track or thumb stops at
        // the assert.
        TImagePack* Track = Area(N.AttributeValue("Track"));
        TImagePack* Thumb = Area(N.AttributeValue("Bar"));
        ASSERT_NE(Track, nullptr);
        ASSERT_NE(Thumb, nullptr);
        // Thumbs are drawn at their own size: a thumb that stretched
        // would be handed a wrong rectangle.
        EXPECT_EQ(Thumb->Resize, TResizeMode::None) << N.AttributeValue("id");
        EXPECT_EQ(Track->Resize, TResizeMode::Split) << N.AttributeValue("id");
        // A missing Size parses to 0, which fails against any thumb.
        const auto [W, H] = Numbers(N.AttributeValue("Size"), 0, 0);
        const bool Vertical = SameText(N.AttributeValue("Axis"), "Y");
        if (Vertical)
            EXPECT_EQ(W, Thumb->FrameSize(0).width()) << N.AttributeValue("id");  // the thumb is drawn at the left edge
        else
            EXPECT_EQ(H, Thumb->FrameSize(0).height()) << N.AttributeValue("id");
    });
}

TEST_F(DefSkin, TimeFontHasAGlyphForEverySymbol)
{
    const TXMLNode* Font = TopLevel("FONT", "Time");
    ASSERT_NE(Font, nullptr);
    TImagePack* Pattern = Area(Font->AttributeValue("Pattern"));
    ASSERT_NE(Pattern, nullptr);
    const std::string Symbols = Font->AttributeValue("Symbols");
    ASSERT_FALSE(Symbols.empty());
    // A fresh pack over the same bitmap, holding only the pattern's first frame, is split so the
    // glyphs can be measured.
    TImagePack Glyphs(Pattern->Bitmap);
    Glyphs.Frames = {Pattern->Frames.front()};
    Glyphs.SplitGlyphs();
    // After the split, frame 0 stays and one frame follows for each symbol, so the glyph of
    // Symbols[I] is Frames[I + 1].
    ASSERT_EQ(Glyphs.FrameCount(), static_cast<int>(Symbols.size()) + 1);
    int DigitWidth = -1;
    for (size_t I = 0; I < Symbols.size(); ++I) {
        const QRect& G = Glyphs.Frames[I + 1];
        // Each glyph is two rows shorter than the pattern frame.
        EXPECT_EQ(G.height(), Pattern->FrameSize(0).height() - 2);
        EXPECT_GT(G.width(), 2) << "glyph of '" << Symbols[I] << "'";
        if (std::isdigit(static_cast<unsigned char>(Symbols[I]))) {
            if (DigitWidth < 0)
                DigitWidth = G.width();
            EXPECT_EQ(G.width(), DigitWidth) << "digit " << Symbols[I];  // a running clock must not jitter
        }
    }
    // Everything a position or duration text can hold has its own glyph.
    for (char C : std::string("0123456789:-"))
        EXPECT_NE(Symbols.find(C), std::string::npos) << C;
    // Time texts are wide enough for "10:00:00".
    const int Needed = 6 * (DigitWidth + 1) + 2 * (Glyphs.FrameSize(static_cast<int>(Symbols.find(':')) + 1).width() + 1) - 1;
    // Needed covers "10:00:00": six digits and two colons, each with a one-pixel gap, less the
    // last gap. For example, digits 7 wide and a colon 3 wide give 6 × 8 + 2 × 4 - 1 = 55.
    Walk(Root(), [&](const TXMLNode& N) {
        if (SameText(N.Name, "TEXT") && SameText(N.AttributeValue("Font"), "Time")) {
            // Only the first number of Size, the width, is compared; a TEXT without a Size parses
            // to 0 and fails.
            EXPECT_GE(Numbers(N.AttributeValue("Size"), 0, 0).first, Needed) << N.AttributeValue("id");
        }
    });
}

TEST_F(DefSkin, EveryLinkNamesACommand)
{
    // Every name must be one the program registers (the catalogue of link
    // names); names known to do nothing have no place in the built-in skin.
    auto Known = [](const std::string& Link) {
        // A link passes only when the catalogue knows it and its kind is not Reserved.
        const TLinkInfo* Info = FindLink(Link);
        return Info && Info->Kind != TLinkKind::Reserved;
    };
    std::set<std::string> Captions;
    for (const std::string& Line : S->Language.Lines())
        Captions.insert(Lower(GetLinkName(Line.substr(0, Line.find('=')))));

    auto Check = [&](const std::string& Link, const std::string& Where) {
        const std::string Name = Lower(GetLinkName(Link));
        const std::string Param = GetLinkParam(Link);
        EXPECT_TRUE(Known(Link)) << Where << ": " << Link;
        // ShowWindow always needs a window. HideWindow needs one only when it has a parameter,
        // because without one it acts on its own window.
        if (Name == "gui.showwindow" || (Name == "gui.hidewindow" && !Param.empty())) {
            EXPECT_NE(TopLevel("WINDOW", Param), nullptr) << Where << ": " << Link;
        }
        if (Name == "gui.togglecontrol") {
            // The parameter must be the id of a control somewhere inside Main.
            EXPECT_NE(FindById(*TopLevel("WINDOW", "Main"), Param), nullptr) << Link;
        }
        if (Name == "application.runmacros") {
            EXPECT_NE(TopLevel("MACROS", Param), nullptr) << Link;
        }
    };
    int Links = 0;
    Walk(Root(), [&](const TXMLNode& N) {
        if (SameText(N.Name, "MENU") || SameText(N.Name, "ITEM"))
            return;  // menus below
        for (const TXMLAttr& A : N.Attributes) {
            const std::string Name = Lower(A.Name);
            // These attributes hold commands: a control's link and entity links, its shift, ctrl
            // and alt entity links, and each "do" attribute of a MACROS element.
            const bool IsLink = Name == "link" || Name == "entity" || Name == "shift_entity" || Name == "ctrl_entity" ||
                                Name == "alt_entity" || (SameText(N.Name, "MACROS") && Name.rfind("do", 0) == 0);
            if (IsLink && !A.Value.empty()) {
                Check(A.Value, N.Name + " " + N.AttributeValue("id"));
                ++Links;
            }
        }
    });
    // More than 80 links must be checked, so a walk that finds too few fails.
    EXPECT_GT(Links, 80);

    // Menu items are captioned by the language text of their link: every
    // one must have an entry. A submenu's heading may be a caption-only key.
    std::function<void(const TXMLNode&)> Items = [&](const TXMLNode& Menu) {
        for (const auto& Item : Menu.Children) {
            const std::string Link = Item->AttributeValue("Link");
            if (!Link.empty()) {
                // Only leaf items run a command and are checked against the catalogue. An item
                // with children just needs its link to have a caption.
                if (Item->Children.empty())
                    Check(Link, "menu item");
                // A translation that comes back as the link in angle brackets counts as no
                // language entry.
                EXPECT_NE(S->Language.Translate(Link), "<" + Link + ">") << "menu caption " << Link;
            } else {
                EXPECT_TRUE(Item->Children.empty()) << "a submenu needs a link for its caption";
            }
            // Submenus are walked at any depth by the same function.
            Items(*Item);
        }
    };
    for (const auto& Child : Root().Children)
        if (SameText(Child->Name, "MENU"))
            Items(*Child);
}

// The default key map's commands, in the sections the program consults,
// are names of the catalogue: a misspelt command would silently do nothing.
TEST_F(DefSkin, KeyMapNamesOnlyCatalogueLinks)
{
    TKeyboardManager Keys;
    auto Map = OpenResource("Keyboard");
    ASSERT_NE(Map, nullptr);
    Keys.LoadFromStream(Map.get());
    int Checked = 0;
    for (const TKeyBinding& Binding : Keys.Bindings()) {
        // Only the Main and "*" sections are checked, and each of their commands must be in the
        // catalogue.
        if (Binding.Section != "Main" && Binding.Section != "*")
            continue;  // "System" is kept but never consulted
        EXPECT_NE(FindLink(Binding.Right), nullptr) << Binding.Section << ": " << Binding.Left << " ~ " << Binding.Right;
        ++Checked;
    }
    // More than 60 bindings must be checked, so a key map that failed to load cannot pass.
    EXPECT_GT(Checked, 60);
    // Esc closes the window it is pressed in, and ends the program from Main.
    EXPECT_EQ(Keys.FindCommand("*", "Esc"), "GUI.HideWindow");
    EXPECT_EQ(Keys.FindCommand("Main", "Esc"), "Application.Exit");
}

// Controls placed by position and size (anchors and alignment as the
// skinned controls apply them) stay inside their parents at the window's
// design size; aligned panels never overlap.
TEST_F(DefSkin, ControlsFitTheirWindows)
{
    // Lays out each window's controls from their attributes and records every control that does
    // not fit inside its parent's rectangle.
    struct TChecker {
        const TXMLNode& Root;
        std::vector<std::string> Problems;

        const TXMLNode* Template(const std::string& Id) const
        {
            for (const auto& Child : Root.Children)
                if (SameText(Child->Name, "TGROUP") && SameText(Child->AttributeValue("id"), Id))
                    return Child.get();
            return nullptr;
        }
        // The control's own attribute wins; an empty one falls back to the TGROUP template's
        // value.
        static std::string Attr(const TXMLNode& E, const TXMLNode& S, const char* Key)
        {
            const std::string Own = S.AttributeValue(Key);
            return Own.empty() ? E.AttributeValue(Key) : Own;
        }
        void Children(const TXMLNode& Parent, QSize Size, const std::string& Path)
        {
            // Free is what is left of the parent after aligned children have taken their edges.
            QRect Free(QPoint(0, 0), Size);
            // The passes run in the order TOP, BOTTOM, LEFT, RIGHT, CLIENT. The last pass, with an
            // empty name, takes every control whose Align is none of these, so edge panels claim
            // space before the client and free controls are placed.
            for (const char* Align : {"TOP", "BOTTOM", "LEFT", "RIGHT", "CLIENT", ""})
                for (const auto& Child : Parent.Children) {
                    if (SameText(Child->Name, "AREA") || SameText(Child->Name, "ITEM"))
                        continue;
                    const TXMLNode* E = Child.get();
                    // A GROUP that names an existing TGROUP is laid out from the template, with
                    // the group's own attributes overriding it.
                    if (SameText(Child->Name, "GROUP") && Template(Child->AttributeValue("group")))
                        E = Template(Child->AttributeValue("group"));
                    const std::string A = Lower(Attr(*E, *Child, "Align"));
                    if (A != Lower(Align) && !(std::string(Align).empty() && A != "top" && A != "bottom" && A != "left" && A != "right" && A != "client"))
                        continue;
                    const auto [X0, Y0] = Numbers(Attr(*E, *Child, "Pos"), 5, 5);
                    auto [W0, H0] = Numbers(Attr(*E, *Child, "Size"), 5, 5);
                    // With no Size, the control takes the size of its BG's first frame, as a
                    // button does.
                    if (Attr(*E, *Child, "Size").empty() && Area(Attr(*E, *Child, "BG"))) {
                        W0 = Area(Attr(*E, *Child, "BG"))->FrameSize(0).width();
                        H0 = Area(Attr(*E, *Child, "BG"))->FrameSize(0).height();
                    }
                    // Negative positions count from the far edge; in a 300-wide parent, Pos -50
                    // gives 250.
                    const int L = X0 < 0 ? Size.width() + X0 : X0, T = Y0 < 0 ? Size.height() + Y0 : Y0;
                    // Sizes of zero or less stretch to the far edge less that amount. With L = 10
                    // in 300 pixels, Size 0 gives 290 and Size -5 gives 285.
                    QRect R(L, T, W0 <= 0 ? Size.width() + W0 - L : W0, H0 <= 0 ? Size.height() + H0 - T : H0);
                    if (A == "top") {
                        R = QRect(Free.left(), Free.top(), Free.width(), R.height());
                        Free.setTop(Free.top() + R.height());
                    } else if (A == "bottom") {
                        // A bottom panel takes the lowest R.height() rows still free, and Free
                        // then ends just above it.
                        R = QRect(Free.left(), Free.bottom() + 1 - R.height(), Free.width(), R.height());
                        Free.setBottom(Free.bottom() - R.height());
                    } else if (A == "left") {
                        R = QRect(Free.left(), Free.top(), R.width(), Free.height());
                        Free.setLeft(Free.left() + R.width());
                    } else if (A == "right") {
                        R = QRect(Free.right() + 1 - R.width(), Free.top(), R.width(), Free.height());
                        Free.setRight(Free.right() - R.width());
                    } else if (A == "client") {
                        R = Free;
                    }
                    const std::string Name = Path + "/" + Attr(*E, *Child, "id");
                    // Aligned rectangles come from Free, so they stay inside their parent unless
                    // the panels before them have used the space up.
                    if (R.isEmpty() || !QRect(QPoint(0, 0), Size).contains(R))
                        Problems.push_back(Name + " lies outside its parent");
                    // Children are laid out inside this control's own size: first the template's
                    // children, then the group's own children.
                    Children(*E, R.size(), Name);
                    if (E != Child.get())
                        Children(*Child, R.size(), Name);
                }
        }
    } Checker{Root(), {}};
    for (const auto& Child : Root().Children)
        if (SameText(Child->Name, "WINDOW")) {
            // A window without a Size is checked at 100 x 100.
            const auto [W, H] = Numbers(Child->AttributeValue("Size"), 100, 100);
            Checker.Children(*Child, QSize(W, H), Child->AttributeValue("id"));
            // The main window's resize band stays free of controls.
            if (SameText(Child->AttributeValue("id"), "Main")) {
                const TXMLNode* Body = FindById(*Child, "Body");
                ASSERT_NE(Body, nullptr);
                const int Band = Numbers(Child->AttributeValue("Resizer"), 0, 0).first;
                // Body starts Band pixels in and ends Band pixels short on each side, so the band
                // round the edge holds no control.
                EXPECT_EQ(Numbers(Body->AttributeValue("Pos"), 0, 0), std::make_pair(Band, Band));
                EXPECT_EQ(Numbers(Body->AttributeValue("Size"), 0, 0), std::make_pair(-Band, -Band));
            }
        }
    for (const std::string& Problem : Checker.Problems)
        ADD_FAILURE() << Problem;
}

}  // namespace
