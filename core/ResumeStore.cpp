#include "ResumeStore.h"

#include "MultiLog.h"
#include "Paths.h"
#include "ReplacingFile.h"
#include "Streams.h"
#include "TextUtils.h"

#include <charconv>

namespace {

// Positions are written in milliseconds: finer than any seek lands, and
// shorter than media time units.
constexpr int64_t UnitsPerMs = ResumeSecond / 1000;
// No title or position beyond these is believed: 99 is the most titles a
// disc has, and a position of more than 100 days is no film.
constexpr int MaxTitle = 99;
constexpr size_t MaxPositionDigits = 10;
constexpr size_t MaxSizeDigits = 20;

// A path is the last field of its line, so only what would end the line
// early, and the escape character itself, are escaped.
std::string EscapePath(std::string_view Path)
{
    std::string Out;
    Out.reserve(Path.size());
    for (const char C : Path) {
        if (C == '%')
            Out += "%25";
        else if (C == '\n')
            Out += "%0A";
        else if (C == '\r')
            Out += "%0D";
        else
            Out += C;
    }
    return Out;
}

std::optional<std::string> UnescapePath(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '%') {
            Out += Text[I];
            continue;
        }
        if (I + 2 >= Text.size())
            return std::nullopt;
        const int High = HexDigitValue(Text[I + 1]);
        const int Low = HexDigitValue(Text[I + 2]);
        if (High < 0 || Low < 0)
            return std::nullopt;
        Out += static_cast<char>(High * 16 + Low);
        I += 2;
    }
    return Out;
}

// A field of decimal digits only, of at most MaxDigits, as a number.
template <typename T>
std::optional<T> Digits(std::string_view Field, size_t MaxDigits)
{
    if (Field.empty() || Field.size() > MaxDigits || Field.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    T Value{};
    const auto [End, Error] = std::from_chars(Field.data(), Field.data() + Field.size(), Value);
    if (Error != std::errc() || End != Field.data() + Field.size())
        return std::nullopt;
    return Value;
}

// The text up to the next tab, which is taken off Line; none without one.
std::optional<std::string_view> TakeField(std::string_view& Line)
{
    const size_t Tab = Line.find('\t');
    if (Tab == std::string_view::npos)
        return std::nullopt;
    const std::string_view Field = Line.substr(0, Tab);
    Line.remove_prefix(Tab + 1);
    return Field;
}

// "position-ms TAB title TAB size TAB path".
std::optional<TResumeEntry> ReadEntry(std::string_view Line)
{
    const auto PositionField = TakeField(Line);
    const auto TitleField = PositionField ? TakeField(Line) : std::nullopt;
    const auto SizeField = TitleField ? TakeField(Line) : std::nullopt;
    if (!SizeField)
        return std::nullopt;
    const auto Ms = Digits<int64_t>(*PositionField, MaxPositionDigits);
    const auto Title = Digits<int>(*TitleField, 2);
    const auto Size = Digits<uint64_t>(*SizeField, MaxSizeDigits);
    std::optional<std::string> Path = UnescapePath(Line);
    if (!Ms || !Title || *Title > MaxTitle || !Size || !Path || Path->empty() || Path->front() != '/'
        || Path->size() > TResumeStore::MaxPathBytes)
        return std::nullopt;
    TResumeEntry Entry;
    Entry.Path = std::move(*Path);
    Entry.Size = *Size;
    Entry.Point.Position = *Ms * UnitsPerMs;
    Entry.Point.Title = *Title;
    return Entry;
}

}  // namespace

bool WorthResuming(int64_t Position, int64_t Duration)
{
    return Duration >= ResumeShortest && Position >= ResumeMargin && Position <= Duration - ResumeMargin;
}

TResumeStore::TResumeStore(size_t Limit) : FLimit(Limit == 0 ? 1 : Limit) {}

std::string TResumeStore::KeyOf(std::string_view Path, uint64_t Size)
{
    // No path holds a NUL, so the key cannot be made by two files.
    std::string Key(Path);
    Key += '\0';
    Key += std::to_string(Size);
    return Key;
}

std::optional<TResumePoint> TResumeStore::Find(const std::string& Path, uint64_t Size) const
{
    const auto Found = FIndex.find(KeyOf(Path, Size));
    if (Found == FIndex.end())
        return std::nullopt;
    return Found->second->Point;
}

void TResumeStore::Keep(const std::string& Path, uint64_t Size, TResumePoint Point)
{
    // What cannot be written and read back is not kept.
    if (Path.empty() || Path.front() != '/' || Path.size() > MaxPathBytes || Path.find('\0') != std::string::npos
        || Point.Position < 0 || Point.Title < 0 || Point.Title > MaxTitle)
        return;
    // Stored to the millisecond, so a change below it is none.
    Point.Position -= Point.Position % UnitsPerMs;
    const std::string Key = KeyOf(Path, Size);
    if (const auto Found = FIndex.find(Key); Found != FIndex.end()) {
        if (Found->second == FEntries.begin() && Found->second->Point == Point)
            return;
        Found->second->Point = Point;
        FEntries.splice(FEntries.begin(), FEntries, Found->second);
    } else {
        FEntries.push_front(TResumeEntry{Path, Size, Point});
        FIndex.emplace(Key, FEntries.begin());
        while (FEntries.size() > FLimit) {
            FIndex.erase(KeyOf(FEntries.back().Path, FEntries.back().Size));
            FEntries.pop_back();
        }
    }
    FChanged = true;
}

bool TResumeStore::Forget(const std::string& Path, uint64_t Size)
{
    const auto Found = FIndex.find(KeyOf(Path, Size));
    if (Found == FIndex.end())
        return false;
    FEntries.erase(Found->second);
    FIndex.erase(Found);
    FChanged = true;
    return true;
}

void TResumeStore::Clear()
{
    FEntries.clear();
    FIndex.clear();
}

std::string TResumeStore::Text() const
{
    std::string Text(Header);
    Text += '\n';
    for (const TResumeEntry& Entry : FEntries) {
        Text += std::to_string(Entry.Point.Position / UnitsPerMs);
        Text += '\t';
        Text += std::to_string(Entry.Point.Title);
        Text += '\t';
        Text += std::to_string(Entry.Size);
        Text += '\t';
        Text += EscapePath(Entry.Path);
        Text += '\n';
    }
    return Text;
}

bool TResumeStore::ReadText(std::string_view Text)
{
    Clear();
    if (Text.size() > MaxFileBytes || Text.substr(0, Header.size()) != Header
        || Text.substr(Header.size(), 1) != "\n")
        return false;
    Text.remove_prefix(Header.size() + 1);
    size_t Skipped = 0;
    while (!Text.empty() && FEntries.size() < FLimit) {
        const size_t End = Text.find('\n');
        // A line without its end was cut short: its path may be another file's.
        if (End == std::string_view::npos) {
            ++Skipped;
            break;
        }
        const std::string_view Line = Text.substr(0, End);
        Text.remove_prefix(End + 1);
        std::optional<TResumeEntry> Entry = Line.size() <= MaxLineBytes ? ReadEntry(Line) : std::nullopt;
        if (!Entry) {
            ++Skipped;
            continue;
        }
        // The first line of a file is its most recent one.
        std::string Key = KeyOf(Entry->Path, Entry->Size);
        if (FIndex.count(Key))
            continue;
        FEntries.push_back(std::move(*Entry));
        FIndex.emplace(std::move(Key), std::prev(FEntries.end()));
    }
    if (Skipped)
        LogWrite("TResumeStore.ReadText: " + std::to_string(Skipped) + " line(s) skipped");
    return true;
}

bool TResumeStore::Load(const std::string& Path)
{
    Clear();
    FChanged = false;
    auto File = TFileStream::Open(Path, TFileMode::Read);
    if (!File) {
        // Nothing there yet is the usual case; anything else is replaced.
        FChanged = FileExists(Path);
        return !FChanged;
    }
    const int64_t Size = File->Size();
    std::string Text;
    if (Size >= 0 && static_cast<uint64_t>(Size) <= MaxFileBytes) {
        Text.resize(static_cast<size_t>(Size));
        const int64_t Read = Text.empty() ? 0 : File->Read(Text.data(), Size);
        Text.resize(Read > 0 ? static_cast<size_t>(Read) : 0);
    }
    if (Size < 0 || static_cast<uint64_t>(Size) > MaxFileBytes || !ReadText(Text)) {
        LogWrite("TResumeStore.Load: " + Path + " is not a store of resume points; it will be replaced");
        Clear();
        FChanged = true;
        return false;
    }
    return true;
}

bool TResumeStore::Save(const std::string& Path, std::string* Error)
{
    std::string Why;
    if (!ReplaceFileContents(Path, Text(), &Why)) {
        LogWrite("TResumeStore.Save! " + Why);
        if (Error)
            *Error = Why;
        return false;
    }
    FChanged = false;
    return true;
}
