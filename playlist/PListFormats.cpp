/*
 * Reads and writes playlist files in several text formats and one XML format, turning their lines
 * into TPlayList entries through AddFile, LastEntry, AddBookmark and Changed. Readers go through
 * TLineReader, which yields trimmed lines; ASX goes through the XML tree. Writers build the whole
 * text in memory with CRLF line ends and hand it to ReplaceFileContents. The last-run list is a
 * pair of files: an M3U of all entries plus an RZK of only the entries with bookmarks, merged back
 * by path on load. TPlayListFileReader dispatches a path to its reader by extension.
 */
#include "PListFormats.h"

#include "MultiLog.h"
#include "Paths.h"
#include "ReplacingFile.h"
#include "TextUtils.h"
#include "XMLTree.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>
#include <vector>

namespace {

// Splits a stream into trimmed lines, reading it in large blocks: playlists
// of a whole music library hold a hundred thousand lines.
class TLineReader {
public:
    // A 64 KiB buffer is refilled as lines are consumed, so memory does not grow with the file.
    explicit TLineReader(TStream& Source) : FSource(Source), FBuffer(64 * 1024) {}

    // False when the stream holds no more lines.
    bool Next(std::string& Line)
    {
        Line.clear();
        bool Any = false;
        while (true) {
            // A line split across two buffer fills is joined here: the first part is appended, the
            // buffer refilled, and the search continues.
            if (FPos == FEnd && !Fill())
                break;
            // Set once any byte was read for this call, so a last line without a trailing newline
            // is still returned, while a file ending in "\n" yields no extra empty line.
            Any = true;
            const char* Start = FBuffer.data() + FPos;
            const void* Found = std::memchr(Start, '\n', FEnd - FPos);
            if (Found) {
                const size_t Length = static_cast<const char*>(Found) - Start;
                Line.append(Start, Length);
                // Skips past the newline; a "\r" before it is left in Line and removed by Trim.
                FPos += Length + 1;
                break;
            }
            Line.append(Start, FEnd - FPos);
            FPos = FEnd;
        }
        if (Any)
            Trim(Line);
        return Any;
    }

private:
    // Bytes up to 32 off both ends, in place.
    static void Trim(std::string& Line)
    {
        // The tail is cut first and the head second, so both indexes refer to the untrimmed
        // string; an all-blank line becomes empty.
        size_t Last = Line.size();
        while (Last > 0 && static_cast<unsigned char>(Line[Last - 1]) <= ' ')
            --Last;
        size_t First = 0;
        while (First < Last && static_cast<unsigned char>(Line[First]) <= ' ')
            ++First;
        Line.erase(Last);
        Line.erase(0, First);
    }

    bool Fill()
    {
        const int64_t Got = FSource.Read(FBuffer.data(), static_cast<int64_t>(FBuffer.size()));
        FPos = 0;
        // A failed read (negative count) is treated as end of data.
        FEnd = Got > 0 ? static_cast<size_t>(Got) : 0;
        return FEnd > 0;
    }

    TStream& FSource;
    std::vector<char> FBuffer;
    size_t FPos = 0;
    size_t FEnd = 0;
};

// The text after the first "=", or the whole line without one.
std::string AfterEquals(const std::string& Line)
{
    const size_t Equals = Line.find('=');
    // "File1=/a.mp3" gives "/a.mp3"; only the first "=" splits, so later ones stay in the value.
    return Equals == std::string::npos ? Line : Line.substr(Equals + 1);
}

// The 1-based substring the line formats are described in; empty past the end.
std::string_view Copy(std::string_view Text, size_t Position, size_t Count = std::string_view::npos)
{
    // Position is 1-based: Copy("abc", 2, 1) is "b", Copy("abc", 4) is empty, and Position 0 wraps
    // to the largest size_t, which also gives empty.
    return Position - 1 >= Text.size() ? std::string_view() : Text.substr(Position - 1, Count);
}

// A decimal integer as the time fields hold it: leading blanks, an optional
// sign, then digits only.
std::optional<int32_t> DecimalField(std::string_view Text)
{
    size_t I = 0;
    while (I < Text.size() && Text[I] == ' ')
        ++I;
    bool Negative = false;
    if (I < Text.size() && (Text[I] == '+' || Text[I] == '-'))
        Negative = Text[I++] == '-';
    // A field of blanks or a lone sign has no digits and is rejected.
    if (I == Text.size())
        return std::nullopt;
    int32_t Value = 0;
    for (; I < Text.size(); ++I) {
        // Any non-digit after the sign rejects the whole field: "1a" and "1 " both fail.
        if (Text[I] < '0' || Text[I] > '9')
            return std::nullopt;
        Value = Value * 10 + (Text[I] - '0');  // at most three digits
    }
    return Negative ? -Value : Value;
}

std::unique_ptr<TFileStream> OpenPlayList(const std::string& Path)
{
    return TFileStream::Open(Path, TFileMode::Read);
}

}  // namespace

int64_t ParseTime(std::string_view Text)
{
    // Fields sit at fixed 1-based columns of "hh:mm:ss.mmm"; the separator characters themselves
    // are not checked.
    const auto Hours = DecimalField(Copy(Text, 1, 2));
    const auto Minutes = DecimalField(Copy(Text, 4, 2));
    const auto Seconds = DecimalField(Copy(Text, 7, 2));
    const auto Millis = DecimalField(Copy(Text, 10, 3));
    // One unreadable field makes the whole time 0.
    if (!Hours || !Minutes || !Seconds || !Millis)
        return 0;
    const int32_t Total = ((*Hours * 60 + *Minutes) * 60 + *Seconds) * 1000 + *Millis;
    // Milliseconds times 10000 gives 100 ns units: "01:02:03.456" is 3723456 ms, so 37234560000.
    return static_cast<int64_t>(Total) * 10000;
}

void ReadRZK(TPlayList& PlayList, TStream& Source)
{
    TLineReader Reader(Source);
    std::string Line;
    while (Reader.Next(Line)) {
        if (Line.empty())
            continue;
        // Lines without ">" are paths; ">" lines annotate the most recent path and are dropped
        // before any path.
        if (Line.front() != '>') {
            PlayList.AddFile(Line);
            continue;
        }
        TEntry* Last = PlayList.LastEntry();
        if (Line.size() < 2 || !Last)
            continue;
        if (Line[1] == 'N') {
            // ">N My title" stores "My title", taken from column 4.
            Last->Title = std::string(Copy(Line, 4));
        } else if (Line[1] == 'B') {
            TBookMark Mark;
            // ">B 00:01:30.000 Intro": the time is columns 4 to 15, column 16 is a space, and the
            // name starts at column 17.
            Mark.Time = ParseTime(Copy(Line, 4, 12));
            Mark.Name = std::string(Copy(Line, 17));
            PlayList.AddBookmark(*Last, Mark);
        }
    }
    PlayList.Changed();
}

void ReadM3U(TPlayList& PlayList, TStream& Source)
{
    TLineReader Reader(Source);
    std::string Line;
    // The title waits through other comment lines and goes to the next path, so "#EXTINF:123,Song"
    // then "/a.mp3" titles that entry "Song".
    std::optional<std::string> Title;  // from the last "#EXTINF", until a path takes it
    while (Reader.Next(Line)) {
        if (Line.empty())
            continue;
        if (StartsWithText(Line, "#EXTINF")) {
            const size_t Comma = Line.find(',');
            // Without a comma the whole "#EXTINF" line becomes the title.
            Title = Comma == std::string::npos ? Line : Line.substr(Comma + 1);
            continue;
        }
        if (Line.front() == '#')
            continue;
        PlayList.AddFile(Line);
        if (Title) {
            // LastEntry is not null here because AddFile just appended an entry.
            PlayList.LastEntry()->Title = std::move(*Title);
            Title.reset();
        }
    }
    PlayList.Changed();
}

void ReadPLS(TPlayList& PlayList, TStream& Source)
{
    TLineReader Reader(Source);
    std::string Line;
    while (Reader.Next(Line)) {
        if (Line.empty())
            continue;
        // Matches "File1=", "File2=" and so on by prefix; the number is ignored and entries are
        // added in file order.
        if (StartsWithText(Line, "FILE")) {
            PlayList.AddFile(AfterEquals(Line));
        } else if (StartsWithText(Line, "TITLE")) {
            // A title applies to the last entry added, so it must come after its "File" line;
            // titles before any file are dropped.
            if (TEntry* Last = PlayList.LastEntry())
                Last->Title = AfterEquals(Line);
        }
    }
    PlayList.Changed();
}

void ReadLST(TPlayList& PlayList, TStream& Source)
{
    TLineReader Reader(Source);
    std::string Line;
    while (Reader.Next(Line))
        if (!Line.empty())
            PlayList.AddFile(Line);
    PlayList.Changed();
}

void ReadASX(TPlayList& PlayList, TStream& Source)
{
    TXMLTree Tree;
    Tree.LoadFromStream(&Source);
    const TXMLNode* Root = Tree.Root();
    if (!Root)
        return;
    // Only direct children of the root named "ENTRY" are read, and of each only the HREF of the
    // REF child FindChild returns.
    for (const auto& Child : Root->Children) {
        if (!SameText(Child->Name, "ENTRY"))
            continue;
        const TXMLNode* Ref = Child->FindChild("REF");
        if (!Ref)
            continue;
        const std::string Href = Ref->AttributeValue("HREF");
        if (!Href.empty())
            PlayList.AddFile(Href);
    }
}

std::string M3UText(const TEntries& Entries)
{
    // Titles and bookmarks are not written, only the paths.
    std::string Text = "#EXTM3U\r\n";
    for (const TEntry& Entry : Entries) {
        Text += Entry.FileName;
        Text += "\r\n";
    }
    return Text;
}

std::string FormatBookmarkTime(int64_t Time)
{
    // The largest time two-digit hours can show, 99:59:59.999 in milliseconds.
    constexpr int64_t Most = ((99LL * 60 + 59) * 60 + 59) * 1000 + 999;
    // Negative times print as 00:00:00.000 and longer ones as 99:59:59.999, so the field is always
    // 12 characters wide, the width ReadRZK's columns expect.
    const int64_t Millis = std::clamp<int64_t>(Time / 10000, 0, Most);
    char Text[16];
    std::snprintf(Text, sizeof Text, "%.2d:%.2d:%.2d.%.3d", int(Millis / 3600000), int(Millis / 60000 % 60),
                  int(Millis / 1000 % 60), int(Millis % 1000));
    return Text;
}

std::string RZKText(const TEntries& Entries)
{
    std::string Text;
    for (const TEntry& Entry : Entries) {
        Text += Entry.FileName + "\r\n";
        // The title line is written even when the title is empty.
        Text += ">N " + Entry.Title + "\r\n";
        for (const TBookMark& Mark : Entry.Bookmarks)
            Text += ">B " + FormatBookmarkTime(Mark.Time) + " " + Mark.Name + "\r\n";
    }
    return Text;
}

std::string PLSText(const TEntries& Entries)
{
    std::string Text = "[playlist]\r\n";
    int Number = 0;
    for (const TEntry& Entry : Entries) {
        // Entries are numbered from 1, and NumberOfEntries is the last number used.
        const std::string N = std::to_string(++Number);
        Text += "File" + N + "=" + Entry.FileName + "\r\n";
        Text += "Title" + N + "=" + Entry.Title + "\r\n";
    }
    Text += "NumberOfEntries=" + std::to_string(Number) + "\r\nVersion=2\r\n";
    return Text;
}

TPlayListFormat PlayListFormatOf(const std::string& Path)
{
    const std::string Ext = UpperFileExt(Path);
    // Only the formats written here are recognised; ".lst" and ".asx" can be read but give None.
    if (Ext == ".M3U" || Ext == ".M3U8")
        return TPlayListFormat::M3U;
    if (Ext == ".PLS")
        return TPlayListFormat::PLS;
    if (Ext == ".RZK")
        return TPlayListFormat::RZK;
    return TPlayListFormat::None;
}

std::string PlayListSavePath(const std::string& Path, TPlayListFormat Wanted)
{
    // A path with a known extension is kept even when another format is wanted: "mix.m3u" with PLS
    // wanted stays "mix.m3u", while "mix" becomes "mix.pls".
    if (Path.empty() || PlayListFormatOf(Path) != TPlayListFormat::None)
        return Path;
    switch (Wanted) {
    case TPlayListFormat::M3U: return Path + ".m3u";
    case TPlayListFormat::PLS: return Path + ".pls";
    case TPlayListFormat::RZK: return Path + ".rzk";
    case TPlayListFormat::None: break;
    }
    return Path;
}

bool SavePlayListAs(const TPlayList& PlayList, const std::string& Path, std::string* Error)
{
    LogWrite("+TPlayList.SaveAs(" + Path + ")");
    std::string Text;
    // The extension alone chooses the format.
    switch (PlayListFormatOf(Path)) {
    case TPlayListFormat::M3U: Text = M3UText(PlayList.Entries); break;
    case TPlayListFormat::PLS: Text = PLSText(PlayList.Entries); break;
    case TPlayListFormat::RZK: Text = RZKText(PlayList.Entries); break;
    case TPlayListFormat::None:
        if (Error)
            *Error = "no playlist format is written with this extension";
        LogWrite("-TPlayList.SaveAs(FAIL) unknown extension");
        return false;
    }
    std::string Failure;
    const bool Saved = ReplaceFileContents(Path, Text, &Failure);
    if (!Saved) {
        if (Error)
            *Error = Failure;
        LogWrite("TPlayList.SaveAs! " + Failure);
    }
    LogWrite(Saved ? "-TPlayList.SaveAs" : "-TPlayList.SaveAs(FAIL)");
    return Saved;
}

void AddFromRZK(TPlayList& PlayList, const std::string& Path)
{
    LogWrite("+TPlayList.AddFromRZK(" + Path + ")");
    if (auto File = OpenPlayList(Path))
        ReadRZK(PlayList, *File);
    LogWrite("-TPlayList.AddFromRZK");
}

void AddFromM3U(TPlayList& PlayList, const std::string& Path)
{
    if (auto File = OpenPlayList(Path))
        ReadM3U(PlayList, *File);
}

void AddFromM3U8(TPlayList& PlayList, const std::string& Path)
{
    auto File = OpenPlayList(Path);
    if (!File)
        return;
    // UTF-8 playlists may open with a byte-order mark.
    char Mark[3] = {};
    // Three bytes are read and kept only when they are the UTF-8 byte-order mark; a shorter file
    // or any other start rewinds to 0.
    if (File->Read(Mark, 3) != 3 || std::memcmp(Mark, "\xEF\xBB\xBF", 3) != 0)
        File->SetPosition(0);
    ReadM3U(PlayList, *File);
}

void AddFromPLS(TPlayList& PlayList, const std::string& Path)
{
    if (auto File = OpenPlayList(Path))
        ReadPLS(PlayList, *File);
}

void AddFromLST(TPlayList& PlayList, const std::string& Path)
{
    if (auto File = OpenPlayList(Path))
        ReadLST(PlayList, *File);
}

void AddFromASX(TPlayList& PlayList, const std::string& Path)
{
    auto File = OpenPlayList(Path);
    // A file that cannot be opened raises EFOpenError here, whereas the other AddFrom functions
    // just add nothing.
    if (!File)
        throw EFOpenError("Cannot open file \"" + Path + "\". " + std::strerror(errno));
    ReadASX(PlayList, *File);
}

bool SaveToM3U(const TPlayList& PlayList, const std::string& Path)
{
    LogWrite("+TPlayList.SaveToM3U(" + Path + ")");
    std::string Error;
    const bool Saved = ReplaceFileContents(Path, M3UText(PlayList.Entries), &Error);
    if (!Saved)
        LogWrite("TPlayList.SaveToM3U! " + Error);
    LogWrite("-TPlayList.SaveToM3U");
    return Saved;
}

std::string LastRunBookmarksPath(const std::string& Path)
{
    // The bookmarks file shares the list's name with ".rzk" in place of its extension.
    return ChangeFileExt(Path, ".rzk");
}

void LoadLastRun(TPlayList& PlayList, const std::string& Path)
{
    PlayList.Clear();
    // Clear runs first, so the last-run list replaces whatever was there.
    AddFromM3U(PlayList, Path);
    // The bookmarks file lists the entries that had bookmarks; it is read
    // after the list and its entries are taken off again once their
    // bookmarks went to the first entry of the same file.
    const size_t Listed = PlayList.Entries.size();
    AddFromRZK(PlayList, LastRunBookmarksPath(Path));
    // No bookmarks file, or an empty one, leaves the list as the M3U built it.
    if (PlayList.Entries.size() == Listed)
        return;
    for (size_t I = Listed; I < PlayList.Entries.size(); ++I) {
        TEntry& Marked = PlayList.Entries[I];
        for (size_t J = 0; J < Listed; ++J)
            if (PlayList.Entries[J].FileName == Marked.FileName && PlayList.Entries[J].Bookmarks.empty()) {
                PlayList.Entries[J].Bookmarks = std::move(Marked.Bookmarks);
                break;
            }
    }
    // The appended bookmark-only entries are cut off again, leaving exactly the M3U entries.
    PlayList.Entries.resize(Listed);
    PlayList.Changed();
}

bool SaveLastRun(const TPlayList& PlayList, const std::string& Path)
{
    // The M3U is always written in full; its result is returned unless the bookmarks file then
    // fails.
    const bool Saved = SaveToM3U(PlayList, Path);
    TEntries Marked;
    for (const TEntry& Entry : PlayList.Entries)
        if (!Entry.Bookmarks.empty())
            Marked.push_back(Entry);
    const std::string Bookmarks = LastRunBookmarksPath(Path);
    if (Marked.empty()) {
        std::error_code Ignored;
        // With no bookmarks the old bookmarks file is deleted, so LoadLastRun cannot attach stale
        // marks; a failed delete is ignored.
        std::filesystem::remove(Bookmarks, Ignored);
        return Saved;
    }
    std::string Error;
    if (!ReplaceFileContents(Bookmarks, RZKText(Marked), &Error)) {
        LogWrite("TPlayList.SaveLastRun! " + Error);
        return false;
    }
    return Saved;
}

bool TPlayListFileReader::AddFromFile(TPlayList& PlayList, const std::string& Path)
{
    const std::string Ext = UpperFileExt(Path);
    // Returns true for every listed extension even when the file cannot be opened, so
    // TPlayList::AddByType then adds no entry for it.
    if (Ext == ".RZK")
        AddFromRZK(PlayList, Path);
    else if (Ext == ".M3U")
        AddFromM3U(PlayList, Path);
    else if (Ext == ".M3U8")
        AddFromM3U8(PlayList, Path);
    else if (Ext == ".PLS")
        AddFromPLS(PlayList, Path);
    else if (Ext == ".LST")
        AddFromLST(PlayList, Path);
    else if (Ext == ".ASX")
        AddFromASX(PlayList, Path);
    else
        return false;
    return true;
}
