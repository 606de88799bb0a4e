/*
 * Finds and loads the movie library at run time and hands out its clients. Load walks the
 * candidate list in order, keeps the first handle dlopen returns and fills each entry point by
 * name, leaving any missing one null with a log line. CreateClient and DestroyClient count the
 * live clients, and Unload reports that count. Unload empties the entry points and drops the
 * handle, but RTLD_NODELETE keeps the library's code mapped.
 */
#include "QTHelper.h"

#include "MultiLog.h"
#include "Paths.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr const char* LibraryName = "libmpv.so.2";

template <typename TFunction>
void ResolveName(void* Handle, const char* Name, TFunction& Slot)
{
    // dlsym yields null for a name the library lacks; the slot then stays null, and callers test
    // it before use.
    Slot = reinterpret_cast<TFunction>(dlsym(Handle, Name));
    if (!Slot)
        LogWrite(std::string("TQTHelper.Load: no entry point ") + Name);
}

}  // namespace

std::vector<std::string> MovieLibraryCandidates(const std::string& ProgramFolder, const char* Override)
{
    // A set override replaces the built-in places: an empty override yields no candidate at all,
    // so Load fails without trying the defaults.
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
    // A second Load keeps the first handle and resolves nothing again.
    if (FHandle)
        return true;
    for (const std::string& Candidate : FCandidates) {
        // Local: the library's symbols never stand in for anyone else's.
        // Never unmapped: closing the handle only gives back this reference.
        FHandle = dlopen(Candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (FHandle) {
            FLoadedFrom = Candidate;
            break;
        }
        // dlerror is read right after each failed dlopen, since a later dl call would replace its
        // message.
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
    ResolveName(FHandle, "mpv_hook_add", HookAdd);
    ResolveName(FHandle, "mpv_hook_continue", HookContinue);
    ResolveName(FHandle, "mpv_error_string", ErrorString);
    ResolveName(FHandle, "mpv_free", Free);
}

mpv_handle* TQTHelper::CreateClient()
{
    // Create is null when the library lacked it; no client is made or counted then.
    mpv_handle* Client = Create ? Create() : nullptr;
    if (Client)
        ++FClients;
    return Client;
}

void TQTHelper::DestroyClient(mpv_handle* Client)
{
    if (!Client)
        return;
    --FClients;
    if (TerminateDestroy) {
        TerminateDestroy(Client);
        return;
    }
    // The client is never terminated, so Unload is told that library code may still be in use.
    FPinned = true;
    LogWrite("TQTHelper.DestroyClient: the library cannot end its client (no mpv_terminate_destroy); "
             "it stays loaded until the program ends");
}

void TQTHelper::Unload()
{
    // The entry points are emptied before the handle check, so a call after Unload finds null
    // slots even when nothing was loaded.
    static_cast<TMovieEntryPoints&>(*this) = {};
    if (!FHandle)
        return;
    if (FClients > 0 || FPinned)
        LogWrite("TQTHelper.Unload: " +
                 (FClients > 0 ? std::to_string(FClients) + " clients of the library were not ended"
                               : std::string("a client of the library could not be ended")));
    // The library stays mapped (loaded never to be deleted): code of it may
    // still run for a client that was not ended, and its own libraries leave
    // exit handlers behind.
    dlclose(FHandle);
    FHandle = nullptr;
    FLoadedFrom.clear();
    FClients = 0;
    FPinned = false;
}

// The probe's destructor unloads it again, yet with RTLD_NODELETE a library that loaded stays
// mapped.
bool TQTHelper::Available(const std::vector<std::string>& Candidates)
{
    TQTHelper Probe(Candidates);
    return Probe.Load();
}
