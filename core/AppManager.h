// The player's own application object: the full run sequence and the
// objects the player adds to the core.
#pragma once

#include "AppCore.h"
#include "CoreWindow.h"

class TAppManager : public TAppCore {
public:
    explicit TAppManager(std::vector<std::string> Params);
    ~TAppManager() override;

    void InitDefaults() override;
    void RegisterEntities() override;
    void UnregisterEntities() override;
    void Run() override;
    std::string GetAppName() const override { return "Valmora Media Player"; }

    // True when this instance runs; false for a second copy that has handed
    // its command line to the running one.
    virtual bool DoCreateMessenger();
    virtual void ReleaseMessenger();
    virtual void SetLanguage();
    virtual void ProcessCommandLine();

    // Days since 1899-12-30 at start-up; hand-overs compare it.
    double StartTime = 0;
    // The names that decide which instance runs and where hand-overs go;
    // tests use their own so they never meet a running player.
    std::string MutexName = "ValmoraMediaPlayer";
    std::string CoreWindowClass = "ZRVCore";
    // Held while this instance is the one that runs.
    std::unique_ptr<TInstanceLock> Mutex;
    std::unique_ptr<TCoreWindow> CoreWindow;
};

// The application object of this process, set by the program entry.
extern TAppManager* App;
