// Files the program writes (settings, playlists, reports) replace the old
// file only once the new one is complete on disk: a full disk, a crash or a
// cancelled write never destroys what was there.
#pragma once

#include "TerminationSignals.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class TReplacingFile {
public:
    // Creates a temporary file beside Path; Failed() tells whether it could.
    explicit TReplacingFile(std::string Path);
    // Removes the temporary file unless it was committed.
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    bool Write(std::string_view Bytes);
    // Syncs, closes and renames the temporary file over Path.
    bool Commit();

    bool Failed() const { return !FError.empty(); }
    // What went wrong, as "create|write|rename <path>: <system message>".
    const std::string& Error() const { return FError; }

private:
    bool Fail(const char* Step, int Code);

    // First in, last out: a forced end by signal waits until the temporary
    // file is renamed or removed.
    TSignalSafeSection FSafe;
    std::string FPath;
    std::string FTemp;
    std::string FError;
    int FHandle = -1;
    bool FCreated = false;
    bool FCommitted = false;
};

// Replaces Path with Bytes in one piece; false (and Error set) on failure,
// with the old file untouched.
bool ReplaceFileContents(const std::string& Path, std::string_view Bytes, std::string* Error = nullptr);

// True when Name is a temporary file that TReplacingFile makes for a file
// named Target: Target, ".", and six letters or digits, nothing more.
bool IsReplacingTemporaryOf(std::string_view Name, std::string_view Target);

// Removes the temporary files a save of Path left behind when the process
// was killed before it could rename or remove them: only names
// IsReplacingTemporaryOf accepts, in Path's own folder, plain files (no
// links) of this user last written at least MinAge ago, so a save still
// running in another process keeps its file. Returns the paths removed.
std::vector<std::string> RemoveStaleTemporaries(const std::string& Path, std::chrono::seconds MinAge);
