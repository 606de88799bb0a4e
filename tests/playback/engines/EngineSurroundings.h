// What an engine finds around it in the program, for the engine tests: the
// timer, screen-saver, volume and mute entities, the video window, settings,
// and a context that records the alerts. Registered while it lives.
#pragma once

#include "Entities.h"
#include "Player.h"
#include "Settings.h"
#include "VideoWindow.h"

#include <string>
#include <vector>

struct TEngineSurroundings {
    TEngineSurroundings()
    {
        Entities.SetEntity("System.Timer", &Timer);
        Entities.SetEntity("System.SupressScreenSaver", &ScreenSaver);
        Entities.SetEntity("Audio.Volume", &Volume);
        Entities.SetEntity("Audio.Mute", &Mute);
        Entities.SetEntity("Application.VideoWindow", &Window);
        Context.Entities = &Entities;
        Context.Settings = &Settings;
        Context.ShowAlert = [this](const std::string& Text) { Alerts.push_back(Text); };
    }
    // The engine under test is gone by now: a derived fixture's members end first.
    ~TEngineSurroundings()
    {
        for (const char* Name : {"System.Timer", "System.SupressScreenSaver", "Audio.Volume", "Audio.Mute",
                                 "Application.VideoWindow"})
            Entities.SetEntity(Name, static_cast<TEntity*>(nullptr));
    }
    TEngineSurroundings(const TEngineSurroundings&) = delete;
    TEngineSurroundings& operator=(const TEngineSurroundings&) = delete;

    TEntityManager Entities;
    TAdvancedINIFile Settings;
    TBaseEntity Timer{0, 0, 0};
    TBaseEntity ScreenSaver{0, 0, 0};
    TBaseEntity Volume{0, 100, 100};
    TBaseEntity Mute{0, 0, 1};
    TVideoWindow Window{&Entities};
    TPlayerContext Context;
    std::vector<std::string> Alerts;
};
