/*
 * Checks how subtitle bytes get a character set and how they become UTF-8. A byte-order mark
 * decides first. Next comes whether the bytes already form complete, valid UTF-8, where empty and
 * pure ASCII input count as valid. Only after that does the numeric setting pick a legacy code
 * page, and unknown or negative numbers fall back to WINDOWS-1252. Every converted result is
 * checked for exact bytes and for valid UTF-8, including broken and cut-short input.
 */
#include "SubtitleText.h"

#include "TextUtils.h"

#include <gtest/gtest.h>

namespace {

// "Привет" as Windows-1251 bytes.
const std::string Cp1251Privet = "\xCF\xF0\xE8\xE2\xE5\xF2";
// The same word as a UTF-8 literal, so decoding Cp1251Privet with the Cyrillic setting 204 must
// give exactly these bytes.
const std::string Utf8Privet = "Привет";

// A mark wins even over bytes that are not UTF-8: the first case puts the 1251 bytes after a UTF-8
// mark. Without a mark, one bad byte is enough to fall back to the setting. So is a letter cut
// short: substr(0, 3) keeps one whole two-byte Cyrillic letter and only the lead byte of the next.
TEST(SubtitleCharset, DecidedByMarkValidityAndSetting)
{
    struct TCase {
        const char* What;
        std::string Bytes;
        int Setting;
        const char* Charset;
    };
    const TCase Cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBF" + Cp1251Privet, 204, "UTF-8"},
        {"valid UTF-8", Utf8Privet, 204, "UTF-8"},
        {"pure ASCII", "1\n00:00:01,000 --> 00:00:02,000\nHi\n", 204, "UTF-8"},
        {"empty", "", 204, "UTF-8"},
        {"Cyrillic 1251 bytes", Cp1251Privet, 204, "WINDOWS-1251"},
        {"UTF-8 with one broken byte", Utf8Privet + "\xFF" + Utf8Privet, 204, "WINDOWS-1251"},
        {"cut-short UTF-8 at the end", Utf8Privet.substr(0, 3), 204, "WINDOWS-1251"},
        {"UTF-16LE mark", std::string("\xFF\xFE" "A\0", 4), 204, "UTF-16LE"},
        {"UTF-16BE mark", std::string("\xFE\xFF\0A", 4), 204, "UTF-16BE"},
        {"Western", Cp1251Privet, 0, "WINDOWS-1252"},
        {"default", Cp1251Privet, 1, "WINDOWS-1252"},
        {"Central European", Cp1251Privet, 238, "WINDOWS-1250"},
        {"Greek", Cp1251Privet, 161, "WINDOWS-1253"},
        {"Turkish", Cp1251Privet, 162, "WINDOWS-1254"},
        {"Hebrew", Cp1251Privet, 177, "WINDOWS-1255"},
        {"Arabic", Cp1251Privet, 178, "WINDOWS-1256"},
        {"Baltic", Cp1251Privet, 186, "WINDOWS-1257"},
        {"Vietnamese", Cp1251Privet, 163, "WINDOWS-1258"},
        {"Thai", Cp1251Privet, 222, "WINDOWS-874"},
        {"Japanese", Cp1251Privet, 128, "CP932"},
        {"Korean", Cp1251Privet, 129, "CP949"},
        {"Simplified Chinese", Cp1251Privet, 134, "GBK"},
        {"Traditional Chinese", Cp1251Privet, 136, "CP950"},
        {"OEM", Cp1251Privet, 255, "CP437"},
        {"unknown number", Cp1251Privet, 77, "WINDOWS-1252"},
        {"negative number", Cp1251Privet, -1, "WINDOWS-1252"},
    };
    // Every setting case uses the 1251 bytes because the setting only counts once no mark is found
    // and UTF-8 validation fails.
    for (const auto& Case : Cases)
        EXPECT_EQ(SubtitleCharsetFor(Case.Bytes, Case.Setting), Case.Charset) << Case.What;
}

// UTF-16 surrogate pairs must combine into one four-byte sequence. A lone surrogate or an odd
// trailing byte is replaced by the same three-byte sequence the other broken cases produce. The
// cut-short Shift_JIS input keeps its first whole character.
TEST(SubtitleCharset, ConversionGivesValidUtf8)
{
    struct TCase {
        const char* What;
        std::string Bytes;
        int Setting;
        std::string Utf8;
    };
    const TCase Cases[] = {
        {"1251 as the setting says", Cp1251Privet, 204, Utf8Privet},
        {"UTF-8 unchanged", Utf8Privet, 204, Utf8Privet},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF" + Utf8Privet, 204, Utf8Privet},
        {"bad byte after a UTF-8 mark", "\xEF\xBB\xBF" "a\xFF" "b", 204, "a\xEF\xBF\xBD" "b"},
        {"UTF-16LE", std::string("\xFF\xFE" "H\0\x38\x04", 6), 204, "H\xD0\xB8"},
        {"UTF-16BE", std::string("\xFE\xFF\0H\x04\x38", 6), 204, "H\xD0\xB8"},
        {"UTF-16LE pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), 204, "\xF0\x9F\x98\x80"},
        {"UTF-16LE lone surrogate", std::string("\xFF\xFE\x00\xD8" "A\0", 6), 204, "\xEF\xBF\xBD" "A"},
        {"UTF-16LE odd last byte", std::string("\xFF\xFE" "A\0B", 5), 204, "A\xEF\xBF\xBD"},
        {"1252 euro", "\x80 5", 0, "\xE2\x82\xAC 5"},
        {"Shift_JIS", "\x82\xA0", 128, "\xE3\x81\x82"},
        {"Shift_JIS cut short", "\x82\xA0\x82", 128, "\xE3\x81\x82\xEF\xBF\xBD"},
    };
    for (const auto& Case : Cases) {
        const std::string Utf8 = SubtitleBytesToUtf8(Case.Bytes, Case.Setting);
        EXPECT_EQ(Utf8, Case.Utf8) << Case.What;
        // Matching the expected bytes is not enough: the result must also pass IsValidUtf8, so
        // undecodable input cannot be copied through.
        EXPECT_TRUE(IsValidUtf8(Utf8)) << Case.What;
    }
}

TEST(SubtitleCharset, UnknownCharsetKeepsAsciiOnly)
{
    // A charset name the converter cannot use still passes ASCII through and replaces the high
    // byte, keeping the output valid.
    EXPECT_EQ(ConvertToUtf8("a\xE9", "NO-SUCH-CHARSET"), "a\xEF\xBF\xBD");
}

}  // namespace
