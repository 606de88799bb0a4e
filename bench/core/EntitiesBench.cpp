// The registry's hot paths at the program's real size (some two hundred
// names): the timer tick's lookups and notifications, and command dispatch.
#include "Entities.h"

#include <benchmark/benchmark.h>

namespace {

// Counts the notifications; the count is passed to DoNotOptimize so the callbacks are not dropped.
struct TSink {
    int64_t Calls = 0;
    void OnChange(TEntityHolder*) { ++Calls; }
};

// Makes 200 entities spread over 12 groups, each with its own event and one subscriber; M keeps
// raw pointers, while Owned keeps the entities alive.
void FillRegistry(TEntityManager& M, std::vector<std::unique_ptr<TBaseEntity>>& Owned, TSink& Sink)
{
    for (int I = 0; I < 200; ++I) {
        const std::string Name = "Group" + std::to_string(I % 12) + ".Name" + std::to_string(I);
        Owned.push_back(std::make_unique<TBaseEntity>(0, 0, 100, TEntityEvent(&Sink, &TSink::OnChange)));
        M.SetEntity(Name, Owned.back().get());
        M.Subscribe(Name, TEntityEvent(&Sink, &TSink::OnChange));
    }
}

void BM_TimerTick(benchmark::State& State)
{
    TEntityManager M;
    std::vector<std::unique_ptr<TBaseEntity>> Owned;
    TSink Sink;
    FillRegistry(M, Owned, Sink);
    TBaseEntity Timer(0, 0, 0);
    M.SetEntity("System.Timer", &Timer);
    for (int I = 0; I < 20; ++I)  // animated controls observing the timer
        M.Subscribe("System.Timer", TEntityEvent(&Sink, &TSink::OnChange));
    for (auto _ : State) {
        // Each pass processes the queue and then moves the timer on by one, so a pass times one
        // lookup, one change and the queue work around it.
        M.ProcessQueue();
        M.SetValue("system.timer", M.GetValue("System.Timer") + 1);
    }
    benchmark::DoNotOptimize(Sink.Calls);
    // The entities belong to Owned, Timer and Load, which are destroyed before M, so each holder's
    // pointer is cleared first.
    for (const auto& H : M.Holders())
        H->Entity = nullptr;
}
BENCHMARK(BM_TimerTick);

void BM_ExecuteWithParameter(benchmark::State& State)
{
    TEntityManager M;
    std::vector<std::unique_ptr<TBaseEntity>> Owned;
    TSink Sink;
    FillRegistry(M, Owned, Sink);
    TStringEntity Load("", TEntityEvent(&Sink, &TSink::OnChange));
    M.SetEntity("PlayList.Load", &Load);
    for (auto _ : State)
        M.Execute("Playlist.Load(Next)");
    benchmark::DoNotOptimize(Sink.Calls);
    for (const auto& H : M.Holders())
        H->Entity = nullptr;
}
BENCHMARK(BM_ExecuteWithParameter);

}  // namespace
