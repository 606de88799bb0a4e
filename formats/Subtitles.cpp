/*
 * Turns subtitle text that is already UTF-8 into timed cues whose text is Pango markup, and lists
 * the subtitle files beside a film. ParseSubtitles picks the format from the first non-blank lines
 * and hands the text to the SubRip/WebVTT, MicroDVD or SubStation parser. Each cue's text goes
 * through its own TMarkup, which keeps the markup well-formed whatever the file holds, and AddCue
 * drops cues that are empty or do not end after they start. TSubtitleCues keeps cues sorted by
 * start, with a tree of latest ends, so the cues showing at a time are found without visiting them
 * all.
 */
#include "Subtitles.h"

#include "TextUtils.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unordered_map>

namespace {

// ---------------------------------------------------------------- text

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

// Only the UTF-8 byte order mark is dropped; the text that reaches these functions is UTF-8
// already.
std::string_view StripBom(std::string_view Text)
{
    if (Text.substr(0, Utf8Bom.size()) == Utf8Bom)
        Text.remove_prefix(Utf8Bom.size());
    return Text;
}

// Line breaks are not spaces, so Trim and SkipSpaces never remove the '\n' that joins the lines of
// a cue body.
bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\f' || C == '\v';
}

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

bool IsAlpha(char C)
{
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && IsSpace(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsSpace(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Lines ended by CRLF, CR or LF; a last line without an end counts too.
std::vector<std::string_view> SplitLines(std::string_view Text)
{
    // Example: "a\r\nb\rc\n" gives "a", "b", "c", because a final line end adds no empty line.
    // "a\n\nb" gives "a", "", "b", and that blank line is what ends a cue body.
    std::vector<std::string_view> Lines;
    size_t Start = 0;
    for (size_t At = 0; At < Text.size(); ++At) {
        if (Text[At] != '\r' && Text[At] != '\n')
            continue;
        Lines.push_back(Text.substr(Start, At - Start));
        if (Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n')
            ++At;
        Start = At + 1;
    }
    if (Start < Text.size())
        Lines.push_back(Text.substr(Start));
    return Lines;
}

bool IsBlank(std::string_view Line)
{
    return Trim(Line).empty();
}

// Digits as a number that saturates at Limit instead of overflowing; false
// when there is no digit at At.
bool ReadNumber(std::string_view Text, size_t& At, int64_t& Value, int64_t Limit = 1000000000)
{
    // Each step caps at Limit, so with the default Limit "12345678901" reads all eleven digits and
    // gives 1000000000. At still moves past every digit.
    const size_t Begin = At;
    Value = 0;
    while (At < Text.size() && IsDigit(Text[At])) {
        Value = std::min<int64_t>(Limit, Value * 10 + (Text[At] - '0'));
        ++At;
    }
    return At > Begin;
}

std::string_view SkipSpaces(std::string_view Text)
{
    while (!Text.empty() && IsSpace(Text.front()))
        Text.remove_prefix(1);
    return Text;
}

// Where a character next occurs at or after a point that only moves
// forward: a search resumes past the last one, so looking for the close of
// every opener on a long line stays linear.
class TNextFinder {
public:
    // Found is reused while it is still at or after At. Once a search has found nothing, no
    // further search is made, since nothing can lie further on. A call with an At smaller than an
    // earlier one may therefore miss an occurrence, so callers only ever move forward.
    TNextFinder(std::string_view Text, char Wanted) : Text(Text), Wanted(Wanted) {}
    size_t From(size_t At)
    {
        if (!Searched || (Found != std::string_view::npos && Found < At)) {
            Found = Text.find(Wanted, At);
            Searched = true;
        }
        return Found;
    }

private:
    std::string_view Text;
    char Wanted;
    size_t Found = std::string_view::npos;
    bool Searched = false;
};

// ------------------------------------------------------------- markup

void AppendEscaped(std::string& Out, std::string_view Text, bool Attribute)
{
    // Quotes are escaped only inside attribute values, where a '"' would end the value; in text
    // they stay as they are.
    for (const char C : Text) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += Attribute ? "&quot;" : "\""; break;
        case '\'': Out += Attribute ? "&apos;" : "'"; break;
        default: Out += C;
        }
    }
}

// An attribute value from the file: escaped, bytes that are no UTF-8 as
// U+FFFD, control characters left out.
void AppendAttributeText(std::string& Out, std::string_view Text)
{
    // Each byte that begins no UTF-8 sequence becomes U+FFFD on its own. Single-byte control
    // characters are dropped, so a font name cannot carry a line break or NUL into the span.
    size_t At = 0;
    while (At < Text.size()) {
        const size_t Length = Utf8SequenceLength(Text, At);
        if (Length == 0) {
            AppendUtf8(Out, 0xFFFD);
            ++At;
            continue;
        }
        const unsigned char C = static_cast<unsigned char>(Text[At]);
        if (Length > 1 || (C >= 0x20 && C != 0x7F))
            AppendEscaped(Out, Text.substr(At, Length), true);
        At += Length;
    }
}

// Pango markup built so that it is always well-formed: tags close in the
// order they opened (a close that skips others closes them and opens them
// again), closes of tags not open are ignored, everything opens at most
// MaxDepth deep, and text is valid UTF-8 without control characters.
class TMarkup {
public:
    // Opens past this depth are dropped silently. Close never grows the stack, so the depth stays
    // within this limit.
    static constexpr size_t MaxDepth = 32;

    // Visible is set by any kept character except a space. A tab becomes a space and other control
    // characters vanish, so a cue holding only those stays invisible and AddCue drops it. An
    // undecodable byte counts as a visible U+FFFD.
    void Text(std::string_view Utf8)
    {
        if (Drawing)
            return;  // the path of a SubStation drawing, not text
        size_t At = 0;
        while (At < Utf8.size()) {
            const size_t Length = Utf8SequenceLength(Utf8, At);
            if (Length == 0) {
                AppendUtf8(Out, 0xFFFD);
                Visible = true;
                ++At;
                continue;
            }
            const unsigned char C = static_cast<unsigned char>(Utf8[At]);
            if (Length == 1 && (C < 0x20 || C == 0x7F)) {
                if (C == '\t')
                    Out += ' ';
            } else {
                AppendEscaped(Out, Utf8.substr(At, Length), false);
                if (C != ' ')
                    Visible = true;
            }
            At += Length;
        }
    }

    void Char(char32_t Code)
    {
        // The character goes through Text, so a decoded "&lt;" is escaped back to "&lt;" and a
        // non-breaking space counts as visible.
        std::string Utf8;
        AppendUtf8(Utf8, Code);
        Text(Utf8);
    }

    void NewLine() { Out += '\n'; }

    void Open(std::string_view Name, std::string Start, std::string End)
    {
        // A tag past MaxDepth writes neither its start nor, later, its end, so the output stays
        // balanced.
        if (Tags.size() >= MaxDepth)
            return;
        Out += Start;
        Tags.push_back({std::string(Name), std::move(Start), std::move(End)});
    }

    bool IsOpen(std::string_view Name) const
    {
        return std::any_of(Tags.begin(), Tags.end(), [&](const TTag& Tag) { return Tag.Name == Name; });
    }

    void Close(std::string_view Name)
    {
        // Example: with b, i, u open, Close("i") finds u above i. It writes "</u></i><u>" and
        // leaves b, u open. A name that is not open leaves everything unchanged.
        size_t Index = Tags.size();
        while (Index > 0 && Tags[Index - 1].Name != Name)
            --Index;
        if (Index == 0)
            return;
        std::vector<TTag> Above(std::make_move_iterator(Tags.begin() + static_cast<std::ptrdiff_t>(Index)),
                                std::make_move_iterator(Tags.end()));
        Tags.resize(Index);
        for (auto It = Above.rbegin(); It != Above.rend(); ++It)
            Out += It->End;
        Out += Tags.back().End;
        Tags.pop_back();
        for (auto& Tag : Above) {
            Out += Tag.Start;
            Tags.push_back(std::move(Tag));
        }
    }

    // One switch of a style: on opens it unless it is open, off closes it.
    void Switch(std::string_view Name, bool On, std::string_view Start, std::string_view End)
    {
        // Turning on a style that is already open does nothing, so "{\i1}a{\i1}b" gives a single
        // <i>.
        if (On && !IsOpen(Name))
            Open(Name, std::string(Start), std::string(End));
        else if (!On)
            Close(Name);
    }

    size_t Depth() const { return Tags.size(); }

    void CloseDownTo(size_t Depth)
    {
        // Tags close innermost first; a Depth at or above the current one writes nothing.
        while (Tags.size() > Depth) {
            Out += Tags.back().End;
            Tags.pop_back();
        }
    }

    bool HasVisibleText() const { return Visible; }
    void SetDrawing(bool On) { Drawing = On; }
    // The first placement tag of a cue is the one that counts.
    void SetAlignment(int Keypad)
    {
        if (Placement == 0)
            Placement = Keypad;
    }
    int Alignment() const { return Placement; }  // 0: none given

    // The markup with every tag closed and no line breaks or spaces at the
    // end.
    std::string Finish()
    {
        // Only spaces and line breaks at the very end of the text go, such as those left by a
        // trailing "|" or "\N"; the tags are closed after. Out is moved out, so the markup cannot
        // be used again.
        while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' '))
            Out.pop_back();
        CloseDownTo(0);
        return std::move(Out);
    }

private:
    struct TTag {
        // Start is kept so that Close can reopen a tag it had to close.
        std::string Name, Start, End;
    };
    std::vector<TTag> Tags;
    std::string Out;
    bool Visible = false;
    bool Drawing = false;
    int Placement = 0;
};

std::string HexColour(uint32_t Rgb)
{
    // Six digits are taken from bit 20 down: 0xFF8000 gives "#ff8000", and bits above 23 are
    // ignored.
    static constexpr char Digits[] = "0123456789abcdef";
    std::string Text = "#";
    for (int Shift = 20; Shift >= 0; Shift -= 4)
        Text += Digits[(Rgb >> Shift) & 0xF];
    return Text;
}

std::string ForegroundSpan(uint32_t Rgb)
{
    return "<span foreground=\"" + HexColour(Rgb) + "\">";
}

// "#rrggbb", "#rgb", "rrggbb" or a colour name from the HTML set; the
// result is always "#rrggbb" so that Pango never meets a name it lacks.
bool ParseHtmlColour(std::string_view Text, uint32_t& Rgb)
{
    // A bare three-digit value needs its '#', while a bare six- or eight-digit one does not. With
    // eight digits only the first six are read. Three digits are each repeated: "#f80" gives
    // 0xff8800 (f*17 = 255, 8*17 = 136).
    Text = Trim(Text);
    std::string_view Hex = Text;
    if (!Hex.empty() && Hex.front() == '#')
        Hex.remove_prefix(1);
    const bool AllHex = !Hex.empty() && std::all_of(Hex.begin(), Hex.end(), [](char C) { return HexDigitValue(C) >= 0; });
    if (AllHex && (Hex.size() == 6 || Hex.size() == 8 || (Hex.size() == 3 && Text.front() == '#'))) {
        uint32_t Value = 0;
        if (Hex.size() == 3) {
            for (const char C : Hex)
                Value = Value << 8 | static_cast<uint32_t>(HexDigitValue(C) * 17);
        } else {
            for (size_t I = 0; I < 6; ++I)
                Value = Value << 4 | static_cast<uint32_t>(HexDigitValue(Hex[I]));
        }
        Rgb = Value;
        return true;
    }
    struct TNamed {
        std::string_view Name;
        uint32_t Rgb;
    };
    static constexpr TNamed Names[] = {
        {"black", 0x000000}, {"silver", 0xc0c0c0}, {"gray", 0x808080},    {"grey", 0x808080},
        {"white", 0xffffff}, {"maroon", 0x800000}, {"red", 0xff0000},     {"purple", 0x800080},
        {"fuchsia", 0xff00ff}, {"magenta", 0xff00ff}, {"green", 0x008000}, {"lime", 0x00ff00},
        {"olive", 0x808000}, {"yellow", 0xffff00}, {"navy", 0x000080},    {"blue", 0x0000ff},
        {"teal", 0x008080},  {"aqua", 0x00ffff},   {"cyan", 0x00ffff},    {"orange", 0xffa500},
        {"pink", 0xffc0cb},  {"brown", 0xa52a2a},  {"gold", 0xffd700},    {"violet", 0xee82ee},
    };
    // Names match ignoring letter case, so "Red" gives 0xff0000; anything else is no colour.
    for (const auto& Named : Names) {
        if (SameText(Text, Named.Name)) {
            Rgb = Named.Rgb;
            return true;
        }
    }
    return false;
}

// A SubStation colour, "&HAABBGGRR" / "&HBBGGRR&" in hexadecimal or a
// decimal number, as 0xRRGGBB (the alpha byte is not kept).
bool ParseAssColour(std::string_view Text, uint32_t& Rgb)
{
    // Reading stops at the first character that is not a digit and keeps only the low 32 bits; the
    // low three bytes are BGR and are swapped. Example: "&H00FF8000&" gives 0x00FF8000, BGR
    // 0xFF8000, result 0x0080FF. The decimal "-1" wraps to 0xFFFFFFFF, which is white.
    Text = Trim(Text);
    while (!Text.empty() && Text.back() == '&')
        Text.remove_suffix(1);
    uint64_t Value = 0;
    bool Any = false;
    if (Text.size() >= 2 && Text[0] == '&' && (Text[1] == 'H' || Text[1] == 'h')) {
        for (const char C : Text.substr(2)) {
            const int Digit = HexDigitValue(C);
            if (Digit < 0)
                break;
            Value = (Value << 4 | static_cast<uint64_t>(Digit)) & 0xFFFFFFFFull;
            Any = true;
        }
    } else {
        // A negative decimal is the 32-bit value with an alpha above 127.
        const bool Negative = !Text.empty() && Text[0] == '-';
        if (Negative || (!Text.empty() && Text[0] == '+'))
            Text.remove_prefix(1);
        for (const char C : Text) {
            if (!IsDigit(C))
                break;
            Value = (Value * 10 + static_cast<uint64_t>(C - '0')) & 0xFFFFFFFFull;
            Any = true;
        }
        if (Negative)
            Value = (0x100000000ull - Value) & 0xFFFFFFFFull;
    }
    if (!Any)
        return false;
    const uint32_t Bgr = static_cast<uint32_t>(Value) & 0xFFFFFF;
    Rgb = (Bgr & 0xFF) << 16 | (Bgr & 0xFF00) | (Bgr >> 16);
    return true;
}

// Defined with the SubStation styles below; ApplyOverrides needs it for \a and \an.
int KeypadAlignment(int64_t Value, bool Legacy);

// The override tags of one "{...}" block of SubStation text (also found
// in SubRip and MicroDVD files): italic, bold, underline, strike-out and
// the primary colour become markup, \an and \a place the cue, \r resets
// to the cue's style, a drawing (\p1 and up) hides the text up to \p0;
// all else is ignored.
void ApplyOverrides(std::string_view Block, TMarkup& Markup, size_t BaseDepth)
{
    // Each tag runs from one backslash to the next, so "\i1\b1" holds two tags. BaseDepth is the
    // depth \r closes down to, so a style span that the caller opened first survives a reset.
    size_t At = 0;
    while (At < Block.size()) {
        if (Block[At] != '\\') {
            ++At;
            continue;
        }
        ++At;
        const size_t Begin = At;
        while (At < Block.size() && Block[At] != '\\')
            ++At;
        std::string_view Tag = Trim(Block.substr(Begin, At - Begin));
        if (Tag.empty())
            continue;
        // \fn, \fs, \bord, \blur, \be, \pos, \clip ... start with these
        // letters too: only a name followed by a digit (or nothing) counts.
        auto Flag = [&](std::string_view Name, bool& On) {
            // A bare name counts as off: "\i" closes italic, "\i1" opens it, and "\b700" turns
            // bold on.
            if (Tag.size() < Name.size() || Tag.substr(0, Name.size()) != Name)
                return false;
            std::string_view Rest = Tag.substr(Name.size());
            if (!Rest.empty() && !IsDigit(Rest.front()))
                return false;
            size_t Pos = 0;
            int64_t Value = 0;
            if (!ReadNumber(Rest, Pos, Value))
                Value = 0;
            On = Value != 0;
            return true;
        };
        bool On = false;
        // \an takes 1 to 9 as given, while \a with a digit uses the old numbering (1 to 11),
        // converted by KeypadAlignment. Values out of range set nothing.
        if (Tag.size() >= 2 && Tag[0] == 'a' && (IsDigit(Tag[1]) || (Tag[1] == 'n' && Tag.size() >= 3 && IsDigit(Tag[2])))) {
            const bool Legacy = Tag[1] != 'n';
            size_t Pos = Legacy ? 1 : 2;
            int64_t Value = 0;
            ReadNumber(Tag, Pos, Value);
            if (Legacy ? Value >= 1 && Value <= 11 : Value >= 1 && Value <= 9)
                Markup.SetAlignment(KeypadAlignment(Value, Legacy));
        } else if (Flag("i", On)) {
            Markup.Switch("i", On, "<i>", "</i>");
        } else if (Flag("b", On)) {
            Markup.Switch("b", On, "<b>", "</b>");
        } else if (Flag("u", On)) {
            Markup.Switch("u", On, "<u>", "</u>");
        } else if (Flag("s", On)) {
            Markup.Switch("s", On, "<s>", "</s>");
        } else if (Flag("p", On)) {
            Markup.SetDrawing(On);
        } else if (Tag.front() == 'r') {
            Markup.CloseDownTo(BaseDepth);
        } else if (Tag.front() == 'c' || Tag.substr(0, 2) == "1c") {
            std::string_view Value = Tag.substr(Tag.front() == 'c' ? 1 : 2);
            uint32_t Rgb = 0;
            if (!Value.empty() && Value.front() == '&') {
                Markup.Close("colour");
                if (ParseAssColour(Value, Rgb))
                    Markup.Open("colour", ForegroundSpan(Rgb), "</span>");
            } else if (Value.empty()) {
                Markup.Close("colour");
            }
        }
    }
}

// The "{\...}" override block at At, if there is one there: its contents
// and the index just past it.
bool OverrideBlockAt(std::string_view Text, size_t At, TNextFinder& Braces, std::string_view& Block, size_t& Next)
{
    // Only "{\" counts, so "{a comment}" is left to the caller. Example: for "{\i1}Hi" at 0 the
    // close is at 4, Block is "\i1" with its backslash, and Next is 5.
    if (At + 1 >= Text.size() || Text[At] != '{' || Text[At + 1] != '\\')
        return false;
    const size_t Close = Braces.From(At);
    if (Close == std::string_view::npos)
        return false;
    Block = Text.substr(At + 1, Close - At - 1);
    Next = Close + 1;
    return true;
}

// ------------------------------------------------------------- times

// A clock time "[h:]mm:ss[.,]fff" at the start of Text (after spaces):
// hours of any length, one to three fields, a fraction of any length read
// to the millisecond. Text is advanced past it. Fields saturate and the
// total is clamped, so no time text overflows.
bool ReadClockTime(std::string_view& Text, int64_t& Ms)
{
    // Examples: "01:02:03,5" gives 3723500, with the fraction 5 read as 500 ms. "02:03.25" has two
    // fields, minutes and seconds, and gives 123250. A lone "5" has one field and fails, with only
    // its leading spaces gone from Text.
    Text = SkipSpaces(Text);
    size_t At = 0;
    int64_t Fields[3] = {0, 0, 0};
    int Count = 0;
    while (true) {
        int64_t Value = 0;
        if (!ReadNumber(Text, At, Value))
            return false;
        Fields[Count++] = Value;
        // A third colon is not read: "1:2:3:4" stops after 3 and leaves ":4" in Text.
        if (Count == 3 || At >= Text.size() || Text[At] != ':')
            break;
        ++At;
    }
    if (Count < 2)
        return false;
    int64_t Fraction = 0;
    // The separator needs a digit after it. Digits past the third are skipped, not rounded, so
    // ".9999" gives 999 and ".5" gives 500.
    if (At + 1 < Text.size() && (Text[At] == '.' || Text[At] == ',') && IsDigit(Text[At + 1])) {
        ++At;
        int Digits = 0;
        while (At < Text.size() && IsDigit(Text[At])) {
            if (Digits < 3) {
                Fraction = Fraction * 10 + (Text[At] - '0');
                ++Digits;
            }
            ++At;
        }
        for (; Digits < 3; ++Digits)
            Fraction *= 10;
    }
    const int64_t Hours = Count == 3 ? Fields[0] : 0;
    const int64_t Minutes = Fields[Count - 2];
    const int64_t Seconds = Fields[Count - 1];
    // Each field is at most 10^9, so this stays far inside 64 bits.
    const int64_t Total = Hours * 3600000 + Minutes * 60000 + Seconds * 1000 + Fraction;
    Ms = std::min(Total, MaxSubtitleMs);
    Text.remove_prefix(At);
    return true;
}

// "start --> end" with anything after the end (positions, cue settings).
bool ParseTimeLine(std::string_view Line, int64_t& StartMs, int64_t& EndMs)
{
    // The spaces around "-->" may be missing, so "00:01.000-->00:02.000" parses too. Whatever
    // follows the end, WebVTT cue settings included, is ignored.
    if (!ReadClockTime(Line, StartMs))
        return false;
    Line = SkipSpaces(Line);
    if (Line.substr(0, 3) != "-->")
        return false;
    Line.remove_prefix(3);
    return ReadClockTime(Line, EndMs);
}

bool IsTimeLine(std::string_view Line)
{
    int64_t Start = 0, End = 0;
    return ParseTimeLine(Line, Start, End);
}

void AddCue(std::vector<TSubtitleCue>& Cues, int64_t StartMs, int64_t EndMs, TMarkup& Markup, int Alignment = 2)
{
    // Visibility and placement are read before Finish uses up the markup. A placement tag in the
    // text overrides the given Alignment, which is the style's. The markup is finished even when
    // the cue is then dropped.
    const bool Visible = Markup.HasVisibleText();
    if (Markup.Alignment() != 0)
        Alignment = Markup.Alignment();
    std::string Text = Markup.Finish();
    if (EndMs <= StartMs || !Visible)
        return;
    TSubtitleCue Cue;
    Cue.StartMs = StartMs;
    Cue.EndMs = EndMs;
    Cue.Markup = std::move(Text);
    Cue.Alignment = Alignment;
    Cues.push_back(std::move(Cue));
}

// ------------------------------------------------ SubRip and WebVTT

// The text of a SubRip cue: <i> <b> <u> <s> and <font color> become
// markup, "{\...}" blocks are SubStation overrides, every other character
// (a "<" that starts no known tag included) is text.
void SubRipText(std::string_view Text, TMarkup& Markup)
{
    // A tag is recognised only when its '>' comes before the next line break; otherwise its '<' is
    // text. Each finder only moves forward because At does.
    TNextFinder Braces(Text, '}'), TagEnds(Text, '>'), LineEnds(Text, '\n');
    size_t At = 0;
    while (At < Text.size()) {
        const char C = Text[At];
        std::string_view Block;
        size_t Next = 0;
        if (C == '\n') {
            Markup.NewLine();
            ++At;
            continue;
        }
        if (OverrideBlockAt(Text, At, Braces, Block, Next)) {
            ApplyOverrides(Block, Markup, 0);
            At = Next;
            continue;
        }
        if (C == '<') {
            const size_t Close = TagEnds.From(At);
            if (Close != std::string_view::npos && Close < LineEnds.From(At)) {
                std::string_view Tag = Trim(Text.substr(At + 1, Close - At - 1));
                const bool Closing = !Tag.empty() && Tag.front() == '/';
                if (Closing)
                    Tag = Trim(Tag.substr(1));
                size_t NameEnd = 0;
                while (NameEnd < Tag.size() && IsAlpha(Tag[NameEnd]))
                    ++NameEnd;
                const std::string Name = LowerText(Tag.substr(0, NameEnd));
                const std::string_view Attributes = Tag.substr(NameEnd);
                const bool Simple = Name == "i" || Name == "b" || Name == "u" || Name == "s";
                // Closing tags may carry anything after the name. An opening one such as "<i
                // class=x>" is text, because only a bare name opens a style.
                if (Simple && (Closing || Trim(Attributes).empty())) {
                    if (Closing)
                        Markup.Close(Name);
                    else
                        Markup.Open(Name, "<" + Name + ">", "</" + Name + ">");
                    At = Close + 1;
                    continue;
                }
                // The name must end at a space or at the '>', so "<fonts>" is text, while "</font
                // anything>" closes.
                if (Name == "font" && (Attributes.empty() || IsSpace(Attributes.front()) || Closing)) {
                    if (Closing) {
                        Markup.Close("font");
                    } else {
                        // <font color="#ff0000" face=...>: only the colour is kept,
                        // but every font opens a tag so that its close matches.
                        std::string Start, End;
                        const std::string Lower = LowerText(Attributes);
                        const size_t Key = Lower.find("color");
                        if (Key != std::string::npos) {
                            std::string_view Value = SkipSpaces(Attributes.substr(Key + 5));
                            if (!Value.empty() && Value.front() == '=') {
                                Value = SkipSpaces(Value.substr(1));
                                size_t ValueEnd = 0;
                                if (!Value.empty() && (Value.front() == '"' || Value.front() == '\'')) {
                                    const char Quote = Value.front();
                                    Value.remove_prefix(1);
                                    // An unclosed quote takes the rest of the attributes as the
                                    // value.
                                    ValueEnd = std::min(Value.find(Quote), Value.size());
                                } else {
                                    while (ValueEnd < Value.size() && !IsSpace(Value[ValueEnd]))
                                        ++ValueEnd;
                                }
                                uint32_t Rgb = 0;
                                if (ParseHtmlColour(Value.substr(0, ValueEnd), Rgb)) {
                                    Start = ForegroundSpan(Rgb);
                                    End = "</span>";
                                }
                            }
                        }
                        // Without a usable colour, Start and End are empty and nothing is written.
                        // The tag is still on the stack, so a later "</font>" has a match.
                        Markup.Open("font", std::move(Start), std::move(End));
                    }
                    At = Close + 1;
                    continue;
                }
            }
        }
        // Plain text up to the next character that may start something.
        const size_t Stop = Text.find_first_of("<{\n", At + 1);
        // The search starts one past At, so a '<' or '{' that began nothing is taken as text with
        // what follows it, and the loop always moves on.
        const size_t End = Stop == std::string_view::npos ? Text.size() : Stop;
        Markup.Text(Text.substr(At, End - At));
        At = End;
    }
}

// A WebVTT character reference at At ("&amp;", "&#233;"...): the
// character and the index past it.
bool WebVttEntityAt(std::string_view Text, size_t At, char32_t& Code, size_t& Next)
{
    // The longest name known is short: no need to look far for its end.
    const size_t Semicolon = Text.substr(0, At + 12).find(';', At);
    // The ';' must lie within eleven bytes after the '&'. Example: "&#x1F600;" has the name
    // "#x1F600", read as hex 0x1F600.
    if (Semicolon == std::string_view::npos)
        return false;
    const std::string_view Name = Text.substr(At + 1, Semicolon - At - 1);
    struct TEntity {
        std::string_view Name;
        char32_t Code;
    };
    static constexpr TEntity Entities[] = {
        {"amp", U'&'},      {"lt", U'<'},       {"gt", U'>'},     {"nbsp", 0xA0},
        {"lrm", 0x200E},    {"rlm", 0x200F},    {"quot", U'"'},   {"apos", U'\''},
    };
    for (const auto& Entity : Entities) {
        if (Name == Entity.Name) {
            Code = Entity.Code;
            Next = Semicolon + 1;
            return true;
        }
    }
    if (Name.size() >= 2 && Name[0] == '#') {
        const bool Hex = Name[1] == 'x' || Name[1] == 'X';
        const std::string_view Digits = Name.substr(Hex ? 2 : 1);
        if (Digits.empty())
            return false;
        uint32_t Value = 0;
        for (const char C : Digits) {
            const int Digit = Hex ? HexDigitValue(C) : (IsDigit(C) ? C - '0' : -1);
            if (Digit < 0)
                return false;
            Value = Value * (Hex ? 16 : 10) + static_cast<uint32_t>(Digit);
            // Stopping above 0x10FFFF also keeps Value from overflowing on long runs of digits.
            // Zero and surrogates are refused, so only Unicode scalar values reach AppendUtf8.
            if (Value > 0x10FFFF)
                return false;
        }
        if (Value == 0 || (Value >= 0xD800 && Value <= 0xDFFF))
            return false;
        Code = Value;
        Next = Semicolon + 1;
        return true;
    }
    return false;
}

// The text of a WebVTT cue: <i> <b> <u> kept, every other tag (classes,
// voices, languages, ruby, timestamps) dropped with its contents kept,
// character references decoded and the text escaped again.
void WebVttText(std::string_view Text, TMarkup& Markup)
{
    // A '<' with no later '>' drops the rest of the text. The tag name ends at '.', space, tab or
    // line break, so "<i.loud>" opens <i>, while "<c.yellow>" and "<00:01.000>" are dropped. A '&'
    // that starts no known reference stays as text, escaped to "&amp;".
    TNextFinder TagEnds(Text, '>');
    size_t At = 0;
    while (At < Text.size()) {
        const char C = Text[At];
        if (C == '\n') {
            Markup.NewLine();
            ++At;
            continue;
        }
        if (C == '<') {
            const size_t Close = TagEnds.From(At);
            const size_t End = Close == std::string_view::npos ? Text.size() : Close;
            std::string_view Tag = Text.substr(At + 1, End - At - 1);
            const bool Closing = !Tag.empty() && Tag.front() == '/';
            if (Closing)
                Tag.remove_prefix(1);
            const size_t NameEnd = std::min(Tag.find_first_of(". \t\n"), Tag.size());
            const std::string_view Name = Tag.substr(0, NameEnd);
            if (Name == "i" || Name == "b" || Name == "u") {
                if (Closing)
                    Markup.Close(Name);
                else
                    Markup.Open(Name, "<" + std::string(Name) + ">", "</" + std::string(Name) + ">");
            }
            At = Close == std::string_view::npos ? Text.size() : Close + 1;
            continue;
        }
        if (C == '&') {
            char32_t Code = 0;
            size_t Next = 0;
            if (WebVttEntityAt(Text, At, Code, Next)) {
                Markup.Char(Code);
                At = Next;
                continue;
            }
        }
        const size_t Stop = Text.find_first_of("<&\n", At + 1);
        const size_t End = Stop == std::string_view::npos ? Text.size() : Stop;
        Markup.Text(Text.substr(At, End - At));
        At = End;
    }
}

bool StartsWithWord(std::string_view Line, std::string_view Word)
{
    // "NOTE" matches "NOTE" and "NOTE text" but not "NOTES".
    return Line.substr(0, Word.size()) == Word && (Line.size() == Word.size() || IsSpace(Line[Word.size()]));
}

bool IsIndexLine(std::string_view Line)
{
    Line = Trim(Line);
    return !Line.empty() && std::all_of(Line.begin(), Line.end(), IsDigit);
}

// SubRip and WebVTT share their shape: a time line, then text up to a blank
// line. A line right before a time line is the next cue's number
// (SubRip) or name (WebVTT), even when the blank line before it is
// missing; text before the first time line is ignored.
std::vector<TSubtitleCue> ParseTimedBlocks(std::string_view Text, bool WebVtt)
{
    // Example SubRip lines: "1", "00:00:01,000 --> 00:00:02,000", "Hi", "2", "00:00:03,000 -->
    // ...". The body stops at "2" because a time line follows it, so "2" is not text even with no
    // blank line before it. The outer loop then skips "2", as it is no time line.
    const std::vector<std::string_view> Lines = SplitLines(Text);
    std::vector<TSubtitleCue> Cues;
    size_t At = 0;
    if (WebVtt) {
        while (At < Lines.size() && !IsBlank(Lines[At]))
            ++At;  // the header block
    }
    while (At < Lines.size()) {
        const std::string_view Line = Lines[At];
        // NOTE, STYLE and REGION blocks are skipped up to the next blank line, so their lines
        // never become cues.
        if (WebVtt && (StartsWithWord(Line, "NOTE") || StartsWithWord(Line, "STYLE") || StartsWithWord(Line, "REGION"))) {
            while (At < Lines.size() && !IsBlank(Lines[At]))
                ++At;
            continue;
        }
        int64_t StartMs = 0, EndMs = 0;
        if (!ParseTimeLine(Line, StartMs, EndMs)) {
            ++At;
            continue;
        }
        ++At;
        std::string Body;
        bool First = true;
        // In SubRip only an all-digit line right before a time line is taken for a cue number, so
        // text such as "Hello" in that place stays in the body. In WebVTT any such line is the
        // next cue's name.
        while (At < Lines.size() && !IsBlank(Lines[At]) && !IsTimeLine(Lines[At])) {
            if (At + 1 < Lines.size() && IsTimeLine(Lines[At + 1]) && (WebVtt || IsIndexLine(Lines[At])))
                break;
            if (!First)
                Body += '\n';
            Body.append(Lines[At]);
            First = false;
            ++At;
        }
        // Each cue gets a new TMarkup, so a tag left open in one cue never reaches the next.
        TMarkup Markup;
        if (WebVtt)
            WebVttText(Body, Markup);
        else
            SubRipText(Body, Markup);
        AddCue(Cues, StartMs, EndMs, Markup);
    }
    return Cues;
}

// ----------------------------------------------------------- MicroDVD

// "{start}{end}" at the start of a line: the frames and where the text
// begins. An empty end gives -1.
bool ParseMicroDVDFrames(std::string_view Line, int64_t& Start, int64_t& End, size_t& TextAt)
{
    // Example: "{10}{20}Hello" gives Start 10, End 20 and TextAt 8, while "{10}{}Hi" gives End -1.
    // Frame numbers saturate at MaxSubtitleMs.
    size_t At = 0;
    while (At < Line.size() && IsSpace(Line[At]))
        ++At;
    if (At >= Line.size() || Line[At] != '{')
        return false;
    ++At;
    if (!ReadNumber(Line, At, Start, MaxSubtitleMs) || At >= Line.size() || Line[At] != '}')
        return false;
    ++At;
    if (At >= Line.size() || Line[At] != '{')
        return false;
    ++At;
    if (!ReadNumber(Line, At, End, MaxSubtitleMs))
        End = -1;
    if (At >= Line.size() || Line[At] != '}')
        return false;
    TextAt = At + 1;
    return true;
}

// A MicroDVD control code "{x:value}" at At: its letter, value and end.
bool MicroDVDCodeAt(std::string_view Text, size_t At, TNextFinder& Braces, char& Letter, std::string_view& Value,
                    size_t& Next)
{
    // A code needs a letter and a ':' right after its '{', and a '}' later. "{y:i}" gives 'y' and
    // "i"; "{c:$0000FF}" gives 'c' and "$0000FF".
    if (At + 3 >= Text.size() || Text[At] != '{' || !IsAlpha(Text[At + 1]) || Text[At + 2] != ':')
        return false;
    const size_t Close = Braces.From(At);
    if (Close == std::string_view::npos)
        return false;
    Letter = Text[At + 1];
    Value = Text.substr(At + 3, Close - At - 3);
    Next = Close + 1;
    return true;
}

// "{y:i,b}" / "{Y:u}" styles and "{c:$BBGGRR}" colours opened as markup.
void OpenMicroDVDStyle(char Letter, std::string_view Value, TMarkup& Markup)
{
    // Styles and colours only open here; MicroDVDText closes the lower-case ones at the end of
    // their line.
    const char Kind = LowerAscii(Letter);
    if (Kind == 'y') {
        for (const char C : Value) {
            switch (LowerAscii(C)) {
            case 'i': Markup.Switch("i", true, "<i>", "</i>"); break;
            case 'b': Markup.Switch("b", true, "<b>", "</b>"); break;
            case 'u': Markup.Switch("u", true, "<u>", "</u>"); break;
            case 's': Markup.Switch("s", true, "<s>", "</s>"); break;
            default: break;
            }
        }
    } else if (Kind == 'c') {
        Value = Trim(Value);
        if (!Value.empty() && Value.front() == '$') {
            uint32_t Rgb = 0;
            // "$BBGGRR" has the SubStation byte order, so "&H" is put in front and ParseAssColour
            // does the rest: "$0000FF" gives 0xFF0000, which is red.
            if (ParseAssColour("&H" + std::string(Value.substr(1)), Rgb)) {
                Markup.Close("colour");
                Markup.Open("colour", ForegroundSpan(Rgb), "</span>");
            }
        }
    }
}

void MicroDVDText(std::string_view Text, TMarkup& Markup)
{
    // Upper-case codes style the whole cue wherever they stand.
    TNextFinder CueBraces(Text, '}');
    // This first pass opens the upper-case codes before any text, and CueDepth below keeps them
    // open across the '|' line breaks. The second pass skips them.
    for (size_t At = 0; At < Text.size(); ++At) {
        char Letter = 0;
        std::string_view Value;
        size_t Next = 0;
        if (MicroDVDCodeAt(Text, At, CueBraces, Letter, Value, Next) && Letter >= 'A' && Letter <= 'Z')
            OpenMicroDVDStyle(Letter, Value, Markup);
    }
    const size_t CueDepth = Markup.Depth();
    bool FirstLine = true;
    size_t LineStart = 0;
    // Lines are split at '|', and the loop runs once more after the last bar. So empty text still
    // makes one empty line, and a trailing '|' makes an empty last line that Finish trims.
    while (LineStart <= Text.size()) {
        const size_t Bar = std::min(Text.find('|', LineStart), Text.size());
        std::string_view Line = Text.substr(LineStart, Bar - LineStart);
        if (!FirstLine)
            Markup.NewLine();
        FirstLine = false;
        // A leading "/" is the common shorthand for an italic line.
        const std::string_view Lead = SkipSpaces(Line);
        if (!Lead.empty() && Lead.front() == '/') {
            // The italic lasts for this line only, because CloseDownTo ends it. When the cue is
            // already italic, Switch adds nothing.
            Markup.Switch("i", true, "<i>", "</i>");
            Line = Lead.substr(1);
        }
        TNextFinder Braces(Line, '}');
        size_t At = 0;
        while (At < Line.size()) {
            char Letter = 0;
            std::string_view Value;
            size_t Next = 0;
            std::string_view Block;
            if (MicroDVDCodeAt(Line, At, Braces, Letter, Value, Next)) {
                if (Letter >= 'a' && Letter <= 'z')
                    OpenMicroDVDStyle(Letter, Value, Markup);
                At = Next;
                continue;
            }
            if (OverrideBlockAt(Line, At, Braces, Block, Next)) {
                // SubStation overrides work here too, with \r going back to the cue-wide styles.
                ApplyOverrides(Block, Markup, CueDepth);
                At = Next;
                continue;
            }
            // Text runs up to the next '{', searched from one past At, so a '{' that started
            // nothing is kept as text.
            const size_t Stop = std::min(Line.find('{', At + 1), Line.size());
            Markup.Text(Line.substr(At, Stop - At));
            At = Stop;
        }
        Markup.CloseDownTo(CueDepth);  // line styles end with their line
        LineStart = Bar + 1;
    }
}

bool ParseRate(std::string_view Text, double& Fps)
{
    // The whole text must be one positive decimal of at most 1000, with '.' or ',' as the point.
    // "23.976" and "23,976" pass; "25fps", "0" and "" fail. The whole part saturates at 100000 and
    // is then refused.
    Text = Trim(Text);
    size_t At = 0;
    int64_t Whole = 0;
    if (!ReadNumber(Text, At, Whole, 100000))
        return false;
    double Value = static_cast<double>(Whole);
    if (At < Text.size() && (Text[At] == '.' || Text[At] == ',')) {
        ++At;
        double Scale = 0.1;
        while (At < Text.size() && IsDigit(Text[At])) {
            Value += (Text[At] - '0') * Scale;
            Scale /= 10;
            ++At;
        }
    }
    if (At != Text.size() || !(Value > 0) || Value > 1000)
        return false;
    Fps = Value;
    return true;
}

// The length of a "{start}{}" cue until a later cue cuts it short.
constexpr int64_t OpenEndedMs = 3000;

int64_t FramesToMs(int64_t Frame, double Fps)
{
    // Negative frames count as 0 and the result is rounded: frame 24 at 23.976 fps gives 1001 ms.
    // Callers pass a rate from MicroDVDFps, which is always finite and positive.
    const double Ms = std::round(static_cast<double>(std::max<int64_t>(Frame, 0)) * 1000.0 / Fps);
    return Ms >= static_cast<double>(MaxSubtitleMs) ? MaxSubtitleMs : static_cast<int64_t>(Ms);
}

std::vector<TSubtitleCue> ParseMicroDVD(std::string_view Text, const TSubtitleTiming& Timing)
{
    struct TRaw {
        int64_t Start, End;  // End -1: open-ended
        std::string_view Text;
    };
    // Cues are gathered first because the rate declared on the first line must be known before any
    // frame is converted.
    std::vector<TRaw> Raw;
    double Declared = 0;
    bool First = true;
    for (const std::string_view Line : SplitLines(Text)) {
        int64_t Start = 0, End = 0;
        size_t TextAt = 0;
        if (!ParseMicroDVDFrames(Line, Start, End, TextAt))
            continue;
        const std::string_view Body = Line.substr(TextAt);
        // Only the first frame line can declare the rate, as "{1}{1}23.976" or "{0}{0}25" do; that
        // line is then no cue.
        if (First && Start <= 1 && End == Start && ParseRate(Body, Declared)) {
            First = false;
            continue;
        }
        First = false;
        Raw.push_back({Start, End, Body});
    }
    const double Fps = MicroDVDFps(Timing, Declared);
    std::vector<TSubtitleCue> Cues;
    std::vector<bool> OpenEnded;
    for (const TRaw& Cue : Raw) {
        TMarkup Markup;
        MicroDVDText(Cue.Text, Markup);
        const int64_t StartMs = FramesToMs(Cue.Start, Fps);
        const int64_t EndMs = Cue.End < 0 ? std::min(StartMs + OpenEndedMs, MaxSubtitleMs) : FramesToMs(Cue.End, Fps);
        const size_t Before = Cues.size();
        AddCue(Cues, StartMs, EndMs, Markup);
        // OpenEnded gets an entry only when a cue was kept, so its indices match those of Cues.
        if (Cues.size() > Before)
            OpenEnded.push_back(Cue.End < 0);
    }
    // An open-ended cue gives way to the next one that starts after it.
    std::vector<size_t> Order(Cues.size());
    for (size_t I = 0; I < Order.size(); ++I)
        Order[I] = I;
    // Example: an open-ended cue at 1000 ms, ending at 4000, with the next cue at 2500 ms has its
    // end cut to 2500. Cues that share a start do not cut each other, because NextStart changes
    // only after the whole group is passed.
    std::stable_sort(Order.begin(), Order.end(), [&](size_t A, size_t B) { return Cues[A].StartMs < Cues[B].StartMs; });
    // Walked from the end, so that the next later start is always at hand.
    int64_t NextStart = -1;
    for (size_t I = Order.size(); I-- > 0;) {
        TSubtitleCue& Cue = Cues[Order[I]];
        if (OpenEnded[Order[I]] && NextStart > Cue.StartMs)
            Cue.EndMs = std::min(Cue.EndMs, NextStart);
        if (I == 0 || Cues[Order[I - 1]].StartMs != Cue.StartMs)
            NextStart = Cue.StartMs;
    }
    return Cues;
}

// ------------------------------------------------------- SubStation

struct TAssStyle {
    // Span wraps every event of the style, FontSize scales the cue against the default size, and
    // Alignment uses keypad numbering.
    std::string Name;
    std::string Span;  // "<span ...>" or empty
    double FontSize = 20;
    int Alignment = 2;
};

// A 20-point style on a script 288 lines high gives RelativeSize 1.
constexpr double AssDefaultFontSize = 20;
constexpr double AssDefaultPlayResY = 288;

// "Format: Name, Fontname, ..." as lower-case column names.
std::vector<std::string> FormatColumns(std::string_view Value)
{
    // Columns are trimmed and lower-cased, at most 64 of them: "Name, Fontname" gives "name",
    // "fontname". An empty value gives one empty column, and a trailing comma gives an empty last
    // one.
    std::vector<std::string> Columns;
    size_t Start = 0;
    while (Start <= Value.size() && Columns.size() < 64) {
        const size_t Comma = std::min(Value.find(',', Start), Value.size());
        Columns.push_back(LowerText(Trim(Value.substr(Start, Comma - Start))));
        Start = Comma + 1;
    }
    return Columns;
}

// A line's fields for Columns: every column but the last ends at a comma,
// the last takes the rest of the line, commas included.
bool SplitFields(std::string_view Value, size_t Columns, std::vector<std::string_view>& Fields)
{
    // All fields but the last are trimmed; the last, the event text, keeps its spaces and commas.
    // With ten columns, "0,0:00:01.00,0:00:02.00,Default,,0,0,0,,Hi, there" ends with "Hi, there".
    // Too few commas fails, and the caller skips the line.
    Fields.clear();
    if (Columns == 0)
        return false;
    size_t Start = 0;
    for (size_t I = 0; I + 1 < Columns; ++I) {
        const size_t Comma = Value.find(',', Start);
        if (Comma == std::string_view::npos)
            return false;
        Fields.push_back(Trim(Value.substr(Start, Comma - Start)));
        Start = Comma + 1;
    }
    Fields.push_back(Value.substr(Start));
    return true;
}

int ColumnOf(const std::vector<std::string>& Columns, std::string_view Name)
{
    // Columns are lower-case, so Name must be too; the result is -1 when the column is absent.
    for (size_t I = 0; I < Columns.size(); ++I)
        if (Columns[I] == Name)
            return static_cast<int>(I);
    return -1;
}

bool ReadInteger(std::string_view Text, int64_t& Value)
{
    // Anything after the digits is ignored ("1.5" gives 1), and the value saturates at 10^9.
    Text = Trim(Text);
    const bool Negative = !Text.empty() && Text.front() == '-';
    if (Negative || (!Text.empty() && Text.front() == '+'))
        Text.remove_prefix(1);
    size_t At = 0;
    if (!ReadNumber(Text, At, Value))
        return false;
    if (Negative)
        Value = -Value;
    return true;
}

// The old SubStation alignment (1-3 bottom, +4 top, +8 middle) as the
// numeric keypad that ASS uses.
int KeypadAlignment(int64_t Value, bool Legacy)
{
    // Legacy 6 (4 + 2) is top centre, 8, and legacy 9 (8 + 1) is middle left, 4. Legacy 4, 8 or 12
    // have no horizontal part and fall back to 2, bottom centre, as does any value out of range.
    if (!Legacy)
        return Value >= 1 && Value <= 9 ? static_cast<int>(Value) : 2;
    const int Horizontal = static_cast<int>(Value & 3);
    if (Horizontal == 0 || Value < 1 || Value > 11)
        return 2;
    if (Value & 4)
        return Horizontal + 6;
    if (Value & 8)
        return Horizontal + 3;
    return Horizontal;
}

TAssStyle ParseAssStyle(const std::vector<std::string>& Columns, const std::vector<std::string_view>& Fields, bool Legacy)
{
    // Field gives the trimmed value of a column by name. It is empty when the Format lacks the
    // column or the line is short, and an empty value leaves that attribute out.
    TAssStyle Style;
    auto Field = [&](std::string_view Name) -> std::string_view {
        const int Index = ColumnOf(Columns, Name);
        return Index >= 0 && static_cast<size_t>(Index) < Fields.size() ? Trim(Fields[static_cast<size_t>(Index)]) : std::string_view();
    };
    Style.Name = std::string(Field("name"));
    std::string Attributes;
    uint32_t Rgb = 0;
    if (ParseAssColour(Field("primarycolour"), Rgb))
        Attributes += " foreground=\"" + HexColour(Rgb) + "\"";
    const std::string_view Family = Field("fontname");
    if (!Family.empty()) {
        Attributes += " font_family=\"";
        // The font name is escaped and stripped of control characters, so it cannot end the
        // attribute early.
        AppendAttributeText(Attributes, Family);
        Attributes += '"';
    }
    int64_t Value = 0;
    // Bold is -1 or 1 for on; ASS also allows a weight such as 700.
    if (ReadInteger(Field("bold"), Value) && Value != 0)
        Attributes += Value >= 100 && Value <= 1000 ? " weight=\"" + std::to_string(Value) + "\"" : " weight=\"bold\"";
    if (ReadInteger(Field("italic"), Value) && Value != 0)
        Attributes += " style=\"italic\"";
    if (ReadInteger(Field("underline"), Value) && Value != 0)
        Attributes += " underline=\"single\"";
    if (ReadInteger(Field("strikeout"), Value) && Value != 0)
        Attributes += " strikethrough=\"true\"";
    if (!Attributes.empty())
        Style.Span = "<span" + Attributes + ">";
    double Size = 0;
    // The size goes through ParseRate, so it must be a positive decimal of at most 1000; otherwise
    // the default 20 stays.
    if (ParseRate(Field("fontsize"), Size))
        Style.FontSize = Size;
    // Legacy comes from the section header, so alignments under "[V4 Styles]" are converted from
    // the old numbering.
    if (ReadInteger(Field("alignment"), Value))
        Style.Alignment = KeypadAlignment(Value, Legacy);
    return Style;
}

const std::vector<std::string>& DefaultStyleColumns()
{
    // Used until a Format line replaces them; built once.
    static const std::vector<std::string> Columns = FormatColumns(
        "Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, "
        "Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, "
        "MarginR, MarginV, Encoding");
    return Columns;
}

const std::vector<std::string>& DefaultEventColumns()
{
    // Text is last, so the event text is the rest of the line.
    static const std::vector<std::string> Columns =
        FormatColumns("Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text");
    return Columns;
}

// The "Key: value" of a line when its key is Key (any letter case).
bool KeyValue(std::string_view Line, std::string_view Key, std::string_view& Value)
{
    // The key must be followed by ':' with no space between. The value keeps its leading spaces.
    Line = SkipSpaces(Line);
    if (Line.size() <= Key.size() || !StartsWithText(Line, Key) || Line[Key.size()] != ':')
        return false;
    Value = Line.substr(Key.size() + 1);
    return true;
}

// The text of a SubStation event: override blocks, \N \n \h, the rest
// text.
void AssText(std::string_view Text, TMarkup& Markup, size_t BaseDepth)
{
    // A '{' with a later '}' is always consumed: an override block is applied, and any other brace
    // group is hidden as a comment. Next stays 0 only when OverrideBlockAt failed, because a block
    // it finds ends at least one past its '{'. A '{' with no '}' after it is text.
    TNextFinder Braces(Text, '}');
    size_t At = 0;
    while (At < Text.size()) {
        std::string_view Block;
        size_t Next = 0;
        if (OverrideBlockAt(Text, At, Braces, Block, Next) || (Text[At] == '{' && Braces.From(At) != std::string_view::npos)) {
            if (Next == 0) {
                // "{a comment}" without a tag: SubStation renderers hide it.
                Next = Braces.From(At) + 1;
            } else {
                ApplyOverrides(Block, Markup, BaseDepth);
            }
            At = Next;
            continue;
        }
        if (Text[At] == '\\' && At + 1 < Text.size()) {
            const char Escape = Text[At + 1];
            if (Escape == 'N' || Escape == 'n') {
                Markup.NewLine();
                At += 2;
                continue;
            }
            // \h is written as a plain space, which does not by itself make a cue visible; any
            // other backslash is text.
            if (Escape == 'h') {
                Markup.Text(" ");
                At += 2;
                continue;
            }
        }
        const size_t Stop = std::min(Text.find_first_of("{\\", At + 1), Text.size());
        Markup.Text(Text.substr(At, Stop - At));
        At = Stop;
    }
}

std::vector<TSubtitleCue> ParseSubStation(std::string_view Text)
{
    // Lines are first gathered into styles and events and turned into cues afterwards, so a style
    // defined after the events still applies. Events keep views into Text, which outlives them.
    // Section headers must match the whole trimmed line, and lines starting with ';' are comments.
    enum class TSection { Other, Info, Styles, Events };
    TSection Section = TSection::Other;
    bool Legacy = false;
    double PlayResY = AssDefaultPlayResY;
    std::vector<std::string> StyleColumns = DefaultStyleColumns();
    std::vector<std::string> EventColumns = DefaultEventColumns();
    std::vector<TAssStyle> Styles;
    std::vector<TSubtitleCue> Cues;
    std::vector<std::string_view> Fields;
    struct TEvent {
        int64_t StartMs, EndMs;
        std::string StyleName;
        std::string_view Text;
    };
    std::vector<TEvent> Events;
    for (const std::string_view RawLine : SplitLines(Text)) {
        const std::string_view Line = Trim(RawLine);
        if (Line.empty() || Line.front() == ';')
            continue;
        if (Line.front() == '[') {
            if (SameText(Line, "[Script Info]")) {
                Section = TSection::Info;
            } else if (SameText(Line, "[V4+ Styles]") || SameText(Line, "[V4 Styles]")) {
                Section = TSection::Styles;
                // Legacy stays with the section, so it only affects the style lines read after
                // this header.
                Legacy = SameText(Line, "[V4 Styles]");
            } else if (SameText(Line, "[Events]")) {
                Section = TSection::Events;
            } else {
                Section = TSection::Other;
            }
            continue;
        }
        std::string_view Value;
        switch (Section) {
        case TSection::Info:
            if (KeyValue(Line, "PlayResY", Value)) {
                double Height = 0;
                if (ParseRate(Value, Height) && Height >= 1)
                    PlayResY = Height;
            }
            break;
        case TSection::Styles:
            if (KeyValue(Line, "Format", Value))
                StyleColumns = FormatColumns(Value);
            else if (KeyValue(Line, "Style", Value) && SplitFields(Value, StyleColumns.size(), Fields))
                Styles.push_back(ParseAssStyle(StyleColumns, Fields, Legacy));
            break;
        case TSection::Events:
            if (KeyValue(Line, "Format", Value)) {
                EventColumns = FormatColumns(Value);
            } else if (KeyValue(Line, "Dialogue", Value) && SplitFields(Value, EventColumns.size(), Fields)) {
                // The text is whatever the last column is, normally "Text".
                const int StartColumn = ColumnOf(EventColumns, "start");
                const int EndColumn = ColumnOf(EventColumns, "end");
                const int StyleColumn = ColumnOf(EventColumns, "style");
                // Start and end may not be the last column, which holds the untrimmed text; an
                // event missing either is skipped.
                if (StartColumn < 0 || EndColumn < 0 || static_cast<size_t>(StartColumn) + 1 >= EventColumns.size() ||
                    static_cast<size_t>(EndColumn) + 1 >= EventColumns.size())
                    break;
                std::string_view StartText = Fields[static_cast<size_t>(StartColumn)];
                std::string_view EndText = Fields[static_cast<size_t>(EndColumn)];
                int64_t StartMs = 0, EndMs = 0;
                if (!ReadClockTime(StartText, StartMs) || !ReadClockTime(EndText, EndMs))
                    break;
                std::string_view StyleName;
                if (StyleColumn >= 0 && static_cast<size_t>(StyleColumn) + 1 < EventColumns.size())
                    StyleName = Fields[static_cast<size_t>(StyleColumn)];
                // Leading '*' marks are dropped from style names, so "*Default" is "Default".
                while (!StyleName.empty() && StyleName.front() == '*')
                    StyleName.remove_prefix(1);
                Events.push_back({StartMs, EndMs, std::string(StyleName), Fields.back()});
            }
            break;
        case TSection::Other:
            break;
        }
    }
    // Names ignore letter case; the first style of a name counts, and a
    // name no style has falls back to "Default".
    std::unordered_map<std::string, const TAssStyle*> ByName;
    for (const auto& Style : Styles)
        ByName.emplace(LowerText(Style.Name), &Style);
    // Fallback is a default TAssStyle: no span, size 20, bottom centre.
    const TAssStyle Fallback;
    const auto Default = ByName.find("default");
    const TAssStyle& DefaultStyle = Default != ByName.end() ? *Default->second : Fallback;
    auto FindStyle = [&](std::string_view Name) -> const TAssStyle& {
        const auto Found = ByName.find(LowerText(Name));
        return Found != ByName.end() ? *Found->second : DefaultStyle;
    };
    for (const TEvent& Event : Events) {
        const TAssStyle& Style = FindStyle(Event.StyleName);
        TMarkup Markup;
        if (!Style.Span.empty())
            Markup.Open("style", Style.Span, "</span>");
        AssText(Event.Text, Markup, Markup.Depth());
        const size_t Before = Cues.size();
        AddCue(Cues, Event.StartMs, Event.EndMs, Markup, Style.Alignment);
        if (Cues.size() > Before) {
            // Example: a 40-point style with PlayResY 576 gives (40 / 576) / (20 / 288) = 1, and
            // 30 points at 288 gives 1.5. The result is kept between 0.1 and 10.
            const double Relative = (Style.FontSize / PlayResY) / (AssDefaultFontSize / AssDefaultPlayResY);
            Cues.back().RelativeSize = std::clamp(Relative, 0.1, 10.0);
        }
    }
    return Cues;
}

// ------------------------------------------------------------- files

constexpr std::array<std::string_view, 5> SubtitleExtensions = {"srt", "ass", "ssa", "vtt", "sub"};

// The position in SubtitleExtensions is the preference: srt, then ass, ssa, vtt, sub. Any other
// extension gives -1.
int ExtensionRank(std::string_view Extension)
{
    for (size_t I = 0; I < SubtitleExtensions.size(); ++I)
        if (SameText(Extension, SubtitleExtensions[I]))
            return static_cast<int>(I);
    return -1;
}

// A language tag between the film's name and the extension: "en", "rus",
// "pt-BR", "zh_Hans", "forced"; short, letters, digits, "-" and "_".
bool IsLanguageTag(std::string_view Tag)
{
    // A tag may hold no '.', so "film.en.forced.srt" is not a candidate. "mkv" passes, which lets
    // "film.mkv.srt" through.
    if (Tag.empty() || Tag.size() > 16)
        return false;
    return std::all_of(Tag.begin(), Tag.end(), [](char C) { return IsAlpha(C) || IsDigit(C) || C == '-' || C == '_'; });
}

}  // namespace

TSubtitleFormat DetectSubtitleFormat(std::string_view Utf8Text)
{
    // At most 100 non-blank lines are looked at, and the first one that fits a format decides.
    // "WEBVTT" counts only as the first non-blank line. SubStation headers, MicroDVD frames and
    // then a time line are tested in that order, so a number line before a SubRip time line
    // decides nothing.
    const std::vector<std::string_view> Lines = SplitLines(StripBom(Utf8Text));
    constexpr size_t LinesLooked = 100;
    size_t Looked = 0;
    for (size_t I = 0; I < Lines.size() && Looked < LinesLooked; ++I) {
        const std::string_view Line = Trim(Lines[I]);
        if (Line.empty())
            continue;
        if (Looked++ == 0 && StartsWithWord(Line, "WEBVTT"))
            return TSubtitleFormat::WebVTT;
        if (SameText(Line, "[Script Info]") || SameText(Line, "[V4+ Styles]") || SameText(Line, "[V4 Styles]") ||
            SameText(Line, "[Events]"))
            return TSubtitleFormat::SubStationAlpha;
        int64_t Start = 0, End = 0;
        size_t TextAt = 0;
        if (ParseMicroDVDFrames(Line, Start, End, TextAt))
            return TSubtitleFormat::MicroDVD;
        if (IsTimeLine(Line))
            return TSubtitleFormat::SubRip;
    }
    return TSubtitleFormat::Unknown;
}

double MicroDVDFps(const TSubtitleTiming& Timing, double DeclaredFps)
{
    auto Usable = [](double Fps) { return std::isfinite(Fps) && Fps > 0; };
    // The setting's rate wins when UseSettingFps is set, even over a declared one; otherwise the
    // declared rate is used, then the film's. A rate that is not finite and positive gives 25, so
    // UseSettingFps with SettingFps 0 plays at 25.
    double Fps = Timing.UseSettingFps ? Timing.SettingFps : (Usable(DeclaredFps) ? DeclaredFps : Timing.FilmFps);
    return Usable(Fps) ? Fps : 25.0;
}

int64_t MicroDVDFrameToMs(int64_t Frame, const TSubtitleTiming& Timing)
{
    return FramesToMs(Frame, MicroDVDFps(Timing));
}

std::vector<TSubtitleCue> ParseSubtitles(std::string_view Utf8Text, const TSubtitleTiming& Timing)
{
    Utf8Text = StripBom(Utf8Text);
    std::vector<TSubtitleCue> Cues;
    switch (DetectSubtitleFormat(Utf8Text)) {
    case TSubtitleFormat::SubRip: Cues = ParseTimedBlocks(Utf8Text, false); break;
    case TSubtitleFormat::WebVTT: Cues = ParseTimedBlocks(Utf8Text, true); break;
    case TSubtitleFormat::MicroDVD: Cues = ParseMicroDVD(Utf8Text, Timing); break;
    case TSubtitleFormat::SubStationAlpha: Cues = ParseSubStation(Utf8Text); break;
    case TSubtitleFormat::Unknown: break;
    }
    // The parsers return cues in their own order. The stable sort orders them by start and keeps
    // file order among equal starts.
    std::stable_sort(Cues.begin(), Cues.end(),
                     [](const TSubtitleCue& A, const TSubtitleCue& B) { return A.StartMs < B.StartMs; });
    return Cues;
}

TSubtitleCues::TSubtitleCues(std::vector<TSubtitleCue> Given) : Cues(std::move(Given))
{
    // Cues that do not end after they start are dropped, so every cue kept has a positive length.
    // The rest are sorted by start, which the binary search in CuesAt needs, and then the tree is
    // built.
    Cues.erase(std::remove_if(Cues.begin(), Cues.end(), [](const TSubtitleCue& Cue) { return Cue.EndMs <= Cue.StartMs; }),
               Cues.end());
    std::stable_sort(Cues.begin(), Cues.end(),
                     [](const TSubtitleCue& A, const TSubtitleCue& B) { return A.StartMs < B.StartMs; });
    RebuildEnds();
}

void TSubtitleCues::RebuildEnds()
{
    // LatestEnd is a binary tree over Leaves, the power of two at or above the cue count (at least
    // 1). Node 1 is the root, node N has children 2N and 2N+1, and the leaves start at index
    // Leaves. Example: 5 cues give 8 leaves and 16 entries; leaves 8 to 12 hold the ends, and 13
    // to 15 hold the minimum, which never counts as after Ms.
    Leaves = 1;
    while (Leaves < Cues.size())
        Leaves *= 2;
    LatestEnd.assign(2 * Leaves, std::numeric_limits<int64_t>::min());
    for (size_t I = 0; I < Cues.size(); ++I)
        LatestEnd[Leaves + I] = Cues[I].EndMs;
    // Each inner node holds the latest end below it. With no cues, Leaves is 1, this loop does not
    // run and the root stays at the minimum.
    for (size_t Node = Leaves - 1; Node >= 1; --Node)
        LatestEnd[Node] = std::max(LatestEnd[2 * Node], LatestEnd[2 * Node + 1]);
}

void TSubtitleCues::Collect(size_t Node, size_t Begin, size_t End, size_t Limit, int64_t Ms,
                            std::vector<const TSubtitleCue*>& Showing) const
{
    // Node covers cue indices from Begin up to End, exclusive. A subtree is skipped when all its
    // cues start after Ms (Begin at or past Limit) or none ends after Ms. Leaves are reached left
    // to right, so Showing comes in start order. Example: for cues 0-1000, 500-3000 and 2000-2500
    // at 2200, Limit is 3, cue 0 ends too early, and cues 1 and 2 are collected.
    if (Begin >= Limit || LatestEnd[Node] <= Ms)
        return;
    if (End - Begin == 1) {
        Showing.push_back(&Cues[Begin]);
        return;
    }
    const size_t Middle = Begin + (End - Begin) / 2;
    Collect(2 * Node, Begin, Middle, Limit, Ms, Showing);
    Collect(2 * Node + 1, Middle, End, Limit, Ms, Showing);
}

void TSubtitleCues::Add(TSubtitleCue Cue)
{
    // upper_bound puts the cue after all cues with the same start, the same order the stable sorts
    // keep. The whole tree is rebuilt, and pointers returned by CuesAt may be invalid after the
    // insert.
    if (Cue.EndMs <= Cue.StartMs)
        return;
    const auto Place = std::upper_bound(Cues.begin(), Cues.end(), Cue.StartMs,
                                        [](int64_t Start, const TSubtitleCue& Other) { return Start < Other.StartMs; });
    Cues.insert(Place, std::move(Cue));
    RebuildEnds();
}

std::vector<const TSubtitleCue*> TSubtitleCues::CuesAt(int64_t Ms) const
{
    std::vector<const TSubtitleCue*> Showing;
    // A cue shows when it starts at or before Ms and ends after it: a cue from 1000 to 2000 shows
    // at 1000 but not at 2000.
    const auto Past = std::upper_bound(Cues.begin(), Cues.end(), Ms,
                                       [](int64_t Time, const TSubtitleCue& Cue) { return Time < Cue.StartMs; });
    // Only cues that start by Ms can show; of those, the ones that end after it.
    Collect(1, 0, Leaves, static_cast<size_t>(Past - Cues.begin()), Ms, Showing);
    return Showing;
}

std::string TSubtitleCues::MarkupAt(int64_t Ms) const
{
    std::string Text;
    // The showing cues are joined by line breaks in start order; the result is empty when none
    // shows.
    for (const TSubtitleCue* Cue : CuesAt(Ms)) {
        if (!Text.empty())
            Text += '\n';
        Text += Cue->Markup;
    }
    return Text;
}

std::vector<std::string> FindSubtitleFiles(const std::string& FilmPath)
{
    namespace fs = std::filesystem;
    std::vector<std::string> Found;
    // A path holding "://" and a film that is no regular file give no subtitle files.
    if (FilmPath.empty() || FilmPath.find("://") != std::string::npos)
        return Found;
    std::error_code Error;
    const fs::path Film(FilmPath);
    if (!fs::is_regular_file(Film, Error))
        return Found;
    // Only names of the form stem + "." + rest are looked at. For "film.mkv" these are "film.srt"
    // (exact), "film.mkv.srt" (the film's full name) and "film.en.srt" (a language tag).
    const std::string Base = Film.stem().string();
    fs::path Folder = Film.parent_path();
    if (Folder.empty())
        Folder = ".";
    // "film.mkv.srt" names the film in full: it ranks with the exact names.
    const std::string FilmExtension = LowerText(Film.extension().string().substr(Film.has_extension() ? 1 : 0));
    struct TCandidate {
        int Kind;  // 0 exact, 1 the film's full name, 2 a language tag
        std::string Tag;
        int Rank;
        std::string Path;
    };
    std::vector<TCandidate> Candidates;
    // A folder that cannot be read gives none, and an error during the scan ends it with what was
    // found so far.
    fs::directory_iterator It(Folder, fs::directory_options::skip_permission_denied, Error);
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        // The stem must match exactly, letter case included, while the extension match ignores
        // case.
        if (Name.size() <= Base.size() + 1 || Name.compare(0, Base.size(), Base) != 0 || Name[Base.size()] != '.')
            continue;
        const std::string_view Rest = std::string_view(Name).substr(Base.size() + 1);
        const size_t Dot = Rest.rfind('.');
        const std::string_view Extension = Dot == std::string_view::npos ? Rest : Rest.substr(Dot + 1);
        const std::string_view Tag = Dot == std::string_view::npos ? std::string_view() : Rest.substr(0, Dot);
        const int Rank = ExtensionRank(Extension);
        if (Rank < 0 || (Dot != std::string_view::npos && !IsLanguageTag(Tag)))
            continue;
        std::error_code StatusError;
        // The entry must be a regular file that the process can read, as access(R_OK) reports.
        if (!It->is_regular_file(StatusError) || ::access(It->path().c_str(), R_OK) != 0)
            continue;
        // The tag is compared lower-cased with the film's extension, and only language tags are
        // kept for sorting.
        const int Kind = Dot == std::string_view::npos ? 0 : (!FilmExtension.empty() && LowerText(Tag) == FilmExtension ? 1 : 2);
        Candidates.push_back({Kind, Kind == 2 ? LowerText(Tag) : std::string(), Rank, It->path().string()});
    }
    // The order is exact names first, then the film's full name, then language tags in
    // alphabetical order. Within each, files sort by extension rank, then by path. Example:
    // film.srt, film.ass, film.de.srt, film.en.srt.
    std::sort(Candidates.begin(), Candidates.end(), [](const TCandidate& A, const TCandidate& B) {
        if (A.Kind != B.Kind)
            return A.Kind < B.Kind;
        if (A.Tag != B.Tag)
            return A.Tag < B.Tag;
        if (A.Rank != B.Rank)
            return A.Rank < B.Rank;
        return A.Path < B.Path;
    });
    for (auto& Candidate : Candidates)
        Found.push_back(std::move(Candidate.Path));
    return Found;
}
