// The player's application object set up for tests: settings, last-run
// playlist and data folders ("Skins/", "Langs/", "Help/") in a private
// folder, alerts recorded instead of shown, the shell never called, mixer
// lines off, and hooks run once the entities are registered.
#pragma once

#include "AppManager.h"
#include "MultiLog.h"
#include "PList.h"
#include "Paths.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

inline void EnsureToolkit()
{
    static int Argc = 1;
    static char Name[] = "app_tests";
    static char* Argv[] = {Name, nullptr};
    // Never destroyed: at exit the toolkit's own input devices are gone
    // before a static application object would be, and freeing it then crashes.
    if (!QCoreApplication::instance())
        new TGuardedApplication(Argc, Argv);
}

class TTestApp : public TAppManager {
public:
    TTestApp(std::string SettingsPath, std::vector<std::string> Params = {})
        : TAppManager(std::move(Params)), FSettingsPath(std::move(SettingsPath))
    {
        MutexName = "ValmoraTestLock" + std::to_string(::getpid());
        CoreWindowClass = "ZRVCoreTest" + std::to_string(::getpid());
        Data = FSettingsPath.substr(0, FSettingsPath.find_last_of('/') + 1);
    }
    std::string UserSettingsPath() const override { return FSettingsPath; }
    std::string LastRunPlayListPath() const override { return ChangeFileExt(FSettingsPath, ".m3u"); }
    std::string DataFolder() const override { return Data; }
    // Tests never touch the machine's mixer.
    void LoadSettings() override
    {
        TAppManager::LoadSettings();
        Settings->WriteString("Sound.VolumeMaster", "0");
        Settings->WriteString("Sound.VolumeWave", "0");
    }
    void ShowAlert(const std::string& Text) override { Alerts.push_back(Text); }
    bool Confirm(const std::string& Text, const std::string&) override
    {
        Questions.push_back(Text);
        return Agree;
    }
    // Tests never switch the machine off.
    std::optional<std::string> PowerOffMachine() override
    {
        ++PowerOffs;
        return PowerOffRefusal;
    }
    bool OpenWithShell(const std::string& Target) override
    {
        Opened.push_back(Target);
        return HasBrowser;
    }
    bool HasBrowser = true;
    void RegisterEntities() override
    {
        TAppManager::RegisterEntities();
        if (OnRegistered)
            OnRegistered(*this);
    }
    std::unique_ptr<TPlayListDialogs> MakePlayListDialogs() override
    {
        return DialogsMaker ? DialogsMaker() : TAppManager::MakePlayListDialogs();
    }
    // The "Open address" dialog's answers, one per showing ("" cancels).
    std::string AskAddress() override
    {
        ++AddressAsked;
        if (Addresses.empty())
            return {};
        std::string Next = Addresses.front();
        Addresses.erase(Addresses.begin());
        return Next;
    }
    std::vector<std::string> Addresses;
    int AddressAsked = 0;
    // Tests that answer the playlist's dialogs themselves.
    std::function<std::unique_ptr<TPlayListDialogs>()> DialogsMaker;
    void Throw(TEntityHolder*) { throw std::runtime_error("boom in " + std::string("handler")); }

    // Registers "Test.Probe" running Work and queues it: it runs on the
    // first tick of the loop, after the first window is shown and the
    // command line is processed.
    void ProbeOnFirstTick(std::function<void(TTestApp&)> Work)
    {
        FProbe = std::move(Work);
        Entities->SetEntity("Test.Probe", std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TTestApp::DoProbe)));
        Entities->PushToQueue("Test.Probe");
    }

    std::string Data;  // ends in "/"
    std::vector<std::string> Alerts;
    std::vector<std::string> Questions;
    bool Agree = false;
    int PowerOffs = 0;
    std::optional<std::string> PowerOffRefusal;
    std::vector<std::string> Opened;
    std::function<void(TTestApp&)> OnRegistered;

private:
    void DoProbe(TEntityHolder*) { FProbe(*this); }
    std::string FSettingsPath;
    std::function<void(TTestApp&)> FProbe;
};

// Tests of the application object: the toolkit up and the trace log, the
// settings and the playlist in a private folder.
class TAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureToolkit();
        WriteText(LogFile, "");
        LogStart(LogFile);
    }
    void TearDown() override { LogShutdown(); }
    // Settings, UI and entities as Run has them before the loop starts.
    static void Start(TTestApp& App)
    {
        App.LoadSettings();
        App.CreateUI();
        App.LoadResources();
        App.SetLanguage();
        App.RegisterEntities();
    }
    static void Stop(TTestApp& App)
    {
        App.UnregisterEntities();
        App.DestroyUI();
    }

    TTempFolder Folder;
    std::string LogFile = Folder.File("app.log");
    std::string SettingsFile = Folder.File("valmora.ini");
};
