// Texts: cutting with "...", justification, system and bitmap fonts and the
// text entity's text.
#include "ControlsTestUtil.h"

namespace {

// Every character 10 pixels wide, "." only 2: "..." is 6.
int FixedWidth(std::string_view Text)
{
    int Width = 0;
    for (char C : Text)
        Width += C == '.' ? 2 : 10;
    return Width;
}

TEST(ShortenText, CutsToTheWidthWithThreeDots)
{
    struct TCase {
        const char* Text;
        int Width;
        const char* Shown;
    };
    const TCase Cases[] = {
        {"Hello", 50, "Hello"},     // fits exactly
        {"Hello", 100, "Hello"},
        {"Hello", 49, "Hell..."},   // "Hello..." is 56, "Hell..." 46
        {"Hello", 45, "Hel..."},
        {"Hello", 16, "H..."},
        {"Hello", 15, ""},          // "..." alone fits, but not with a character before it
        {"Hello", 6, ""},
        {"Hello", 5, ""},           // not even "..." fits: nothing
        {"Hello", 0, ""},
        {"", 0, ""},
        {"Hello", -3, ""},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(ShortenText(C.Text, C.Width, FixedWidth), C.Shown) << C.Text << " in " << C.Width;
}

TEST(WrapText, LinesBreakBetweenWordsAndTheLastShownSaysMoreFollows)
{
    using V = std::vector<std::string>;
    struct TCase {
        const char* Text;
        int Width;
        int MaxLines;
        V Lines;
    };
    const TCase Cases[] = {
        {"one two three\nfour", 90, 3, {"one two", "three", "four"}},
        {"one two three\nfour", 90, 2, {"one two", "three..."}},       // more follows
        {"one two three\nfour", 90, 1, {"one two..."}},
        {"short\nabcdefghijklmnop", 90, 3, {"short", "abcdefgh..."}},     // a word wider than a line
        {"a\n\nb", 90, 3, {"a", "", "b"}},                            // an empty line stays
        {"Problems:\nnine char", 90, 4, {"Problems:", "nine char"}},
    };
    for (const TCase& C : Cases)
        EXPECT_EQ(WrapText(C.Text, C.Width, C.MaxLines, FixedWidth), C.Lines) << C.Text << " in " << C.MaxLines;
}

TEST(ShortenText, KeepsMultiByteCharactersWhole)
{
    // Each UTF-8 sequence counts as one character of 10 pixels here.
    auto Characters = [](std::string_view Text) {
        int Width = 0;
        for (unsigned char C : Text)
            if ((C & 0xC0) != 0x80)
                Width += C == '.' ? 2 : 10;
        return Width;
    };
    EXPECT_EQ(ShortenText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 36, Characters), "\xD0\x9F\xD1\x80\xD0\xB8...");
    EXPECT_EQ(ShortenText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", 35, Characters), "\xD0\x9F\xD1\x80...");
    // Not UTF-8 (Windows-1251): bytes are characters.
    EXPECT_EQ(ShortenText("\xCF\xF0\xE8\xE2\xE5\xF2", 36, FixedWidth), "\xCF\xF0\xE8...");
}

TEST(ShortenText, IllFormedUtf8IsCutByBytes)
{
    // Overlong forms and surrogates are no UTF-8: each byte is a character,
    // so two of them and "..." fit in 26 pixels.
    EXPECT_EQ(ShortenText("\xE0\x80\xAF\xE0\x80\xAF", 26, FixedWidth), "\xE0\x80...");
    EXPECT_EQ(ShortenText("\xED\xA0\x80\xED\xA0\x80", 26, FixedWidth), "\xED\xA0...");
    // The same width holds one well-formed three-byte character and "...".
    EXPECT_EQ(ShortenText("\xE2\x82\xAC\xE2\x82\xAC", 36, FixedWidth), "\xE2\x82\xAC...");
}

TEST(JustifiedLeft, LeftCentreRight)
{
    EXPECT_EQ(JustifiedLeft(TJustify::Left, 100, 30), 0);
    EXPECT_EQ(JustifiedLeft(TJustify::Center, 100, 30), 35);
    EXPECT_EQ(JustifiedLeft(TJustify::Center, 100, 31), 34);
    EXPECT_EQ(JustifiedLeft(TJustify::Right, 100, 30), 70);
}

class TextTest : public ControlsTest {
protected:
    // A bitmap font whose glyphs "A" (red) and "B" (blue) are 3 pixels wide
    // and "." (green) 1 pixel: the pattern's last row marks glyph columns.
    void AddBitmapFont()
    {
        QImage Pattern(9, 6, QImage::Format_RGB32);
        Pattern.fill(qRgb(255, 255, 255));
        const QRgb Glyphs[] = {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0)};
        const int Starts[] = {0, 4, 8}, Widths[] = {3, 3, 1};
        for (int G = 0; G < 3; ++G)
            for (int X = Starts[G]; X < Starts[G] + Widths[G]; ++X) {
                for (int Y = 0; Y < 4; ++Y)
                    Pattern.setPixel(X, Y, Glyphs[G]);
                Pattern.setPixel(X, 5, qRgb(0, 0, 0));  // marker row
            }
        AddImage("font.bmp", Pattern);
    }
    static int InkStart(QWidget* Control, QRgb Colour)
    {
        const QImage Shot = Control->grab().toImage();
        for (int X = 0; X < Shot.width(); ++X)
            for (int Y = 0; Y < Shot.height(); ++Y)
                if (Shot.pixel(X, Y) == Colour)
                    return X;
        return -1;
    }
};

TEST_F(TextTest, EntityTextReplacesTheAttributeOnceAttached)
{
    Build(R"X(<SKIN><PANEL id="Root" pos="0,0" size="200,40">
              <TEXT id="T" pos="0,0" size="100,20" text="Fixed" link="Player.Title"/>
            </PANEL></SKIN>)X");
    auto* Text = Find<TVodaText>("T");
    EXPECT_EQ(Text->Text, "Fixed");
    EXPECT_FALSE(Text->isEnabled());
    TStringEntity* Title = AddText("Player.Title", "Song");
    EXPECT_TRUE(Text->isEnabled());
    EXPECT_EQ(Text->Text, "Song");
    Title->Text = "Next";
    Entities.Notify("Player.Title");
    EXPECT_EQ(Text->Text, "Next");
    // Detached: the last text stays, the control is disabled.
    Entities.SetEntity("Player.Title", nullptr);
    EXPECT_EQ(Text->Text, "Next");
    EXPECT_FALSE(Text->isEnabled());
    EXPECT_FALSE(Text->ShowHint);
}

TEST_F(TextTest, SystemFontTextIsColouredJustifiedAndCut)
{
    Build(R"X(<SKIN><FONT id="Sys" type="System" family="DejaVu Sans" size="9"/>
            <PANEL id="Root" pos="0,0" size="300,60" BGColor="#000000">
              <TEXT id="L" pos="0,0" size="200,20" font="Sys" fgcolor="#00FF00" text="Time"/>
              <TEXT id="R" pos="0,20" size="200,20" font="Sys" fgcolor="#00FF00" justify="right" text="Time"/>
              <TEXT id="Narrow" pos="0,40" size="8,20" font="Sys" fgcolor="#00FF00" text="Time"/>
            </PANEL></SKIN>)X");
    auto* Left = Find<TVodaText>("L");
    auto* Right = Find<TVodaText>("R");
    EXPECT_EQ(Left->font().family(), "DejaVu Sans");
    EXPECT_EQ(Left->FontColor, QColor(0, 255, 0));
    EXPECT_EQ(Right->Justify, TJustify::Right);
    const int LeftInk = InkStart(Left, qRgb(0, 255, 0));
    const int RightInk = InkStart(Right, qRgb(0, 255, 0));
    ASSERT_GE(LeftInk, 0);
    EXPECT_LE(LeftInk, 2);
    const int Advance = QFontMetrics(Left->font(), Left).horizontalAdvance(QStringLiteral("Time"));
    EXPECT_NEAR(RightInk, 200 - Advance, 2);
    // Too narrow for even "...": nothing is drawn.
    QPainter Probe;
    QImage Device(1, 1, QImage::Format_RGB32);
    Probe.begin(&Device);
    EXPECT_EQ(Find<TVodaText>("Narrow")->ShownText(Probe), "");
    Probe.end();
    EXPECT_EQ(InkStart(Find<TVodaText>("Narrow"), qRgb(0, 255, 0)), -1);
}

TEST_F(TextTest, BitmapFontMeasuresWithItsGlyphs)
{
    AddBitmapFont();
    Build(R"X(<SKIN><IMAGE id="Img" file="font.bmp"><AREA id="Glyphs" size="9,6"/></IMAGE>
            <FONT id="Bits" pattern="Img.Glyphs" symbols="AB."/>
            <PANEL id="Root" pos="0,0" size="100,40" BGColor="#000000">
              <TEXT id="C" pos="0,0" size="20,4" font="Bits" justify="center" text="AB"/>
              <TEXT id="Cut" pos="0,10" size="10,4" font="Bits" text="ABAB"/>
            </PANEL></SKIN>)X");
    auto* Centre = Find<TVodaText>("C");
    // "AB" is 3 + 1 + 3 + 1 = 8 pixels: starts at (20 - 8) / 2 = 6.
    EXPECT_EQ(InkStart(Centre, qRgb(255, 0, 0)), 6);
    EXPECT_EQ(InkStart(Centre, qRgb(0, 0, 255)), 10);
    auto* Cut = Find<TVodaText>("Cut");
    QImage Device(1, 1, QImage::Format_RGB32);
    QPainter Probe(&Device);
    // "A..." is 4 + 3 × 2 = 10 pixels: fits exactly.
    EXPECT_EQ(Cut->ShownText(Probe), "A...");
}

}  // namespace

// A long sentence in a control with room for several lines (an alert's
// message) wraps instead of being cut on its first line.
TEST_F(TextTest, ALongLineWrapsWhereThereIsRoom)
{
    Build(R"X(<SKIN><FONT id="Sys" type="System" family="DejaVu Sans" size="9"/>
            <PANEL id="Root" pos="0,0" size="300,80" BGColor="#000000">
              <TEXT id="M" pos="0,0" size="160,80" font="Sys" fgcolor="#00FF00"
                    text="The computer was not switched off: the system did not allow it"/>
            </PANEL></SKIN>)X");
    auto* Message = Find<TVodaText>("M");
    const QImage Shot = Message->grab().toImage();
    const int Line = QFontMetrics(Message->font(), Message).lineSpacing();
    int InkedLines = 0;
    for (int Row = 0; Row + Line <= Shot.height(); Row += Line) {
        bool Ink = false;
        for (int Y = Row; Y < Row + Line && !Ink; ++Y)
            for (int X = 0; X < Shot.width() && !Ink; ++X)
                Ink = Shot.pixel(X, Y) == qRgb(0, 255, 0);
        InkedLines += Ink;
    }
    EXPECT_GE(InkedLines, 3) << "the sentence is wider than two control widths";
}
