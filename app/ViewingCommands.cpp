/*
 * Turns viewing commands into entities of the registry, and turns entity events into changes to
 * the settings, the player and the on-screen display. The constructor registers every name with a
 * handler method, and the destructor deletes the same names in reverse order. Each handler follows
 * the same path: it works out the new value, writes the setting, updates the entity, passes the
 * value to the player when FPlayer yields one, and shows the change on screen. The player getter
 * may be empty or return null; speed and offset are still stored and shown then.
 */
#include "ViewingCommands.h"

#include "MultiLog.h"
#include "OnScreenDisplay.h"
#include "PlaybackRate.h"
#include "Player.h"
#include "Settings.h"
#include "SubtitleTracks.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The constructor and the destructor both use these name lists, so a name added here is registered
// and removed together.
constexpr const char* SpeedNames[] = {"Video.SpeedUp", "Video.SpeedDown", "Video.SpeedNormal"};
constexpr const char* OffsetNames[] = {"Subtitles.OffsetInc", "Subtitles.OffsetDec"};

// The settings page's switches and slider, with the setting each one keeps.
struct TConfigLink {
    const char* Name;
    const char* Setting;
    int64_t Min, Max;
};
// Min and Max are the entity's range; a Max of 1 marks a switch, which DoConfig turns over instead
// of reading it as a slider value.
constexpr TConfigLink ConfigLinks[] = {
    {"Config.OSD.Info", "OSD.Info.Show", 0, 1},
    {"Config.Subtitles.Size", "Subtitles.Size", 8, 48},
    {"Config.Subtitles.Yellow", "Subtitles.Color", 0, 1},
    {"Config.Subtitles.Cyrillic", "Subtitles.Charset", 0, 1},
};
constexpr int64_t YellowColor = 65535;     // a Windows colour value: 0x00BBGGRR
constexpr int64_t WhiteColor = 16777215;
constexpr int64_t CyrillicCharset = 204;  // RUSSIAN_CHARSET
constexpr int64_t WesternCharset = 0;     // ANSI_CHARSET

// The page's value of a setting's stored text.
int64_t ConfigValue(const TConfigLink& Link, const std::string& Stored)
{
    const auto Number = static_cast<int64_t>(DecimalFromText(Stored, 0));
    if (std::string_view(Link.Name) == "Config.Subtitles.Yellow")
        return Number == YellowColor;
    if (std::string_view(Link.Name) == "Config.Subtitles.Cyrillic")
        return Number == CyrillicCharset;
    return std::clamp(Number, Link.Min, Link.Max);
}

// The stored text of the page's value.
std::string ConfigSetting(const TConfigLink& Link, int64_t Value)
{
    if (std::string_view(Link.Name) == "Config.Subtitles.Yellow")
        return std::to_string(Value > 0 ? YellowColor : WhiteColor);
    if (std::string_view(Link.Name) == "Config.Subtitles.Cyrillic")
        return std::to_string(Value > 0 ? CyrillicCharset : WesternCharset);
    return std::to_string(std::clamp(Value, Link.Min, Link.Max));
}

int64_t Percent(double Rate)
{
    // Rounds to the nearest hundredth: 1.25 gives 125, and 0.333 gives 33.
    return static_cast<int64_t>(std::llround(Rate * 100));
}

}  // namespace

std::string OffsetText(int64_t Ms)
{
    // Rounds the magnitude to tenths, half up, and adds the sign later, so -1450 ms becomes 15
    // tenths, shown as "-1.5 s", and 1000 ms shows as "+1 s" with no ".0".
    const int64_t Tenths = (std::llabs(Ms) + 50) / 100;
    std::string Text = std::to_string(Tenths / 10);
    if (Tenths % 10 != 0)
        Text += "." + std::to_string(Tenths % 10);
    // Anything under 50 ms, of either sign, reads "0 s" and never "-0 s".
    if (Tenths == 0)
        return "0 s";
    return (Ms < 0 ? "-" : "+") + Text + " s";
}

TViewingCommands::TViewingCommands(TEntityManager& Entities, TAdvancedINIFile& Settings,
                                   std::function<TPlayer*()> Player, TOnScreenDisplay& Display)
    : FEntities(Entities), FSettings(Settings), FPlayer(std::move(Player)), FDisplay(Display)
{
    // The setting keeps a speed step and not a rate; the step is turned into the rate the slider
    // starts at, with NormalSpeedStep as the fallback passed to DecimalFromText.
    const double Stored = RateOfSpeedStep(
        static_cast<int>(DecimalFromText(FSettings.ReadString("Video.SpeedPlayRate"), NormalSpeedStep)));
    FEntities.SetEntity("Video.Speed", std::make_unique<TBaseEntity>(Percent(SlowestRate), Percent(Stored),
                                                                     Percent(FastestRate),
                                                                     TEntityEvent(this, &TViewingCommands::DoSpeed)));
    for (const char* Name : SpeedNames)
        FEntities.SetEntity(Name, std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TViewingCommands::DoSpeedStep)));
    FEntities.SetEntity("Subtitles.Next",
                        std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TViewingCommands::DoNextSubtitle)));
    for (const char* Name : OffsetNames)
        FEntities.SetEntity(Name, std::make_unique<TBaseEntity>(0, 0, 0, TEntityEvent(this, &TViewingCommands::DoOffsetStep)));
    for (const TConfigLink& Link : ConfigLinks)
        FEntities.SetEntity(Link.Name, std::make_unique<TBaseEntity>(Link.Min, ConfigValue(Link, FSettings.ReadString(Link.Setting)),
                                                                     Link.Max, TEntityEvent(this, &TViewingCommands::DoConfig)));
    // A text entity with no event, for display only; ShowOffset keeps it current.
    FEntities.SetEntity("Config.Subtitles.Offset", std::make_unique<TStringEntity>(OffsetText(SubtitleOffsetMs(&FSettings))));
}

TViewingCommands::~TViewingCommands()
{
    FEntities.DeleteEntity("Config.Subtitles.Offset");
    for (const TConfigLink& Link : ConfigLinks)
        FEntities.DeleteEntity(Link.Name);
    for (const char* Name : OffsetNames)
        FEntities.DeleteEntity(Name);
    FEntities.DeleteEntity("Subtitles.Next");
    for (const char* Name : SpeedNames)
        FEntities.DeleteEntity(Name);
    FEntities.DeleteEntity("Video.Speed");
}

// Video.Speed holds hundredths, so 125 becomes a rate of 1.25 before PlayableRate.
double TViewingCommands::Rate() const
{
    return PlayableRate(static_cast<double>(FEntities.GetValue("Video.Speed")) / 100);
}

void TViewingCommands::ApplyRate(double Rate, bool Tell)
{
    Rate = PlayableRate(Rate);
    // Only SpeedStepOfRate's step is stored, while the entity keeps the exact percent, so a slider
    // rate between steps is stored as that step.
    FSettings.WriteString("Video.SpeedPlayRate", std::to_string(SpeedStepOfRate(Rate)));
    FEntities.SetValue("Video.Speed", Percent(Rate));
    LogWrite("TViewingCommands:speed " + SpeedText(Rate));
    // With no engine the rate is still stored and shown; a new engine takes it from Rate().
    if (TPlayer* Player = FPlayer ? FPlayer() : nullptr)
        Player->SetRate(Rate);
    if (Tell)
        FDisplay.Show(OnScreenWords(FDisplay.Words(), "OSD.Speed", "Speed %s", SpeedText(Rate)));
}

void TViewingCommands::DoSpeed(TEntityHolder*)
{
    // Set from a slider or the desktop's media controls: any rate between
    // the ends, not only a step's.
    ApplyRate(static_cast<double>(FEntities.GetValue("Video.Speed")) / 100, true);
}

void TViewingCommands::DoSpeedStep(TEntityHolder* Sender)
{
    // Steps from the current rate and clamps at both ends, so pressing up at the fastest step
    // applies and shows the same rate again.
    int Step = SpeedStepOfRate(Rate());
    if (SameText(Sender->Name, "Video.SpeedUp"))
        Step = std::min(Step + 1, FastestSpeedStep);
    else if (SameText(Sender->Name, "Video.SpeedDown"))
        Step = std::max(Step - 1, SlowestSpeedStep);
    else
        Step = NormalSpeedStep;
    ApplyRate(RateOfSpeedStep(Step), true);
}

void TViewingCommands::DoNextSubtitle(TEntityHolder*)
{
    TPlayer* Player = FPlayer ? FPlayer() : nullptr;
    // With no player or no file loaded, the key does nothing and shows nothing.
    if (!Player || Player->FileName().empty())
        return;
    const TOnScreenWords& Words = FDisplay.Words();
    if (Player->DoSubtitleCount() == 0) {
        FDisplay.Show(OnScreenWords(Words, "OSD.NoSubtitles", "No subtitles"));
        return;
    }
    // An empty name from the player means subtitles were switched off rather than moved to a
    // track.
    const std::string Shown = Player->DoNextSubtitle();
    LogWrite("TViewingCommands:subtitles " + (Shown.empty() ? std::string("off") : Shown));
    FDisplay.Show(Shown.empty() ? OnScreenWords(Words, "OSD.SubtitlesOff", "Subtitles off")
                                : OnScreenWords(Words, "OSD.Subtitles", "Subtitles: %s", Shown));
}

void TViewingCommands::DoOffsetStep(TEntityHolder* Sender)
{
    // Each press moves the offset by 100 ms; any sender that is not the increase key decreases it.
    const int64_t Step = SameText(Sender->Name, "Subtitles.OffsetInc") ? SubtitleOffsetStepMs : -SubtitleOffsetStepMs;
    const int64_t Offset = SubtitleOffsetMs(&FSettings) + Step;
    // The offset is read back from the setting each time and stored in seconds, so 400 ms is
    // written as 0.4.
    FSettings.WriteString("Subtitles.Offset", DecimalSettingText(static_cast<double>(Offset) / 1000));
    ShowOffset(Offset);
}

void TViewingCommands::ShowOffset(int64_t Ms)
{
    LogWrite("TViewingCommands:subtitle offset " + OffsetText(Ms));
    FEntities.SetText("Config.Subtitles.Offset", OffsetText(Ms));
    // The player only gets the offset with a file loaded; the page text and the on-screen message
    // are updated either way.
    if (TPlayer* Player = FPlayer ? FPlayer() : nullptr; Player && !Player->FileName().empty())
        Player->DoSetSubtitleOffset(Ms);
    FDisplay.Show(OnScreenWords(FDisplay.Words(), "OSD.SubtitleOffset", "Subtitle offset %s", OffsetText(Ms)));
}

void TViewingCommands::DoConfig(TEntityHolder* Sender)
{
    // Finds the link by the sender's name; an unknown name changes nothing.
    for (const TConfigLink& Link : ConfigLinks) {
        if (!SameText(Sender->Name, Link.Name))
            continue;
        int64_t Value = FEntities.GetValue(Link.Name);
        // A switch is pressed: it turns over. The slider sets its value.
        if (Link.Max == 1)
            Value = 1 - Value;
        Value = std::clamp(Value, Link.Min, Link.Max);
        FSettings.WriteString(Link.Setting, ConfigSetting(Link, Value));
        FEntities.SetValue(Link.Name, Value);
        // The look and the charset apply from the next film on.
        LogWrite(std::string("TViewingCommands:") + Link.Setting + "=" + FSettings.ReadString(Link.Setting));
        return;
    }
}
