#include "QTHelper.h"

#include "MultiLog.h"
#include "Paths.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

constexpr const char* LibraryName = "libmpv.so.2";

template <typename TFunction>
void ResolveName(void* Handle, const char* Name, TFunction& Slot)
{
    Slot = reinterpret_cast<TFunction>(dlsym(Handle, Name));
    if (!Slot)
        LogWrite(std::string("TQTHelper.Load: no entry point ") + Name);
}

// The library names each of its threads "mpv/..."; they may still be on
// their way out when its client is gone.
constexpr std::string_view ThreadPrefix = "mpv/";
constexpr auto ThreadExitWait = std::chrono::seconds(2);

}  // namespace

int CountThreadsNamed(std::string_view Prefix)
{
    int Count = 0;
    std::error_code Error;
    for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task", Error)) {
        std::ifstream Comm(Task.path() / "comm");
        std::string Name;
        if (std::getline(Comm, Name) && Name.compare(0, Prefix.size(), Prefix) == 0)
            ++Count;
    }
    return Count;
}

std::vector<std::string> MovieLibraryCandidates(const std::string& ProgramFolder, const char* Override)
{
    if (Override) {
        if (*Override == 0)
            return {};
        return {Override};
    }
    return {LibraryName, ProgramFolder + "mpv/" + LibraryName};
}

std::vector<std::string> DefaultMovieLibraryCandidates()
{
    return MovieLibraryCandidates(ProgramFolder(), std::getenv(MovieLibraryVariable));
}

TQTHelper::TQTHelper(std::vector<std::string> Candidates) : FCandidates(std::move(Candidates)) {}

TQTHelper::~TQTHelper() { Unload(); }

bool TQTHelper::Load()
{
    if (FHandle)
        return true;
    for (const std::string& Candidate : FCandidates) {
        // Local: the library's symbols never stand in for anyone else's.
        FHandle = dlopen(Candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (FHandle) {
            FLoadedFrom = Candidate;
            break;
        }
        const char* Error = dlerror();
        LogWrite("TQTHelper.Load(" + Candidate + "): " + (Error ? Error : "not loaded"));
    }
    if (!FHandle)
        return false;
    Resolve();
    return true;
}

void TQTHelper::Resolve()
{
    ResolveName(FHandle, "mpv_create", Create);
    ResolveName(FHandle, "mpv_initialize", Initialize);
    ResolveName(FHandle, "mpv_terminate_destroy", TerminateDestroy);
    ResolveName(FHandle, "mpv_set_option", SetOption);
    ResolveName(FHandle, "mpv_set_option_string", SetOptionString);
    ResolveName(FHandle, "mpv_command", Command);
    ResolveName(FHandle, "mpv_set_property", SetProperty);
    ResolveName(FHandle, "mpv_get_property", GetProperty);
    ResolveName(FHandle, "mpv_observe_property", ObserveProperty);
    ResolveName(FHandle, "mpv_wait_event", WaitEvent);
    ResolveName(FHandle, "mpv_set_wakeup_callback", SetWakeupCallback);
    ResolveName(FHandle, "mpv_error_string", ErrorString);
    ResolveName(FHandle, "mpv_free", Free);
}

void TQTHelper::Unload()
{
    static_cast<TMovieEntryPoints&>(*this) = {};
    if (!FHandle)
        return;
    // Code that still runs must stay mapped: the library is freed only once
    // the last of its threads has ended, and kept (for good) otherwise.
    const auto Deadline = std::chrono::steady_clock::now() + ThreadExitWait;
    while (CountThreadsNamed(ThreadPrefix) > 0 && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (const int Left = CountThreadsNamed(ThreadPrefix); Left > 0)
        LogWrite("TQTHelper.Unload: " + std::to_string(Left) + " threads of the library still run, it stays loaded");
    else
        dlclose(FHandle);
    FHandle = nullptr;
    FLoadedFrom.clear();
}

bool TQTHelper::Available(const std::vector<std::string>& Candidates)
{
    TQTHelper Probe(Candidates);
    return Probe.Load();
}
