/*
 * Runs the player's whole lifetime through Run. LoadSettings comes first, then DoCreateMessenger
 * takes an instance lock to decide whether this process runs. A second copy hands its command line
 * to the running one and Run ends there. The running instance builds the UI, loads resources,
 * registers entities and processes its command line. It opens the hand-over window only while it
 * owns the lock, runs the loop, then tears down and saves settings. A hand-over that arrives later
 * replaces Params and calls ProcessCommandLine again.
 */
#include "AppManager.h"

#include "CommandLine.h"
#include "MultiLog.h"
#include "Paths.h"

#include <QLocale>

TAppManager* App = nullptr;

TAppManager::TAppManager(std::vector<std::string> Params) : TAppCore(std::move(Params))
{
    // Taken before anything else so the core window and any hand-over carry the same start stamp.
    StartTime = NowAsDateTime();
    LogBanner();
}

TAppManager::~TAppManager() = default;

void TAppManager::InitDefaults()
{
    // Both defaults follow the system locale: a Russian locale gets the Russian language, any
    // other gets English.
    const bool Russian = QLocale::system().language() == QLocale::Russian;
    Settings->WriteString("Application.Language", Russian ? "Russian" : "English");
    // The Cyrillic character set number for Russian desktops, the default set otherwise.
    Settings->WriteInteger("Subtitles.Charset", Russian ? 204 : 0);
}

void TAppManager::RegisterEntities()
{
    TAppCore::RegisterEntities();
}

void TAppManager::UnregisterEntities()
{
    TAppCore::UnregisterEntities();
}

bool TAppManager::DoCreateMessenger()
{
    LogWrite("+TAppManager.DoCreateMessenger");
    // A received hand-over replaces Params outright and reruns ProcessCommandLine, so handed
    // arguments take the same path as this process's own.
    CoreWindow = std::make_unique<TCoreWindow>(GetAppName(), StartTime, [this](std::vector<std::string> Handed) {
        Params = std::move(Handed);
        ProcessCommandLine();
    });
    CoreWindow->ClassName = CoreWindowClass;
    Mutex = std::make_unique<TInstanceLock>(MutexName);
    const bool AnotherRuns = !Mutex->Owned();
    // A second copy stops only when neither "/NEW" nor the multi-instance setting asks it to run
    // beside the first.
    if (AnotherRuns && !HasParam("/NEW") && !Settings->ReadBool("Application.MultiInstance")) {
        // The lock is dropped first, then the arguments are rebuilt into one line with the program
        // path in front, which SplitCommandLine drops again on the receiving side.
        Mutex.reset();
        CoreWindow->SendParams(StartTime, ProgramFolder(), JoinCommandLine(ExecutablePath(), Params));
        CoreWindow.reset();
        LogWrite("-TAppManager.DoCreateMessenger(SecondCopy)");
        return false;
    }
    LogWrite("-TAppManager.DoCreateMessenger");
    return true;
}

void TAppManager::ReleaseMessenger()
{
    Mutex.reset();
    CoreWindow.reset();
}

void TAppManager::SetLanguage() {}

void TAppManager::ProcessCommandLine() {}

void TAppManager::Run()
{
    LogWrite("+TAppCore.Run");
    LoadSettings();
    if (DoCreateMessenger()) {
        CreateUI();
        LoadResources();
        SetLanguage();
        RegisterEntities();
        LogWrite("=== Application has been shown");
        ProcessCommandLine();
        // Only the instance that holds the lock takes hand-overs; one
        // started with "/NEW" beside it runs on its own.
        if (Mutex && Mutex->Owned() && CoreWindow)
            CoreWindow->CreateWnd();
        RunLoop();
        // After the loop the lock goes first, then the window, entities and UI; settings are saved
        // last.
        Mutex.reset();
        if (CoreWindow)
            CoreWindow->DestroyWnd();
        UnregisterEntities();
        DestroyUI();
        ReleaseMessenger();
        SaveSettings();
    }
    LogWrite("-TAppCore.Run");
}
