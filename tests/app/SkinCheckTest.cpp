// The skin check on small skins held in memory: what it lists and each kind
// of problem it must find (and must not invent).
#include "SkinCheck.h"

#include "Skin.h"
#include "SkinTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a Width x Height picture filled with gray and returns it encoded by EncodeImage, ready to
// be added to a pack as a member. The tests use 44x32. Frames are spaced one pixel past their
// size, as the ResourceProblems case shows. So GoodSkin's Btn frames start at x 0, 11, 22 and 33
// and end at 43, and Tog's two rows start at y 11 and 22 and end at 32. Every area of GoodSkin
// therefore fits.
std::string Bitmap(int Width, int Height)
{
    QImage Image(Width, Height, QImage::Format_RGB32);
    Image.fill(Qt::gray);
    return EncodeImage(Image);
}

// A sound skin: one window, a 4-face button and a two-state toggle with 8.
const char* const GoodSkin = R"(<SKIN>
  <IMAGE id="Art" file="art.bmp">
    <AREA id="Btn" Pos="0,0" Size="10,10" Repeat="4,1"/>
    <AREA id="Tog" Pos="0,11" Size="10,10" Repeat="4,2"/>
    <AREA id="Six" Pos="0,0" Size="10,10" Repeat="3,2"/>
  </IMAGE>
  <FONT id="Sys" Type="System" Family="DejaVu Sans" Size="9"/>
  <MENU id="Pop"><ITEM Link="Application.Exit"/></MENU>
  <TGROUP id="Bar" Size="100,20"><BUTTON id="InBar" Pos="0,0" BG="Art.Btn" Link="Application.Exit"/></TGROUP>
  <WINDOW id="Main" Size="200,100" Popup="Pop">
    <BUTTON id="Close" Pos="5,5" BG="Art.Btn" Link="Application.Exit"/>
    <BUTTON id="Mute" Pos="20,5" BG="Art.Tog" Link="Audio.Mute"/>
    <TEXT id="Title" Pos="40,5" Size="100,12" Font="Sys" Link="Application.Title"/>
    <GROUP id="G" group="Bar" Pos="0,50"/>
  </WINDOW>
</SKIN>)";

// Each test gets its own fixture: one entity manager, one skin bound to it, one in-memory pack and
// a small registry to check links against.
class SkinCheck : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }

    // Adds interface.xml and a 44x32 art.bmp to the fixture's Pack, loads Skin from it and checks
    // it. Members a test added to Pack beforehand stay in it, which is how ResourceProblems
    // supplies junk.bmp. A second call adds interface.xml to the same Pack once more.
    TSkinCheckReport Check(const std::string& Xml)
    {
        Pack.Add("interface.xml", Xml);
        Pack.Add("art.bmp", Bitmap(44, 32));
        Skin.LoadFromPack(&Pack);
        return CheckSkin(Skin, &Pack, Registered);
    }

    // True when any line contains Part anywhere, so a test can match a fragment without the line's
    // prefix; an empty list gives false.
    static bool Has(const std::vector<std::string>& Lines, const std::string& Part)
    {
        return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.find(Part) != std::string::npos; });
    }

    TEntityManager Entities;
    TSkin Skin{&Entities, nullptr, nullptr};
    TMemPack Pack;
    // Keys are in lower case while the skins write Application.Exit or Audio.Mute, so these links
    // are found only if the check folds case. Application.Title and Application.NextSkin are
    // absent, which is why their controls are listed as not registered.
    TRegisteredEntities Registered{{"application.exit", {0, 0}}, {"audio.mute", {0, 1}}, {"gui.stayontop", {1, 1}}};
};

TEST_F(SkinCheck, ASoundSkinHasNoProblemsAndEveryControlIsListed)
{
    // A window line comes first, then its children, indented two more spaces per level. InBar sits
    // under G, so it is indented four. The six lines cover Main, Close, Mute, Title, G and InBar.
    const TSkinCheckReport Report = Check(GoodSkin);
    // The message after << is built only when the expectation fails, so front() is reached only
    // when Problems is not empty.
    EXPECT_TRUE(Report.Problems.empty()) << Report.Problems.front();
    ASSERT_EQ(Report.Controls.size(), 6u);
    EXPECT_EQ(Report.Controls[0], "Main: WINDOW id=Main at 0,0 200x100 link=- entity=-");
    EXPECT_EQ(Report.Controls[1], "Main:   BUTTON id=Close at 5,5 10x10 link=Application.Exit entity=registered");
    EXPECT_TRUE(Has(Report.Controls, "TEXT id=Title at 40,5 100x12 link=Application.Title entity=not registered"));
    // A GROUP shows its template's class and the template's children.
    EXPECT_TRUE(Has(Report.Controls, "GROUP(TGROUP) id=G at 0,50 100x20"));
    EXPECT_TRUE(Has(Report.Controls, "Main:     BUTTON id=InBar"));
}

TEST_F(SkinCheck, EachKindOfProblemIsReported)
{
    struct TCase {
        const char* Change;     // replaces the Title TEXT line
        const char* Expected;   // part of the one problem it causes
    };
    // Each change alone must cause exactly one problem. Replacements without Pos or Size raise
    // none, so only malformed values count, and the lower-case size attribute is still read and
    // reported as Size. Frame counts: Art.Six is 3x2 = 6 frames, one full state of 4 plus 2; bare
    // Art is one frame against the 4 a button needs.
    const TCase Cases[] = {
        {R"(<PANEL id="P" BG="Nope"/>)", "unknown IMAGE \"Nope\""},
        {R"(<PANEL id="P" BG="Art.Nope"/>)", "has no area \"Nope\""},
        {R"(<SLIDER id="S" Track="Gone.X"/>)", "Track: unknown IMAGE \"Gone\""},
        {R"(<TEXT id="T" Font="Missing"/>)", "unknown FONT \"Missing\""},
        {R"(<PANEL id="P" Popup="NoMenu"/>)", "unknown MENU \"NoMenu\""},
        {R"(<GROUP id="Q" group="NoTemplate"/>)", "unknown TGROUP \"NoTemplate\""},
        {R"(<PANEL id="P" BGColor="NoColour"/>)", "unknown COLOR \"NoColour\""},
        // Stay on top is on at start-up: its second state needs faces 4..7.
        {R"(<BUTTON id="B" BG="Art.Btn" Link="GUI.StayOnTop"/>)", "has 4 frames, the button needs 8"},
        // A state with only some of its four faces.
        {R"(<BUTTON id="B" BG="Art.Six"/>)", "has 6 frames: the last state lacks 2"},
        // A whole bitmap is one frame.
        {R"(<BUTTON id="B" BG="Art"/>)", "has 1 frames, the button needs 4"},
        // Numbers the engine would quietly replace by a default.
        {R"(<PANEL id="P" size="zz"/>)", "Size \"zz\" is not two numbers"},
        {R"(<PANEL id="P" Pos="3"/>)", "Pos \"3\" is not two numbers"},
        // A link that names nothing the program can register, now or while a file plays.
        {R"(<BUTTON id="B" BG="Art.Btn" Link="Audio.Mutte"/>)", "link \"Audio.Mutte\" names nothing the program registers"},
        {R"x(<SHIFTBUTTON id="B" BG="Art.Btn" Link="Application.Exit" Shift_Entity="Player.SeekToo(0)"/>)x",
         "Shift_Entity: link \"Player.SeekToo(0)\" names nothing"},
    };
    const std::string Base = GoodSkin;
    const std::string Title = R"(<TEXT id="Title" Pos="40,5" Size="100,12" Font="Sys" Link="Application.Title"/>)";
    for (const TCase& Case : Cases) {
        std::string Xml = Base;
        // Title must match GoodSkin's TEXT line character for character: if find returns npos,
        // replace throws std::out_of_range and the test stops.
        Xml.replace(Xml.find(Title), Title.size(), Case.Change);
        // A fresh pack per case, so no member of an earlier case lingers; the fixture's Skin is
        // loaded again from it each time.
        TMemPack Fresh;
        Fresh.Add("interface.xml", Xml);
        Fresh.Add("art.bmp", Bitmap(44, 32));
        Skin.LoadFromPack(&Fresh);
        const TSkinCheckReport Report = CheckSkin(Skin, &Fresh, Registered);
        // ASSERT stops at the first case with a wrong count and streams that case's change to
        // identify it.
        ASSERT_EQ(Report.Problems.size(), 1u) << Case.Change;
        EXPECT_NE(Report.Problems[0].find(Case.Expected), std::string::npos) << Report.Problems[0];
    }
}

// Follows the pattern above, but each case swaps its own From text, so the window element itself,
// the menu and a macro set can be altered. None of these problems makes the skin unusable, so
// Unusable stays empty.
TEST_F(SkinCheck, TheWindowElementItselfMenusAndMacrosAreChecked)
{
    struct TCase {
        const char* From;
        const char* To;
        const char* Expected;
    };
    const TCase Cases[] = {
        {R"(<WINDOW id="Main" Size="200,100" Popup="Pop">)", R"(<WINDOW id="Main" Size="200,100" Popup="Gone">)",
         "window Main: unknown MENU \"Gone\""},
        {R"(<WINDOW id="Main" Size="200,100" Popup="Pop">)", R"(<WINDOW id="Main" Size="200,100" Popup="Pop" BG="Lost.X">)",
         "window Main BG: unknown IMAGE \"Lost\""},
        {R"(<WINDOW id="Main" Size="200,100" Popup="Pop">)", R"(<WINDOW id="Main" Size="2OO,100" Popup="Pop">)",
         "window Main: Size \"2OO,100\" is not two numbers"},
        {R"(<MENU id="Pop"><ITEM Link="Application.Exit"/></MENU>)", R"(<MENU id="Pop"><ITEM Link="Aplication.Exit"/></MENU>)",
         "MENU Pop ITEM: link \"Aplication.Exit\" names nothing"},
        {R"(<MENU id="Pop">)", R"x(<MACROS id="M" do1="GUI.ShowWindow(Main)" do2="Video.FulScreen"/><MENU id="Pop">)x",
         "MACROS M do2: link \"Video.FulScreen\" names nothing"},
    };
    for (const TCase& Case : Cases) {
        std::string Xml = GoodSkin;
        // Only the first occurrence of From is replaced. The MACROS case rewrites the menu's
        // opening tag as a macro set followed by that same tag, which puts the macros before the
        // menu.
        Xml.replace(Xml.find(Case.From), std::string(Case.From).size(), Case.To);
        TMemPack Fresh;
        Fresh.Add("interface.xml", Xml);
        Fresh.Add("art.bmp", Bitmap(44, 32));
        Skin.LoadFromPack(&Fresh);
        const TSkinCheckReport Report = CheckSkin(Skin, &Fresh, Registered);
        ASSERT_EQ(Report.Problems.size(), 1u) << Case.To;
        EXPECT_NE(Report.Problems[0].find(Case.Expected), std::string::npos) << Report.Problems[0];
        EXPECT_TRUE(Report.Unusable.empty());
    }
}

TEST_F(SkinCheck, NamesThatExistOnlyWhileAFilePlaysAreNoProblem)
{
    // The three controls go in before the window's GROUP element: "<TGROUP" does not contain
    // "<GROUP", so find lands on the window's own GROUP tag.
    std::string Xml = GoodSkin;
    // Player names are registered only while a file is loaded; a numbered
    // name stands for every audio stream; a name of the catalogue that this
    // check's registry lacks (the next-skin command) is no problem either.
    Xml.replace(Xml.find("<GROUP"), 0,
                R"(<TEXT id="Pos" Pos="0,30" Size="40,12" Font="Sys" Link="Player.Position"/>)"
                R"(<BUTTON id="M1" Pos="60,30" BG="Art.Tog" Link="Audio.Mute1"/>)"
                R"(<BUTTON id="Next" Pos="80,30" BG="Art.Btn" Link="Application.NextSkin"/>)");
    const TSkinCheckReport Report = Check(Xml);
    EXPECT_TRUE(Report.Problems.empty()) << Report.Problems.front();
    EXPECT_FALSE(Has(Report.Notes, "is known but does nothing")) << "every name of the catalogue is registered now";
    // Such names are still listed as not registered. The listing shows the registry as it stands,
    // while the problem list allows for names that are registered later.
    EXPECT_TRUE(Has(Report.Controls, "TEXT id=Pos at 0,30 40x12 link=Player.Position entity=not registered"));
    EXPECT_TRUE(Has(Report.Controls, "link=Application.NextSkin entity=not registered"));
}

TEST_F(SkinCheck, ABrokenDescriptionIsAParseErrorWithItsLine)
{
    struct TCase {
        std::string Xml;
        const char* Expected;
    };
    const std::string Good = GoodSkin;
    // The first cut keeps 12 characters of the Mute tag, up to the quote after id=, so the text
    // ends inside that tag. The second ends just before </WINDOW>, with WINDOW and SKIN still
    // open, and the innermost one is named.
    const TCase Cases[] = {
        // Cut in the middle of a tag, as a truncated download leaves it.
        {Good.substr(0, Good.find("<BUTTON id=\"Mute\"") + 12), "not well formed: line 12: the text ends inside a tag"},
        // Cut after a whole tag: elements are still open.
        {Good.substr(0, Good.find("</WINDOW>")), "not well formed: line 15: the text ends before </WINDOW>"},
        {"<SKIN>\n<WINDOW id=\"Main\">\n</WINDOW>\n</SKN>\n</SKIN>", "line 4: </SKN> does not close"},
        // An element left open is found only where its parent closes;
        // where it opened is told too.
        {"<SKIN>\n<WINDOW id=\"Main\">\n<PANEL id=\"P\">\n</WINDOW>\n</SKIN>",
         "line 4: </WINDOW> does not close the open element (</PANEL> expected, opened on line 3)"},
    };
    for (const TCase& Case : Cases) {
        const TSkinCheckReport Report = Check(Case.Xml);
        ASSERT_FALSE(Report.Problems.empty()) << Case.Xml;
        EXPECT_NE(Report.Problems[0].find(Case.Expected), std::string::npos) << Report.Problems[0];
        EXPECT_NE(Report.Unusable.find(Case.Expected), std::string::npos) << Report.Unusable;
        // A parse error stands alone: no missing-window problem is added on top of it.
        EXPECT_FALSE(Has(Report.Problems, "the skin has no WINDOW"));
    }
}

TEST_F(SkinCheck, AToggleWithOneSetOfFacesIsANoteNotAProblem)
{
    std::string Xml = GoodSkin;
    // Replaces the first Art.Tog, the Mute button's background, with the four-face Art.Btn; both
    // are seven characters.
    Xml.replace(Xml.find("Art.Tog"), 7, "Art.Btn");
    const TSkinCheckReport Report = Check(Xml);
    EXPECT_TRUE(Report.Problems.empty());
    // Audio.Mute can take two states, yet one set of faces still draws it, so this gives a single
    // note and no problem.
    ASSERT_EQ(Report.Notes.size(), 1u);
    EXPECT_TRUE(Has(Report.Notes, "BUTTON Mute: BG \"Art.Btn\" has 4 frames; its link can take 2 states"));
}

TEST_F(SkinCheck, ResourceProblems)
{
    // Three images are inserted before FONT. One names a file the pack lacks, one a member that is
    // not a picture, and one reuses art.bmp with an area that overruns it.
    std::string Xml = GoodSkin;
    Xml.replace(Xml.find("<FONT"), 0,
                R"(<IMAGE id="Lost" file="lost.png"/><IMAGE id="Junk" file="junk.bmp"/>)"
                R"(<IMAGE id="Wide" file="art.bmp"><AREA id="Past" Pos="30,0" Size="10,10" Repeat="2,1"/></IMAGE>)");
    // Added to the fixture's Pack before Check, which then adds its own two members to the same
    // pack.
    Pack.Add("junk.bmp", "not a picture");
    const TSkinCheckReport Report = Check(Xml);
    // Exactly three problems, one per added image. Frame 0 of Past, at 30 to 39, fits, so only
    // frame 1 is reported.
    ASSERT_EQ(Report.Problems.size(), 3u);
    EXPECT_TRUE(Has(Report.Problems, "IMAGE Lost: missing member \"lost.png\""));
    EXPECT_TRUE(Has(Report.Problems, "IMAGE Junk: \"junk.bmp\" is no readable picture"));
    // The second frame starts at 41 and ends past the 44-pixel width.
    EXPECT_TRUE(Has(Report.Problems, "IMAGE Wide area Past: frame 1 at 41,0 10x10 lies outside the 44x32 bitmap"));
}

TEST_F(SkinCheck, ASkinWithoutDescriptionOrWindows)
{
    TMemPack Empty;
    // A pack with no members at all gives one problem, and Unusable carries the same words.
    Skin.LoadFromPack(&Empty);
    TSkinCheckReport Report = CheckSkin(Skin, &Empty, Registered);
    ASSERT_EQ(Report.Problems.size(), 1u);
    EXPECT_TRUE(Has(Report.Problems, "interface.xml is missing"));

    EXPECT_NE(Report.Unusable.find("interface.xml is missing"), std::string::npos);

    // The unnamed window still counts as a window, so there is no missing-WINDOW problem. With no
    // window called Main, though, the skin is unusable.
    Report = Check(R"(<SKIN><WINDOW Size="10,10"/></SKIN>)");
    EXPECT_TRUE(Has(Report.Problems, "a WINDOW has no id"));
    EXPECT_TRUE(Has(Report.Problems, "the skin has no WINDOW") == false);
    EXPECT_EQ(Report.Unusable, "the skin has no window \"Main\"");

    Report = Check(R"(<SKIN><COLOR id="C" RGB="#102030"/></SKIN>)");
    // A skin with elements but no WINDOW is unusable, with a message distinct from the
    // missing-Main one.
    EXPECT_EQ(Report.Unusable, "the skin has no WINDOW");
}

// RunSkinCheckCommand returns -1 when its switch is absent, whatever else the arguments hold, and
// 2 when the switch comes without a path. The arguments are writable char arrays ending in
// nullptr, the form main receives.
TEST(SkinCheckCommand, OnlyItsOwnSwitchIsARequest)
{
    char Prog[] = "valmora", Info[] = "--info", Check[] = "--skin-check", File[] = "a.mp3";
    char* NotMine[] = {Prog, Info, File, nullptr};
    EXPECT_EQ(RunSkinCheckCommand(3, NotMine), -1);
    char* Plain[] = {Prog, File, nullptr};
    EXPECT_EQ(RunSkinCheckCommand(2, Plain), -1);
    char* NoPath[] = {Prog, Check, nullptr};
    EXPECT_EQ(RunSkinCheckCommand(2, NoPath), 2);
}

}  // namespace
