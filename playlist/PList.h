// The playlist: the ordered media files the player plays one after the
// other, which one plays and which row is highlighted, and the "PlayList.*"
// commands offered to skins, menus and keys. It never plays anything itself:
// it makes an entry current and queues "Application.LoadFromPlayList".
#pragma once

#include "Entities.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TAdvancedINIFile;
class TWINtegrator;

struct TBookMark {
    std::string Name;
    int64_t Time = 0;  // 100 ns units
};
using TBookmarks = std::vector<TBookMark>;

struct TEntry {
    std::string FileName;  // absolute path
    std::string Title;     // shown in the list
    TBookmarks Bookmarks;  // from the native playlist format
};
using TEntries = std::vector<TEntry>;

// The file dialogs the playlist opens, apart so that the model needs no
// toolkit and tests need no dialog.
class TPlayListDialogs {
public:
    virtual ~TPlayListDialogs() = default;
    // Multi-select open dialog with a "description|mask|..." filter; the
    // chosen paths in the dialog's order, empty when cancelled.
    virtual std::vector<std::string> OpenFiles(const std::string& Title, const std::string& Filter,
                                               const std::string& InitialDir) = 0;
    // The folder browser; the chosen folder, empty when cancelled.
    virtual std::string BrowseForFolder(const std::string& Initial) = 0;
    // A save dialog with a "description|mask|..." filter; the chosen path,
    // empty when cancelled, and in FilterIndex the 1-based filter chosen.
    virtual std::string SaveFile(const std::string& /*Title*/, const std::string& /*Filter*/,
                                 const std::string& /*InitialDir*/, int& /*FilterIndex*/)
    {
        return {};
    }
};

class TPlayList;

// The playlist files, apart so that the model knows no file format; the
// formats unit provides the real one (TPlayListFileReader, PListFormats).
class TPlayListReader {
public:
    virtual ~TPlayListReader() = default;
    // Appends the entries of the playlist file at Path when its extension
    // names a playlist format; false, with the list untouched, otherwise.
    virtual bool AddFromFile(TPlayList& PlayList, const std::string& Path) = 0;
};

class TPlayList : public TEntity {
public:
    // The name the application registers the playlist under; the skin's
    // playlist control is linked to it and Changed notifies it.
    static constexpr std::string_view EntityName = "PlayList";

    TPlayList(TEntityManager& Entities, TAdvancedINIFile& Settings, TWINtegrator& Integrator,
              TPlayListDialogs& Dialogs, TPlayListReader& Reader);
    ~TPlayList() override;

    TEntries Entries;
    int32_t Current = -1;   // the entry being played, -1 for none
    int32_t Selected = -1;  // the highlighted row, -1 for none
    // Whether the user picked the current entry himself (a double click,
    // the one file just opened), not the list moving on to it.
    bool CurrentChosen = false;

    int32_t Count() const { return static_cast<int32_t>(Entries.size()); }

    void Clear();
    // Appends the path made absolute, titled with its file name without
    // extension. The file need not exist.
    void AddFile(const std::string& Path);
    // Media files of a folder tree, depth first, each folder's files and
    // sub-folders in natural name order (track_2 before track_10); folders
    // starting with "." are skipped, and a folder reached a second time
    // (through a link) is not entered again.
    void AddDirectory(const std::string& Folder);
    void AddFiles(const std::vector<std::string>& Paths);
    // A folder (a DVD folder adds its VIDEO_TS.IFO only), a playlist file by
    // its extension, or anything else as one media entry.
    void AddByType(const std::string& Path);
    // Replaces the list with what Paths hold (AddByType each). When they hold
    // nothing (folders without a media file), the list stays as it was,
    // NothingToPlay is told, and the result is false.
    bool ReplaceWith(const std::vector<std::string>& Paths);
    // Appends what Path holds and plays the first of it; the list is kept.
    // False, with NothingToPlay told, when it holds nothing.
    bool AddAndPlay(const std::string& Path);
    void Append(const TEntry& Entry);
    TEntry* LastEntry();
    void AddBookmark(TEntry& Entry, const TBookMark& Mark);
    void Delete(int32_t Index);
    // Swaps two entries; Current stays on its entry, Selected stays as it is.
    void Exchange(int32_t I, int32_t J);
    void MoveUp();
    void MoveDown();
    void Shuffle();
    // "Path", "FileName", anything else sorts by title. Stable, by unsigned
    // bytes; Current follows its entry, Selected keeps its index.
    void Sort(std::string_view Key);
    // The same with another order of the keys.
    void SortBy(std::string_view Key, const std::function<bool(std::string_view, std::string_view)>& Less);
    // Makes the entry current and queues its load; Chosen when the user
    // picked it (CurrentChosen).
    void LoadIndex(int32_t Index, bool Chosen = false);
    // Makes the entry after the current one current and queues its load,
    // round to the first when the list repeats; false at the end.
    bool LoadNext(bool Chosen = false);
    std::string GetCurrentFileName() const;
    // The entry LoadNext would make current, round to the first when the
    // list repeats; -1 at the end, and for a list of one entry.
    int32_t NextIndex();
    // The player went on into the next entry by itself: it becomes current
    // without a load, provided it still holds FileName (else the entry that
    // does, the first of them; else nothing changes).
    void PlayedOn(const std::string& FileName);
    void Changed();
    std::vector<std::string> SelectFiles();

    // The playlist kept between runs: the executable's path with ".m3u"
    // (read and written by LoadLastRun and SaveLastRun, PListFormats).
    static std::string LastRunPath();

    // The extensions the folder scan accepts: the built-in video and audio
    // lists (fixed, independent of what the user's settings hold).
    static bool IsMediaFile(std::string_view Name);
    // The file name after the last "/" or "\", without its extension; for
    // a disc's ".IFO" the name of the folder that holds VIDEO_TS.
    static std::string DefaultTitle(std::string_view FileName);

    // Told of paths that held nothing to play; the application says so.
    std::function<void(const std::vector<std::string>& Paths)> NothingToPlay;
    // Run by "PlayList.Report"; the report lives in its own unit.
    std::function<void(TPlayList&)> Reporter;

private:
    void RegisterEntities();
    void UnregisterEntities();
    bool RepeatOn();

    void OnOpenFiles(TEntityHolder* Sender);
    void OnLoad(TEntityHolder* Sender);
    void OnLoadFile(TEntityHolder* Sender);
    void OnPlayFile(TEntityHolder* Sender);
    void OnAdd(TEntityHolder* Sender);
    void OnRemove(TEntityHolder* Sender);
    void OnMove(TEntityHolder* Sender);
    void OnSort(TEntityHolder* Sender);
    void OnReport(TEntityHolder* Sender);
    void OnRepeat(TEntityHolder* Sender);

    TEntityManager& FEntities;
    TAdvancedINIFile& FSettings;
    TWINtegrator& FIntegrator;
    TPlayListDialogs& FDialogs;
    TPlayListReader& FReader;
};
