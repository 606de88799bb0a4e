// The application object: owns everything that lives for the whole run and
// drives it. TAppCore holds the generic steps as virtual operations; the
// player's own class (TAppManager) overrides some of them.
#pragma once

#include "Entities.h"
#include "Settings.h"

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;
class QTimer;
class QWidget;
class QSocketNotifier;
class TUIManager;
class TSkinDev;
class TSkinSelector;
class TTerminationSignals;

// The toolkit application. Qt does not catch exceptions thrown from event
// handlers; every event passes through notify, so that is where an escaping
// exception is caught and handed to the application object.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& Argc, char** Argv);
    bool notify(QObject* Receiver, QEvent* Event) override;
    std::function<void(const std::string&)> OnException;
};

// The alert for a skin loaded with problems: the first three, and how many more.
std::string SkinProblemsText(const std::string& Name, const std::vector<std::string>& Problems);

// The program's version: "major.minor", with " Beta patch (build tweak)"
// for a pre-release.
std::string ProgramVersion();

// "HH:MM" with the separator blinking: ":" in even seconds, " " in odd ones.
std::string ClockText(int Hour, int Minute, int Second);

// The skin after Current in the skin selector's order: the built-in skin
// (an empty name), then Sorted; after the last comes the built-in skin
// again. A Current no longer in the list is followed by the first name
// that sorts after it.
std::string NextSkinName(const std::vector<std::string>& Sorted, const std::string& Current);

class TAppCore {
public:
    explicit TAppCore(std::vector<std::string> Params);
    TAppCore(const TAppCore&) = delete;
    TAppCore& operator=(const TAppCore&) = delete;
    virtual ~TAppCore();

    // Virtual steps, in the order of the run sequence's table.
    virtual void CreateUI();
    virtual void DestroyUI();
    virtual void LoadSettings();
    virtual void SaveSettings();
    virtual void InitDefaults() {}
    // The skin named in the settings, the key map and the English table.
    virtual void LoadResources();
    virtual void RegisterEntities();
    virtual void UnregisterEntities();
    virtual void OnTimer();
    virtual void Run();
    virtual std::string GetAppName() const { return "VODA Application"; }
    virtual void ShowAlert(const std::string& Text);
    // A message that does not hold the player up: it stays on screen while
    // playback and the playlist go on (the skin's alert window, not modal).
    virtual void ShowNotice(const std::string& Text);
    // Runs the command queue, unless a modal window is open: commands that
    // come meanwhile wait until it has closed, so nothing queued runs
    // inside the code that opened it.
    void RunQueue();
    // Asks before something that cannot be undone; Cancel is the default
    // answer, so Enter or Esc never agree by accident. True to go ahead.
    virtual bool Confirm(const std::string& Text, const std::string& GoAhead);

    // Logs an exception that escaped a handler and shows it; the loop goes on.
    void AppException(const std::string& Message);
    // Runs Work, handing any exception it throws to AppException.
    void Guarded(const std::function<void()>& Work);
    std::string GetVersion() const;
    // "=== <name> <version> ===". Written by the most derived constructor:
    // only there does GetAppName answer for the real class.
    void LogBanner() const;
    bool HasParam(std::string_view Text) const;
    void RunLoop();
    // Ends the message loop the way "Application.Exit" does.
    void Quit();
    // Where the user's settings are read from and saved to.
    virtual std::string UserSettingsPath() const;
    // The folder holding "Skins/", "Langs/" and "Help/": the program's own.
    virtual std::string DataFolder() const;

    // Resource loaders: each leaves the previous state in force on failure.
    // A skin is a folder or a ZIP archive under "Skins/"; an empty name is
    // the folder itself, which holds no description: the built-in skin stays.
    void LoadSkin(const std::string& Name);
    void LoadKeyboard(std::string_view ResourceName);
    void LoadLanguage(std::string_view ResourceName);
    std::string Translate(std::string_view Key) const;
    // The skins under "Skins/": sub-folders, ".zip" and classic ".wsz" files, sorted.
    static std::vector<std::string> SkinNames(const std::string& SkinsFolder);

    std::unique_ptr<QWidget> MainForm;
    std::unique_ptr<QTimer> Timer;
    // The notice shown without a skin alert window.
    std::unique_ptr<QWidget> NoticeBox;
    // The help page when no browser shows it.
    std::unique_ptr<QWidget> PageWindow;
    std::vector<std::string> Params;
    std::unique_ptr<TAdvancedINIFile> Settings;
    std::unique_ptr<TEntityManager> Entities;
    std::unique_ptr<TUIManager> UI;
    std::unique_ptr<TSkinSelector> SkinForm;
    QListWidget* SkinList = nullptr;  // owned by SkinForm
    // A skin folder under edit ("--skin-dev"): worn instead of the skin the
    // settings name, and applied again whenever it changes.
    std::string SkinDevFolder;
    std::unique_ptr<TSkinDev> SkinDev;

protected:
    // Handlers of the core's entities.
    void DoExit(TEntityHolder* Sender);
    void DoTitleChanged(TEntityHolder* Sender);
    void DoHelp(TEntityHolder* Sender);
    void DoExecute(TEntityHolder* Sender);
    void DoReloadSkin(TEntityHolder* Sender);
    void DoSelectSkin(TEntityHolder* Sender);
    // "Application.NextSkin": the next skin that can be used, in the
    // selector's order.
    void DoNextSkin(TEntityHolder* Sender);
    void FillSkinList();
    // The skin selector's own texts in the current language.
    void TranslateSkinSelector();
    // A chosen skin is checked first: one without a usable "Main" window is
    // refused and the reason shown; one with problems is loaded and its
    // first problems shown. False when refused.
    bool ApplySkin(const std::string& Name);
    void SkinChosen(const std::string& Name);
    // Opens a document, program or address with the desktop's handler;
    // false when none took it.
    virtual bool OpenWithShell(const std::string& Target);
    // A local HTML page in a window of the player, for a desktop without a
    // web browser.
    void ShowPage(const std::string& File);

    // SIGINT and SIGTERM run "Application.Exit" from the loop; from the
    // first one on, later ones only count (a third SIGINT forces the end,
    // see TTerminationSignals).
    void CatchTerminationSignals();
    void ReleaseTerminationSignals();

private:
    // The program's entry catches signals for the whole process; without
    // it (tests) the application object catches them itself.
    std::unique_ptr<TTerminationSignals> FOwnSignals;
    TTerminationSignals* FSignals = nullptr;
    std::unique_ptr<QSocketNotifier> FSignalNotifier;
    bool FExitAsked = false;
};
