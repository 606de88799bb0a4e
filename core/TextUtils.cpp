/*
 * Implements ASCII case-insensitive comparison, UTF-8 checking, stepping and encoding, the
 * Windows-1251 decoder, the media time text, the settings' comma decimals, natural ordering of
 * names and paths, and hex digit values. Case folding goes through UpperAscii and LowerAscii, so
 * bytes outside A to Z compare unchanged. Cp1251ToUtf8 looks each high byte up in the table and
 * encodes it with AppendUtf8, and both natural orders rest on NaturalCompare.
 */
#include "TextUtils.h"

#include <charconv>
#include <cmath>

#include <algorithm>
#include <cstdio>

namespace {

bool IsContinuation(unsigned char C)
{
    // Continuation bytes have the form 10xxxxxx, that is 0x80 to 0xBF.
    return (C & 0xC0) == 0x80;
}

// Unicode code points of the bytes 0x80..0xFF in Windows-1251. 0x98 has no
// character there; it keeps its own code point (C1 control) as browsers do.
constexpr uint16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

}  // namespace

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (size_t I = 0; I < A.size(); ++I)
        if (UpperAscii(A[I]) != UpperAscii(B[I]))
            return false;
    return true;
}

bool StartsWithText(std::string_view Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

bool LessText(std::string_view A, std::string_view B)
{
    // Bytes compare as unsigned, so high bytes sort after all ASCII; a text that is a prefix of
    // another sorts first.
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return static_cast<unsigned char>(LowerAscii(X)) < static_cast<unsigned char>(LowerAscii(Y));
    });
}

std::string UpperText(std::string_view Text)
{
    std::string Result(Text);
    for (char& C : Result)
        C = UpperAscii(C);
    return Result;
}

std::string LowerText(std::string_view Text)
{
    std::string Result(Text);
    for (char& C : Result)
        C = LowerAscii(C);
    return Result;
}

size_t Utf8SequenceLength(std::string_view Text, size_t At)
{
    if (At >= Text.size())
        return 0;
    const auto Lead = static_cast<unsigned char>(Text[At]);
    if (Lead < 0x80)
        return 1;
    // The second byte's range depends on the lead: that is where overlong
    // forms, surrogates and code points above U+10FFFF are shut out.
    size_t Length = 0;
    unsigned char Low = 0x80, High = 0xBF;
    // C0 and C1 could only start overlong two-byte forms, so two-byte leads begin at C2; leads
    // above F4, and continuation bytes met as leads, reach the final branch.
    if (Lead >= 0xC2 && Lead <= 0xDF) {
        Length = 2;
    } else if (Lead >= 0xE0 && Lead <= 0xEF) {
        Length = 3;
        // After E0 the second byte must be A0 or more (lower is overlong), after ED at most 9F
        // (higher is a surrogate); after F0 it must be 90 or more, after F4 at most 8F, keeping
        // the code point at or below U+10FFFF.
        if (Lead == 0xE0)
            Low = 0xA0;
        else if (Lead == 0xED)
            High = 0x9F;
    } else if (Lead >= 0xF0 && Lead <= 0xF4) {
        Length = 4;
        if (Lead == 0xF0)
            Low = 0x90;
        else if (Lead == 0xF4)
            High = 0x8F;
    } else {
        return 0;
    }
    // This check runs before any later byte is read, so a sequence cut short by the end of the
    // text gives 0.
    if (Text.size() - At < Length)
        return 0;
    const auto Second = static_cast<unsigned char>(Text[At + 1]);
    if (Second < Low || Second > High)
        return 0;
    for (size_t K = 2; K < Length; ++K)
        if (!IsContinuation(static_cast<unsigned char>(Text[At + K])))
            return 0;
    return Length;
}

bool IsValidUtf8(std::string_view Text)
{
    for (size_t At = 0; At < Text.size();) {
        const size_t Length = Utf8SequenceLength(Text, At);
        if (Length == 0)
            return false;
        At += Length;
    }
    return true;
}

size_t PreviousUtf8Char(std::string_view Text, size_t End)
{
    End = std::min(End, Text.size());
    if (End == 0)
        return 0;
    size_t At = End - 1;
    // At most three continuation bytes are passed, so the result is never more than four bytes
    // back: for C3 A9 with End 2, A9 is passed and 0 is returned.
    while (At > 0 && End - At < 4 && IsContinuation(static_cast<unsigned char>(Text[At])))
        --At;
    return At;
}

void AppendUtf8(std::string& Out, char32_t Code)
{
    // Each branch writes the shortest form: 0xE9 is below 0x800 and becomes C3 A9.
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xC0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else if (Code < 0x10000) {
        Out += static_cast<char>(0xE0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Code >> 18));
        Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Code & 0x3F));
    }
}

std::string Cp1251ToUtf8(std::string_view Bytes)
{
    std::string Result;
    // A Cyrillic letter takes two UTF-8 bytes, so twice the input is reserved; characters at
    // 0x0800 and above take three and may grow the string further.
    Result.reserve(Bytes.size() * 2);
    for (char C : Bytes) {
        const auto B = static_cast<unsigned char>(C);
        if (B < 0x80) {
            Result += C;
            continue;
        }
        const uint16_t Code = Cp1251High[B - 0x80];
        AppendUtf8(Result, Code);
    }
    return Result;
}

std::string FormatTime(int64_t Time)
{
    // Unsigned magnitude: the most negative time has no positive counterpart.
    const bool Negative = Time < 0;
    const uint64_t Magnitude = Negative ? 0 - static_cast<uint64_t>(Time) : static_cast<uint64_t>(Time);
    // Time counts 100 ns units, so 10,000,000 make a second: 36,610,000,000 gives 3661 s and the
    // text "1:01:01".
    const uint64_t Seconds = Magnitude / 10000000u;
    char Text[64];
    // The sign is dropped below one second, so -0.5 s shows "0:00:00", not "-0:00:00".
    std::snprintf(Text, sizeof Text, "%s%llu:%.2llu:%.2llu", Negative && Seconds > 0 ? "-" : "",
                  static_cast<unsigned long long>(Seconds / 3600),
                  static_cast<unsigned long long>(Seconds % 3600 / 60),
                  static_cast<unsigned long long>(Seconds % 60));
    return Text;
}

double DecimalFromText(std::string_view Text, double Fallback)
{
    std::string Plain(Text);
    for (char& C : Plain)
        if (C == ',')
            C = '.';
    // Blanks are trimmed at both ends because from_chars must consume the whole remaining text: "
    // +25,00 " becomes "25.00" and reads 25.
    while (!Plain.empty() && (Plain.back() == ' ' || Plain.back() == '\t'))
        Plain.pop_back();
    const size_t Start = Plain.find_first_not_of(" \t");
    if (Start == std::string::npos)
        return Fallback;
    // Not strtod: it follows the process's locale, where the decimal
    // mark may be a comma.
    const char* Begin = Plain.data() + Start;
    const char* End = Plain.data() + Plain.size();
    // from_chars takes no leading "+", so it is skipped here.
    if (Begin != End && *Begin == '+')
        ++Begin;
    double Value = 0;
    const auto [Stop, Error] = std::from_chars(Begin, End, Value);
    // Trailing text as in "25,00x", nothing after the sign, and "inf" or "nan" all give Fallback.
    if (Error != std::errc() || Stop != End || !std::isfinite(Value))
        return Fallback;
    return Value;
}

std::string DecimalSettingText(double Value)
{
    if (!std::isfinite(Value))
        Value = 0;
    char Text[64];
    // Fixed format with two decimals rounds: 1.499 gives "1.50", and the dot then becomes a comma.
    const auto Written = std::to_chars(Text, Text + sizeof Text, Value, std::chars_format::fixed, 2);
    std::string Result(Text, Written.ptr);
    for (char& C : Result)
        if (C == '.')
            C = ',';
    // A small negative value such as -0.004 rounds to "-0,00", which is written as "0,00".
    return Result == "-0,00" ? "0,00" : Result;
}

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// <0, 0 or >0 as A sorts before, with or after B in natural order.
int NaturalCompare(std::string_view A, std::string_view B)
{
    size_t I = 0, J = 0;
    while (I < A.size() && J < B.size()) {
        // A run of digits in both names is compared as one number, and both scans then resume
        // after their runs.
        if (IsDigit(A[I]) && IsDigit(B[J])) {
            size_t EndA = I, EndB = J;
            while (EndA < A.size() && IsDigit(A[EndA]))
                ++EndA;
            while (EndB < B.size() && IsDigit(B[EndB]))
                ++EndB;
            // Leading zeros do not change a number; then the longer number is larger.
            size_t StartA = I, StartB = J;
            // The StartA + 1 < EndA bound keeps one digit, so "000" counts as "0"; "02" against
            // "10" compares lengths 1 and 2, and "02" sorts first.
            while (StartA + 1 < EndA && A[StartA] == '0')
                ++StartA;
            while (StartB + 1 < EndB && B[StartB] == '0')
                ++StartB;
            const size_t LengthA = EndA - StartA, LengthB = EndB - StartB;
            if (LengthA != LengthB)
                return LengthA < LengthB ? -1 : 1;
            // With equal lengths, comparing digit by digit gives numeric order.
            if (const int Digits = A.substr(StartA, LengthA).compare(B.substr(StartB, LengthB)); Digits != 0)
                return Digits;
            I = EndA;
            J = EndB;
            continue;
        }
        const auto CA = static_cast<unsigned char>(LowerAscii(A[I]));
        const auto CB = static_cast<unsigned char>(LowerAscii(B[J]));
        if (CA != CB)
            return CA < CB ? -1 : 1;
        ++I;
        ++J;
    }
    // The name that runs out first sorts first: "track" before "track_2".
    if (I < A.size() || J < B.size())
        return I < A.size() ? 1 : -1;
    return 0;
}

}  // namespace

bool NaturalLess(std::string_view A, std::string_view B)
{
    const int Order = NaturalCompare(A, B);
    // Names equal in natural order, such as "a01" and "a1" or "A" and "a", fall back to byte
    // order, so two different names never tie.
    return Order != 0 ? Order < 0 : A < B;
}

bool NaturalPathLess(std::string_view A, std::string_view B)
{
    for (;;) {
        const size_t SlashA = A.find('/'), SlashB = B.find('/');
        const std::string_view PartA = A.substr(0, SlashA), PartB = B.substr(0, SlashB);
        // Paths are compared one level at a time, and the first level that differs decides.
        if (PartA != PartB)
            return NaturalLess(PartA, PartB);
        // When all levels so far match and one path has no further slash, that path sorts first:
        // "b" before "b/c"; two equal paths give false.
        if (SlashA == std::string_view::npos || SlashB == std::string_view::npos)
            return SlashA == std::string_view::npos && SlashB != std::string_view::npos;
        A.remove_prefix(SlashA + 1);
        B.remove_prefix(SlashB + 1);
    }
}

int HexDigitValue(char C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}
