// The playlist at the size of a whole music library: a folder tree of
// 100 000 files added, an M3U of 100 000 entries loaded, 100 000 entries
// sorted by path. Goal: each well under a second.
#include "Integrator.h"
#include "PList.h"
#include "PListFormats.h"
#include "Settings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

// The number of M3U entries and of entries sorted; BM_LoadM3U checks the loaded count against it.
constexpr int EntryCount = 100000;

// Answers every file or folder request with nothing, so the playlist can run without any user
// interface.
class TNoDialogs : public TPlayListDialogs {
public:
    std::vector<std::string> OpenFiles(const std::string&, const std::string&, const std::string&) override { return {}; }
    std::string BrowseForFolder(const std::string&) override { return {}; }
};

// Members are initialised in declaration order, so Settings, Integrator, Dialogs and Reader
// already exist when PlayList receives references to them. Reordering these fields would break
// that.
struct TSetup {
    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TWINtegrator Integrator{Settings};
    TNoDialogs Dialogs;
    TPlayListFileReader Reader;
    TPlayList PlayList{Entities, Settings, Integrator, Dialogs, Reader};
};

// 100 folders of 10 subfolders of 100 files: 90 000 media files and 10 000
// others, made once per run and removed at exit.
class TLibraryTree {
public:
    TLibraryTree()
    {
        // mkdtemp replaces the XXXXXX with a unique suffix in place; Root stays empty if it fails.
        std::string Pattern = (std::filesystem::temp_directory_path() / "valmora-bench-XXXXXX").string();
        Root = ::mkdtemp(Pattern.data()) ? Pattern : std::string();
        int N = 0;
        for (int A = 0; A < 100; ++A)
            for (int B = 0; B < 10; ++B) {
                const std::string Folder = Root + "/Artist " + std::to_string(A) + "/Album " + std::to_string(B);
                std::filesystem::create_directories(Folder);
                for (int C = 0; C < 100; ++C, ++N) {
                    // Per folder, C = 9, 19, …, 99 gives 10 text files; of the other 90, odd C
                    // gives .mp3 and even C gives .avi. Over 1000 folders that makes 90 000 media
                    // files, the count BM_AddDirectory expects.
                    const char* Ext = C % 10 == 9 ? ".txt" : C % 2 ? ".mp3" : ".avi";
                    std::ofstream(Folder + "/Track " + std::to_string(C) + Ext);
                }
            }
    }
    ~TLibraryTree()
    {
        // The error_code overload keeps a failing removal from throwing out of the destructor.
        std::error_code Error;
        std::filesystem::remove_all(Root, Error);
    }
    std::string Root;
};

TLibraryTree& Library()
{
    // Built on first call, so only a run that includes BM_AddDirectory pays for the tree; it is
    // removed when the program exits.
    static TLibraryTree Tree;
    return Tree;
}

void BM_AddDirectory(benchmark::State& State)
{
    const std::string Root = Library().Root;
    for (auto _ : State) {
        // A fresh setup in every iteration makes each add start from an empty playlist; building
        // the setup is timed as well.
        TSetup Setup;
        Setup.PlayList.AddDirectory(Root);
        if (Setup.PlayList.Count() != 90000)
            State.SkipWithError("wrong entry count");
    }
    State.counters["files"] = 100000;
}
BENCHMARK(BM_AddDirectory)->Unit(benchmark::kMillisecond);

std::vector<std::string> RandomPaths()
{
    // The fixed seed gives the same paths on every run, so results can be compared. Repeated paths
    // can occur.
    std::mt19937 Random(42);
    std::vector<std::string> Paths;
    for (int I = 0; I < EntryCount; ++I)
        Paths.push_back("/home/user/Music/Artist " + std::to_string(Random() % 1000) + "/Album " +
                        std::to_string(Random() % 20) + "/Track " + std::to_string(Random() % 30) + ".mp3");
    return Paths;
}

void BM_LoadM3U(benchmark::State& State)
{
    std::string Text = "#EXTM3U\r\n";
    for (const std::string& Path : RandomPaths())
        Text += "#EXTINF:215,Some Artist - Some Title\r\n" + Path + "\r\n";
    // The process id in the name keeps simultaneous runs from writing the same file.
    const std::string File = (std::filesystem::temp_directory_path() / ("valmora-bench-" + std::to_string(::getpid()) + ".m3u")).string();
    std::ofstream(File, std::ios::binary) << Text;
    for (auto _ : State) {
        TSetup Setup;
        AddFromM3U(Setup.PlayList, File);
        if (Setup.PlayList.Count() != EntryCount)
            State.SkipWithError("wrong entry count");
    }
    std::remove(File.c_str());
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_LoadM3U)->Unit(benchmark::kMillisecond);

void BM_SortByPath(benchmark::State& State)
{
    const std::vector<std::string> Paths = RandomPaths();
    TSetup Setup;
    for (auto _ : State) {
        // Refilling the playlist is kept out of the timing, so only Sort is measured. Setting
        // Current to the middle entry means every sort runs with a current entry set.
        State.PauseTiming();
        Setup.PlayList.Entries.clear();
        for (const std::string& Path : Paths)
            Setup.PlayList.Append({Path, "Title", {}});
        Setup.PlayList.Current = EntryCount / 2;
        State.ResumeTiming();
        Setup.PlayList.Sort("Path");
    }
}
BENCHMARK(BM_SortByPath)->Unit(benchmark::kMillisecond);

}  // namespace
