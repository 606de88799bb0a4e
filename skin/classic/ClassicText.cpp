/*
 * Reads the two text files of a classic skin without ever failing. ClassicIniValue scans the whole
 * text line by line for one key. ParseClassicPlEdit calls it once per field and passes each colour
 * through ClassicColor, keeping the default when a value cannot be used. ParseClassicRegion pulls
 * two number lists through Numbers and cuts the coordinate list into polygons by the counts. No
 * state is kept between calls, and every lookup scans the text again from its start.
 */
#include "ClassicText.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool SameAscii(std::string_view A, std::string_view B)
{
    // The size check comes first, so std::equal never reads past the end of B; the cast to
    // unsigned char keeps std::tolower defined for bytes above 127.
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
               return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
           });
}

std::string_view Trim(std::string_view S)
{
    // A NUL byte counts as blank, so stray NULs at either end of a value are trimmed away.
    const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\0'; };
    while (!S.empty() && Blank(S.front()))
        S.remove_prefix(1);
    while (!S.empty() && Blank(S.back()))
        S.remove_suffix(1);
    return S;
}

// The numbers of a list such as "0,0, 275,0 275 , 116": anything that is not
// a digit or a minus sign separates them.
std::vector<int> Numbers(std::string_view Text, size_t Limit)
{
    std::vector<int> Result;
    size_t I = 0;
    // Limit bounds how many numbers are kept, not how much text is scanned; once it is reached,
    // the rest of the text is ignored.
    while (I < Text.size() && Result.size() < Limit) {
        const char C = Text[I];
        if (!std::isdigit(static_cast<unsigned char>(C)) && C != '-') {
            ++I;
            continue;
        }
        long long Value = 0;
        // from_chars accepts one leading minus, so "-12" is read as one number, while "--3" first
        // skips one "-" as a lone minus and then reads -3.
        const auto [End, Error] = std::from_chars(Text.data() + I, Text.data() + Text.size(), Value);
        const size_t Used = size_t(End - (Text.data() + I));
        // A number too long even for long long saturates by its sign. End still lies past the
        // digits, so they are all consumed at once.
        if (Error == std::errc::result_out_of_range)
            Value = Text[I] == '-' ? -MaxClassicCoordinate : MaxClassicCoordinate;
        else if (Error != std::errc()) {
            ++I;  // a lone "-"
            continue;
        }
        // Values are clamped to the coordinate range, for example "-5000" becomes -4096.
        Result.push_back(int(std::clamp<long long>(Value, -MaxClassicCoordinate, MaxClassicCoordinate)));
        // At least one character is always consumed, so the loop cannot stall.
        I += std::max<size_t>(Used, 1);
    }
    return Result;
}

}  // namespace

std::string ClassicIniValue(std::string_view Text, std::string_view Section, std::string_view Key)
{
    std::string_view Current;
    size_t Start = 0;
    // The "<=" lets a last line that has no line break be read. Start = End + 1 steps past the
    // text after it and ends the loop. For "\r\n", the empty piece between the two characters is
    // skipped as an empty line.
    while (Start <= Text.size()) {
        size_t End = Text.find_first_of("\r\n", Start);
        if (End == std::string_view::npos)
            End = Text.size();
        const std::string_view Line = Trim(Text.substr(Start, End - Start));
        Start = End + 1;
        if (Line.empty() || Line.front() == ';' || Line.front() == '#')
            continue;
        if (Line.front() == '[') {
            const size_t Close = Line.find(']');
            // A header without "]" takes the rest of the line as its name, so "[Text" opens
            // section "Text".
            Current = Trim(Line.substr(1, Close == std::string_view::npos ? std::string_view::npos : Close - 1));
            continue;
        }
        const size_t Equals = Line.find('=');
        // Current starts empty, so keys that come before any header match only Section "".
        if (Equals == std::string_view::npos || !SameAscii(Current, Section))
            continue;
        // The first match wins; later duplicates of the key in the same section are never reached.
        if (SameAscii(Trim(Line.substr(0, Equals)), Key))
            return std::string(Trim(Line.substr(Equals + 1)));
    }
    return {};
}

std::string ClassicColor(std::string_view Value)
{
    Value = Trim(Value);
    if (!Value.empty() && Value.front() == '#')
        Value.remove_prefix(1);
    // "#abc" has only three digits and gives an empty result. Characters after the sixth, such as
    // a trailing "; comment", are ignored.
    if (Value.size() < 6)
        return {};
    for (size_t I = 0; I < 6; ++I)
        if (!std::isxdigit(static_cast<unsigned char>(Value[I])))
            return {};
    std::string Result = "#";
    for (size_t I = 0; I < 6; ++I)
        Result += char(std::toupper(static_cast<unsigned char>(Value[I])));
    return Result;
}

TClassicPlEdit ParseClassicPlEdit(std::string_view Text)
{
    TClassicPlEdit Result;
    // Each pair binds a key to its field; a value that ClassicColor rejects leaves that field at
    // its default.
    for (auto [Key, Field] : {std::pair{"Normal", &Result.Normal}, std::pair{"Current", &Result.Current},
                              std::pair{"NormalBG", &Result.NormalBG}, std::pair{"SelectedBG", &Result.SelectedBG}})
        if (std::string Color = ClassicColor(ClassicIniValue(Text, "Text", Key)); !Color.empty())
            *Field = std::move(Color);
    // The font name goes into a skin attribute: only printable ASCII other
    // than the characters that end an attribute or a tag.
    std::string Font;
    // The 64-character cap counts only accepted characters, so rejected ones do not use it up.
    for (char C : ClassicIniValue(Text, "Text", "Font"))
        if (C >= ' ' && C < 127 && C != '"' && C != '<' && C != '>' && Font.size() < 64)
            Font += C;
    // A font made only of blanks keeps the default name.
    if (!std::string_view(Trim(Font)).empty())
        Result.Font = std::string(Trim(Font));
    return Result;
}

std::vector<TClassicPolygon> ParseClassicRegion(std::string_view Text, std::string_view Section)
{
    std::vector<TClassicPolygon> Result;
    // Both lists are capped as they are read: at most 256 counts and 2 × 8192 coordinate numbers.
    const std::vector<int> Counts = Numbers(ClassicIniValue(Text, Section, "NumPoints"), MaxClassicPolygons);
    const std::vector<int> Coordinates = Numbers(ClassicIniValue(Text, Section, "PointList"), 2 * MaxClassicPoints);
    size_t Next = 0;
    for (int Count : Counts) {
        // A count of zero or less takes no coordinates, so the polygons after it still line up.
        if (Count <= 0)
            continue;
        // For counts "4,4" and ten numbers, the first polygon takes eight numbers; the second
        // would need sixteen in total, so parsing stops there.
        if (Next + 2 * size_t(Count) > Coordinates.size())
            break;
        TClassicPolygon Polygon;
        for (int I = 0; I < Count; ++I, Next += 2)
            Polygon.push_back({Coordinates[Next], Coordinates[Next + 1]});
        // A count of 1 or 2 still uses up its coordinates, but that polygon is dropped.
        if (Polygon.size() >= 3)
            Result.push_back(std::move(Polygon));
    }
    return Result;
}
