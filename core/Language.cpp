#include "Language.h"

#include "Entities.h"
#include "TextStream.h"
#include "TextUtils.h"

#include <algorithm>
#include <cstdint>

namespace {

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

}  // namespace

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
                               [](const std::string& Line, std::string_view P) { return LessText(Line, P); });
    for (; It != FLines.end() && StartsWithText(*It, Prefix); ++It) {
        if (std::string_view(*It).starts_with(Prefix)) {
            FLines.erase(It);
            break;
        }
    }
    auto Position = std::lower_bound(FLines.begin(), FLines.end(), Entry,
                                     [](const std::string& Line, const std::string& E) { return LessText(Line, E); });
    if (Position != FLines.end() && SameText(*Position, Entry))
        return;
    FLines.insert(Position, Entry);
}

std::optional<std::string> TLanguageManager::Find(std::string_view Key) const
{
    // A key never holds "=", so the entries for Key are exactly the texts
    // beginning with Key + "=" ignoring case, one run in sorted order.
    if (Key.find('=') != std::string_view::npos)
        return std::nullopt;
    const std::string Prefix = std::string(Key) + "=";
    auto It = std::lower_bound(FLines.begin(), FLines.end(), Prefix,
                               [](const std::string& Line, const std::string& P) { return LessText(Line, P); });
    const std::string* Last = nullptr;
    for (; It != FLines.end() && StartsWithText(*It, Prefix); ++It)
        Last = &*It;
    if (!Last)
        return std::nullopt;
    return Last->substr(Prefix.size());
}

std::string TLanguageManager::Translate(std::string_view Key) const
{
    if (std::optional<std::string> Text = Find(Key))
        return std::move(*Text);
    return "<" + std::string(Key) + ">";
}
