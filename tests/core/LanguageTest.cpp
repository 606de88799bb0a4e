#include "Language.h"
#include "TextUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void Load(TLanguageManager& Language, const std::string& Text)
{
    TMemoryStream Stream(Text);
    Language.LoadFromStream(&Stream);
}

void LoadResource(TLanguageManager& Language, const char* Name)
{
    auto Stream = OpenResource(Name);
    ASSERT_TRUE(Stream) << Name;
    Language.LoadFromStream(Stream.get());
}

// The entries of a resource as the loader sees them, in file order.
std::vector<std::pair<std::string, std::string>> ResourceEntries(const char* Name)
{
    std::vector<std::pair<std::string, std::string>> Entries;
    auto Stream = OpenResource(Name);
    if (!Stream)
        return Entries;
    const std::string Text(Stream->Data().begin(), Stream->Data().end());
    size_t Start = 0;
    while (Start < Text.size()) {
        size_t End = Text.find("\r\n", Start);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Line = Text.substr(Start, End - Start);
        const size_t Equals = Line.find('=');
        if (Equals != std::string::npos)
            Entries.emplace_back(Line.substr(0, Equals), Line.substr(Equals + 1));
        Start = End + 2;
    }
    return Entries;
}

}  // namespace

TEST(Language, EmbeddedTables)
{
    const auto English = ResourceEntries("LangEn");
    const auto Russian = ResourceEntries("LangRu");
    // The table plus the captions of the tray's "show player" item, the
    // words of the media information and the texts of the skin windows,
    // which would otherwise show as keys or stay in one language, and the
    // captions of the commands the key map and the menus use (34), and the
    // sentences of a load or playback that failed and of the files the
    // playlist went past or that held nothing to play (23), and the words
    // of the speed, subtitle and on-screen display commands (24), and the
    // open-address command, its dialog and the sentences of a stream that
    // cannot be reached or lost its connection (7), and the start-over
    // command with the note of a film resumed (2).
    ASSERT_EQ(English.size(), 188u);
    ASSERT_EQ(Russian.size(), 189u);
    // The close box's tooltip, first in both tables, in each one's language.
    EXPECT_EQ(English.front(), std::make_pair(std::string("GUI.HideWindow"), std::string("Close window")));
    EXPECT_EQ(Russian.front(), std::make_pair(std::string("GUI.HideWindow"), std::string("Закрыть окно")));
    // Same keys in the same order; only the Russian table has Playlist.Order.
    std::vector<std::string> EnglishKeys, RussianKeys;
    for (const auto& [Key, Value] : English)
        EnglishKeys.push_back(Key);
    for (const auto& [Key, Value] : Russian)
        if (Key != "Playlist.Order")
            RussianKeys.push_back(Key);
    EXPECT_EQ(EnglishKeys, RussianKeys);

    TLanguageManager Language;
    LoadResource(Language, "LangEn");
    EXPECT_EQ(Language.Lines().size(), 188u);
    EXPECT_EQ(Language.Translate("Audio.Mute"), "Mute");
    EXPECT_EQ(Language.Translate("Load.NotMedia"), "\"%s\" is not a media file.");
    EXPECT_EQ(Language.Translate("Video.AspectRatio(16:9)"), "Picture shape 16:9");
    EXPECT_EQ(Language.Translate("Info.KBitPerSec"), "kbit/s");
    EXPECT_EQ(Language.Translate("Playlist.Order"), "<Playlist.Order>");
    EXPECT_EQ(Language.Translate("System.Execute(https://example.org/valmora)"), "Open homepage");

    // Russian laid over English replaces every entry.
    LoadResource(Language, "LangRu");
    EXPECT_EQ(Language.Lines().size(), 189u);
    for (const auto& [Key, Value] : Russian)
        EXPECT_EQ(Language.Translate(Key), Value) << Key;
    EXPECT_EQ(Language.Translate("Audio.Mute"), "Отключить звук");
}

TEST(Language, UserFileFallsBackToEnglish)
{
    TLanguageManager Language;
    LoadResource(Language, "LangEn");
    Load(Language, "Audio.Mute=Stumm\r\nAudio.Volume=Lautstärke\r\n");
    EXPECT_EQ(Language.Translate("Audio.Mute"), "Stumm");
    EXPECT_EQ(Language.Translate("Config.Cancel"), "Cancel");
    EXPECT_EQ(Language.Lines().size(), 188u);

    Language.Clear();
    EXPECT_TRUE(Language.Lines().empty());
    EXPECT_EQ(Language.Translate("Config.Cancel"), "<Config.Cancel>");
}

TEST(Language, TranslateLookups)
{
    TLanguageManager Language;
    Load(Language,
         "PlayList.Load(Next)=Next in playlist\r\n"
         "Audio.Mute=Mute\r\n"
         "Audio=Sound\r\n"
         "Audio.Mute.Long=Mute all\r\n"
         "A.Eq=x=y\r\n");
    const struct {
        const char* Key;
        const char* Expected;
    } Cases[] = {
        {"Audio.Mute", "Mute"},
        {"AUDIO.MUTE", "Mute"},                          // keys ignore letter case
        {"playlist.load(next)", "Next in playlist"},
        {"Audio", "Sound"},                              // not confused with longer keys
        {"Audio.Mut", "<Audio.Mut>"},
        {"A.Eq", "x=y"},                                 // the value keeps later "="
        {"A.Eq=x", "<A.Eq=x>"},
        {"No.Such.Key", "<No.Such.Key>"},
        {"", "<>"},
    };
    for (const auto& Case : Cases) {
        EXPECT_EQ(Language.Translate(Case.Key), Case.Expected) << Case.Key;
        // Find tells a text from a gap, where Translate shows the key.
        const bool Gap = Case.Expected[0] == '<';
        EXPECT_EQ(Language.Find(Case.Key).has_value(), !Gap) << Case.Key;
        if (!Gap)
            EXPECT_EQ(*Language.Find(Case.Key), Case.Expected) << Case.Key;
    }
}

TEST(Language, LineRules)
{
    TLanguageManager Language;
    Load(Language,
         "# a comment=with equals\r\n"
         "; another=comment\r\n"
         "\r\n"
         "   \t\r\n"
         "no equals sign here\r\n"
         "  Audio.Mute=Mute  \t\r\n"              // trimmed at both ends
         "Audio.Volume =Volume\r\n"               // the blank stays in the key
         "Info.Hint=First line\\nSecond line\r\n"  // backslash n breaks the line
         "Info.Tail=ends with\\\r\n"               // a lone backslash stays
         "Info.Last=no line end");
    EXPECT_EQ(Language.Lines(), (std::vector<std::string>{
                                    "Audio.Mute=Mute",
                                    "Audio.Volume =Volume",
                                    "Info.Hint=First line\r\nSecond line",
                                    "Info.Last=no line end",
                                    "Info.Tail=ends with\\",
                                }));
    EXPECT_EQ(Language.Translate("Audio.Volume"), "<Audio.Volume>");
    EXPECT_EQ(Language.Translate("Info.Hint"), "First line\r\nSecond line");
    EXPECT_EQ(Language.Translate("# a comment"), "<# a comment>");

    // An absent stream changes nothing.
    Language.LoadFromStream(nullptr);
    EXPECT_EQ(Language.Lines().size(), 5u);
}

TEST(Language, DeleteThenInsertIsCaseSensitive)
{
    // An entry replaces only the one spelled exactly like it: a key that
    // differs in letter case stays beside it, and the text sorting later wins.
    const struct {
        const char* Overlay;
        std::vector<std::string> Lines;
        const char* Translated;
    } Cases[] = {
        {"Audio.Mute=Quiet", {"Audio.Mute=Quiet"}, "Quiet"},
        {"audio.mute=Zzz", {"Audio.Mute=Mute", "audio.mute=Zzz"}, "Zzz"},
        {"audio.mute=Aaa", {"audio.mute=Aaa", "Audio.Mute=Mute"}, "Mute"},
        // Equal ignoring case to a text already there: not added at all.
        {"AUDIO.MUTE=MUTE", {"Audio.Mute=Mute"}, "Mute"},
    };
    for (const auto& Case : Cases) {
        TLanguageManager Language;
        Load(Language, "Audio.Mute=Mute\r\nAudio.Volume=Volume\r\n");
        Load(Language, Case.Overlay);
        std::vector<std::string> Expected = Case.Lines;
        Expected.push_back("Audio.Volume=Volume");
        EXPECT_EQ(Language.Lines(), Expected) << Case.Overlay;
        EXPECT_EQ(Language.Translate("Audio.Mute"), Case.Translated) << Case.Overlay;
    }

    // Exact replacement removes the old value even when a case variant sits
    // between; the new text may then be dropped as a case duplicate.
    TLanguageManager Language;
    Load(Language, "Audio.Mute=Mute\r\naudio.mute=X\r\n");
    Load(Language, "Audio.Mute=x\r\n");
    EXPECT_EQ(Language.Lines(), std::vector<std::string>{"audio.mute=X"});
}

TEST(Language, LaterLineInOneFileWins)
{
    TLanguageManager Language;
    Load(Language, "Audio.Mute=One\r\nAudio.Mute=Two\r\n");
    EXPECT_EQ(Language.Lines(), std::vector<std::string>{"Audio.Mute=Two"});
}

TEST(Language, Windows1251FilesAreConverted)
{
    TLanguageManager Language;
    // "Отключить звук" in Windows-1251, with a bare ASCII entry beside it.
    Load(Language, "Audio.Mute=\xCE\xF2\xEA\xEB\xFE\xF7\xE8\xF2\xFC \xE7\xE2\xF3\xEA\r\nConfig.OSD=OSD\r\n");
    EXPECT_EQ(Language.Translate("Audio.Mute"), "Отключить звук");
    EXPECT_EQ(Language.Translate("Config.OSD"), "OSD");

    // UTF-8 stays as it is; a byte-order mark does not stick to the first key.
    Load(Language, "\xEF\xBB\xBF" "Audio.Mute=Звук выкл.\r\n");
    EXPECT_EQ(Language.Translate("Audio.Mute"), "Звук выкл.");
}

TEST(Language, Cp1251Table)
{
    const struct {
        const char* Bytes;
        const char* Utf8;
    } Cases[] = {
        {"\xC0\xDF\xE0\xFF", "АЯая"},
        {"\xA8\xB8", "Ёё"},
        {"\xB9", "№"},
        {"\x88", "€"},
        {"\x80\x90", "Ђђ"},
        {"\xA5\xB4", "Ґґ"},
        {"\xAA\xAF\xB2\xBA\xBF\xB3", "ЄЇІєїі"},
        {"\x98", "\xC2\x98"},  // no character in the code page: kept as U+0098
        {"\xA0", "\xC2\xA0"},
        {"plain ASCII\r\n", "plain ASCII\r\n"},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(Cp1251ToUtf8(Case.Bytes), Case.Utf8) << Case.Utf8;

    std::string AllHigh;
    for (int B = 0x80; B <= 0xFF; ++B)
        AllHigh += static_cast<char>(B);
    EXPECT_TRUE(IsValidUtf8(Cp1251ToUtf8(AllHigh)));
}

TEST(Language, Utf8Validation)
{
    const struct {
        std::string Bytes;
        bool Valid;
    } Cases[] = {
        {"", true},
        {"ASCII only", true},
        {"Отмена", true},
        {"\xF0\x9F\x98\x80", true},           // four-byte form
        {"\xF4\x8F\xBF\xBF", true},           // U+10FFFF
        {"\xCE\xF2\xEA", false},              // Windows-1251 text
        {"\xC0\x80", false},                  // overlong NUL
        {"\xE0\x80\xAF", false},              // overlong "/"
        {"\xED\xA0\x80", false},              // surrogate
        {"\xF4\x90\x80\x80", false},          // above U+10FFFF
        {"\xE2\x82", false},                  // cut short at the end
        {"\xE2\x82" "A", false},              // cut short by ASCII
        {"\x80", false},                      // lone continuation byte
        {"\xF8\x88\x80\x80\x80", false},      // five-byte form
        {std::string("a\0b", 3), true},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(IsValidUtf8(Case.Bytes), Case.Valid) << testing::PrintToString(Case.Bytes);
}
