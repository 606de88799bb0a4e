/*
 * Reloads a skin folder while it is being edited. Notices from QFileSystemWatcher feed a
 * TChangeDebounce, and a single-shot timer fires once the burst is over. Settle then adds paths to
 * the watch again and compares a fresh snapshot with the last one, and only a non-empty list of
 * changed files reaches OnChanged. TSkinDev::Watch wires that to Apply, which checks a candidate
 * skin and replaces the one on screen only when it is usable, putting the shown windows back where
 * they stood. TakeSkinDevArgs takes the switch out of the command line beforehand.
 */
#include "SkinDev.h"

#include "AppCore.h"
#include "ClassicSkin.h"
#include "MultiLog.h"
#include "Skin.h"
#include "SkinWnd.h"
#include "StrPack.h"
#include "TextUtils.h"
#include "UIManager.h"

#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

// The first notice of a burst sets FFirst and later ones move only FLast, so the cap counts from
// the start of the burst.
void TChangeDebounce::Changed(int64_t Now)
{
    if (!FFirst)
        FFirst = Now;
    FLast = Now;
}

// With the defaults 120 and 350, notices at 0, 100, 200 and 300 give min(300+120, 0+350) = 350, so
// saves every 100 ms still settle at 350.
int64_t TChangeDebounce::DueAt() const
{
    if (!FFirst)
        return 0;
    return std::min(*FLast + FQuiet, *FFirst + FLongest);
}

// Only the name is judged. An empty name, a hidden name, a name ending in "~" and a name starting
// with "#" all count as scratch.
bool IsEditorScratch(std::string_view FileName)
{
    if (FileName.empty() || FileName.front() == '.' || FileName.back() == '~' || FileName.front() == '#')
        return true;
    // vim writes and removes "4913" (and 5036, ...) to test the folder.
    if (FileName.size() <= 5 && FileName.find_first_not_of("0123456789") == std::string_view::npos)
        return true;
    // The name must be longer than the suffix, so a name that is only the suffix is not matched by
    // this loop.
    for (std::string_view Suffix : {".swp", ".swx", ".tmp", ".kate-swp", ".part"})
        if (FileName.size() > Suffix.size() && SameText(FileName.substr(FileName.size() - Suffix.size()), Suffix))
            return true;
    return false;
}

namespace {

// Folders and files of a skin folder, skipping scratch files and hidden
// folders; links to folders are not followed (they could loop).
void ListSkinFolder(const fs::path& Folder, const TSnapshotLimits& Limits, std::vector<fs::path>* Folders,
                    TFolderSnapshot* Files, int Depth, size_t& Count)
{
    // Errors are returned through Error, not thrown. A folder that cannot be opened adds nothing,
    // not even itself to Folders.
    std::error_code Error;
    fs::directory_iterator It(Folder, Error);
    if (Error)
        return;
    if (Folders)
        Folders->push_back(Folder);
    // Count is shared by the whole recursion, so Limits.Files bounds the total. The listing stops
    // partway through a folder once that total is reached, and only regular files count toward it.
    for (const fs::directory_entry& Entry : It) {
        if (Count >= Limits.Files)
            return;
        const std::string Name = Entry.path().filename().string();
        if (IsEditorScratch(Name))
            continue;
        // A link to a folder fails this test and also the regular-file test below, so it is
        // skipped; a link to a file is kept.
        if (Entry.is_directory(Error) && !Entry.is_symlink(Error)) {
            // Folder itself is depth 0, so the default limit of 4 reads four levels of sub-folders
            // below it.
            if (Depth < Limits.Depth)
                ListSkinFolder(Entry.path(), Limits, Folders, Files, Depth + 1, Count);
            continue;
        }
        if (!Entry.is_regular_file(Error))
            continue;
        ++Count;
        TFileStamp Stamp;
        Stamp.Size = static_cast<int64_t>(Entry.file_size(Error));
        // The time is only compared for equality, so the epoch of the file clock does not matter.
        Stamp.Modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             Entry.last_write_time(Error).time_since_epoch()).count();
        if (Files)
            (*Files)[Entry.path().string()] = Stamp;
    }
}

// The steady clock is not moved by changes to the wall clock, so debounce delays stay true.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double MsSince(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

// Keys are relative and use forward slashes, so the change list names files as the skin does, e.g.
// "images/a.png".
TFolderSnapshot SnapshotFolder(const std::string& Folder, const TSnapshotLimits& Limits)
{
    TFolderSnapshot Absolute;
    size_t Count = 0;
    ListSkinFolder(fs::path(Folder), Limits, nullptr, &Absolute, 0, Count);
    TFolderSnapshot Result;
    for (auto& [Path, Stamp] : Absolute)
        Result[fs::path(Path).lexically_relative(Folder).generic_string()] = Stamp;
    return Result;
}

// Added and changed paths come from After, and removed ones from Before. A path with an equal
// stamp in both is left out.
std::vector<std::string> ChangedFiles(const TFolderSnapshot& Before, const TFolderSnapshot& After)
{
    std::vector<std::string> Changed;
    for (const auto& [Path, Stamp] : After)
        if (const auto It = Before.find(Path); It == Before.end() || !(It->second == Stamp))
            Changed.push_back(Path);
    for (const auto& [Path, Stamp] : Before)
        if (!After.contains(Path))
            Changed.push_back(Path);
    std::sort(Changed.begin(), Changed.end());
    return Changed;
}

// The first snapshot is taken at construction, so the first burst is compared with the folder as
// it stood then.
TSkinFolderWatcher::TSkinFolderWatcher(std::string Folder, TChangeDebounce Debounce)
    : FFolder(std::move(Folder)), FDebounce(Debounce), FWatcher(std::make_unique<QFileSystemWatcher>()),
      FTimer(std::make_unique<QTimer>())
{
    FTimer->setSingleShot(true);
    QObject::connect(FWatcher.get(), &QFileSystemWatcher::fileChanged, [this](const QString&) { Noticed(); });
    QObject::connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, [this](const QString&) { Noticed(); });
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { Settle(); });
    FLast = SnapshotFolder(FFolder);
    Rewatch();
}

TSkinFolderWatcher::~TSkinFolderWatcher() = default;

size_t TSkinFolderWatcher::WatchedPaths() const
{
    return static_cast<size_t>(FWatcher->files().size() + FWatcher->directories().size());
}

void TSkinFolderWatcher::Noticed()
{
    const int64_t Now = NowMs();
    FDebounce.Changed(Now);
    // Each notice starts the single-shot timer again with a fresh delay. It is clamped to 0 when
    // the due time has already passed.
    FTimer->start(static_cast<int>(std::max<int64_t>(0, FDebounce.DueAt() - Now)));
}

void TSkinFolderWatcher::Settle()
{
    // Done comes first, so notices raised during OnChanged start a new burst.
    FDebounce.Done();
    // Paths are added again before the snapshot, so a save that lands between the two still raises
    // a notice.
    Rewatch();
    TFolderSnapshot Now = SnapshotFolder(FFolder);
    const std::vector<std::string> Changed = ChangedFiles(FLast, Now);
    FLast = std::move(Now);
    // The call that may take a while (or end this watcher) comes last.
    if (!Changed.empty() && OnChanged)
        OnChanged(Changed);
}

// Uses the default limits and only adds paths; nothing is removed from the watch here.
void TSkinFolderWatcher::Rewatch()
{
    std::vector<fs::path> Folders;
    TFolderSnapshot Files;
    size_t Count = 0;
    ListSkinFolder(fs::path(FFolder), TSnapshotLimits(), &Folders, &Files, 0, Count);
    // Paths are matched as exact strings; both lists come from the same listing, so they are
    // spelled alike.
    const QStringList Watched = FWatcher->files() + FWatcher->directories();
    QStringList Missing;
    for (const fs::path& Folder : Folders)
        if (const QString Path = QString::fromStdString(Folder.string()); !Watched.contains(Path))
            Missing.push_back(Path);
    for (const auto& [File, Stamp] : Files)
        if (const QString Path = QString::fromStdString(File); !Watched.contains(Path))
            Missing.push_back(Path);
    if (!Missing.isEmpty())
        FWatcher->addPaths(Missing);
}

bool SkinDevUsable(const TSkinCheckReport& Report)
{
    // Problems alone do not block a reload.
    return Report.Unusable.empty() && Report.UnreadableImages.empty();
}

std::string SkinDevReportText(const std::string& Folder, const TSkinDevResult& Result,
                              const std::vector<std::string>& Changed)
{
    std::ostringstream Text;
    // Fixed notation with precision 0 prints the millisecond doubles as whole numbers, e.g. 12.6
    // as 13.
    Text.setf(std::ios::fixed);
    Text.precision(0);
    const TSkinCheckReport& Report = Result.Report;
    Text << "skin-dev: ";
    if (Result.Applied) {
        Text << "applied " << Folder << " in " << Result.CheckMs + Result.ApplyMs << " ms (check "
             << Result.CheckMs << " ms)";
        if (!Report.Problems.empty())
            Text << ", with " << Report.Problems.size() << (Report.Problems.size() == 1 ? " problem" : " problems");
    } else {
        Text << "NOT applied " << Folder << ", the skin on screen stays";
    }
    if (!Changed.empty()) {
        Text << " [changed:";
        // At most five names are listed: 8 changed files give five names and " and 3 more".
        for (size_t I = 0; I < std::min<size_t>(Changed.size(), 5); ++I)
            Text << ' ' << Changed[I];
        if (Changed.size() > 5)
            Text << " and " << Changed.size() - 5 << " more";
        Text << ']';
    }
    Text << '\n';
    for (const std::string& Problem : Report.Problems)
        Text << "  " << Problem << '\n';
    for (const std::string& Note : Report.Notes)
        Text << "  note: " << Note << '\n';
    return Text.str();
}

TSkinDev::TSkinDev(TAppCore& App, std::string Folder, std::ostream& Out)
    : FApp(App), FFolder(std::move(Folder)), FOut(Out)
{
}

TSkinDev::~TSkinDev() = default;

namespace {

// A skin window on screen, to be shown again where it stood.
struct TShownWindow {
    std::string Id;
    QRect Place;
    bool Resizable = false;
};

// Only the first visible window with a given Id is kept. A positive ResizerMargin is taken to mean
// resizable.
std::vector<TShownWindow> ShownWindows(const TUIManager& UI)
{
    std::vector<TShownWindow> Shown;
    for (const auto& Window : UI.Windows) {
        if (!Window || !Window->Form || !Window->Form->isVisible())
            continue;
        if (std::any_of(Shown.begin(), Shown.end(), [&](const TShownWindow& S) { return S.Id == Window->Id; }))
            continue;
        Shown.push_back({Window->Id, QRect(Window->Form->pos(), Window->Form->size()), Window->Form->ResizerMargin > 0});
    }
    return Shown;
}

}  // namespace

TSkinDevResult TSkinDev::Apply(const std::vector<std::string>& Changed)
{
    LogWrite("+TSkinDev.Apply " + FFolder);
    TSkinDevResult Result;
    const auto Start = std::chrono::steady_clock::now();
    // The pack is held for the whole call: both the candidate and LoadSkin read from it.
    const std::unique_ptr<TStreamPack> Pack = OpenSkinAt(FFolder);
    if (!Pack) {
        // Filling Unusable makes SkinDevUsable refuse the result.
        Result.Report.Unusable = FFolder + ": no such folder";
        Result.Report.Problems.push_back(Result.Report.Unusable);
    } else {
        // Checked as it will be built, with the player's classes; the video
        // control is left out, the check shows nothing.
        TSkin Candidate(FApp.Entities.get(), FApp.UI->Keyboard.get(), FApp.UI->Language.get());
        // The candidate is destroyed at the end of this block, before LoadSkin builds the real
        // skin from the same pack.
        Candidate.Builder.Classes = FApp.UI->CurrentSkin->Builder.Classes;
        std::erase_if(Candidate.Builder.Classes, [](const auto& Class) { return SameText(Class.first, "Video"); });
        Candidate.LoadFromPack(Pack.get());
        Result.Report = CheckSkin(Candidate, Pack.get(), RegisteredEntities(*FApp.Entities));
    }
    // CheckMs includes opening the pack.
    Result.CheckMs = MsSince(Start);

    if (SkinDevUsable(Result.Report)) {
        const auto Applying = std::chrono::steady_clock::now();
        const std::vector<TShownWindow> Shown = ShownWindows(*FApp.UI);
        // The main window's place is set before the load. The others are moved after they are
        // shown again below.
        for (const TShownWindow& Window : Shown)
            if (Window.Id == "Main")
                FApp.UI->PlaceMainWindow(Window.Place.topLeft(), Window.Place.size());
        FApp.UI->LoadSkin(Pack.get());
        for (const TShownWindow& Window : Shown) {
            FApp.UI->ShowWindowById(Window.Id);
            TSkinWindow* Again = FApp.UI->GetWindow(Window.Id);
            if (Window.Id == "Main" || !Again || !Again->Form)
                continue;
            // The old size comes back only when both the old and the new form are resizable;
            // otherwise the new skin's own size stays.
            if (Window.Resizable && Again->Form->ResizerMargin > 0)
                Again->Form->SetFormSize(Window.Place.width(), Window.Place.height());
            Again->Form->move(Window.Place.topLeft());
        }
        Result.Applied = true;
        Result.ApplyMs = MsSince(Applying);
    }

    // A report is printed and traced whether the skin was applied or not, one trace line per
    // report line.
    const std::string Text = SkinDevReportText(FFolder, Result, Changed);
    FOut << Text << std::flush;
    std::istringstream Lines(Text);
    for (std::string Line; std::getline(Lines, Line);)
        LogWrite("TSkinDev: " + Line);
    LogWrite(Result.Applied ? "-TSkinDev.Apply" : "-TSkinDev.Apply(Kept)");
    return Result;
}

void TSkinDev::Watch()
{
    // Replacing FWatcher destroys any earlier watcher, so a second call leaves a single watcher.
    FWatcher = std::make_unique<TSkinFolderWatcher>(FFolder);
    FWatcher->OnChanged = [this](const std::vector<std::string>& Changed) {
        FApp.Guarded([this, &Changed] { Apply(Changed); });
    };
    LogWrite("TSkinDev: watching " + FFolder + " (" + std::to_string(FWatcher->WatchedPaths()) + " paths)");
}

// Args is a copy, handed back as Rest. Only the first "--skin-dev" before a "--" is handled;
// anything after "--" is left alone.
TSkinDevArgs TakeSkinDevArgs(std::vector<std::string> Args, const std::string& WorkFolder)
{
    TSkinDevArgs Result;
    for (size_t I = 0; I < Args.size(); ++I) {
        if (Args[I] == "--")
            break;
        if (Args[I] != "--skin-dev")
            continue;
        // Without a folder only the switch is removed. An empty argument after it stays, and no
        // "--new" is added.
        if (I + 1 >= Args.size() || Args[I + 1].empty()) {
            Result.Error = "--skin-dev needs the skin's folder after it";
            Args.erase(Args.begin() + static_cast<std::ptrdiff_t>(I));
            break;
        }
        fs::path Folder(Args[I + 1]);
        if (Folder.is_relative())
            Folder = fs::path(WorkFolder) / Folder;
        std::string Text = Folder.lexically_normal().string();
        // Trailing slashes are trimmed but "/" is kept. For example, "skins/./blue/" in "/work"
        // becomes "/work/skins/blue".
        while (Text.size() > 1 && Text.back() == '/')
            Text.pop_back();
        Result.Folder = Text;
        // Both the switch and its folder are removed.
        Args.erase(Args.begin() + static_cast<std::ptrdiff_t>(I), Args.begin() + static_cast<std::ptrdiff_t>(I) + 2);
        // A skin under edit runs in a player of its own: handed to a player
        // that already runs, it would be applied nowhere.
        Args.push_back("--new");
        break;
    }
    Result.Rest = std::move(Args);
    return Result;
}
