// What the program needs from the desktop outside playback and the skin:
// power-off, keeping the screen saver away while a film plays, the cursor
// in full screen, the folder dialog, and the time text of media positions.
#pragma once

#include "Paths.h"
#include "TextUtils.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TEntityManager;
class TEntityHolder;

// The desktop's screen-saver switch. An inhibition is held until it is
// ended with its cookie (or the process ends).
class TScreenSaverInhibitor {
public:
    virtual ~TScreenSaverInhibitor() = default;
    // None when the desktop refused or offers no screen-saver service.
    virtual std::optional<uint32_t> Inhibit() = 0;
    virtual void UnInhibit(uint32_t Cookie) = 0;
};

// org.freedesktop.ScreenSaver on the session bus.
std::unique_ptr<TScreenSaverInhibitor> CreateDBusScreenSaverInhibitor();

class TSysHelper {
public:
    // Without an inhibitor the session bus's screen-saver service is used.
    explicit TSysHelper(std::unique_ptr<TScreenSaverInhibitor> ScreenSaver = nullptr);
    TSysHelper(const TSysHelper&) = delete;
    TSysHelper& operator=(const TSysHelper&) = delete;
    ~TSysHelper();

    // Asks logind to power the machine off; the system's words when it
    // refused, none when it agreed.
    std::optional<std::string> PowerOff();
    // Nothing when Suppress equals the current state. The inhibition taken on
    // the first call is the one ended, so repeated calls cannot stack up.
    void SuppressScreenSaver(bool Suppress);
    static std::string FormatTime(int64_t Time) { return ::FormatTime(Time); }
    // Steps the cursor display counter until the cursor is shown (counter at
    // least 0) or hidden (below 0); hidden means a blank override cursor over
    // every window of the program.
    void ShowCursor(bool Visible);
    // The folder dialog, titled "Choose folder", with Initial preselected;
    // the chosen folder, or empty when cancelled.
    std::string BrowseForFolder(const std::string& Initial);
    static std::string GetLongName(const std::string& Path) { return ::GetLongName(Path); }
    // Initial with a trailing "/" removed, except for the root folder.
    static std::string BrowseStart(const std::string& Initial);
    // Where a file or folder dialog opens: the folder last used when it
    // still exists, else the first existing one of Fallbacks.
    static std::string DialogStartFolder(const std::string& Remembered, const std::vector<std::string>& Fallbacks);
    // The user's music folder, video folder and home, in that order.
    static std::vector<std::string> MediaFolders();

    bool ScreenSaverSuppressed = false;
    int CursorCounter() const { return FCursorCounter; }

private:
    std::unique_ptr<TScreenSaverInhibitor> FScreenSaver;
    std::optional<uint32_t> FInhibitCookie;
    int FCursorCounter = 0;
};

// Keeps the desktop's screen saver away while the registry's
// "System.SupressScreenSaver" is above 0 (the players set it on play and
// pause), so that skin windows need no desktop service of their own. The
// value may also change without a notification: each "System.Timer" tick
// looks again.
class TScreenSaverFollower {
public:
    TScreenSaverFollower(TEntityManager& Entities, TSysHelper& SysHelper);
    // Stops watching and ends the suppression.
    ~TScreenSaverFollower();
    TScreenSaverFollower(const TScreenSaverFollower&) = delete;
    TScreenSaverFollower& operator=(const TScreenSaverFollower&) = delete;

private:
    void Changed(TEntityHolder* Sender);

    TEntityManager& FEntities;
    TSysHelper& FSysHelper;
    TEntityHolder* FSuppressHolder;
    TEntityHolder* FTimerHolder;
};
