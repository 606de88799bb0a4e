// Turns the playlist's current entry into a playing engine, and gives the
// skin's main play button its meaning. The playlist never talks to a player:
// it queues "Application.LoadFromPlayList", and this unit frees the previous
// engine, creates the one that suits the file, loads it and starts it.
#pragma once

#include "Player.h"

#include <functional>
#include <memory>
#include <string>

enum class TEngineKind { DirectShow, DVD, QuickTime };

// ".IFO" is a DVD, ".MOV" a QuickTime movie, anything else the main engine;
// the extension is compared ignoring letter case, the content is not probed.
TEngineKind ChooseEngine(const std::string& FileName);

// "File "name" can not be loaded." with the name without its folder.
std::string LoadFailureText(const std::string& FileName);

class TMediaLoading {
public:
    using TEngineFactory = std::function<std::unique_ptr<TPlayer>(TEngineKind)>;

    // CurrentFile answers the playlist's current entry; IdleTitle the
    // application's title while nothing plays.
    TMediaLoading(TPlayerContext Context, TEngineFactory MakeEngine, std::function<std::string()> CurrentFile,
                  std::function<std::string()> IdleTitle);
    ~TMediaLoading();
    TMediaLoading(const TMediaLoading&) = delete;
    TMediaLoading& operator=(const TMediaLoading&) = delete;

    // Registers "Application.LoadFromPlayList" and "Application.OpenPlayPause".
    void RegisterEntities();
    // Frees the engine and removes both names.
    void UnregisterEntities();

    // Frees the engine (closing its medium) and shows the idle title.
    void FreePlayer();
    TPlayer* Player() const { return FPlayer.get(); }

    void OnLoadFromPlayList(TEntityHolder* Sender = nullptr);
    void OnOpenPlayPause(TEntityHolder* Sender = nullptr);

private:
    TEntityManager& Entities() { return *FContext.Entities; }
    void MirrorPlayState();
    void OnPlayStateChanged(TEntityHolder* Sender);

    TPlayerContext FContext;
    TEngineFactory FMakeEngine;
    std::function<std::string()> FCurrentFile;
    std::function<std::string()> FIdleTitle;
    std::unique_ptr<TPlayer> FPlayer;
};
