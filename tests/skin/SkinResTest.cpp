// Skin resources loaded from small skin descriptions with generated
// bitmaps: colours, image areas, fonts, menus and macros.
#include "SkinTestUtil.h"

#include "Entities.h"
#include "Keyboard.h"
#include "Language.h"
#include "ZipWriter.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Collects the names of the links it is executed for.
struct TRecorder {
    // Names of the senders in the order their events fired, so a test can check both which links
    // ran and in what order.
    std::vector<std::string> Names;
    // Bound as an entity's event through TEntityEvent, it records the firing entity's Name, for
    // example "Player.Play".
    void Handle(TEntityHolder* Sender) { Names.push_back(Sender->Name); }
};

// Each test gets fresh entity, keyboard and language managers and an in-memory folder pack, then
// loads a skin against them.
class SkinResTest : public ::testing::Test {
protected:
    // Widgets, fonts and menus need the application object to exist before any resource is built.
    void SetUp() override { TestApp(); }

    // Parses Xml and loads a new resource manager from its root, using the fixture's managers and
    // Pack. Members must be added to Pack before this call. A second call replaces both the tree
    // and the manager, so a reference returned by an earlier call must not be used after it.
    TSkinResManager& Load(const std::string& Xml)
    {
        // The tree is kept in the fixture because the manager is loaded from its root, and the
        // test keeps using the result after Load returns.
        FTree = ParseSkin(Xml);
        FManager = std::make_unique<TSkinResManager>(&Entities, &Keyboard, &Language);
        FManager->Load(FTree->Root(), &Pack);
        return *FManager;
    }

    TEntityManager Entities;
    TKeyboardManager Keyboard;
    TLanguageManager Language;
    // Acts as a folder: a member that was never added opens as no stream at all.
    TMemPack Pack;

private:
    // Both members are owned here so the tree and the manager that Load returns by reference live
    // until the fixture is destroyed.
    std::unique_ptr<TXMLTree> FTree;
    std::unique_ptr<TSkinResManager> FManager;
};

TEST_F(SkinResTest, NamedColoursComeFirstAndShadowSkinColours)
{
    // The six COLOR elements add six resources after the sixteen built-in colours, and the WINDOW
    // adds none.
    TSkinResManager& Res = Load(R"(<SKIN>
        <COLOR id="White" RGB="#E0E0E0"/>
        <COLOR id="Panel" RGB="#CECAA4"/>
        <COLOR id="Bad" RGB="#GGHHII"/>
        <COLOR id="NoRgb"/>
        <COLOR id="Short" RGB="#FF"/>
        <COLOR id="Long" RGB="x1234567"/>
        <WINDOW id="Main"/>
    </SKIN>)");
    // Resources 0 to 15 are the built-in colours, so the skin's own White is a later entry.
    ASSERT_EQ(Res.Resources.size(), 16u + 6u);
    EXPECT_EQ(Res.Resources[0]->Id, "Black");
    EXPECT_EQ(Res.Resources[15]->Id, "White");
    // Each name is looked up without case, and built-in names win over skin colours, so "White"
    // stays 255,255,255 although the skin defines #E0E0E0. A malformed "#" value, a lone "#", or a
    // skin colour whose RGB is bad or absent gives red. An unknown or empty name gives black.
    // "#FF" fills only the blue, and "x1234567" reads as 12,34,56.
    struct TCase {
        const char* Name;
        TColor Expected;
    } Cases[] = {
        {"#CECAA4", RGBColor(0xCE, 0xCA, 0xA4)}, {"#zzzzzz", RGBColor(255, 0, 0)}, {"Nothing", RGBColor(0, 0, 0)},
        {"lime", RGBColor(0, 255, 0)},           {"White", RGBColor(255, 255, 255)}, {"panel", RGBColor(0xCE, 0xCA, 0xA4)},
        {"Bad", RGBColor(255, 0, 0)},            {"NoRgb", RGBColor(255, 0, 0)},  {"Short", RGBColor(0, 0, 0xFF)},
        {"Long", RGBColor(0x12, 0x34, 0x56)},    {"#", RGBColor(255, 0, 0)},      {"", RGBColor(0, 0, 0)},
        {"Fuchsia", RGBColor(255, 0, 255)},      {"NAVY", RGBColor(0, 0, 0x80)},
    };
    // The name is streamed into any failure so one table row can be told from another.
    for (const TCase& C : Cases)
        EXPECT_EQ(Res.ColorByName(C.Name), C.Expected) << C.Name;
    // Red sits in the low byte.
    EXPECT_EQ(Res.ColorByName("#CECAA4"), 0xA4CACEu);
}

// Every pixel encodes its own place: red is X mod 256, green is Y mod 256 and blue is 7. A pixel
// read back from a loaded bitmap therefore shows where it came from; for example, (5,3) gives
// qRgb(5,3,7).
QImage Gradient(int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X)
            Image.setPixel(X, Y, qRgb(X % 256, Y % 256, 7));
    return Image;
}

// The double-size picture of an IMAGE: "name@2x.ext" beside "name.ext", in
// a folder (names exact, as the file system has them) or a ZIP archive
// (names ignoring case), taken only when it is exactly twice the bitmap.
TEST(SkinResDouble, TheDoublePictureIsFoundBesideTheBitmap)
{
    TestApp();
    // Plain is 6x4 and Twice is exactly 12x8, while Same repeats 6x4 so that a double of the wrong
    // size can be tried.
    const std::string Plain = EncodeImage(Gradient(6, 4), "PNG");
    const std::string Twice = EncodeImage(Gradient(12, 8), "PNG");
    const std::string Same = EncodeImage(Gradient(6, 4), "PNG");
    struct TCase {
        const char* What;
        bool Zip;
        const char* File;  // the IMAGE's file attribute
        std::vector<std::pair<std::string, std::string>> Members;
        bool Found;
    };
    // The folder cases need both files and exact-case names. The ZIP cases match names without
    // case, even in the folder part, and refuse a 13x8 double.
    const TCase Cases[] = {
        {"folder, both", false, "bg.png", {{"bg.png", Plain}, {"bg@2x.png", Twice}}, true},
        {"folder, no double", false, "bg.png", {{"bg.png", Plain}}, false},
        {"folder, in a subfolder", false, "img/bg.png", {{"img/bg.png", Plain}, {"img/bg@2x.png", Twice}}, true},
        {"folder, dotted folder name", false, "my.skin/bg", {{"my.skin/bg", Plain}, {"my.skin/bg@2x", Twice}}, true},
        {"folder, other case", false, "bg.png", {{"bg.png", Plain}, {"BG@2X.PNG", Twice}}, false},
        {"folder, double without bitmap", false, "bg.png", {{"bg@2x.png", Twice}}, false},
        {"folder, double of the same size", false, "bg.png", {{"bg.png", Plain}, {"bg@2x.png", Same}}, false},
        {"folder, double unreadable", false, "bg.png", {{"bg.png", Plain}, {"bg@2x.png", "not a picture"}}, false},
        {"zip, both", true, "bg.png", {{"bg.png", Plain}, {"bg@2x.png", Twice}}, true},
        {"zip, other case", true, "Img/BG.png", {{"img/bg.png", Plain}, {"IMG/bg@2X.PNG", Twice}}, true},
        {"zip, no double", true, "bg.png", {{"bg.png", Plain}}, false},
        {"zip, double of another size", true, "bg.png", {{"bg.png", Plain}, {"bg@2x.png", EncodeImage(Gradient(13, 8), "PNG")}}, false},
    };
    for (const TCase& C : Cases) {
        // Every case builds both a folder pack and a stored ZIP from the same members, so only
        // C.Zip decides which one the manager reads.
        TMemPack Folder;
        TMemoryStream Archive;
        {
            TZipWriter Writer(&Archive);
            for (const auto& [Name, Bytes] : C.Members) {
                Folder.Add(Name, Bytes);
                Writer.AddMember(Name, Bytes, TZipMethod::Stored);
            }
            // The writer's scope closes after Finish so the archive is complete before it is read.
            Writer.Finish();
        }
        // Rewound so that reading starts at the first byte rather than where writing stopped.
        Archive.Seek(0, TSeekOrigin::Begin);
        TZIPStrPack Zip(&Archive);
        auto Tree = ParseSkin(std::string(R"(<SKIN><IMAGE id="Bg" file=")") + C.File +
                              R"("><AREA id="A" pos="1,1" size="2,2"/></IMAGE></SKIN>)");
        TSkinResManager Res;
        Res.ReadDoubles = true;  // the test's screen has ratio 1
        // The cast gives both branches of the conditional one pointer type.
        Res.Load(Tree->Root(), C.Zip ? static_cast<TStreamPack*>(&Zip) : &Folder);
        auto* Image = static_cast<TSkinResImage*>(Res.FindResource(TSkinResKind::Image, "Bg"));
        ASSERT_NE(Image, nullptr) << C.What;
        EXPECT_EQ(Image->Double != nullptr, C.Found) << C.What;
        // Packs[0] is the whole bitmap and Packs[1] is the area A, whether or not a double was
        // found.
        ASSERT_EQ(Image->Packs.size(), 2u) << C.What << ": the bitmap's areas are there either way";
        // The area shares its image's double, so the two are both null or both point at the same
        // picture.
        EXPECT_EQ(Image->Packs[1]->Double, Image->Double) << C.What;
        // (11,7) is the bottom-right pixel of the 12x8 double, which Gradient paints as
        // qRgb(11,7,7). This proves the double's own pixels were read.
        if (Image->Double)
            EXPECT_EQ(Image->Double->pixel(11, 7), qRgb(11, 7, 7)) << C.What;
    }
    // At ratio 1 nothing draws from them: they are not read.
    TMemPack Folder;
    Folder.Add("bg.png", Plain);
    Folder.Add("bg@2x.png", Twice);
    auto Tree = ParseSkin(R"(<SKIN><IMAGE id="Bg" file="bg.png"/></SKIN>)");
    TSkinResManager Res;
    Res.Load(Tree->Root(), &Folder);
    auto* Image = static_cast<TSkinResImage*>(Res.FindResource(TSkinResKind::Image, "Bg"));
    ASSERT_NE(Image, nullptr);
    EXPECT_EQ(Image->Double, nullptr);
}

TEST_F(SkinResTest, AreasCutFramesOnePixelApart)
{
    // EncodeImage's default format makes this a BMP member.
    Pack.Add("main.bmp", EncodeImage(Gradient(300, 200)));
    TSkinResManager& Res = Load(R"(<SKIN><IMAGE id="Main" file="main.bmp">
        <AREA id="Col" repeat="1,8" pos="1,1" size="21,21"/>
        <AREA id="Grid" Repeat="4,2" Pos="220,42" Size="40,40"/>
        <AREA id="Plain"/>
        <AREA id="Frame" resize="Split" size="18,12" mask="Color,Lime"/>
        <AREA id="Centred" resize="split" size="18,12" center="4,x"/>
        <AREA id="Single" mask="Single" resize="Tile"/>
        <AREA id="Str" resize="Stretch" repeat="0,3"/>
        <Area id="Odd" resize="Bogus" mask="Colour,Lime"/>
        <NOTAREA id="Other"/>
    </IMAGE></SKIN>)");
    // Looked up as "main" for the id "Main", because resource ids match without case.
    auto* Image = static_cast<TSkinResImage*>(Res.FindResource(TSkinResKind::Image, "main"));
    ASSERT_NE(Image, nullptr);
    // One whole-bitmap pack plus the eight elements named AREA in any case, "Area" included;
    // NOTAREA makes none. Attribute names also match without case, as Repeat, Pos and Size show.
    ASSERT_EQ(Image->Packs.size(), 9u);
    EXPECT_EQ(Image->Bitmap->size(), QSize(300, 200));
    EXPECT_EQ(Image->Bitmap->pixel(5, 3), qRgb(5, 3, 7));
    EXPECT_EQ(Image->Packs[0]->Id, "");
    EXPECT_EQ(Image->Packs[0]->Frames, std::vector<QRect>{QRect(0, 0, 300, 200)});

    const TImagePack& Col = *Image->Packs[1];
    ASSERT_EQ(Col.FrameCount(), 8);
    for (int I = 0; I < 8; ++I)
        EXPECT_EQ(Col.Frames[size_t(I)], QRect(1, 1 + 22 * I, 21, 21)) << I;
    EXPECT_EQ(Col.Frames[7].y(), 155);

    const TImagePack& Grid = *Image->Packs[2];
    ASSERT_EQ(Grid.FrameCount(), 8);
    // Grid frames run row by row over 4 columns and 2 rows, at a 41-pixel step. Frame 1 sits at x
    // 220+41 = 261, frame 4 on the second row at y 42+41 = 83, and frame 7 at x 220+3*41 = 343.
    // That last frame reaches past the 300-pixel-wide bitmap and is still kept.
    EXPECT_EQ(Grid.Frames[1].topLeft(), QPoint(261, 42));
    EXPECT_EQ(Grid.Frames[4].topLeft(), QPoint(220, 83));
    EXPECT_EQ(Grid.Frames[7], QRect(343, 83, 40, 40));

    const TImagePack& Plain = *Image->Packs[3];
    // With no attributes, an area is one 10x10 frame at the origin, not resized and not masked.
    EXPECT_EQ(Plain.Frames, std::vector<QRect>{QRect(0, 0, 10, 10)});
    EXPECT_EQ(Plain.Resize, TResizeMode::None);
    EXPECT_FALSE(Plain.Masked);

    const TImagePack& Frame = *Image->Packs[4];
    EXPECT_EQ(Frame.Resize, TResizeMode::Split);
    // The centre defaults to half the size, 18/2 and 12/2. "Split" and "split" both read as Split,
    // and Lime names the built-in green mask colour.
    EXPECT_EQ(Frame.Center, QPoint(9, 6));
    EXPECT_TRUE(Frame.Masked);
    EXPECT_EQ(Frame.MaskColor, RGBColor(0, 255, 0));

    EXPECT_EQ(Image->Packs[5]->Center, QPoint(4, 6)) << "an unparsable centre number keeps its default";

    // mask="Single" turns masking on with mask colour 0.
    const TImagePack& Single = *Image->Packs[6];
    EXPECT_TRUE(Single.Masked);
    EXPECT_EQ(Single.MaskColor, 0u);
    EXPECT_EQ(Single.Resize, TResizeMode::Tile);

    // repeat="0,3" yields no frames at all, yet the resize mode is still read.
    EXPECT_EQ(Image->Packs[7]->Resize, TResizeMode::Stretch);
    EXPECT_EQ(Image->Packs[7]->FrameCount(), 0);
    // An unknown resize word falls back to None, and the "Colour" mask spelling is not taken, so
    // the area stays unmasked.
    EXPECT_EQ(Image->Packs[8]->Resize, TResizeMode::None);
    EXPECT_FALSE(Image->Packs[8]->Masked);
}

TEST_F(SkinResTest, HugeRepeatsAreCappedAndFarFramesDropped)
{
    Pack.Add("a.bmp", EncodeImage(Gradient(4, 4)));
    TSkinResManager& Res = Load(R"(<SKIN><IMAGE id="A" file="a.bmp">
        <AREA id="Many" repeat="100000,100000" size="1,1"/>
        <AREA id="Far" repeat="3,1" pos="2147483000,0" size="1000,1"/>
    </IMAGE></SKIN>)");
    auto* Image = static_cast<TSkinResImage*>(Res.FindResource(TSkinResKind::Image, "A"));
    ASSERT_EQ(Image->Packs.size(), 3u);
    // 100000 by 100000 repeats would ask for ten billion 1x1 frames, but the count stops at
    // MaxAreaFrames.
    EXPECT_EQ(Image->Packs[1]->FrameCount(), TSkinResImage::MaxAreaFrames);
    // Far starts 647 below the int maximum 2147483647. The second frame would start at 2147483000
    // + 1001, which no longer fits an int, so only the first frame is made.
    EXPECT_EQ(Image->Packs[2]->FrameCount(), 1);
}

TEST_F(SkinResTest, ImageReferencesFallBackToTheWholeBitmapOrNone)
{
    Pack.Add("main.png", EncodeImage(Gradient(50, 40), "PNG"));
    Pack.Add("junk.bmp", "this is no picture");
    TSkinResManager& Res = Load(R"(<SKIN>
        <IMAGE id="Main" file="main.png"><AREA id="Cool" pos="2,3" size="4,5"/></IMAGE>
        <IMAGE id="Junk" file="junk.bmp"><AREA id="Cool"/></IMAGE>
        <IMAGE id="Gone" file="missing.bmp"><AREA id="Cool" size="3,3"/></IMAGE>
    </SKIN>)");
    // A reference without a dot names the whole-bitmap pack, which is 50x40 here.
    TImagePack* Whole = Res.ImageByRef("Main");
    ASSERT_NE(Whole, nullptr);
    EXPECT_EQ(Whole->Frames.front(), QRect(0, 0, 50, 40)) << "PNG members load as well as BMP";
    EXPECT_EQ(Res.ImageByRef("main.cool")->Frames.front(), QRect(2, 3, 4, 5));
    // An unknown area name, or an empty one after the dot, falls back to the whole bitmap. An
    // unknown image or an empty reference gives null.
    EXPECT_EQ(Res.ImageByRef("Main.Nothing"), Whole);
    EXPECT_EQ(Res.ImageByRef("Main."), Whole);
    EXPECT_EQ(Res.ImageByRef("Nope.Cool"), nullptr);
    EXPECT_EQ(Res.ImageByRef(""), nullptr);
    // An unreadable member: the resource stays, without packs.
    ASSERT_NE(Res.FindResource(TSkinResKind::Image, "Junk"), nullptr);
    EXPECT_EQ(Res.ImageByRef("Junk.Cool"), nullptr);
    // A member a folder does not have: empty bitmap, areas still made.
    TImagePack* Gone = Res.ImageByRef("Gone.Cool");
    ASSERT_NE(Gone, nullptr);
    EXPECT_EQ(Gone->Frames.front(), QRect(0, 0, 3, 3));
    // The whole pack of an empty bitmap is 0x0, while the area keeps its declared 3x3.
    EXPECT_EQ(Res.ImageByRef("Gone")->Frames.front(), QRect(0, 0, 0, 0));
    EXPECT_TRUE(Gone->Bitmap->isNull());
}

TEST_F(SkinResTest, AMissingMemberOfAnArchiveLeavesTheImageWithoutPacks)
{
    // true makes a missing member open as an empty stream, as a ZIP does, instead of as no stream.
    // The image then gets no packs at all, not even the whole-bitmap one.
    TMemPack Zip(true);
    const auto Tree = ParseSkin(R"(<SKIN><IMAGE id="Gone" file="missing.bmp"><AREA id="Cool"/></IMAGE></SKIN>)");
    TSkinResManager Res(&Entities);
    Res.Load(Tree->Root(), &Zip);
    ASSERT_NE(Res.FindResource(TSkinResKind::Image, "Gone"), nullptr);
    EXPECT_EQ(Res.ImageByRef("Gone.Cool"), nullptr);
    EXPECT_EQ(Res.ImageByRef("Gone"), nullptr);
}

TEST_F(SkinResTest, SystemFontsReadFamilySizeAndStyle)
{
    TSkinResManager& Res = Load(R"(<SKIN>
        <FONT id="Big" type="system" family="DejaVu Sans" size="12" style="BOLD" color="#FF0000"/>
        <FONT id="Plain" TYPE="System"/>
        <FONT id="Odd" type="System" size="abc" style="Italic"/>
        <FONT id="Pixels" type="System" size="-20"/>
    </SKIN>)");
    // Font ids match without case, and style "BOLD" sets bold whatever its case.
    TSkinResFont* Big = Res.FindFont("big");
    ASSERT_NE(Big, nullptr);
    EXPECT_TRUE(Big->IsSystem);
    EXPECT_EQ(Big->Font.family(), "DejaVu Sans");
    EXPECT_EQ(Big->Font.pointSize(), 12);
    EXPECT_TRUE(Big->Font.bold());
    // A missing size, or one that is not a number, gives 8 points.
    EXPECT_EQ(Res.FindFont("Plain")->Font.pointSize(), 8);
    EXPECT_FALSE(Res.FindFont("Plain")->Font.bold());
    EXPECT_EQ(Res.FindFont("Odd")->Font.pointSize(), 8);
    EXPECT_FALSE(Res.FindFont("Odd")->Font.italic());
    // A negative size is taken as a pixel size, so -20 gives 20 pixels.
    EXPECT_EQ(Res.FindFont("Pixels")->Font.pixelSize(), 20);

    // Measured with the font's own metrics, drawn from the rectangle's corner.
    QImage Canvas(100, 30, QImage::Format_RGB32);
    Canvas.fill(Qt::white);
    QPainter Painter(&Canvas);
    // The width must equal Qt's own metrics for this font on the painter's device.
    EXPECT_EQ(Big->TextWidth(Painter, "Hello"), QFontMetrics(Big->Font, &Canvas).horizontalAdvance("Hello"));
    Painter.setPen(Qt::black);
    Big->DrawText(Painter, QRect(50, 5, 20, 20), "WWWW");
    Painter.end();
    // Every non-white pixel is sorted by column: left of the rectangle (x < 50), inside it (50 to
    // 69) or right of it (x >= 70).
    bool InkLeft = false, InkInside = false, InkRight = false;
    for (int Y = 0; Y < 30; ++Y)
        for (int X = 0; X < 100; ++X)
            if (Canvas.pixel(X, Y) != qRgb(255, 255, 255))
                (X < 50 ? InkLeft : X < 70 ? InkInside : InkRight) = true;
    EXPECT_TRUE(InkInside);
    EXPECT_FALSE(InkLeft);
    EXPECT_FALSE(InkRight) << "clipped to the rectangle";
}

// A glyph strip: glyph 1 red, 3 columns; glyph 2 blue, 2 columns; glyph
// rows 0..2, a separator row 3, the marker row 4 reading AAABAAB.
QImage GlyphStrip()
{
    QImage Strip(7, 5, QImage::Format_RGB32);
    Strip.fill(qRgb(255, 255, 255));
    for (int Y = 0; Y < 3; ++Y) {
        for (int X = 0; X < 3; ++X)
            Strip.setPixel(X, Y, qRgb(255, 0, 0));
        for (int X = 4; X < 6; ++X)
            Strip.setPixel(X, Y, qRgb(0, 0, 255));
    }
    const QRgb A = qRgb(0, 0, 0), B = qRgb(0, 255, 0);
    // The glyph frames the test expects, (0,0,3,3) and (4,0,2,3), are the runs of A markers
    // between the B columns. They are three rows high, so the separator row and the marker row are
    // left out.
    const QRgb Markers[7] = {A, A, A, B, A, A, B};
    for (int X = 0; X < 7; ++X)
        Strip.setPixel(X, 4, Markers[X]);
    return Strip;
}

TEST_F(SkinResTest, BitmapFontsDrawGlyphsOnePixelApartAndMeasureTheSameWay)
{
    Pack.Add("font.bmp", EncodeImage(GlyphStrip()));
    TSkinResManager& Res = Load(R"(<SKIN>
        <IMAGE id="Fnt" file="font.bmp"><AREA id="Strip" size="7,5"/></IMAGE>
        <FONT id="Digits" symbols="ab" pattern="Fnt.Strip"/>
        <FONT id="NoPattern" symbols="ab" pattern="Nothing.Here"/>
        <FONT id="Repeat" symbols="aba" pattern="Fnt.Strip"/>
    </SKIN>)");
    TSkinResFont* Font = Res.FindFont("Digits");
    ASSERT_NE(Font, nullptr);
    EXPECT_FALSE(Font->IsSystem);
    ASSERT_NE(Font->Pattern, nullptr);
    ASSERT_GE(Font->Pattern->FrameCount(), 3);
    // Glyph numbers start at 1, so frames 1 and 2 hold the two glyphs.
    EXPECT_EQ(Font->Pattern->Frames[1], QRect(0, 0, 3, 3));
    EXPECT_EQ(Font->Pattern->Frames[2], QRect(4, 0, 2, 3));
    EXPECT_EQ(Font->GlyphIndex(U'a'), 1);
    EXPECT_EQ(Font->GlyphIndex(U'b'), 2);
    // A character that is not among the symbols uses glyph 1.
    EXPECT_EQ(Font->GlyphIndex(U'?'), 1);
    EXPECT_EQ(Res.FindFont("Repeat")->GlyphIndex(U'a'), 3) << "the last occurrence counts";

    QImage Canvas(20, 3, QImage::Format_RGB32);
    Canvas.fill(qRgb(0, 0, 0));
    QPainter Painter(&Canvas);
    // "b", then "a", then "?" (not in the symbols: glyph 1).
    EXPECT_EQ(Font->TextWidth(Painter, "ba?"), (2 + 1) + (3 + 1) + (3 + 1));
    // Empty text measures 0.
    EXPECT_EQ(Font->TextWidth(Painter, ""), 0);
    Font->DrawText(Painter, QRect(0, 0, 20, 3), "ba?");
    Painter.end();
    const QRgb Red = qRgb(255, 0, 0), Blue = qRgb(0, 0, 255), Black = qRgb(0, 0, 0);
    // Row 1 crosses every glyph: b in blue at 0 to 1, a in red at 3 to 5, and ? as glyph 1 in red
    // at 7 to 9. The gap after each glyph, and everything from x 10 on, keep the canvas's black,
    // matching the width of 11 from TextWidth.
    const QRgb Row[12] = {Blue, Blue, Black, Red, Red, Red, Black, Red, Red, Red, Black, Black};
    for (int X = 0; X < 12; ++X)
        EXPECT_EQ(Canvas.pixel(X, 1), Row[X]) << X;

    TSkinResFont* Bare = Res.FindFont("NoPattern");
    // A pattern naming an unknown image leaves the font without a pattern, and it then measures 0.
    EXPECT_EQ(Bare->Pattern, nullptr);
    QImage Other(4, 4, QImage::Format_RGB32);
    QPainter OtherPainter(&Other);
    EXPECT_EQ(Bare->TextWidth(OtherPainter, "ab"), 0);
    Bare->DrawText(OtherPainter, QRect(0, 0, 4, 4), "ab");  // nothing to draw with, nothing drawn
}

TEST_F(SkinResTest, MenusBuildSeparatorsAndSubmenusAndFollowLanguageAndKeys)
{
    // Entity.Player.Play gives the caption used while building. The plain Player.Play and
    // GUI.StayOnTop keys give the captions after Popup.
    TMemoryStream Lang("Entity.Player.Play=Play it\r\nPlayer.Play=Play\r\nApplication=Application\r\n"
                       "GUI.StayOnTop=Stay On Top\r\n");
    Language.LoadFromStream(&Lang);
    // Two sections: Main binds Space and Ctrl+T, while Other binds F1 to Application.
    TMemoryStream Keys("<Main>\r\nSpace~Player.Play\r\nCtrl+T~GUI.StayOnTop\r\n<Other>\r\nF1~Application\r\n");
    Keyboard.LoadFromStream(&Keys);
    TSkinResManager& Res = Load(R"(<SKIN>
        <COLOR id="Panel" RGB="#CECAA4"/>
        <MENU id="Main" BGColor="Panel">
            <ITEM link="Player.Play"/>
            <ITEM/>
            <SEP/>
            <ITEM link="Application">
                <ITEM link="GUI.StayOnTop"/>
                <ITEM link="Application.Exit"/>
            </ITEM>
        </MENU>
        <MENU id="Plain"><ITEM link="Player.Play"/></MENU>
    </SKIN>)");
    TSkinResMenu* Menu = Res.FindMenu("main");
    ASSERT_NE(Menu, nullptr);
    const QList<QAction*> Items = Menu->Menu->actions();
    // Four items: the linked Play, the link-less ITEM and the SEP (both separators), and
    // Application with its two-item submenu.
    ASSERT_EQ(Items.size(), 4);
    auto Item = [](QAction* Action) { return dynamic_cast<TEntMenuItem*>(Action); };
    EXPECT_EQ(Item(Items[0])->Link, "Player.Play");
    EXPECT_EQ(Items[0]->text(), "Play it") << "built with the caption of Entity.<link>";
    EXPECT_TRUE(Item(Items[1])->IsSeparator());
    EXPECT_TRUE(Items[1]->isSeparator());
    EXPECT_TRUE(Item(Items[2])->IsSeparator()) << "any element name makes an item";
    QMenu* Submenu = Items[3]->menu();
    ASSERT_NE(Submenu, nullptr);
    ASSERT_EQ(Submenu->actions().size(), 2);
    // With no language entry, the caption is the key in angle brackets.
    EXPECT_EQ(Submenu->actions()[1]->text(), "<Entity.Application.Exit>");
    EXPECT_EQ(Items[0]->menu(), nullptr);

    // Popup sets the section to the menu's id. It then re-captions every item, submenus included,
    // from the link alone, taking shortcuts only from that section.
    Menu->Popup();
    EXPECT_EQ(Menu->Section, "Main");
    EXPECT_EQ(Items[0]->text(), "Play");
    EXPECT_EQ(Item(Items[0])->ShortcutText, "Space");
    EXPECT_EQ(Items[3]->text(), "Application");
    EXPECT_EQ(Item(Items[3])->ShortcutText, "") << "keys of other sections are not shown";
    EXPECT_EQ(Submenu->actions()[0]->text(), "Stay On Top");
    EXPECT_EQ(Item(Submenu->actions()[0])->ShortcutText, "Ctrl+T");
    EXPECT_EQ(Submenu->actions()[1]->text(), "<Application.Exit>");

    // BGColor resolves through the skin's named colours. A menu without it takes the palette's
    // Button colour.
    EXPECT_EQ(Menu->Background(QPalette()), ToQColor(RGBColor(0xCE, 0xCA, 0xA4)));
    QPalette Palette;
    Palette.setColor(QPalette::Button, QColor(1, 2, 3));
    EXPECT_EQ(Res.FindMenu("Plain")->Background(Palette), QColor(1, 2, 3));

    // Rows are measured by the skin's rule, separators 3 pixels high.
    const QFontMetrics Metrics(Menu->Menu->font());
    const QSize Row = MeasureMenuItem(Metrics, "Play", "Space");
    // Row width is the caption width + 32 + the shortcut width, and row height is the font height
    // + 7. The caption "-" marks a separator.
    EXPECT_EQ(Row, QSize(Metrics.horizontalAdvance("Play") + 32 + Metrics.horizontalAdvance("Space"), Metrics.height() + 7));
    EXPECT_EQ(MeasureMenuItem(Metrics, "-", "").height(), 3);
    EXPECT_EQ(Menu->Menu->actionGeometry(Items[0]).height(), Row.height());
    EXPECT_EQ(Menu->Menu->actionGeometry(Items[1]).height(), 3);
    // QRect::bottom is y + height - 1, so the separator row starting one below it touches the
    // first row without a gap.
    EXPECT_EQ(Menu->Menu->actionGeometry(Items[1]).y(), Menu->Menu->actionGeometry(Items[0]).bottom() + 1);
}

TEST_F(SkinResTest, MenuClicksExecuteTheirLinksOnceTheMenuHasClosed)
{
    TRecorder Recorder;
    // Play reports to Recorder each time it is executed.
    TBaseEntity Play(0, 0, 0, TEntityEvent(&Recorder, &TRecorder::Handle));
    Entities.SetEntity("Player.Play", &Play);
    TSkinResManager& Res = Load(R"(<SKIN><MENU id="M"><ITEM link="Player.Play"/><ITEM/></MENU></SKIN>)");
    const QList<QAction*> Items = Res.FindMenu("M")->Menu->actions();
    // trigger only queues the link, so nothing has run until events are processed.
    Items[0]->trigger();
    EXPECT_TRUE(Recorder.Names.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(Recorder.Names, std::vector<std::string>{"Player.Play"});
    // A link-less separator item executes nothing.
    Items[1]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Recorder.Names.size(), 1u);
    // Play is a local, so it is unregistered before it is destroyed, while the fixture's manager
    // lives on.
    Entities.SetEntity("Player.Play", static_cast<TEntity*>(nullptr));
}

TEST(SkinMenuPaint, RowsPaintTheStripTheBackgroundAndTheHighlight)
{
    TestApp();
    QPalette Palette;
    Palette.setColor(QPalette::Dark, QColor(171, 171, 171));
    Palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    Palette.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    Palette.setColor(QPalette::ButtonText, QColor(0, 0, 0));
    const QColor Background(10, 120, 10);
    QImage Canvas(120, 24, QImage::Format_RGB32);
    // Magenta shows any pixel that DrawMenuItem leaves unpainted.
    Canvas.fill(Qt::magenta);
    {
        QPainter Painter(&Canvas);
        DrawMenuItem(Painter, QRect(0, 0, 120, 24), "Caption", "Key", false, Background, Palette);
    }
    // Columns 0 to 19 are the Dark strip over the full height, and the background starts at x 20.
    EXPECT_EQ(Canvas.pixelColor(0, 0), QColor(171, 171, 171));
    EXPECT_EQ(Canvas.pixelColor(19, 23), QColor(171, 171, 171));
    EXPECT_EQ(Canvas.pixelColor(20, 0), Background);
    EXPECT_EQ(Canvas.pixelColor(119, 1), Background);
    // Caption ink starts at x = 22, the shortcut ends before x = 115.
    bool CaptionInk = false, LateInk = false, EarlyInk = false;
    for (int Y = 0; Y < 24; ++Y)
        for (int X = 20; X < 120; ++X)
            if (Canvas.pixelColor(X, Y) != Background) {
                (X < 22 ? EarlyInk : X >= 115 ? LateInk : CaptionInk) = true;
            }
    EXPECT_TRUE(CaptionInk);
    EXPECT_FALSE(EarlyInk);
    EXPECT_FALSE(LateInk);

    {
        QPainter Painter(&Canvas);
        // A highlighted row, even with no text, fills strip and background alike with Highlight.
        DrawMenuItem(Painter, QRect(0, 0, 120, 24), "", "", true, Background, Palette);
    }
    EXPECT_EQ(Canvas.pixelColor(0, 0), QColor(0, 0, 200));
    EXPECT_EQ(Canvas.pixelColor(60, 12), QColor(0, 0, 200));

    QImage Line(50, 3, QImage::Format_RGB32);
    {
        QPainter Painter(&Line);
        // A "-" row draws a Dark line on its middle row, with background above and below, while
        // the strip still covers x 5.
        DrawMenuItem(Painter, QRect(0, 0, 50, 3), "-", "", false, Background, Palette);
    }
    EXPECT_EQ(Line.pixelColor(30, 0), Background);
    EXPECT_EQ(Line.pixelColor(30, 1), QColor(171, 171, 171));
    EXPECT_EQ(Line.pixelColor(30, 2), Background);
    EXPECT_EQ(Line.pixelColor(5, 0), QColor(171, 171, 171));
}

TEST_F(SkinResTest, ADarkMenuHasReadableCaptionsAndReadableKeyNames)
{
    // The key map's own names here are NP3, Ctrl+NP+ and BackSpace.
    TMemoryStream Keys("<Main>\r\nNP3~DVD.TitleMenu\r\nCtrl+NP+~Video.ContrastUp\r\nBackSpace~Player.SeekTo(0)\r\n");
    Keyboard.LoadFromStream(&Keys);
    // The x( delimiter is needed because link="Player.SeekTo(0)" contains )", which would end a
    // plain raw string.
    TSkinResManager& Res = Load(R"x(<SKIN>
        <COLOR id="Dark" RGB="#23272F"/>
        <MENU id="M" BGColor="Dark"><ITEM link="DVD.TitleMenu"/><ITEM link="Video.ContrastUp"/><ITEM link="Player.SeekTo(0)"/></MENU>
        <MENU id="Light" BGColor="#F4F5F7"><ITEM link="DVD.TitleMenu"/></MENU>
        <MENU id="Plain"><ITEM link="DVD.TitleMenu"/></MENU>
    </SKIN>)x");
    TSkinResMenu* Menu = Res.FindMenu("M");
    Menu->Popup();
    const QList<QAction*> Items = Menu->Menu->actions();
    auto Shortcut = [&](int I) { return dynamic_cast<TEntMenuItem*>(Items[I])->ShortcutText; };
    // The key map keeps its own names; the menu shows readable ones.
    EXPECT_EQ(Shortcut(0), "Num 3");
    EXPECT_EQ(Shortcut(1), "Ctrl+Num +");
    EXPECT_EQ(Shortcut(2), "Backspace");

    QPalette Base;
    Base.setColor(QPalette::ButtonText, Qt::black);
    Base.setColor(QPalette::Dark, QColor(160, 160, 160));
    // Dark: light captions, the gutter a shade of the menu, not a grey strip.
    const QPalette Dark = Menu->Colors(Base);
    EXPECT_GT(qGray(Dark.color(QPalette::ButtonText).rgb()), 200);
    EXPECT_LT(qGray(Dark.color(QPalette::Dark).rgb()), 90);
    EXPECT_EQ(Dark.color(QPalette::Button), QColor(0x23, 0x27, 0x2F));
    // Light and plain menus keep the desktop's colours.
    EXPECT_EQ(Res.FindMenu("Light")->Colors(Base).color(QPalette::ButtonText), QColor(Qt::black));
    // A menu without BGColor returns the base palette unchanged. The light menu, whose colour is
    // given as a literal hex value, keeps the black caption.
    EXPECT_EQ(Res.FindMenu("Plain")->Colors(Base), Base);
}

TEST_F(SkinResTest, MacrosRunDo1ToDo9InOrder)
{
    TRecorder Recorder;
    TStringEntity One("", TEntityEvent(&Recorder, &TRecorder::Handle));
    TBaseEntity Three(0, 0, 0, TEntityEvent(&Recorder, &TRecorder::Handle));
    TBaseEntity Twelve(0, 0, 0, TEntityEvent(&Recorder, &TRecorder::Handle));
    Entities.SetEntity("A.One", &One);
    Entities.SetEntity("A.Three", &Three);
    Entities.SetEntity("A.Twelve", &Twelve);
    // do1 to do9 are read in number order, not attribute order. do12 lies outside that range, and
    // the empty do2 is skipped. The xml( delimiter keeps the )" in do1="A.One(x)" inside the
    // string.
    TSkinResManager& Res = Load(R"xml(<SKIN><MACROS id="Start" do3="A.Three" do12="A.Twelve" do2="" do1="A.One(x)"/></SKIN>)xml");
    TSkinResMacros* Macros = Res.FindMacros("start");
    ASSERT_NE(Macros, nullptr);
    EXPECT_EQ(Macros->Commands, (std::vector<std::string>{"A.One(x)", "A.Three"}));
    // Run executes each command in turn, and the (x) argument reaches the string entity as its
    // Text.
    Macros->Run();
    EXPECT_EQ(Recorder.Names, (std::vector<std::string>{"A.One", "A.Three"}));
    EXPECT_EQ(One.Text, "x");
    // The entities are locals, so they are unregistered before they are destroyed.
    for (const char* Name : {"A.One", "A.Three", "A.Twelve"})
        Entities.SetEntity(Name, static_cast<TEntity*>(nullptr));
}

}  // namespace
