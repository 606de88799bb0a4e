#include "AppManager.h"

#include "MultiLog.h"

#include <QLocale>
#include <random>

TAppManager* App = nullptr;

TAppManager::TAppManager(std::vector<std::string> Params) : TAppCore(std::move(Params))
{
    StartTime = NowAsDateTime();
    LogBanner();
}

TAppManager::~TAppManager() = default;

void TAppManager::InitDefaults()
{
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
    LogWrite("-TAppManager.DoCreateMessenger");
    return true;
}

void TAppManager::ReleaseMessenger() {}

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
        RunLoop();
        UnregisterEntities();
        DestroyUI();
        ReleaseMessenger();
        SaveSettings();
    }
    LogWrite("-TAppCore.Run");
}
