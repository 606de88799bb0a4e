// What a viewer changes while a film plays, beyond the player's own
// commands: the speed ("Video.Speed" in hundredths, "Video.SpeedUp",
// "Video.SpeedDown", "Video.SpeedNormal"), the subtitle track
// ("Subtitles.Next") and the subtitles' offset ("Subtitles.OffsetInc",
// "Subtitles.OffsetDec", a tenth of a second each). Speed and offset are
// settings ("Video.SpeedPlayRate", "Subtitles.Offset") and carry over to
// the next film; each change is told on screen. The "OSD" settings page
// reaches the rest through "Config.OSD.Info" (the title over a starting
// film), "Config.Subtitles.Size", "Config.Subtitles.Yellow",
// "Config.Subtitles.Cyrillic" and the offset shown as
// "Config.Subtitles.Offset".
#pragma once

#include "Entities.h"

#include <functional>
#include <memory>

class TAdvancedINIFile;
class TOnScreenDisplay;
class TPlayer;

// A tenth of a second, the step of the offset keys.
inline constexpr int64_t SubtitleOffsetStepMs = 100;

// The offset as the on-screen display says it: "+0.1 s", "-1.5 s", "0 s".
std::string OffsetText(int64_t Ms);

class TViewingCommands {
public:
    TViewingCommands(TEntityManager& Entities, TAdvancedINIFile& Settings, std::function<TPlayer*()> Player,
                     TOnScreenDisplay& Display);
    ~TViewingCommands();
    TViewingCommands(const TViewingCommands&) = delete;
    TViewingCommands& operator=(const TViewingCommands&) = delete;

    // The speed a new engine starts at.
    double Rate() const;

private:
    void DoSpeed(TEntityHolder* Sender);
    void DoSpeedStep(TEntityHolder* Sender);
    void DoNextSubtitle(TEntityHolder* Sender);
    void DoOffsetStep(TEntityHolder* Sender);
    void DoConfig(TEntityHolder* Sender);
    void ShowOffset(int64_t Ms);
    // Plays at Rate, keeps it, tells it.
    void ApplyRate(double Rate, bool Tell);

    TEntityManager& FEntities;
    TAdvancedINIFile& FSettings;
    std::function<TPlayer*()> FPlayer;
    TOnScreenDisplay& FDisplay;
};
