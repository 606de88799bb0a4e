// Text helpers every layer uses. Names in skins, link keys, settings order
// and file extensions are matched without regard to ASCII letter case (and
// only ASCII: other bytes compare as they are). Text is UTF-8 where it can
// be; older Russian tables and skins are Windows-1251, which is decoded
// here. The media time text lives here too, because engines, the desktop
// helper and the playlist all show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline char UpperAscii(char C)
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - ('a' - 'A')) : C;
}

inline char LowerAscii(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C;
}

// Equal ignoring ASCII letter case; different lengths never match.
bool SameText(std::string_view A, std::string_view B);
// Text begins with Prefix, ignoring ASCII letter case.
bool StartsWithText(std::string_view Text, std::string_view Prefix);
// Byte order with ASCII letters folded to lower case, bytes unsigned: the
// order of the language table and of the saved settings.
bool LessText(std::string_view A, std::string_view B);
// The order a file manager shows names in: runs of digits compare as
// numbers (track_2 before track_10), letters ignoring ASCII case; names
// equal that way fall back to byte order, so the order is total.
bool NaturalLess(std::string_view A, std::string_view B);
// Paths in that order, compared folder by folder: everything in a folder
// stays together, in the order its names have.
bool NaturalPathLess(std::string_view A, std::string_view B);
std::string UpperText(std::string_view Text);
std::string LowerText(std::string_view Text);

// The length of the well-formed UTF-8 sequence that begins at At (1 to 4),
// 0 when the bytes there are no well-formed sequence or At is past the end.
// Well-formed as Unicode defines it: no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut short.
size_t Utf8SequenceLength(std::string_view Text, size_t At);
// Every byte belongs to a well-formed sequence.
bool IsValidUtf8(std::string_view Text);
// Where the character that ends at End begins in UTF-8 text: End stepped
// back over up to three continuation bytes and then one byte more; 0 stays
// 0. Text that is not UTF-8 is stepped byte by byte by its callers.
size_t PreviousUtf8Char(std::string_view Text, size_t End);
// Code as UTF-8 (up to U+10FFFF; the caller gives no surrogates).
void AppendUtf8(std::string& Out, char32_t Code);

// Windows-1251 (Cyrillic) bytes to UTF-8; every byte has a character.
std::string Cp1251ToUtf8(std::string_view Bytes);

// "%d:%.2d:%.2d" of a media time in 100 ns units: hours unpadded and not
// limited to 24. A negative time is shown with a leading "-".
std::string FormatTime(int64_t Time);

// A decimal number as the settings keep it ("25,00"; "25.00" reads too);
// Fallback for anything else, or for a number that is not finite.
double DecimalFromText(std::string_view Text, double Fallback);
// Two decimals with a comma, as the settings keep them: "-1,50".
std::string DecimalSettingText(double Value);

// The value of a hexadecimal digit, either case; -1 for any other character.
int HexDigitValue(char C);
