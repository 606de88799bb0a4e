// The resume store at its limit of 1,000 films: how long the player's
// start takes to read it, a save every few seconds to write it, and how
// large it is on disk (the "bytes" counter) with paths of a usual length.
#include "ResumeStore.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// "/home/user/Videos/Series Name/Season 2/Series Name - S02E13 - Episode title.mkv": about 80 bytes.
TResumeStore FullStore()
{
    TResumeStore Store;
    for (int I = 0; I < static_cast<int>(TResumeStore::DefaultLimit); ++I) {
        const std::string Path = "/home/user/Videos/Series Name " + std::to_string(I / 20) + "/Season 2/Series Name - S02E"
                                 + std::to_string(I % 20) + " - Episode title.mkv";
        Store.Keep(Path, 734003200 + static_cast<uint64_t>(I) * 4096,
                   {(600 + I) * ResumeSecond + 123 * 10'000, 0});
    }
    return Store;
}

std::string StorePath()
{
    return (std::filesystem::temp_directory_path() / "valmora-bench.resume").string();
}

void BM_SaveFullStore(benchmark::State& State)
{
    TResumeStore Store = FullStore();
    const std::string Path = StorePath();
    for (auto _ : State) {
        Store.Keep("/home/user/Videos/film.mkv", 1, {State.iterations() * ResumeSecond + 60 * ResumeSecond, 0});
        if (!Store.Save(Path))
            State.SkipWithError("the store could not be saved");
    }
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(Path));
    State.counters["entries"] = static_cast<double>(Store.Count());
    std::remove(Path.c_str());
}
BENCHMARK(BM_SaveFullStore)->Unit(benchmark::kMillisecond);

void BM_LoadFullStore(benchmark::State& State)
{
    const std::string Path = StorePath();
    FullStore().Save(Path);
    for (auto _ : State) {
        TResumeStore Store;
        if (!Store.Load(Path))
            State.SkipWithError("the store could not be read");
        benchmark::DoNotOptimize(Store.Count());
    }
    State.counters["bytes"] = static_cast<double>(std::filesystem::file_size(Path));
    std::remove(Path.c_str());
}
BENCHMARK(BM_LoadFullStore)->Unit(benchmark::kMillisecond);

void BM_KeepInFullStore(benchmark::State& State)
{
    TResumeStore Store = FullStore();
    int64_t Second = 60;
    for (auto _ : State)
        Store.Keep("/home/user/Videos/film.mkv", 1, {++Second * ResumeSecond, 0});
}
BENCHMARK(BM_KeepInFullStore);

}  // namespace
