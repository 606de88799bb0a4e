// The engine for DVD folders (a playlist entry ending in ".IFO"): the graph
// helper in DVD mode plays the disc from its first-play program, shows its
// menus, lets the mouse highlight and activate their buttons on the video,
// adds "DVD.TitleMenu" and tells through "DVD.InMenu" whether a menu shows.
// Before the graph is built, the disc is started once in a separate process
// that is ended after a few seconds: a disc whose navigation program never
// reaches a picture keeps that process busy, never this one. An encrypted
// disc is refused before that: nothing here descrambles it. The load runs
// on a thread of its own.
#pragma once

#include "GraphHelper.h"
#include "GraphVideo.h"
#include "Player.h"

#include <memory>
#include <string>

class TVideoWindow;

// What the trial start of a disc found.
enum class TDiscCheck {
    Plays,        // the navigator reached a picture
    Fails,        // the navigator stopped with an error (unreadable, encrypted)
    NeverStarts,  // no picture within the time allowed; the trial was ended
    NotChecked,   // the checking program is not there
};

// Starts Checker (the program "valmora-dvdcheck") on the disc in Folder and
// waits at most TimeoutMs for its answer; a trial still running then is
// ended.
TDiscCheck CheckDisc(const std::string& Checker, const std::string& Folder, int TimeoutMs);

class TPlayerDVD : public TPlayer {
public:
    // The trial start of a disc may take this long.
    static constexpr int DiscCheckTimeoutMs = 4000;
    // The checking program, beside the program (or the tests).
    static constexpr const char* CheckerName = "valmora-dvdcheck";

    explicit TPlayerDVD(TPlayerContext Context);
    ~TPlayerDVD() override;

    void DoStartLoad(const std::string& FileName) override;
    void DoCancelLoad() override;
    void DoClose() override;
    void DoCreateEntities() override;
    void DoDestroyEntities() override;
    void DoPlay() override;
    void DoPause() override;
    void DoStop() override;
    void DoSeek(int64_t Target) override;
    int64_t GetPosition() override;
    int64_t GetDuration() override;
    bool DoMenuKey(const std::string& Key) override;
    int DoCurrentTitle() override;
    bool DoPlayTitleAt(int Title, int64_t Position) override;

    TGraphHelper& Graph() { return *FGraph; }

private:
    TVideoWindow* VideoWindow();
    void PlaceVideo();
    void AttachVideo();
    void OnTitleMenu(TEntityHolder* Sender);
    // Every "System.Timer" tick: "DVD.InMenu" follows the disc.
    void UpdateMenuState(TEntityHolder* Sender);

    std::unique_ptr<TGraphHelper> FGraph;
    std::unique_ptr<TBaseEntity> FTitleMenu;
    // "DVD.InMenu": 1 while the disc shows a menu with buttons, so that the
    // arrow keys and Enter move through it instead of seeking.
    std::unique_ptr<TBaseEntity> FInMenu;
    TLoadWatch FWatch;
};
