#include "TextUtils.h"

#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include <string>

namespace {

// Every row of Unicode's table of well-formed byte sequences at both ends
// of its ranges, and what falls just outside them.
TEST(TextUtils, Utf8SequencesAsUnicodeDefinesThem)
{
    const struct {
        std::string Bytes;
        size_t Length;  // of the first sequence; 0 when it is ill-formed
    } Cases[] = {
        {"A", 1},
        {std::string("\0", 1), 1},
        {"\x7F", 1},
        {"\x80", 0},                  // a continuation byte cannot lead
        {"\xBF", 0},
        {"\xC0\x80", 0},              // overlong NUL
        {"\xC1\xBF", 0},              // overlong U+007F
        {"\xC2\x80", 2},              // U+0080
        {"\xDF\xBF", 2},              // U+07FF
        {"\xC2\x7F", 0},              // second byte below the range
        {"\xC2\xC0", 0},              // second byte above the range
        {"\xE0\x9F\xBF", 0},          // overlong U+07FF
        {"\xE0\xA0\x80", 3},          // U+0800
        {"\xE1\x80\x80", 3},
        {"\xEC\xBF\xBF", 3},
        {"\xED\x80\x80", 3},          // U+D000
        {"\xED\x9F\xBF", 3},          // U+D7FF, the last before the surrogates
        {"\xED\xA0\x80", 0},          // U+D800, a surrogate
        {"\xED\xBF\xBF", 0},          // U+DFFF, a surrogate
        {"\xEE\x80\x80", 3},          // U+E000
        {"\xEF\xBF\xBF", 3},          // U+FFFF
        {"\xE1\x80\x7F", 0},          // third byte not a continuation
        {"\xF0\x8F\xBF\xBF", 0},      // overlong U+FFFF
        {"\xF0\x90\x80\x80", 4},      // U+10000
        {"\xF1\x80\x80\x80", 4},
        {"\xF3\xBF\xBF\xBF", 4},
        {"\xF4\x8F\xBF\xBF", 4},      // U+10FFFF
        {"\xF4\x90\x80\x80", 0},      // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xF8\x88\x80\x80\x80", 0},  // five-byte form
        {"\xFF", 0},
        {"\xF0\x90\x80" "A", 0},      // cut short by ASCII
        {"\xE2\x82", 0},              // cut short at the end
        {"\xF0\x90\x80", 0},
    };
    for (const auto& Case : Cases) {
        const std::string Shown = testing::PrintToString(Case.Bytes);
        EXPECT_EQ(Utf8SequenceLength(Case.Bytes, 0), Case.Length) << Shown;
        EXPECT_EQ(IsValidUtf8(Case.Bytes), Case.Length == Case.Bytes.size()) << Shown;
    }
    EXPECT_EQ(Utf8SequenceLength("A", 1), 0u);  // past the end
    EXPECT_TRUE(IsValidUtf8(""));
    EXPECT_TRUE(IsValidUtf8("Отмена \xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("Отмена \xCE\xF2"));  // Windows-1251 after UTF-8
}

TEST(TextUtils, StepsBackOneCharacter)
{
    const std::string Text = "a\xD0\x9F\xE2\x82\xAC\xF0\x9F\x98\x80";  // a, П, €, an emoji
    EXPECT_EQ(PreviousUtf8Char(Text, Text.size()), 6u);
    EXPECT_EQ(PreviousUtf8Char(Text, 6), 3u);
    EXPECT_EQ(PreviousUtf8Char(Text, 3), 1u);
    EXPECT_EQ(PreviousUtf8Char(Text, 1), 0u);
    EXPECT_EQ(PreviousUtf8Char(Text, 0), 0u);
    EXPECT_EQ(PreviousUtf8Char(Text, 100), 6u);  // clamped to the end
    // A run of continuation bytes never takes more than one sequence's worth.
    EXPECT_EQ(PreviousUtf8Char("\x80\x80\x80\x80\x80", 5), 1u);
}

TEST(TextUtils, EncodesCodePoints)
{
    const struct {
        char32_t Code;
        const char* Bytes;
    } Cases[] = {
        {U'A', "A"}, {0x80, "\xC2\x80"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& Case : Cases) {
        std::string Out;
        AppendUtf8(Out, Case.Code);
        EXPECT_EQ(Out, Case.Bytes) << static_cast<uint32_t>(Case.Code);
        EXPECT_EQ(Utf8SequenceLength(Out, 0), Out.size());
    }
}

TEST(TextUtils, AsciiCaseOnly)
{
    EXPECT_TRUE(SameText("Player.Seek", "PLAYER.seek"));
    EXPECT_FALSE(SameText("Player", "Player."));
    EXPECT_FALSE(SameText("\xD0\x9F", "\xD0\xBF"));  // П and п: only ASCII folds
    EXPECT_TRUE(StartsWithText("#extinf:12,Song", "#EXTINF"));
    EXPECT_FALSE(StartsWithText("#EXT", "#EXTINF"));
    EXPECT_TRUE(LessText("apple", "Banana"));
    EXPECT_FALSE(LessText("BANANA", "banana"));
    EXPECT_TRUE(LessText("Z", "\xC0"));  // bytes above 0x7F sort after ASCII
    EXPECT_EQ(UpperText("top-Left1"), "TOP-LEFT1");
    EXPECT_EQ(LowerText("Audio.Volume"), "audio.volume");
}

}  // namespace

TEST(TextUtils, NaturalOrderAsAFileManagerShowsNames)
{
    // Each name sorts before the next one.
    const std::vector<std::string> Sorted = {
        "",           "01 intro.mp3", "1 intro.mp3", "2 verse.mp3", "10 outro.mp3", "a.mp3",       "B.mp3",
        "track_02.mp3", "track_2.mp3", "track_10.mp3", "track_0673.mp3", "track_2498.mp3", "x9y.avi", "x10y.avi",
        "x10y.avi.part", "\xC3\xA9t\xC3\xA9.mp3",
    };
    for (size_t I = 0; I + 1 < Sorted.size(); ++I) {
        EXPECT_TRUE(NaturalLess(Sorted[I], Sorted[I + 1])) << Sorted[I] << " < " << Sorted[I + 1];
        EXPECT_FALSE(NaturalLess(Sorted[I + 1], Sorted[I])) << Sorted[I + 1] << " > " << Sorted[I];
    }
    EXPECT_FALSE(NaturalLess("same", "same"));
    // Letter case alone decides last, by bytes: the order stays total.
    EXPECT_TRUE(NaturalLess("Song.mp3", "song.mp3"));
    // Digits far beyond any integer type still compare as numbers.
    EXPECT_TRUE(NaturalLess("t99999999999999999999999", "t100000000000000000000000"));

    // Paths compare folder by folder: a folder's whole content stays together.
    EXPECT_TRUE(NaturalPathLess("/m/a/x.mp3", "/m/a b/x.mp3"));
    EXPECT_TRUE(NaturalPathLess("/m/disc 2/x.mp3", "/m/disc 10/a.mp3"));
    EXPECT_TRUE(NaturalPathLess("/m/a/b.mp3", "/m/a.mp3"));  // as the folder scan meets them: "a" before "a.mp3"
    EXPECT_FALSE(NaturalPathLess("/m/a/b.mp3", "/m/a/b.mp3"));
}

TEST(TextUtils, DecimalsAsTheSettingsKeepThem)
{
    const struct {
        const char* Text;
        double Value;
    } Reads[] = {{"25,00", 25}, {"23.976", 23.976}, {"-1,50", -1.5}, {"+2", 2}, {" 0,10 ", 0.1},
                 {"", 7}, {"abc", 7}, {"1,2,3", 7}, {"12x", 7}, {"inf", 7}, {"nan", 7}, {"1e999", 7}};
    for (const auto& Case : Reads)
        EXPECT_DOUBLE_EQ(DecimalFromText(Case.Text, 7), Case.Value) << Case.Text;
    const struct {
        double Value;
        const char* Text;
    } Writes[] = {{0, "0,00"}, {0.1, "0,10"}, {-1.5, "-1,50"}, {25, "25,00"}, {-0.001, "0,00"}, {NAN, "0,00"}};
    for (const auto& Case : Writes)
        EXPECT_EQ(DecimalSettingText(Case.Value), Case.Text) << Case.Value;
}
