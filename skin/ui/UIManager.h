// The UI manager: the built-in and the current skin, the language table and
// key map, the open skin windows, the GUI commands, key routing and the
// tray icon.
#pragma once

#include "Entities.h"
#include "Keyboard.h"
#include "Language.h"
#include "Skin.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QSystemTrayIcon;
class TSkinWindow;
class TStreamPack;

class TUIManager {
public:
    // Loads the built-in skin and registers the GUI commands.
    explicit TUIManager(TEntityManager* Entities);
    // Removes the GUI commands, destroys every window and the tray icon.
    ~TUIManager();
    TUIManager(const TUIManager&) = delete;
    TUIManager& operator=(const TUIManager&) = delete;

    TSkinWindow* CreateWindow(std::string_view Id);
    void DestroyWindow(TSkinWindow* Window);
    void DestroyAll();
    // Case-sensitive, unlike lookups inside a skin.
    TSkinWindow* GetWindow(std::string_view Id) const;
    void LoadSkin(TStreamPack* Pack);
    void LoadDefaultSkin();
    void ShowWindowById(std::string_view Id);
    // An empty id closes the window the command came from.
    void HideWindowById(std::string_view Id);
    void HideAll();
    void ShowModalById(std::string_view Id);
    bool CanCreateWindow(std::string_view Id);
    void RegisterClass(const std::string& Name, const TSkin::TControlClass& Class);
    void SetTrayIcon(bool On);
    bool TrayIconOn() const { return FTrayIcon != nullptr; }

    void Minimize();
    void Restore();
    bool Minimized() const { return FMinimized; }

    // Turns a key pressed in a skin window into the command bound to it.
    void KeyDown(QKeyEvent& Event);
    void RunKey(const std::string& KeyName);

    TEntityManager* Entities;
    std::unique_ptr<TLanguageManager> Language;
    std::unique_ptr<TKeyboardManager> Keyboard;
    std::unique_ptr<TSkin> DefaultSkin;
    std::unique_ptr<TSkin> CurrentSkin;
    // Destroyed windows leave empty slots.
    std::vector<std::unique_ptr<TSkinWindow>> Windows;

private:
    void RegisterEntities();
    void UnregisterEntities();
    void ApplyStayOnTop();
    void ShowTrayMenu();
    TSkinWindow* MainWindow() const { return GetWindow("Main"); }

    // Handlers of the GUI commands.
    void DoRunMacros(TEntityHolder* Sender);
    void DoStayOnTop(TEntityHolder* Sender);
    void DoTrayHint(TEntityHolder* Sender);
    void DoMinimize(TEntityHolder* Sender);
    void DoMaximize(TEntityHolder* Sender);
    void DoShowWindow(TEntityHolder* Sender);
    void DoHideWindow(TEntityHolder* Sender);
    void DoToggleControl(TEntityHolder* Sender);

    // Windows destroyed while one of their own controls may still be on the
    // call stack (a button that reloads the skin): freed from the event loop.
    std::vector<std::unique_ptr<TSkinWindow>> FRetired;
    std::unique_ptr<QObject> FRetireContext;
    void Retire(std::unique_ptr<TSkinWindow> Window);

    std::unique_ptr<QSystemTrayIcon> FTrayIcon;
    std::string FTrayTip;
    bool FMinimized = false;
};
