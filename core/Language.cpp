#include "Language.h"

#include "Entities.h"
#include "TextStream.h"

#include <algorithm>
#include <cstdint>

namespace {

char LowerAscii(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C;
}

// The table's order: bytes compared with ASCII letters folded, the same
// order the settings store saves in.
bool LessIgnoringCase(std::string_view A, std::string_view B)
{
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(), [](char X, char Y) {
        return static_cast<unsigned char>(LowerAscii(X)) < static_cast<unsigned char>(LowerAscii(Y));
    });
}

bool StartsWithIgnoringCase(std::string_view Text, std::string_view Prefix)
{
    return Text.size() >= Prefix.size() && SameText(Text.substr(0, Prefix.size()), Prefix);
}

// Every "\n" (backslash, letter n) becomes a line break.
std::string ExpandLineBreaks(const std::string& Line)
{
    std::string Result;
    Result.reserve(Line.size());
    for (size_t I = 0; I < Line.size(); ++I) {
        if (Line[I] == '\\' && I + 1 < Line.size() && Line[I + 1] == 'n') {
            Result += "\r\n";
            ++I;
        } else {
            Result += Line[I];
        }
    }
    return Result;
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

bool IsValidUtf8(std::string_view Bytes)
{
    size_t I = 0;
    const size_t N = Bytes.size();
    while (I < N) {
        const auto B0 = static_cast<unsigned char>(Bytes[I]);
        if (B0 < 0x80) {
            ++I;
            continue;
        }
        size_t Length = 0;
        uint32_t Lowest = 0;
        uint32_t Code = 0;
        if ((B0 & 0xE0) == 0xC0) {
            Length = 2; Lowest = 0x80; Code = B0 & 0x1F;
        } else if ((B0 & 0xF0) == 0xE0) {
            Length = 3; Lowest = 0x800; Code = B0 & 0x0F;
        } else if ((B0 & 0xF8) == 0xF0) {
            Length = 4; Lowest = 0x10000; Code = B0 & 0x07;
        } else {
            return false;
        }
        if (N - I < Length)
            return false;
        for (size_t K = 1; K < Length; ++K) {
            const auto B = static_cast<unsigned char>(Bytes[I + K]);
            if ((B & 0xC0) != 0x80)
                return false;
            Code = (Code << 6) | (B & 0x3F);
        }
        if (Code < Lowest || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF))
            return false;
        I += Length;
    }
    return true;
}

std::string Cp1251ToUtf8(std::string_view Bytes)
{
    std::string Result;
    Result.reserve(Bytes.size() * 2);
    for (char C : Bytes) {
        const auto B = static_cast<unsigned char>(C);
        if (B < 0x80) {
            Result += C;
            continue;
        }
        const uint16_t Code = Cp1251High[B - 0x80];
        if (Code < 0x800) {
            Result += static_cast<char>(0xC0 | (Code >> 6));
        } else {
            Result += static_cast<char>(0xE0 | (Code >> 12));
            Result += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
        }
        Result += static_cast<char>(0x80 | (Code & 0x3F));
    }
    return Result;
}

std::string ReadStreamAsUtf8(TStream& Stream)
{
    // Read until the stream gives nothing: its size may not be known.
    std::string Bytes;
    char Buffer[65536];
    for (;;) {
        const int64_t Count = Stream.Read(Buffer, sizeof Buffer);
        if (Count <= 0)
            break;
        Bytes.append(Buffer, static_cast<size_t>(Count));
    }
    if (!IsValidUtf8(Bytes))
        return Cp1251ToUtf8(Bytes);
    // Editors on Windows mark UTF-8 files; the mark would stick to the first key.
    if (Bytes.starts_with("\xEF\xBB\xBF"))
        Bytes.erase(0, 3);
    return Bytes;
}

void TLanguageManager::LoadFromStream(TStream* Stream)
{
    if (!Stream)
        return;
    TMemoryStream Text(ReadStreamAsUtf8(*Stream));
    TTextStream Reader(Text);
    while (!Reader.EndOfStream()) {
        const std::string Line = ExpandLineBreaks(TrimText(Reader.ReadLine()));
        if (Line.empty() || Line[0] == '#' || Line[0] == ';')
            continue;
        if (Line.find('=') == std::string::npos)
            continue;
        AddEntry(Line);
    }
}

void TLanguageManager::AddEntry(const std::string& Entry)
{
    // Keys are not unique ignoring case: an entry replaces only the one
    // spelled exactly like it, and a case variant stays beside it.
    const std::string_view Prefix = std::string_view(Entry).substr(0, Entry.find('=') + 1);
    // Every text beginning with Prefix (ignoring case) sorts in one run that
    // starts at the first text not less than Prefix.
    auto It = std::lower_bound(FLines.begin(), FLines.end(), Prefix,
                               [](const std::string& Line, std::string_view P) { return LessIgnoringCase(Line, P); });
    for (; It != FLines.end() && StartsWithIgnoringCase(*It, Prefix); ++It) {
        if (std::string_view(*It).starts_with(Prefix)) {
            FLines.erase(It);
            break;
        }
    }
    auto Position = std::lower_bound(FLines.begin(), FLines.end(), Entry,
                                     [](const std::string& Line, const std::string& E) { return LessIgnoringCase(Line, E); });
    if (Position != FLines.end() && SameText(*Position, Entry))
        return;
    FLines.insert(Position, Entry);
}

std::string TLanguageManager::Translate(std::string_view Key) const
{
    // A key never holds "=", so the entries for Key are exactly the texts
    // beginning with Key + "=" ignoring case, one run in sorted order.
    if (Key.find('=') == std::string_view::npos) {
        const std::string Prefix = std::string(Key) + "=";
        auto It = std::lower_bound(FLines.begin(), FLines.end(), Prefix,
                                   [](const std::string& Line, const std::string& P) { return LessIgnoringCase(Line, P); });
        const std::string* Last = nullptr;
        for (; It != FLines.end() && StartsWithIgnoringCase(*It, Prefix); ++It)
            Last = &*It;
        if (Last)
            return Last->substr(Prefix.size());
    }
    return "<" + std::string(Key) + ">";
}
