// Playlist files: RZK (the native format, with titles and bookmarks), M3U,
// PLS, LST and ASX are read; M3U is written, and keeps the playlist between
// runs. The readers append to the list through its public operations and
// never clear it; a title a file gives renames the entry added last,
// whichever file it came from.
#pragma once

#include "PList.h"
#include "Streams.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The file of a playlist could not be opened (raised by the ASX reader).
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A bookmark time "hh:mm:ss.zzz" (any separators) in 100 ns units; 0 when a
// field is not a decimal number.
int64_t ParseTime(std::string_view Text);

// The readers, over any stream: lines end at LF (a CR before it is trimmed
// away with the blanks); bytes are taken as they are.
void ReadRZK(TPlayList& PlayList, TStream& Source);
void ReadM3U(TPlayList& PlayList, TStream& Source);
void ReadPLS(TPlayList& PlayList, TStream& Source);
void ReadLST(TPlayList& PlayList, TStream& Source);
void ReadASX(TPlayList& PlayList, TStream& Source);

// The bytes SaveToM3U writes: "#EXTM3U" and one path per entry, CR LF.
std::string M3UText(const TEntries& Entries);
// A bookmark time as the RZK format writes it, "hh:mm:ss.zzz"; negative
// times are 0, times beyond 99 hours stop at 99:59:59.999.
std::string FormatBookmarkTime(int64_t Time);
// The native format: each path, its title (">N ") and its bookmarks (">B "
// time, blank, name), CR LF.
std::string RZKText(const TEntries& Entries);
// "[playlist]", FileN= and TitleN= per entry, NumberOfEntries, Version=2.
std::string PLSText(const TEntries& Entries);

// The formats "Playlist.SaveAs" writes, chosen by the file's extension.
enum class TPlayListFormat { None, M3U, PLS, RZK };
TPlayListFormat PlayListFormatOf(const std::string& Path);
// The path a save goes to: Path itself when its extension names a format
// it writes, else Path with the extension of Wanted added.
std::string PlayListSavePath(const std::string& Path, TPlayListFormat Wanted);
// Writes the whole list in the format of Path's extension, replacing the
// old file only once the new one is complete. False (logged, Error set)
// when the extension names no written format or the file cannot be written.
bool SavePlayListAs(const TPlayList& PlayList, const std::string& Path, std::string* Error = nullptr);

// The files at a path: nothing is added when the file cannot be opened,
// except for ASX, which throws EFOpenError then. "+TPlayList.AddFromRZK"
// and its companions keep the names the trace log has always used.
void AddFromRZK(TPlayList& PlayList, const std::string& Path);
void AddFromM3U(TPlayList& PlayList, const std::string& Path);
// M3U in UTF-8 (".m3u8"): the same reader after an optional byte-order mark.
void AddFromM3U8(TPlayList& PlayList, const std::string& Path);
void AddFromPLS(TPlayList& PlayList, const std::string& Path);
void AddFromLST(TPlayList& PlayList, const std::string& Path);
void AddFromASX(TPlayList& PlayList, const std::string& Path);
// "#EXTM3U" and the paths; the old file is replaced only by a complete new
// one. False (logged) when it could not be written.
bool SaveToM3U(const TPlayList& PlayList, const std::string& Path);

// The playlist kept between runs, as M3U. Loading clears the list first; a
// missing file leaves it empty. The entries' bookmarks, which M3U cannot
// hold, are kept beside it in the native format (LastRunBookmarksPath) and
// given back to the entries of the same files.
void LoadLastRun(TPlayList& PlayList, const std::string& Path = TPlayList::LastRunPath());
bool SaveLastRun(const TPlayList& PlayList, const std::string& Path = TPlayList::LastRunPath());
std::string LastRunBookmarksPath(const std::string& Path);

// The reader the model is given: the formats by the upper-cased extension
// ".RZK", ".M3U", ".M3U8", ".PLS", ".LST", ".ASX".
class TPlayListFileReader : public TPlayListReader {
public:
    bool AddFromFile(TPlayList& PlayList, const std::string& Path) override;
};
