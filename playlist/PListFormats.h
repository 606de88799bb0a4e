// Playlist files: RZK (the native format, with titles and bookmarks), M3U,
// PLS, LST and ASX are read; M3U is written, and keeps the playlist between
// runs. The readers append to the list and never clear it; a title a file
// gives renames the entry added last, whichever file it came from.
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
