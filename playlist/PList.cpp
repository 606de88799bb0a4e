/*
 * Keeps the ordered list of media entries with the playing index (Current) and the highlighted row
 * (Selected), and exposes them as "PlayList.*" entities whose handlers read the command's text
 * parameter and call the public methods. Paths come in from dialogs, folders or playlist files;
 * AddByType decides which, AddDirectory walks folders, and TPlayListReader expands playlist files.
 * Each change that can alter what a skin shows calls Changed, which notifies the "PlayList"
 * entity. Loading never plays directly: LoadIndex sets Current and queues
 * "Application.LoadFromPlayList", or "PlayList.OpenFiles" when the list is empty.
 */
#include "PList.h"

#include "Integrator.h"
#include "MultiLog.h"
#include "Paths.h"
#include "Settings.h"
#include "TextUtils.h"

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

// Registered in this order, removed in the reverse one.
constexpr const char* EntityNames[] = {
    "PlayList.OpenFiles", "PlayList.Load", "PlayList.LoadFile", "PlayList.Add",    "PlayList.Remove",
    "PlayList.Move",      "PlayList.Sort", "PlayList.Report",   "PlayList.Repeat", "PlayList.Order",
    "PlayList.PlayFile",
};

// Deleter for the unique_ptr holding an opendir handle, so every return path in the folder scan
// closes it.
struct TDirCloser {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

// "scheme://..." (two letters at least, so that "C://" stays a path): an
// address a playlist names is kept as it is, not resolved as a file.
bool IsURL(std::string_view Path)
{
    const size_t Colon = Path.find("://");
    if (Colon == std::string_view::npos || Colon < 2)
        return false;
    for (size_t I = 0; I < Colon; ++I) {
        const char C = Path[I];
        const bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
        if (!Letter && !(I > 0 && ((C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.')))
            return false;
    }
    return true;
}

// A DVD's entry: the disc's VIDEO_TS.IFO.
bool IsDiscEntry(std::string_view FileName)
{
    return !IsURL(FileName) && UpperFileExt(FileName) == ".IFO";
}

bool InRange(int64_t Index, size_t Count)
{
    // The sign test comes before the unsigned cast, so -1 is out of range rather than wrapping to
    // a huge index.
    return Index >= 0 && static_cast<uint64_t>(Index) < Count;
}

}  // namespace

TPlayList::TPlayList(TEntityManager& Entities, TAdvancedINIFile& Settings, TWINtegrator& Integrator,
                     TPlayListDialogs& Dialogs, TPlayListReader& Reader)
    : FEntities(Entities), FSettings(Settings), FIntegrator(Integrator), FDialogs(Dialogs), FReader(Reader)
{
    LogWrite("+TPlayList.Create");
    // The entities exist before Clear runs, because Clear ends in Changed, which notifies through
    // the entity manager.
    RegisterEntities();
    Clear();
    LogWrite("-TPlayList.Create");
}

TPlayList::~TPlayList()
{
    LogWrite("+TPlayList.Destroy");
    // Removed in reverse of registration, and before the holder check, so no handler can call back
    // into this object while it is being destroyed.
    UnregisterEntities();
    // The application detaches "PlayList" before destroying the list; should
    // it not, the registry must not keep pointing at a freed object.
    TEntityHolder* Holder = FEntities.GetHolder(EntityName);
    if (Holder->Entity == this)
        FEntities.SetEntity(EntityName, static_cast<TEntity*>(nullptr));
    LogWrite("-TPlayList.Destroy");
}

void TPlayList::RegisterEntities()
{
    // Builds an empty text entity; a null handler gives an event-less entity, so "PlayList.Order"
    // only holds text and reacts to nothing here.
    auto Text = [this](void (TPlayList::*Handler)(TEntityHolder*)) {
        return std::make_unique<TStringEntity>(std::string(), Handler ? TEntityEvent(this, Handler) : TEntityEvent());
    };
    FEntities.SetEntity(EntityNames[0], std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TPlayList::OnOpenFiles)));
    FEntities.SetEntity(EntityNames[1], Text(&TPlayList::OnLoad));
    FEntities.SetEntity(EntityNames[2], Text(&TPlayList::OnLoadFile));
    FEntities.SetEntity(EntityNames[3], Text(&TPlayList::OnAdd));
    FEntities.SetEntity(EntityNames[4], Text(&TPlayList::OnRemove));
    FEntities.SetEntity(EntityNames[5], Text(&TPlayList::OnMove));
    FEntities.SetEntity(EntityNames[6], Text(&TPlayList::OnSort));
    FEntities.SetEntity(EntityNames[7], Text(&TPlayList::OnReport));
    // A toggle the skin's repeat button drives; "Next" and "Prev" wrap while it is 1.
    FEntities.SetEntity(EntityNames[8], std::make_unique<TBaseEntity>(0, 0, 1, TEntityEvent(this, &TPlayList::OnRepeat)));
    FEntities.SetEntity(EntityNames[9], Text(nullptr));
    FEntities.SetEntity(EntityNames[10], Text(&TPlayList::OnPlayFile));
}

void TPlayList::UnregisterEntities()
{
    // Counts down from the array size with a post-decrement test, so index 0 is deleted last and
    // the unsigned index never goes below zero.
    for (size_t I = std::size(EntityNames); I-- > 0;)
        FEntities.DeleteEntity(EntityNames[I]);
}

void TPlayList::Clear()
{
    // Both indexes are reset to -1, so no stale index can point past the new, shorter list.
    Entries.clear();
    Current = -1;
    Selected = -1;
    Changed();
}

std::string TPlayList::DefaultTitle(std::string_view FileName)
{
    // A disc's entry is its VIDEO_TS.IFO: the disc is known by its folder.
    if (IsDiscEntry(FileName))
        return DiscTitle(FileName);
    if (IsStreamAddress(FileName)) {
        // A stream by its last path component without extension; one
        // named by its server alone ("http://host:8000/") by the server,
        // dots and all.
        const std::string Shown = StreamDisplayName(FileName);
        const std::string_view Rest = FileName.substr(FileName.find("://") + 3);
        const size_t Dot = Shown.rfind('.');
        // A name equal to the server is returned whole, so the dot in "radio.example" is not taken
        // for an extension.
        if (Shown == Rest.substr(0, Rest.find_first_of("/?#")) || Dot == std::string::npos)
            return Shown;
        return Shown.substr(0, Dot);
    }
    // A plain path: "/music/a.b.mp3" gives "a.b", because only the last dot is cut; a name without
    // a dot is kept whole.
    const std::string_view Name = ExtractFileName(FileName);
    const size_t Dot = Name.rfind('.');
    return std::string(Dot == std::string_view::npos ? Name : Name.substr(0, Dot));
}

void TPlayList::AddFile(const std::string& Path)
{
    TEntry Entry;
    // URLs are kept verbatim; anything else is made absolute before storing, so later comparisons
    // by FileName (PlayedOn, LoadLastRun) compare absolute paths.
    Entry.FileName = IsURL(Path) ? Path : ExpandFileName(Path);
    // A mounted disc is known by its label, where it has one.
    Entry.Title = IsDiscEntry(Entry.FileName) ? DiscTitleOf(Entry.FileName) : DefaultTitle(Entry.FileName);
    Entries.push_back(std::move(Entry));
    Changed();
}

bool TPlayList::IsMediaFile(std::string_view Name)
{
    // Only the fixed built-in video and audio lists are consulted, not the user's settings.
    return TWINtegrator::IsBuiltInMediaExtension(UpperFileExt(Name));
}

void TPlayList::AddDirectory(const std::string& Folder)
{
    // Depth first with an explicit stack: a deep tree cannot exhaust the
    // call stack, and each folder's listing is read whole so that no folder
    // handle stays open while its subfolders are scanned.
    struct TItem {
        std::string Name;
        bool IsFolder;
    };
    struct TLevel {
        std::string Folder;  // ends with "/"
        std::vector<TItem> Items;
        size_t Next = 0;
    };
    // Folders are identified by device and inode, so the same folder reached through two different
    // paths or links counts once.
    std::set<std::pair<dev_t, ino_t>> Visited;
    std::vector<TLevel> Stack;

    auto Enter = [&](std::string Path) {
        // Each level's path ends in "/", so child paths are built by simple concatenation.
        if (Path.empty() || Path.back() != '/')
            Path += '/';
        struct stat Info {};
        if (::stat(Path.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
            return;
        // Links may lead back up the tree; a folder is scanned once.
        if (!Visited.emplace(Info.st_dev, Info.st_ino).second)
            return;
        std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Path.c_str()));
        if (!Dir)
            return;
        TLevel Level{Path, {}, 0};
        while (const dirent* Item = ::readdir(Dir.get())) {
            const std::string_view Name(Item->d_name);
            if (Name == "." || Name == "..")
                continue;
            bool IsFolder = Item->d_type == DT_DIR;
            // When readdir cannot say what the entry is, or it is a link, stat follows it; a link
            // to a folder is then scanned as a folder.
            if (Item->d_type == DT_LNK || Item->d_type == DT_UNKNOWN) {
                struct stat Target {};
                IsFolder = ::stat((Path + Item->d_name).c_str(), &Target) == 0 && S_ISDIR(Target.st_mode);
            }
            Level.Items.push_back({std::string(Name), IsFolder});
        }
        // As a file manager shows the folder: by name, numbers as numbers.
        std::sort(Level.Items.begin(), Level.Items.end(),
                  [](const TItem& A, const TItem& B) { return NaturalLess(A.Name, B.Name); });
        Stack.push_back(std::move(Level));
    };

    // An empty Folder would be turned into "/" by Enter, so it is refused here.
    if (Folder.empty())
        return;  // not the root of the whole file system
    Enter(Folder);
    while (!Stack.empty()) {
        TLevel& Top = Stack.back();
        // A level whose items are all consumed is popped, returning the walk to its parent at the
        // item after this folder.
        if (Top.Next == Top.Items.size()) {
            Stack.pop_back();
            continue;
        }
        // Next is advanced before any Enter call, because Enter may push and invalidate Top.
        const TItem& Item = Top.Items[Top.Next++];
        if (!Item.IsFolder) {
            if (IsMediaFile(Item.Name))
                AddFile(Top.Folder + Item.Name);
        } else if (Item.Name.front() != '.') {
            Enter(Top.Folder + Item.Name + "/");  // may reallocate Stack: Top is not used after this
        }
    }
}

void TPlayList::AddFiles(const std::vector<std::string>& Paths)
{
    for (const std::string& Path : Paths)
        AddByType(Path);
}

bool TPlayList::ReplaceWith(const std::vector<std::string>& Paths)
{
    // The old entries and indexes are kept aside, so an attempt that adds nothing can be undone
    // completely.
    TEntries Kept = std::move(Entries);
    const int32_t KeptCurrent = Current;
    const int32_t KeptSelected = Selected;
    // Clear sets Current and Selected to -1 and notifies once before the new paths are added.
    Clear();
    AddFiles(Paths);
    if (!Entries.empty())
        return true;
    // Folders with nothing to play in them never empty the list.
    Entries = std::move(Kept);
    Current = KeptCurrent;
    Selected = KeptSelected;
    // The restore is also notified, since Clear already told observers the list was empty.
    Changed();
    if (NothingToPlay)
        NothingToPlay(Paths);
    return false;
}

bool TPlayList::AddAndPlay(const std::string& Path)
{
    // The count before adding marks where the new entries start; AddByType may add zero, one or
    // many.
    const int32_t First = Count();
    AddByType(Path);
    if (Count() == First) {
        if (NothingToPlay)
            NothingToPlay({Path});
        return false;
    }
    // Chosen only when exactly one entry was added: a single file the user named counts as picked,
    // a folder of five files does not.
    LoadIndex(First, Count() == First + 1);
    return true;
}

void TPlayList::AddByType(const std::string& Path)
{
    // URLs are checked first so they never reach the file-system calls below.
    if (IsURL(Path)) {
        AddFile(Path);
        return;
    }
    const std::string Name = GetLongName(Path);
    if (DirectoryExists(Name)) {
        // Adds a trailing "/" only when missing, so "/media/dvd" and "/media/dvd/" both build
        // "/media/dvd/VIDEO_TS/...".
        const std::string Folder = Name.empty() || Name.back() == '/' ? Name : Name + "/";
        // Discs mounted with lower-case names are DVDs too.
        for (const char* Ifo : {"VIDEO_TS/VIDEO_TS.IFO", "video_ts/video_ts.ifo"}) {
            if (FileExists(Folder + Ifo)) {
                AddFile(Folder + Ifo);
                return;
            }
        }
        AddDirectory(Name);
        return;
    }
    // The reader answers false for extensions that are not playlist formats; only then is the path
    // added as one media entry.
    if (!FReader.AddFromFile(*this, Name))
        AddFile(Name);
}

void TPlayList::Append(const TEntry& Entry)
{
    // Unlike AddFile, the entry is stored as given and Changed is not called; the caller notifies
    // when it is done.
    Entries.push_back(Entry);
}

TEntry* TPlayList::LastEntry()
{
    return Entries.empty() ? nullptr : &Entries.back();
}

void TPlayList::AddBookmark(TEntry& Entry, const TBookMark& Mark)
{
    Entry.Bookmarks.push_back(Mark);
}

void TPlayList::Delete(int32_t Index)
{
    if (!InRange(Index, Entries.size()))
        return;
    // Current and Selected are not adjusted here, so after deleting an entry before Current,
    // Current names the following entry.
    Entries.erase(Entries.begin() + Index);
    Changed();
}

void TPlayList::Exchange(int32_t I, int32_t J)
{
    if (!InRange(I, Entries.size()) || !InRange(J, Entries.size()) || I == J)
        return;
    std::swap(Entries[static_cast<size_t>(I)], Entries[static_cast<size_t>(J)]);
    // Current follows its entry through the swap; Selected does not, which MoveUp and MoveDown
    // correct themselves.
    if (Current == I)
        Current = J;
    else if (Current == J)
        Current = I;
}

void TPlayList::MoveDown()
{
    // With 3 entries, only Selected 0 and 1 can move down; Selected 2 is the last row and -1 means
    // none.
    if (Selected < 0 || Selected > Count() - 2)
        return;
    Exchange(Selected, Selected + 1);
    ++Selected;
    Changed();
}

void TPlayList::MoveUp()
{
    // Only rows 1 through Count()-1 can move up; row 0 is already first.
    if (Selected < 1 || Selected > Count() - 1)
        return;
    Exchange(Selected, Selected - 1);
    --Selected;
    Changed();
}

void TPlayList::Shuffle()
{
    if (Count() < 2)
        return;
    // Seeded from the clock mixed with random_device, so two shuffles in the same run differ.
    std::mt19937_64 Random(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                           std::random_device()());
    std::uniform_int_distribution<int32_t> Pick(0, Count() - 1);
    // Each position in turn is swapped with a position drawn from the whole list; Exchange keeps
    // Current on its entry and ignores self-swaps.
    for (int32_t I = 0; I < Count(); ++I)
        Exchange(I, Pick(Random));
    Changed();
}

void TPlayList::Sort(std::string_view Key)
{
    SortBy(Key, [](std::string_view A, std::string_view B) { return A < B; });
}

void TPlayList::SortBy(std::string_view Key, const std::function<bool(std::string_view, std::string_view)>& Less)
{
    if (Count() < 2)
        return;
    // Any key other than "Path" or "FileName" sorts by title.
    enum { ByPath, ByFileName, ByTitle } Kind = Key == "Path" ? ByPath : Key == "FileName" ? ByFileName : ByTitle;
    std::vector<std::string_view> Keys;
    Keys.reserve(Entries.size());
    for (const TEntry& Entry : Entries)
        Keys.push_back(Kind == ByPath ? std::string_view(Entry.FileName)
                       : Kind == ByFileName ? ExtractFileName(Entry.FileName)
                                            : std::string_view(Entry.Title));
    // std::string_view compares through char_traits<char>, which orders
    // bytes as unsigned values, a proper prefix first.
    std::vector<size_t> Order(Entries.size());
    // The indexes are sorted instead of the entries, so the keys stay valid string_views into the
    // unmoved entries during the sort.
    std::iota(Order.begin(), Order.end(), size_t(0));
    // stable_sort keeps equal keys in their present order: two entries titled "Intro" keep their
    // relative positions.
    std::stable_sort(Order.begin(), Order.end(), [&Keys, &Less](size_t A, size_t B) { return Less(Keys[A], Keys[B]); });

    TEntries Sorted;
    Sorted.reserve(Entries.size());
    int32_t NewCurrent = Current;
    for (size_t I = 0; I < Order.size(); ++I) {
        // Tracks where the current entry lands: if Current was 4 and that entry sorts first,
        // Current becomes 0.
        if (static_cast<int64_t>(Order[I]) == Current)
            NewCurrent = static_cast<int32_t>(I);
        Sorted.push_back(std::move(Entries[Order[I]]));
    }
    Keys.clear();  // they point into the old entries
    Entries = std::move(Sorted);
    Current = NewCurrent;
    Changed();
}

void TPlayList::LoadIndex(int32_t Index, bool Chosen)
{
    // Recorded even when the list is empty, before anything is queued.
    CurrentChosen = Chosen;
    if (Entries.empty()) {
        // Loading from an empty list asks for files at the next tick.
        FEntities.PushToQueue("PlayList.OpenFiles");
        return;
    }
    // An out-of-range index falls back to the first entry: Selected -1 loads entry 0.
    if (!InRange(Index, Entries.size()))
        Index = 0;
    Current = Index;
    Changed();
    // Only queued: the application performs the load on a later tick.
    FEntities.PushToQueue("Application.LoadFromPlayList");
}

bool TPlayList::LoadNext(bool Chosen)
{
    if (Entries.empty())
        return false;
    // Computed in 64 bits; Current -1 gives 0, so a list with nothing current starts at its first
    // entry.
    int64_t I = static_cast<int64_t>(Current) + 1;
    if (I >= Count()) {
        if (!RepeatOn())
            return false;
        I = 0;
    }
    LoadIndex(static_cast<int32_t>(I), Chosen);
    return true;
}

int32_t TPlayList::NextIndex()
{
    // A one-entry list has no distinct next entry, even with repeat on.
    if (Count() < 2)
        return -1;
    int64_t I = static_cast<int64_t>(Current) + 1;
    if (I >= Count()) {
        if (!RepeatOn())
            return -1;
        I = 0;
    }
    return static_cast<int32_t>(I);
}

void TPlayList::PlayedOn(const std::string& FileName)
{
    int32_t Index = NextIndex();
    // The predicted next entry is trusted only when it still holds FileName; otherwise the first
    // entry with that name is searched for.
    if (Index < 0 || Entries[static_cast<size_t>(Index)].FileName != FileName) {
        const auto Found = std::find_if(Entries.begin(), Entries.end(),
                                        [&](const auto& Entry) { return Entry.FileName == FileName; });
        if (Found == Entries.end()) {
            LogWrite("TPlayList.PlayedOn:" + FileName + " is no longer listed");
            return;
        }
        Index = static_cast<int32_t>(Found - Entries.begin());
    }
    // The player moved on by itself, so the entry counts as not chosen, and nothing is queued
    // because it is already playing.
    CurrentChosen = false;
    Current = Index;
    Changed();
}

std::string TPlayList::GetCurrentFileName() const
{
    return InRange(Current, Entries.size()) ? Entries[static_cast<size_t>(Current)].FileName : std::string();
}

void TPlayList::Changed()
{
    FEntities.Notify(EntityName);
}

std::vector<std::string> TPlayList::SelectFiles()
{
    std::vector<std::string> Files =
        FDialogs.OpenFiles("Open file...", FIntegrator.GetFilter(), FSettings.ReadString("PlayList.MediaDir"));
    // The folder of the first chosen file becomes the dialog's starting folder next time.
    if (!Files.empty())
        FSettings.WriteString("PlayList.MediaDir", ExtractFilePath(Files.front()));
    return Files;
}

std::string TPlayList::LastRunPath()
{
    return UserDataPath(".m3u");
}

bool TPlayList::RepeatOn()
{
    return FEntities.GetValue("Playlist.Repeat") > 0;
}

void TPlayList::OnOpenFiles(TEntityHolder*)
{
    const std::vector<std::string> Files = SelectFiles();
    if (Files.empty())
        return;
    // After ReplaceWith succeeds, Current is -1, so "Next" starts at entry 0.
    if (ReplaceWith(Files))
        FEntities.Execute("PlayList.Load(Next)");
}

void TPlayList::OnLoad(TEntityHolder*)
{
    LogWrite("+TPlayList.OnLoad");
    const std::string Param = FEntities.GetText("PlayList.Load");
    // "Selected" loads the highlighted row as chosen; -1 falls back to entry 0 in LoadIndex.
    if (SameText(Param, "Selected"))
        LoadIndex(Selected, true);
    // A list just filled with one file holds the file the user opened.
    if (SameText(Param, "Next") && Count() > 0 && !LoadNext(Current < 0 && Count() == 1)) {
        LogWrite("-TPlayList.OnLoad(NoNext)");
        return;
    }
    if (SameText(Param, "Prev") && Count() > 0) {
        // Prev from entry 0 wraps to the last entry only with repeat on; with Current -1 the same
        // happens, since -2 is also below 0.
        int64_t I = static_cast<int64_t>(Current) - 1;
        if (I < 0) {
            if (!RepeatOn()) {
                LogWrite("-TPlayList.OnLoad(NoPrev)");
                return;
            }
            I = Count() - 1;
        }
        LoadIndex(static_cast<int32_t>(I));
    }
    LogWrite("-TPlayList.OnLoad");
}

void TPlayList::OnLoadFile(TEntityHolder*)
{
    const std::string Path = FEntities.GetText("PlayList.LoadFile");
    if (Path.empty())
        return;
    // A single path replaces the list; a folder or playlist file expands to many entries.
    if (ReplaceWith({Path}))
        FEntities.Execute("PlayList.Load(Next)");
}

void TPlayList::OnPlayFile(TEntityHolder*)
{
    const std::string Path = FEntities.GetText("PlayList.PlayFile");
    if (!Path.empty())
        AddAndPlay(Path);
}

void TPlayList::OnAdd(TEntityHolder*)
{
    const std::string Param = FEntities.GetText("PlayList.Add");
    if (SameText(Param, "Files")) {
        // Files are appended after the existing entries; a cancelled dialog adds nothing.
        AddFiles(SelectFiles());
    } else if (SameText(Param, "Dir")) {
        const std::string Folder = FDialogs.BrowseForFolder(FSettings.ReadString("PlayList.MediaDir"));
        if (Folder.empty())
            return;
        AddDirectory(Folder);
        // The folder is remembered only after a non-empty pick.
        FSettings.WriteString("PlayList.MediaDir", Folder);
        // The whole list by path, in the order the folder scan adds in.
        SortBy("Path", [](std::string_view A, std::string_view B) { return NaturalPathLess(A, B); });
    }
}

void TPlayList::OnRemove(TEntityHolder*)
{
    const std::string Param = FEntities.GetText("PlayList.Remove");
    if (SameText(Param, "All"))
        Clear();
    else if (SameText(Param, "Selected"))
        Delete(Selected);
}

void TPlayList::OnMove(TEntityHolder*)
{
    const std::string Param = FEntities.GetText("PlayList.Move");
    if (SameText(Param, "Up"))
        MoveUp();
    else if (SameText(Param, "Down"))
        MoveDown();
}

void TPlayList::OnSort(TEntityHolder*)
{
    const std::string Param = FEntities.GetText("PlayList.Sort");
    if (SameText(Param, "Shuffle"))
        Shuffle();
    else if (SameText(Param, "ByFullPath"))
        Sort("Path");
    else if (SameText(Param, "ByTitle"))
        Sort("Title");
    else if (SameText(Param, "ByFileName"))
        Sort("FileName");
}

void TPlayList::OnReport(TEntityHolder*)
{
    if (Reporter)
        Reporter(*this);
}

void TPlayList::OnRepeat(TEntityHolder* Sender)
{
    // Only a TBaseEntity has the numeric value toggled; any other entity type is ignored.
    auto* Repeat = dynamic_cast<TBaseEntity*>(Sender->Entity);
    if (!Repeat)
        return;
    // Any positive value turns it off, zero or negative turns it on, so it always ends as 0 or 1.
    Repeat->Value = Repeat->Value > 0 ? 0 : 1;
    Sender->Notify();
}
