/*
 * Keeps settings as flat "Section.Key=Value" strings in Lines. Lookups scan from the end, so when
 * a key occurs twice the later line wins and writes replace that line. OverloadFromStream turns
 * INI text into such lines by prefixing each entry with its current section. SavedText sorts the
 * lines and regroups them under "[Section]" headers with CRLF line ends, and SaveToFile hands that
 * text to ReplaceFileContents.
 */
#include "Settings.h"

#include "MultiLog.h"
#include "ReplacingFile.h"
#include "TextStream.h"
#include "TextUtils.h"

#include <algorithm>
#include <charconv>

namespace {

// The whole line is returned when there is no "=".
std::string_view KeyOf(std::string_view Line)
{
    return Line.substr(0, Line.find('='));
}

}  // namespace

ptrdiff_t TAdvancedINIFile::FindLast(const std::string& Key) const
{
    for (ptrdiff_t I = static_cast<ptrdiff_t>(Lines.size()) - 1; I >= 0; --I) {
        const std::string& Line = Lines[static_cast<size_t>(I)];
        // Lines without "=" are skipped, since KeyOf would return the whole line and could match
        // Key.
        if (Line.find('=') != std::string::npos && KeyOf(Line) == Key)
            return I;
    }
    return -1;
}

std::string TAdvancedINIFile::ReadString(const std::string& Key)
{
    const ptrdiff_t I = FindLast(Key);
    std::string Value;
    if (I >= 0) {
        const std::string& Line = Lines[static_cast<size_t>(I)];
        Value = Line.substr(Line.find('=') + 1);
    }
    // A missing or blank value still adds the key, so a read alone changes Lines and the saved
    // file.
    if (Value.empty())
        WriteString(Key, "");
    return Value;
}

void TAdvancedINIFile::WriteString(const std::string& Key, const std::string& Value)
{
    const ptrdiff_t I = FindLast(Key);
    if (I >= 0)
        Lines[static_cast<size_t>(I)] = Key + "=" + Value;
    else
        Lines.push_back(Key + "=" + Value);
}

int32_t TAdvancedINIFile::ReadInteger(const std::string& Key)
{
    const std::string Text = ReadString(Key);
    int32_t Value = 0;
    const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    // Empty, partly numeric ("12abc") or out-of-range text gives 0.
    return Error == std::errc() && End == Text.data() + Text.size() ? Value : 0;
}

void TAdvancedINIFile::OverloadFromStream(TStream* Stream)
{
    LogWrite("+TAdvancedINIFile.OverloadFromStream");
    if (!Stream) {
        LogWrite("-TAdvancedINIFile.OverloadFromStream(FAIL)");
        return;
    }
    TTextStream Reader(*Stream);
    std::string Section;
    while (!Reader.EndOfStream()) {
        std::string Line = TrimText(Reader.ReadLine());
        // The first and last characters are dropped: "[Video]" gives "Video", and a lone "[" gives
        // no section. Entries before any header get no prefix.
        if (!Line.empty() && Line.front() == '[') {
            Section = Line.size() >= 2 ? Line.substr(1, Line.size() - 2) : std::string();
            continue;
        }
        const size_t Equals = Line.find('=');
        if (Line.empty() || Equals == std::string::npos)
            continue;
        // "Volume=5" under "[Audio]" becomes "Audio.Volume=5".
        if (!Section.empty())
            Line = Section + "." + Line;
        // Searched again because the prefix moved the "=".
        const size_t Split = Line.find('=');
        WriteString(Line.substr(0, Split), Line.substr(Split + 1));
    }
    LogWrite("-TAdvancedINIFile.OverloadFromStream");
}

std::string TAdvancedINIFile::SavedText()
{
    // Sorting brings each section's lines together; being stable, keys that compare equal keep
    // their order.
    std::stable_sort(Lines.begin(), Lines.end(), [](const std::string& A, const std::string& B) { return LessText(A, B); });
    std::string Text;
    // This starting value makes the first line always open a header, including "[]" for keys
    // without a dot.
    std::string Previous = "^";  // no section is spelled like this
    bool First = true;
    for (const std::string& Line : Lines) {
        const size_t Equals = Line.find('=');
        const std::string_view Key = std::string_view(Line).substr(0, Equals);
        const std::string Value = Equals == std::string::npos ? std::string() : Line.substr(Equals + 1);
        // Split at the first dot: "A.B.C" is name "B.C" in section "A".
        const size_t Dot = Key.find('.');
        const std::string Section(Dot == std::string_view::npos ? std::string_view() : Key.substr(0, Dot));
        const std::string Name(Dot == std::string_view::npos ? Key : Key.substr(Dot + 1));
        if (Section != Previous) {
            if (!First)
                Text += "\r\n";
            Text += "[" + Section + "]\r\n";
            Previous = Section;
            First = false;
        }
        Text += Name + "=" + Value + "\r\n";
    }
    Text += "\r\n[EOF]\r\n";
    return Text;
}

bool TAdvancedINIFile::SaveToFile(const std::string& Path)
{
    std::string Error;
    if (ReplaceFileContents(Path, SavedText(), &Error))
        return true;
    LogWrite("TAdvancedINIFile.SaveToFile! " + Error);
    return false;
}
