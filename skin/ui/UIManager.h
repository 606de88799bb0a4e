// The UI manager: the built-in and the current skin, the language table and
// key map, the open skin windows, the GUI commands, key routing and the
// tray icon.
#pragma once

#include "Entities.h"
#include "Keyboard.h"
#include "Language.h"
#include "Skin.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QKeyEvent;
class QMenu;
class QSystemTrayIcon;
class TSkinWindow;
class TStreamPack;

// The key an open popup menu is given for a menu command: "Menu.Up",
// "Menu.Down", "Menu.Left", "Menu.Right" the arrows, "Menu.Select" Enter;
// 0 for any other name.
int MenuCommandKey(std::string_view Link);

// The menu command a key gives while a disc shows a menu with buttons
// ("DVD.InMenu" at 1): the arrows move between the buttons, Enter (the main
// key and the keypad's) chooses one. Empty for any other key, which keeps
// the command the key map binds to it.
std::string_view DiscMenuCommand(std::string_view KeyName);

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
    // An empty id closes the window the command came from: the skin window
    // the last key or mouse press went to, else the active window.
    void HideWindowById(std::string_view Id);
    void HideAll();
    void ShowModalById(std::string_view Id);
    bool CanCreateWindow(std::string_view Id);
    void RegisterClass(const std::string& Name, const TSkin::TControlClass& Class);
    void SetTrayIcon(bool On);
    bool TrayIconOn() const { return FTrayIcon != nullptr; }
    // Whether the desktop shows tray icons; without one, minimising goes
    // to the task bar as if the tray option were off. Tests replace it.
    std::function<bool()> TrayAvailable;

    void Minimize();
    void Restore();
    bool Minimized() const;

    // Turns a key pressed in the skin window WindowId into the command
    // bound to it (CommandForKey). In full screen ("Video.FullScreen" at 1)
    // Esc leaves full screen instead; while a disc shows a menu, the keys of
    // DiscMenuCommand move through it. A full-screen video window that is no
    // skin window passes its keys here with the id "Main".
    // True when the key was used (RouteKey): the focused control Focus
    // does not get it then.
    bool KeyDown(std::string_view WindowId, QKeyEvent& Event, QWidget& Focus);
    // Runs the command bound to the key; false when none is.
    bool RunKey(const std::string& KeyName, std::string_view WindowId = "Main");
    // The window's own rules first: in "Main" the map's section Main, then
    // section "*"; in a dialog only section "*" (keys for any window, such
    // as Esc to close it); in every other window section "*", then Main.
    std::string CommandForKey(const std::string& KeyName, std::string_view WindowId) const;
    // A skin window that takes its keys as a dialog does: shown modally, or
    // with a default button (a button with the id "OK").
    bool IsDialog(std::string_view WindowId) const;
    // Esc while the video fills the screen.
    bool LeavesFullScreen(const std::string& KeyName) const;

    // The main menu over the centre of the video control (or of "Main"),
    // its first item active so the keyboard can use it at once, also in
    // full screen. The menu is the video control's popup menu, else Main's,
    // else the skin's "MainMenu". Null when there is none.
    QMenu* PopupMainMenu();
    // Where a menu of MenuSize goes to stand over the centre of the video
    // control (else of "Main", else of the screen).
    QPoint MenuPlaceOverVideo(QSize MenuSize) const;
    // A menu command ("Menu.Up", ...): the open popup menu moves or
    // chooses; with none open the key goes to MenuKeyFallback. False when
    // nothing took it.
    bool MenuCommand(std::string_view Link);
    // Where menu keys go while no popup menu is open: the playing engine,
    // which moves through a menu of its own (a DVD's) and answers true.
    // Given "Up", "Down", "Left", "Right" or "Select".
    std::function<bool(const std::string&)> MenuKeyFallback;

    // Texts follow the language table: skin texts, window titles.
    void LanguageChanged();
    // The task-bar titles: "Main" carries "Application.Title", every other
    // window the text of its "Caption" control, else the program's name.
    void UpdateWindowTitles();
    std::string WindowTitle(TSkinWindow& Window) const;

    // Where "Main" goes when it is next built: Pos kept on screen, Size
    // applied when the window is resizable. A skin change keeps Main's
    // position this way by itself.
    void PlaceMainWindow(QPoint Pos, std::optional<QSize> Size = std::nullopt);
    // The "Main" form's position and size, none while it does not exist.
    std::optional<QRect> MainGeometry() const;
    // The work areas of the screens, the primary first.
    static std::vector<QRect> WorkAreas();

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
    // The control of "Main" linked to the video window, or none.
    TVodaControl* VideoControl() const;

    // Handlers of the GUI commands.
    void DoRunMacros(TEntityHolder* Sender);
    void DoStayOnTop(TEntityHolder* Sender);
    void DoTrayHint(TEntityHolder* Sender);
    void DoMinimize(TEntityHolder* Sender);
    void DoMaximize(TEntityHolder* Sender);
    void DoShowWindow(TEntityHolder* Sender);
    void DoHideWindow(TEntityHolder* Sender);
    void DoToggleControl(TEntityHolder* Sender);
    void DoMenuWindow(TEntityHolder* Sender);
    void DoMenuOSD(TEntityHolder* Sender);
    void DoMenuKey(TEntityHolder* Sender);
    // An open popup menu has the keyboard: keys the map binds to menu
    // commands are taken from it and run as those commands.
    bool MenuKeyPressed(QMenu& Menu, QKeyEvent& Event);
    std::unique_ptr<QObject> FMenuKeyFilter;

    // Windows destroyed while one of their own controls may still be on the
    // call stack (a button that reloads the skin): freed from the event loop.
    std::vector<std::unique_ptr<TSkinWindow>> FRetired;
    std::unique_ptr<QObject> FRetireContext;
    void Retire(std::unique_ptr<TSkinWindow> Window);

    std::unique_ptr<QSystemTrayIcon> FTrayIcon;
    std::string FTrayTip;
    bool FMinimized = false;  // hidden to the tray
    // The skin form the last key or mouse press went to.
    QPointer<QWidget> FInputForm;
    std::optional<QPoint> FMainPos;
    std::optional<QSize> FMainSize;
    void ApplyMainPlacement(TSkinWindow& Main);
};
