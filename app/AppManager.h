// The player's own application object: the full run sequence and the
// objects the player adds to the core.
#pragma once

#include "AppCore.h"
#include "CoreWindow.h"
#include "MediaLoading.h"

class TAppCommands;
class TMixer;
class TMovieOutputs;
class TMprisService;
class TOnScreenDisplay;
class TViewingCommands;
class TPlayList;
class TResumePlayback;
class TPlayListDialogs;
class TPlayListReader;
class TPlayListReporter;
class TScreenSaverFollower;
class TSysHelper;
class TVideoWindow;
class TWINtegrator;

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
    // Says on stderr and in the trace what a start could not do as asked.
    void Warn(const std::string& Text);
    // Removes what saves killed half-way left beside the settings and the
    // last-run playlist (only the instance that holds the lock does).
    void RemoveStaleSaves();
    // English first, then the chosen language over it.
    virtual void SetLanguage();
    // Files on the command line (or handed over) enter the playlist.
    virtual void ProcessCommandLine();
    // The playlist kept between runs.
    virtual std::string LastRunPlayListPath() const;
    // Where films were left, beside the settings.
    std::string ResumeStorePath() const;
    // Switches the computer off; "Application.PowerOff" asks first. The
    // system's words when it refused, none when it agreed.
    virtual std::optional<std::string> PowerOffMachine();
    // A hand-over from a second start: its files enter the playlist; one
    // with no files brings the running player's "Main" window up.
    void HandOver(std::vector<std::string> Handed);
    // "Main" opens where it stood when the player last closed.
    void RestoreMainWindowPlace();
    void RememberMainWindowPlace();

    // Days since 1899-12-30 at start-up; hand-overs compare it.
    double StartTime = 0;
    // The names that decide which instance runs and where hand-overs go;
    // tests use their own so they never meet a running player.
    std::string MutexName = "ValmoraMediaPlayer";
    std::string CoreWindowClass = "ZRVCore";
    // Held while this instance is the one that runs.
    std::unique_ptr<TInstanceLock> Mutex;
    std::unique_ptr<TCoreWindow> CoreWindow;
    std::unique_ptr<TSysHelper> SysHelper;
    // The screen saver stays away while "System.SupressScreenSaver" is above 0.
    std::unique_ptr<TScreenSaverFollower> ScreenSaver;
    std::unique_ptr<TWINtegrator> Integrator;
    std::unique_ptr<TPlayListDialogs> PlayListDialogs;
    std::unique_ptr<TPlayListReader> PlayListReader;
    std::unique_ptr<TPlayList> PlayList;
    std::unique_ptr<TPlayListReporter> Reporter;
    std::unique_ptr<TMixer> Mixer;
    std::unique_ptr<TVideoWindow> VideoWindow;
    // The playing engine and the commands that load and toggle it.
    std::unique_ptr<TMediaLoading> Media;
    // What the movie library's video outputs did so far; every movie
    // engine of the process shares it, as they share the library.
    std::shared_ptr<TMovieOutputs> MovieOutputs;
    // The text over the picture, and the speed and subtitle commands.
    std::unique_ptr<TOnScreenDisplay> OnScreen;
    std::unique_ptr<TViewingCommands> Viewing;
    // Where each long film was left, and the start there next time.
    std::unique_ptr<TResumePlayback> Resume;
    // The player on the session bus for the desktop's media controls.
    std::unique_ptr<TMprisService> Mpris;
    // The key map's and menus' further commands (aliases, windows, the
    // playlist's save, bookmarks and quick search).
    std::unique_ptr<TAppCommands> Commands;

    // What every engine is given: the registry, the settings, alerts and
    // skin windows, the program's folder.
    TPlayerContext PlayerContext();
    virtual std::unique_ptr<TPlayer> MakeEngine(TEngineKind Kind);
    // The playlist's file dialogs (tests answer them themselves).
    virtual std::unique_ptr<TPlayListDialogs> MakePlayListDialogs();
    // Asks for a network stream's address; empty when cancelled (tests
    // answer it themselves).
    virtual std::string AskAddress();

protected:
    void DoPowerOff(TEntityHolder* Sender);
    void DoOpenAddress(TEntityHolder* Sender);
    void DoVolume(TEntityHolder* Sender);
    void DoVolumeStep(TEntityHolder* Sender);
    void DoMute(TEntityHolder* Sender);
    void DoWheel(TEntityHolder* Sender);
    void DoConfigToggle(TEntityHolder* Sender);
    void DoConfigLanguage(TEntityHolder* Sender);
};

// The application object of this process, set by the program entry.
extern TAppManager* App;

// A command-line switch: "/ADD", "/NEW", "/MENU", "/INFO" in any letter
// case, or their GNU forms "--add", ... Anything else is a file, so
// absolute paths that begin with "/" stay files.
bool IsSwitch(std::string_view Param);

// The file arguments of Params made absolute against Folder, for a running
// instance that has a working folder of its own; switches, addresses and
// absolute paths stay as they are.
std::vector<std::string> AbsoluteFileParams(std::vector<std::string> Params, const std::string& Folder);
