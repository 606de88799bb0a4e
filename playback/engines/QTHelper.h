// The movie library of the second engine (libmpv), loaded at run time and
// never linked: the program runs on machines without it. Every entry point
// is resolved by name; one the library lacks stays empty and whatever needs
// it does nothing. Its clients are made and ended here (an ended client is
// one whose terminate call has returned). Once loaded, the library stays in
// the process to its end: unmapping it, even after every client's terminate
// had returned, crashed the process at exit about one time in three (its
// own libraries leave exit handlers behind).
#pragma once

#include <mpv/client.h>

#include <string>
#include <vector>

// Where the library is looked for, in order: Override alone when it is set
// (an empty override finds nothing), otherwise the system's search for
// "libmpv.so.2" and then "mpv/libmpv.so.2" in the program's folder.
std::vector<std::string> MovieLibraryCandidates(const std::string& ProgramFolder, const char* Override);

// The environment variable that overrides the library's place.
inline constexpr const char* MovieLibraryVariable = "VALMORA_LIBMPV";

// The candidates for this process: the program's folder and the override
// from the environment.
std::vector<std::string> DefaultMovieLibraryCandidates();

// The library's entry points the engine uses, empty while nothing is
// loaded or when the library lacks them.
struct TMovieEntryPoints {
    decltype(&mpv_create) Create = nullptr;
    decltype(&mpv_initialize) Initialize = nullptr;
    decltype(&mpv_terminate_destroy) TerminateDestroy = nullptr;
    decltype(&mpv_set_option) SetOption = nullptr;
    decltype(&mpv_set_option_string) SetOptionString = nullptr;
    decltype(&mpv_command) Command = nullptr;
    decltype(&mpv_set_property) SetProperty = nullptr;
    decltype(&mpv_get_property) GetProperty = nullptr;
    decltype(&mpv_observe_property) ObserveProperty = nullptr;
    decltype(&mpv_wait_event) WaitEvent = nullptr;
    decltype(&mpv_set_wakeup_callback) SetWakeupCallback = nullptr;
    decltype(&mpv_hook_add) HookAdd = nullptr;
    decltype(&mpv_hook_continue) HookContinue = nullptr;
    decltype(&mpv_error_string) ErrorString = nullptr;
    decltype(&mpv_free) Free = nullptr;
};

class TQTHelper : public TMovieEntryPoints {
public:
    explicit TQTHelper(std::vector<std::string> Candidates = DefaultMovieLibraryCandidates());
    ~TQTHelper();
    TQTHelper(const TQTHelper&) = delete;
    TQTHelper& operator=(const TQTHelper&) = delete;

    // Loads the first candidate that loads and resolves every entry point
    // it has; true even when some are missing, false when none loads.
    bool Load();
    // A new client of the library; null when it cannot be made.
    mpv_handle* CreateClient();
    // Ends Client and waits for the library to let go of it. Without a
    // terminate entry point the client cannot be ended: the library then
    // stays loaded until the program ends.
    void DestroyClient(mpv_handle* Client);
    // Clients made and not yet ended.
    int Clients() const { return FClients; }
    // Empties every entry point and gives back this helper's reference to
    // the library, which stays mapped; idempotent.
    void Unload();
    bool Loaded() const { return FHandle != nullptr; }
    // The candidate that loaded; empty while nothing is loaded.
    const std::string& LoadedFrom() const { return FLoadedFrom; }
    // True when one of Candidates loads (it then stays in the process).
    static bool Available(const std::vector<std::string>& Candidates = DefaultMovieLibraryCandidates());

private:
    void Resolve();

    std::vector<std::string> FCandidates;
    void* FHandle = nullptr;
    std::string FLoadedFrom;
    int FClients = 0;
    // A client could not be ended: the library's code may still run.
    bool FPinned = false;
};
