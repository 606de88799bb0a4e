// "valmora --skin-dev FOLDER": the player wears a skin folder that is being
// edited and applies it again shortly after any file in it is saved. A save
// that breaks the skin leaves the last good one on screen; what is wrong is
// printed for the author, in the terminal and the trace. Windows keep their
// places, and the playlist and playback go on through every reload.
// Nothing here changes which skin the settings name.
#pragma once

#include "SkinChecker.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class QFileSystemWatcher;
class QTimer;
class TAppCore;

// When a burst of change notices is over: Quiet ms after the last one, but
// never later than Longest ms after the first, so a folder that keeps
// changing is still applied. Times are whatever clock the caller uses.
class TChangeDebounce {
public:
    explicit TChangeDebounce(int64_t Quiet = 120, int64_t Longest = 350) : FQuiet(Quiet), FLongest(Longest) {}
    void Changed(int64_t Now);
    bool Pending() const { return FFirst.has_value(); }
    // When the burst counts as over; only while Pending.
    int64_t DueAt() const;
    bool Due(int64_t Now) const { return Pending() && Now >= DueAt(); }
    void Done() { FFirst.reset(), FLast.reset(); }

private:
    int64_t FQuiet;
    int64_t FLongest;
    std::optional<int64_t> FFirst;
    std::optional<int64_t> FLast;
};

// One file of a skin folder as the reload decision sees it.
struct TFileStamp {
    int64_t Size = 0;
    int64_t Modified = 0;  // nanoseconds
    bool operator==(const TFileStamp&) const = default;
};
// Relative path ("images/a.png") to stamp.
using TFolderSnapshot = std::map<std::string, TFileStamp>;

// Files editors leave beside the one being saved (swap files, backups, the
// probe file vim writes): changing them changes nothing in the skin.
bool IsEditorScratch(std::string_view FileName);

// The skin files under Folder, sub-folders included. Bounded in depth and
// count, so a folder that is no skin (a home folder given by mistake)
// cannot keep the player busy.
struct TSnapshotLimits {
    int Depth = 4;
    size_t Files = 2000;
};
TFolderSnapshot SnapshotFolder(const std::string& Folder, const TSnapshotLimits& Limits = {});

// The files added, removed or changed from Before to After, sorted. The
// skin is reloaded only when this is not empty: a notice that changed
// nothing (a file touched back, a scratch file come and gone) is passed over.
std::vector<std::string> ChangedFiles(const TFolderSnapshot& Before, const TFolderSnapshot& After);

// Watches a folder, its sub-folders and the files in them and reports,
// after each burst of changes, which skin files changed. An editor that
// saves by writing a new file and renaming it over the old one leaves the
// watcher without that file: files are added to the watch again after
// every burst.
class TSkinFolderWatcher {
public:
    explicit TSkinFolderWatcher(std::string Folder, TChangeDebounce Debounce = TChangeDebounce());
    ~TSkinFolderWatcher();
    TSkinFolderWatcher(const TSkinFolderWatcher&) = delete;
    TSkinFolderWatcher& operator=(const TSkinFolderWatcher&) = delete;

    // Called on the main thread with the changed files.
    std::function<void(const std::vector<std::string>&)> OnChanged;
    // How many paths are watched (folders and files).
    size_t WatchedPaths() const;

private:
    void Noticed();
    void Settle();
    void Rewatch();

    std::string FFolder;
    TChangeDebounce FDebounce;
    TFolderSnapshot FLast;
    std::unique_ptr<QFileSystemWatcher> FWatcher;
    std::unique_ptr<QTimer> FTimer;
};

// The outcome of applying the folder once.
struct TSkinDevResult {
    bool Applied = false;
    TSkinCheckReport Report;
    double CheckMs = 0;  // reading and checking the candidate
    double ApplyMs = 0;  // loading it into the player and showing its windows
};

// Whether a checked skin may replace the one on screen: not when it cannot
// be used at all, nor when one of its pictures cannot be read (often a file
// caught half-written; the next save brings it whole).
bool SkinDevUsable(const TSkinCheckReport& Report);

// What the author reads after an attempt: one line saying what happened,
// then the findings, indented.
std::string SkinDevReportText(const std::string& Folder, const TSkinDevResult& Result,
                              const std::vector<std::string>& Changed);

// The session of "--skin-dev": applies the folder and reapplies it on change.
class TSkinDev {
public:
    // Out receives the reports (the terminal); they also go to the trace.
    TSkinDev(TAppCore& App, std::string Folder, std::ostream& Out);
    ~TSkinDev();
    TSkinDev(const TSkinDev&) = delete;
    TSkinDev& operator=(const TSkinDev&) = delete;

    // Checks the folder and, when usable, loads it as the current skin with
    // the windows that were open shown again where they stood.
    TSkinDevResult Apply(const std::vector<std::string>& Changed = {});
    void Watch();
    const std::string& Folder() const { return FFolder; }

private:
    TAppCore& FApp;
    std::string FFolder;
    std::ostream& FOut;
    std::unique_ptr<TSkinFolderWatcher> FWatcher;
};

// "--skin-dev FOLDER" taken out of the program's arguments: the folder made
// absolute, or none when the switch is not there. An error text when the
// switch has no folder after it.
struct TSkinDevArgs {
    std::optional<std::string> Folder;
    std::string Error;
    std::vector<std::string> Rest;
};
TSkinDevArgs TakeSkinDevArgs(std::vector<std::string> Args, const std::string& WorkFolder);
