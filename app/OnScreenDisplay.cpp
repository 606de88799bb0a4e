/*
 * Shows a few words over the video after a command runs, then clears them. The constructor sets
 * the entity manager's OnExecuted, so each executed link reaches AfterCommand. AfterCommand asks
 * OnScreenTextFor what to say, and Show draws it on the current player and starts a single-shot
 * timer whose timeout calls Clear. The destructor empties OnExecuted so that no command reaches a
 * destroyed display.
 */
#include "OnScreenDisplay.h"

#include "MultiLog.h"
#include "Player.h"
#include "TextUtils.h"

namespace {

// The position and length, as the position bar's times show them.
std::string SeekText(TEntityManager& Entities)
{
    const int64_t Position = Entities.GetValue("Player.Seek");
    const auto* Seek = dynamic_cast<TBaseEntity*>(Entities.GetHolder("Player.Seek")->Entity);
    // A seek entity of another type counts as length 0, and a length of 1 or less is left out:
    // position 65 with Max 0 shows only FormatTime(65).
    const int64_t Length = Seek ? Seek->Max : 0;
    return FormatTime(Position) + (Length > 1 ? " / " + FormatTime(Length) : std::string());
}

}  // namespace

std::string OnScreenWords(const TOnScreenWords& Words, const char* Key, const char* English, const std::string& Value)
{
    // An empty table text counts as none, so the English words stand in for it. Only the first
    // "%s" is filled: "Volume %s" with "40%" gives "Volume 40%".
    std::optional<std::string> Found = Words ? Words(Key) : std::nullopt;
    std::string Text = Found && !Found->empty() ? *Found : English;
    if (const size_t At = Text.find("%s"); At != std::string::npos)
        Text.replace(At, 2, Value);
    return Text;
}

std::string OnScreenTextFor(std::string_view Link, TEntityManager& Entities, const TOnScreenWords& Words)
{
    const std::string_view Name = GetLinkName(Link);
    const std::string Param = GetLinkParam(Link);
    // Muting shows "Mute"; unmuting shows the volume it returns to.
    if (SameText(Name, "Audio.Mute"))
        return Entities.GetValue("Audio.Mute") > 0 ? OnScreenWords(Words, "OSD.Mute", "Mute")
                                                   : OnScreenWords(Words, "OSD.Volume", "Volume %s",
                                                                   std::to_string(Entities.GetValue("Audio.Volume")) + "%");
    // A wheel turn is reported as a volume change.
    if (SameText(Name, "Audio.VolumeUp") || SameText(Name, "Audio.VolumeDown") || SameText(Name, "Audio.Volume")
        || SameText(Name, "Application.OnWheelForward") || SameText(Name, "Application.OnWheelBackward"))
        return OnScreenWords(Words, "OSD.Volume", "Volume %s", std::to_string(Entities.GetValue("Audio.Volume")) + "%");
    if (SameText(Name, "Player.SeekTo") || SameText(Name, "Player.Seek"))
        return Entities.GetHolder("Player.Seek")->Entity ? SeekText(Entities) : std::string();
    if (SameText(Name, "Audio.NextTrack"))
        return Entities.GetHolder("Audio.NextTrack")->Entity
                   ? OnScreenWords(Words, "OSD.AudioTrack", "Audio track %s",
                                   std::to_string(Entities.GetValue("Audio.NextTrack")))
                   : std::string();
    // Without a parameter, aspect and scale commands show nothing; "AsIs" is put into words.
    if (SameText(Name, "Video.AspectRatio") && !Param.empty())
        return OnScreenWords(Words, "OSD.Aspect", "Aspect %s",
                             SameText(Param, "AsIs") ? OnScreenWords(Words, "OSD.AsIs", "as the film") : Param);
    if (SameText(Name, "Video.Scale") && !Param.empty())
        return OnScreenWords(Words, "OSD.Scale", "Scale %s", Param + "%");
    // Any other command yields empty text, which Show ignores.
    return {};
}

TOnScreenDisplay::TOnScreenDisplay(TEntityManager& Entities, std::function<TPlayer*()> Player, TOnScreenWords Words)
    : FEntities(Entities), FPlayer(std::move(Player)), FWords(std::move(Words))
{
    // The timer is single-shot and restarted by each Show, so a new text always stays the full
    // interval.
    FTimer.setSingleShot(true);
    FTimer.setInterval(OnScreenTextMs);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Clear(); });
    FEntities.OnExecuted = [this](std::string_view Link) { AfterCommand(Link); };
}

TOnScreenDisplay::~TOnScreenDisplay()
{
    FEntities.OnExecuted = nullptr;
}

void TOnScreenDisplay::Show(const std::string& Text)
{
    TPlayer* Player = FPlayer ? FPlayer() : nullptr;
    // Not while a medium loads (its graph belongs to the load), and never
    // over a skin: only a picture carries the text.
    if (Text.empty() || !Player || Player->FileName().empty() || !Player->HasVideo())
        return;
    LogWrite("TOnScreenDisplay:" + Text);
    Player->DoShowText(Text);
    FTimer.start();
}

void TOnScreenDisplay::AfterCommand(std::string_view Link)
{
    Show(OnScreenTextFor(Link, FEntities, FWords));
}

void TOnScreenDisplay::Clear()
{
    TPlayer* Player = FPlayer ? FPlayer() : nullptr;
    // Empty text clears the display; no medium open means nothing to clear.
    if (Player && !Player->FileName().empty())
        Player->DoShowText({});
}
