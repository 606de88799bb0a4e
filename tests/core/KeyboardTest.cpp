/*
 * Tests for the key map: how Qt key events and numeric key codes become text names, how map text
 * is parsed into section, key and command bindings, and how those bindings are looked up in both
 * directions. The DefaultMap test feeds names from KeyName straight into FindCommand, which ties
 * the naming table to the shipped map. EveryDefaultKeyCanBePressed checks the same link from the
 * other side by collecting every name that VirtualKeyName can produce. Each test loads its own
 * map, either through an in-memory stream or from the embedded "Keyboard" resource.
 */
#include "Keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Parses literal text through an in-memory stream, so each test's input sits beside its
// expectations. The map is returned by value, so every caller owns a separate copy.
TKeyboardManager LoadMap(const std::string& Text)
{
    TKeyboardManager Map;
    TMemoryStream Stream(Text);
    Map.LoadFromStream(&Stream);
    return Map;
}

// Loads the map shipped as the "Keyboard" resource.
TKeyboardManager DefaultMap()
{
    TKeyboardManager Map;
    auto Stream = OpenResource("Keyboard");
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. If the resource is missing, the failure is reported and Stream.get() then
    // passes null, which LoadRules shows leaves the map empty.
    EXPECT_TRUE(Stream);
    Map.LoadFromStream(Stream.get());
    return Map;
}

// Plain unsigned copies of the modifier bits, so the case tables can OR them into a uint32_t
// field. The Qt flag type itself is checked at the end of NamesOfKeyEvents.
constexpr uint32_t Shift = Qt::ShiftModifier;
constexpr uint32_t Ctrl = Qt::ControlModifier;
constexpr uint32_t Alt = Qt::AltModifier;
constexpr uint32_t Keypad = Qt::KeypadModifier;

}  // namespace

// The table pins several rules. The modifier prefix is always written as Ctrl, Alt, Shift,
// whatever order the bits arrive in. A shifted character names the unshifted key it sits on. A
// keypad key gets "NP" only when it is a digit or operator, not End or Enter. A modifier key
// alone, like key 0, yields just its prefix. Keys without a text name appear as a number in angle
// brackets.
TEST(Keyboard, NamesOfKeyEvents)
{
    const struct {
        int Key;
        uint32_t Modifiers;
        std::string Name;
    } Cases[] = {
        {Qt::Key_Space, Ctrl | Alt, "Ctrl+Alt+Space"},
        {Qt::Key_A, Shift | Ctrl, "Ctrl+Shift+A"},
        {Qt::Key_A, Shift | Ctrl | Alt, "Ctrl+Alt+Shift+A"},
        {Qt::Key_A, Qt::MetaModifier, "A"},               // no Windows counterpart
        {Qt::Key_Plus, Keypad, "NP+"},
        {Qt::Key_Plus, Keypad | Alt, "Alt+NP+"},
        {Qt::Key_Plus, Keypad | Ctrl, "Ctrl+NP+"},
        {Qt::Key_Plus, Shift, "Shift+="},                 // main keyboard: the "=" key
        {Qt::Key_Minus, Keypad, "NP-"},
        {Qt::Key_Asterisk, Keypad, "NP*"},
        {Qt::Key_Slash, Keypad, "NP/"},
        {Qt::Key_Period, Keypad, "NP."},
        {Qt::Key_Comma, Keypad, "NP."},                   // decimal key, comma locales
        {Qt::Key_0, Keypad, "NP0"},
        {Qt::Key_9, Keypad, "NP9"},
        {Qt::Key_End, Keypad, "End"},                     // Num Lock off
        {Qt::Key_Enter, Keypad, "Enter"},
        {Qt::Key_Return, 0, "Enter"},
        {Qt::Key_F1, 0, "F1"},
        {Qt::Key_F12, Ctrl, "Ctrl+F12"},
        {Qt::Key_F13, 0, "<124>"},
        {Qt::Key_F24, 0, "<135>"},
        {Qt::Key_F25, 0, "<" + std::to_string(Qt::Key_F25) + ">"},
        {Qt::Key_Control, Ctrl, "Ctrl+"},
        {Qt::Key_Shift, Shift, "Shift+"},
        {Qt::Key_Alt, Alt | Shift, "Alt+Shift+"},
        {Qt::Key_Backspace, 0, "BkSp"},
        {Qt::Key_Backtab, Shift, "Shift+Tab"},
        {Qt::Key_Escape, 0, "Esc"},
        {Qt::Key_Print, 0, "PrintScreen"},
        {Qt::Key_Exclam, Shift, "Shift+1"},               // shifted digits keep the digit
        {Qt::Key_Dollar, Shift, "Shift+4"},
        {Qt::Key_ParenRight, Shift, "Shift+0"},
        {Qt::Key_Question, Shift, "Shift+/"},
        {Qt::Key_Slash, 0, "/"},
        {Qt::Key_Backslash, 0, "\\"},
        {Qt::Key_Bar, Shift, "Shift+\\"},
        {Qt::Key_Equal, 0, "="},
        {Qt::Key_Underscore, Shift, "Shift+-"},
        {Qt::Key_AsciiTilde, Shift, "Shift+`"},
        {Qt::Key_QuoteDbl, Shift, "Shift+'"},
        {Qt::Key_Colon, Shift, "Shift+;"},
        {Qt::Key_BraceRight, Shift, "Shift+]"},
        {Qt::Key_Greater, Shift, "Shift+."},
        {Qt::Key_Back, 0, "Back"},
        {Qt::Key_Forward, 0, "Forward"},
        {Qt::Key_Stop, 0, "Stop"},
        {Qt::Key_Search, 0, "Search"},
        {Qt::Key_Favorites, 0, "Favorites"},
        {Qt::Key_HomePage, 0, "Web/Home"},
        {Qt::Key_LaunchMail, 0, "Mail"},
        {Qt::Key_Launch0, 0, "MyComputer"},
        {Qt::Key_Launch1, 0, "Calculator"},
        {Qt::Key_Refresh, 0, "<168>"},                    // Windows has the code, no name
        {Qt::Key_VolumeUp, 0, "<175>"},
        {Qt::Key_MediaPlay, 0, "<179>"},
        {Qt::Key_Menu, 0, "Apps"},
        {Qt::Key_Super_L, 0, "LWin"},
        {Qt::Key_NumLock, 0, "NumLock"},
        {0x42C, 0, "M"},                                  // Russian layout: Ь is the M key
        {0x424, Ctrl, "Ctrl+A"},                          // Ф
        {0x416, 0, ";"},                                  // Ж
        {0x401, 0, "`"},                                  // Ё
        {Qt::Key_Adiaeresis, 0, "<" + std::to_string(Qt::Key_Adiaeresis) + ">"},
        {Qt::Key_unknown, Ctrl, "Ctrl+<" + std::to_string(Qt::Key_unknown) + ">"},
        {0, Ctrl, "Ctrl+"},
    };
    // The table has no row index, so the key and modifiers are streamed in hex to identify a
    // failing row.
    for (const auto& Case : Cases)
        EXPECT_EQ(TKeyboardManager::KeyName(Case.Key, Case.Modifiers), Case.Name)
            << std::hex << Case.Key << " " << Case.Modifiers;

    // The event's own flag type names the same keys.
    EXPECT_EQ(TKeyboardManager::KeyName(Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier), "Ctrl+Alt+Space");
    // KeyName must also accept Qt::KeyboardModifiers, and a lone keypad flag wrapped in that type
    // must still give "NP+".
    EXPECT_EQ(TKeyboardManager::KeyName(Qt::Key_Plus, Qt::KeyboardModifiers(Qt::KeypadModifier)), "NP+");
}

// VirtualKeyName takes a numeric code and a shift state built from ssShift, ssCtrl and ssAlt. Code
// 0 with no state names nothing at all. A code with no name comes back as its number in brackets,
// still behind the Ctrl, Alt, Shift prefix, even at 65535, the top of uint16_t.
TEST(Keyboard, NamesOfVirtualKeys)
{
    const struct {
        uint16_t Code;
        uint8_t Shift;
        const char* Name;
    } Cases[] = {
        {8, 0, "BkSp"},
        {0, 0, ""},
        {16, ssShift, "Shift+"},
        {17, ssCtrl, "Ctrl+"},
        {18, ssAlt | ssCtrl, "Ctrl+Alt+"},
        {'A', ssShift | ssCtrl, "Ctrl+Shift+A"},
        {'0', ssAlt, "Alt+0"},
        {96, 0, "NP0"},
        {105, 0, "NP9"},
        {108, 0, "NP sep"},
        {112, 0, "F1"},
        {123, 0, "F12"},
        {124, 0, "<124>"},
        {168, 0, "<168>"},
        {226, 0, "Macro"},
        {255, 0, "<255>"},
        {65535, ssCtrl | ssAlt | ssShift, "Ctrl+Alt+Shift+<65535>"},
    };
    // Streams the code so a failing row can be told apart.
    for (const auto& Case : Cases)
        EXPECT_EQ(TKeyboardManager::VirtualKeyName(Case.Code, Case.Shift), Case.Name) << Case.Code;
}

// The expected triples trace the parser. Lines before any header fall into section "-". A line
// without a tilde keeps its whole text as the command and gets an empty key. Only the first tilde
// splits, so "A ~ B ~ C" keeps "B ~ C". A lone "~" yields two empty sides. Blank lines are
// dropped, and "<>" or a lone "<" opens an empty section.
TEST(Keyboard, LoadRules)
{
    TKeyboardManager Map = LoadMap(
        "Orphan ~ Before.Sections\r\n"
        "  <Main>  \r\n"
        "\r\n"
        "  Space   ~   Application.OpenPlayPause  \r\n"
        "no tilde at all\r\n"
        "A ~ B ~ C\r\n"
        "~\r\n"
        "<>\r\n"
        "X ~ Y\r\n"
        "<\r\n"
        "Z~W\r\n"
        "<Раздел\r\n"            // no closing bracket: loses its last letter, whole
        "Q ~ R\r\n"
        "<Ж\r\n"
        "S ~ T");
    // Both "<Main>" and "<Раздел" lose their final character. "<Ж" ends up empty, so the cut
    // removes a whole two-byte letter rather than a single byte.
    const std::vector<std::vector<std::string>> Expected = {
        {"-", "Orphan", "Before.Sections"},
        {"Main", "Space", "Application.OpenPlayPause"},
        {"Main", "", "no tilde at all"},
        {"Main", "A", "B ~ C"},
        {"Main", "", ""},
        {"", "X", "Y"},
        {"", "Z", "W"},
        {"Разде", "Q", "R"},
        {"", "S", "T"},
    };
    // Bindings() keeps file order, duplicates included. Comparing the rows as triples lets one
    // EXPECT_EQ show the full difference.
    std::vector<std::vector<std::string>> Got;
    for (const TKeyBinding& B : Map.Bindings())
        Got.push_back({B.Section, B.Left, B.Right});
    EXPECT_EQ(Got, Expected);

    // Loading replaces the map; an absent stream leaves it empty.
    Map = LoadMap("<Main>\r\nM ~ Audio.Mute\r\n");
    EXPECT_EQ(Map.Bindings().size(), 1u);
    // A null stream clears the map instead of keeping the previous bindings, and FindCommand then
    // answers a miss with an empty string.
    Map.LoadFromStream(nullptr);
    EXPECT_TRUE(Map.Bindings().empty());
    EXPECT_EQ(Map.FindCommand("Main", "M"), "");
}

// Sections, keys and commands all match ignoring letter case. When a key is bound twice in one
// section, the later line wins ("space" over "Space"). FindKey is the reverse lookup. Passing "*"
// searches every section in file order, and the last match wins, so Q in Other beats M in Main.
TEST(Keyboard, LastBindingWins)
{
    TKeyboardManager Map = LoadMap(
        "<Main>\r\n"
        "Space ~ Application.OpenPlayPause\r\n"
        "F5 ~ Audio.Mute\r\n"
        "space ~ Player.Pause\r\n"
        "M ~ AUDIO.MUTE\r\n"
        "<Other>\r\n"
        "Space ~ Other.Command\r\n"
        "Q ~ Audio.Mute\r\n");
    EXPECT_EQ(Map.FindCommand("Main", "Space"), "Player.Pause");
    EXPECT_EQ(Map.FindCommand("MAIN", "SPACE"), "Player.Pause");
    EXPECT_EQ(Map.FindCommand("Other", "Space"), "Other.Command");
    EXPECT_EQ(Map.FindCommand("Main", "Enter"), "");
    EXPECT_EQ(Map.FindCommand("Missing", "Space"), "");

    EXPECT_EQ(Map.FindKey("Main", "Audio.Mute"), "M");
    EXPECT_EQ(Map.FindKey("main", "audio.mute"), "M");
    EXPECT_EQ(Map.FindKey("*", "Audio.Mute"), "Q");       // every section, last one wins
    EXPECT_EQ(Map.FindKey("Main", "Other.Command"), "");
    EXPECT_EQ(Map.FindKey("*", "Other.Command"), "Space");
    EXPECT_EQ(Map.FindKey("Main", "Nothing.Bound"), "");
}

// The count 82 and the indexes 0, 2, 3, 6 and 7 depend on the line order of the shipped resource.
// Editing that map means updating these numbers.
TEST(Keyboard, DefaultMap)
{
    TKeyboardManager Map = DefaultMap();
    // 81 lines of bindings and the quick search's Ctrl+F.
    ASSERT_EQ(Map.Bindings().size(), 82u);
    // Sections in file order: System, "*", Main.
    EXPECT_EQ(Map.Bindings()[0].Section, "System");
    EXPECT_EQ(Map.Bindings()[0].Left, "Ctrl+Alt+Space");
    EXPECT_EQ(Map.Bindings()[0].Right, "Application.OpenPausePlay");
    // The desktop-wide section's volume keys name the registered commands.
    EXPECT_EQ(Map.Bindings()[2].Right, "Audio.VolumeUp");
    EXPECT_EQ(Map.Bindings()[3].Right, "Audio.VolumeDown");
    EXPECT_EQ(Map.FindCommand("Main", "Ctrl+F"), "Playlist.QuickSearch");
    EXPECT_EQ(Map.Bindings()[6].Section, "*");
    EXPECT_EQ(Map.Bindings()[7].Section, "Main");
    EXPECT_EQ(Map.Bindings().back().Left, "\\");

    // Menus and hints ask for a command's key.
    EXPECT_EQ(Map.FindKey("Main", "Audio.Mute"), "M");
    EXPECT_EQ(Map.FindKey("Main", "Video.FullScreen"), "Enter");
    EXPECT_EQ(Map.FindKey("Main", "Playlist.OpenFiles"), "L");  // bound twice: the later line
    // The "*" section holds keys for every window: Esc closes the window
    // it is pressed in; in Main it ends the program.
    EXPECT_EQ(Map.FindCommand("*", "Esc"), "GUI.HideWindow");
    EXPECT_EQ(Map.FindKey("*", "GUI.HideWindow"), "Esc");
    // FindCommand does not fall back from Main to "*": Main's own Esc binding answers here, while
    // "*" keeps GUI.HideWindow.
    EXPECT_EQ(Map.FindCommand("Main", "Esc"), "Application.Exit");
    EXPECT_EQ(Map.FindKey("*", "Application.Exit"), "Esc");
    EXPECT_EQ(Map.FindKey("*", "PlayList.Load(Next)"), "PageDown");  // Main comes after System

    // Key events all the way to their commands.
    const struct {
        // Each press is named by KeyName and looked up in Main only. That is why the System
        // binding for Ctrl+Alt+Space finds nothing, and why a bare modifier press, named "Ctrl+",
        // matches no binding.
        int Key;
        uint32_t Modifiers;
        const char* Command;
    } Presses[] = {
        {Qt::Key_Escape, 0, "Application.Exit"},
        {Qt::Key_F11, Alt, "Application.NextSkin"},
        {Qt::Key_F11, Ctrl, "Application.ReloadSkin"},
        {Qt::Key_Space, 0, "Application.OpenPlayPause"},
        {Qt::Key_Space, Ctrl | Alt, ""},                  // System section: never consulted
        {Qt::Key_M, 0, "Audio.Mute"},
        {0x42C, 0, "Audio.Mute"},                         // the same key, Russian layout
        {Qt::Key_Slash, 0, "Audio.NextTrack"},
        {Qt::Key_1, Keypad, "Application.Menu"},
        {Qt::Key_1, 0, ""},
        {Qt::Key_1, Alt, "Video.Scale(50)"},
        {Qt::Key_Exclam, Shift, "Video.AspectRatio(AsIs)"},
        {Qt::Key_Dollar, Shift, "Video.AspectRatio(Free)"},
        {Qt::Key_Plus, Keypad, "Video.BrightnessUp"},
        {Qt::Key_Plus, Keypad | Ctrl, "Video.ContrastUp"},
        {Qt::Key_Minus, Keypad | Alt, "Video.SaturationDown"},
        {Qt::Key_Equal, 0, "Video.ZoomInc"},
        {Qt::Key_Minus, 0, "Video.ZoomDec"},
        {Qt::Key_Left, Shift, "Player.SeekTo(-Jump)"},
        {Qt::Key_Backspace, 0, "Player.SeekTo(0)"},
        {Qt::Key_Insert, Shift, "PlayList.Add(Dir)"},
        {Qt::Key_PageDown, 0, "PlayList.Load(Next)"},
        {Qt::Key_Backslash, 0, "Playlist.Bookmarks"},
        {Qt::Key_S, 0, "Subtitles.Next"},
        {0x42B, 0, "Subtitles.Next"},                     // the same key, Russian layout
        {Qt::Key_X, 0, "Subtitles.OffsetInc"},
        {Qt::Key_BracketRight, 0, "Video.SpeedUp"},
        {Qt::Key_BracketLeft, 0, "Video.SpeedDown"},
        {0x425, 0, "Video.SpeedDown"},                    // "[" in the Russian layout
        {Qt::Key_Backspace, Shift, "Video.SpeedNormal"},
        {Qt::Key_Backspace, Ctrl, "Player.StartOver"},
        {Qt::Key_Control, Ctrl, ""},
    };
    // Runs the whole path from event to name to command. A failure prints the generated name,
    // which shows whether the naming or the map is at fault.
    for (const auto& Press : Presses)
        EXPECT_EQ(Map.FindCommand("Main", TKeyboardManager::KeyName(Press.Key, Press.Modifiers)), Press.Command)
            << TKeyboardManager::KeyName(Press.Key, Press.Modifiers);
}

TEST(Keyboard, EveryDefaultKeyCanBePressed)
{
    // Each key of the Main section is a name some key produces (a typo in
    // the map or in the name table would leave a binding dead).
    std::set<std::string> Names;
    // Tries 256 codes with each state value from 0 to 7. The set collapses names that several
    // combinations share.
    for (int Code = 0; Code < 256; ++Code)
        for (uint8_t State = 0; State < 8; ++State)
            Names.insert(TKeyboardManager::VirtualKeyName(static_cast<uint16_t>(Code), State));
    const TKeyboardManager Map = DefaultMap();
    for (const TKeyBinding& B : Map.Bindings()) {
        if (B.Section != "Main")
            continue;
        // std::string::ends_with is C++20. This also skips modifier forms such as
        // "Shift+BackSpace".
        if (B.Left.ends_with("BackSpace"))
            continue;  // the map's own spelling, matched as "BkSp" (below)
        // A count of zero means no code and state produce this name, so the binding could never
        // fire.
        EXPECT_TRUE(Names.count(B.Left)) << B.Left;
    }
}

// The spellings "BackSpace" and "BkSp" match each other in either direction, ignoring case and
// keeping any modifier prefix. Names that only begin with either word stay distinct: "BkSpX" finds
// nothing, while "BackSpaceX" matches only its own line.
TEST(Keyboard, BackSpaceAndBkSpAreOneKey)
{
    // Maps written either way bind the Backspace key, with or without
    // modifiers; other names that merely contain the word do not.
    TKeyboardManager Map = LoadMap(
        "<Main>\r\n"
        "BackSpace ~ Player.SeekTo(0)\r\n"
        "Ctrl+BkSp ~ Player.SeekTo(-Jump)\r\n"
        "Shift+backspace ~ Player.SeekTo(+Jump)\r\n"
        "BackSpaceX ~ Wrong.One\r\n");
    const struct {
        const char* Key;
        const char* Command;
    } Cases[] = {
        {"BkSp", "Player.SeekTo(0)"},
        {"BackSpace", "Player.SeekTo(0)"},
        {"bksp", "Player.SeekTo(0)"},
        {"Ctrl+BkSp", "Player.SeekTo(-Jump)"},
        {"Ctrl+BackSpace", "Player.SeekTo(-Jump)"},
        {"Shift+BkSp", "Player.SeekTo(+Jump)"},
        {"Alt+BkSp", ""},
        {"BkSpX", ""},
        {"BackSpaceX", "Wrong.One"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Map.FindCommand("Main", Case.Key), Case.Command) << Case.Key;

    // A user map written with "BkSp" must be reached both by the name KeyName generates and by the
    // long spelling.
    TKeyboardManager User = LoadMap("<Main>\r\nBkSp ~ Player.SeekTo(0)\r\n");
    EXPECT_EQ(User.FindCommand("Main", TKeyboardManager::KeyName(Qt::Key_Backspace, 0u)), "Player.SeekTo(0)");
    EXPECT_EQ(User.FindCommand("Main", "BackSpace"), "Player.SeekTo(0)");
}

TEST(Keyboard, MenusShowReadableKeyNames)
{
    // ReadableKeyName rewrites map names for menus. The "NP" prefix becomes "Num ", both backspace
    // spellings become "Backspace", and PageUp and PageDown gain a space. Modifier prefixes pass
    // through unchanged, as do an empty name and a bare prefix.
    const std::pair<const char*, const char*> Cases[] = {
        {"NP3", "Num 3"},         {"NP+", "Num +"},           {"Ctrl+NP-", "Ctrl+Num -"}, {"Alt+NP+", "Alt+Num +"},
        {"NP sep", "Num sep"},    {"BackSpace", "Backspace"}, {"BkSp", "Backspace"},      {"PageUp", "Page Up"},
        {"Ctrl+Alt+PageDown", "Ctrl+Alt+Page Down"},          {"F3", "F3"},               {"Shift+Insert", "Shift+Insert"},
        {"Ctrl+", "Ctrl+"},       {"", ""},                   {"N", "N"},
    };
    // Streams the raw name so a failing pair is identifiable.
    for (const auto& [Key, Shown] : Cases)
        EXPECT_EQ(ReadableKeyName(Key), Shown) << Key;
}
