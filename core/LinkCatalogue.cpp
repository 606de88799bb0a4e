/*
 * Holds a fixed table of the link names the program publishes, each with a kind, a number, a text
 * naming where it comes from and, for some, a flag marking it as numbered; the table only
 * describes names and creates no entity. LinkCatalogue hands out the whole table in the order it
 * is written. FindLink maps a link text to its entry, and LinkKindName turns a kind into a
 * lower-case word for display. FindLink first drops any parameter from the link, then matches
 * plain entries by name and numbered entries by name plus a digit suffix, all ignoring case. The
 * table is constexpr and never changes, so every pointer and span it yields stays valid for the
 * whole run.
 */
#include "LinkCatalogue.h"

#include "Entities.h"
#include "TextUtils.h"


namespace {

using K = TLinkKind;

// Entries are grouped by what publishes them. A name may appear twice, once plain and once
// numbered (Audio.Volume, Audio.Mute): the plain entry answers the bare name, and the numbered one
// answers the name with digits appended. The third field is 1 on most toggles and 100 or more on
// several ranges. The lookups here never read the description texts.
constexpr TLinkInfo Catalogue[] = {
    // The application core.
    {"Application.Exit", K::Toggle, 0, "application core (its value is never shown)"},
    {"Application.Title", K::Text, 0, "application core"},
    {"Application.Help", K::Command, 0, "application core"},
    {"System.Time", K::Text, 0, "application core"},
    {"System.Timer", K::Range, 0, "application core"},
    {"System.Execute", K::Text, 0, "application core"},
    {"Application.ReloadSkin", K::Command, 0, "application core"},
    {"Application.SelectSkin", K::Command, 0, "application core"},
    {"Alert.Text", K::Text, 0, "application core, while an alert shows"},
    // The application manager.
    {"PlayList", K::Object, 0, "application manager"},
    {"Application.VideoWindow", K::Object, 0, "application manager"},
    {"Application.Build", K::Text, 0, "application manager"},
    {"Application.OpenPlayPause", K::Toggle, 1, "media loading (mirrors Player.Play)"},
    {"Application.LoadFromPlayList", K::Command, 0, "media loading"},
    {"Application.LoadOutcome", K::Command, 0, "media loading (a load's outcome, from the queue)"},
    {"Application.PowerOff", K::Command, 0, "application manager"},
    {"Application.OpenAddress", K::Command, 0, "application manager"},
    {"Audio.Volume", K::Range, 100, "application manager"},
    {"Audio.VolumeUp", K::Command, 0, "application manager"},
    {"Audio.VolumeDown", K::Command, 0, "application manager"},
    {"Audio.Mute", K::Toggle, 1, "application manager"},
    {"Application.OnWheelForward", K::Command, 0, "application manager"},
    {"Application.OnWheelBackward", K::Command, 0, "application manager"},
    {"Config.Window.Tray", K::Toggle, 1, "application manager"},
    {"Config.Window.MultiInstance", K::Toggle, 1, "application manager"},
    {"Config.Language", K::Text, 0, "application manager"},
    // The UI manager.
    {"Application.RunMacros", K::Text, 0, "UI manager"},
    {"System.SupressScreenSaver", K::Range, 0, "UI manager"},
    {"GUI.StayOnTop", K::Toggle, 1, "UI manager"},
    {"GUI.TrayHint", K::Text, 0, "UI manager"},
    {"GUI.Minimize", K::Command, 0, "UI manager"},
    {"GUI.Maximize", K::Text, 0, "UI manager"},
    {"GUI.ShowWindow", K::Text, 0, "UI manager"},
    {"GUI.HideWindow", K::Text, 0, "UI manager"},
    {"GUI.ToggleControl", K::Text, 0, "UI manager"},
    // The player, while a file is loaded.
    {"Player.Seek", K::Range, 0, "player, while a file is loaded"},
    {"Player.SeekTo", K::Text, 0, "player, while a file is loaded"},
    {"Player.Position", K::Text, 0, "player, while a file is loaded"},
    {"Player.Duration", K::Text, 0, "player, while a file is loaded"},
    {"Player.Title", K::Text, 0, "player, while a file is loaded"},
    {"Player.Play", K::Toggle, 1, "player, while a file is loaded"},
    {"Player.Pause", K::Toggle, 1, "player, while a file is loaded"},
    {"WebRequest.Link", K::Text, 0, "player, while a decoder is missing"},
    {"DVD.TitleMenu", K::Command, 0, "DVD player"},
    {"DVD.InMenu", K::Toggle, 1, "DVD player (1 while the disc shows a menu with buttons)"},
    {"Audio.Volume", K::Range, 100, "audio helper, per audio stream", true},
    {"Audio.Balance", K::Range, 100, "audio helper, per audio stream", true},
    {"Audio.Mute", K::Toggle, 1, "audio helper, per audio stream", true},
    {"Audio.DecoderSettings", K::Command, 0, "audio helper, per audio stream", true},
    {"Audio.NextTrack", K::Command, 0, "audio helper, with two audio streams or more"},
    {"Video.Brightness", K::Range, 100, "video helper"},
    {"Video.BrightnessUp", K::Command, 0, "video helper"},
    {"Video.BrightnessDown", K::Command, 0, "video helper"},
    {"Video.Contrast", K::Range, 100, "video helper"},
    {"Video.Saturation", K::Range, 100, "video helper"},
    {"Video.DecoderSettings", K::Command, 0, "video helper"},
    // What a viewer changes while a film plays: speed and subtitles.
    {"Video.Speed", K::Range, 400, "viewing commands"},
    {"Video.SpeedUp", K::Command, 0, "viewing commands"},
    {"Video.SpeedDown", K::Command, 0, "viewing commands"},
    {"Video.SpeedNormal", K::Command, 0, "viewing commands"},
    {"Subtitles.Next", K::Command, 0, "viewing commands"},
    {"Subtitles.OffsetInc", K::Command, 0, "viewing commands"},
    {"Subtitles.OffsetDec", K::Command, 0, "viewing commands"},
    {"Config.OSD.Info", K::Toggle, 1, "viewing commands"},
    {"Config.Subtitles.Size", K::Range, 48, "viewing commands"},
    {"Config.Subtitles.Yellow", K::Toggle, 1, "viewing commands"},
    {"Config.Subtitles.Cyrillic", K::Toggle, 1, "viewing commands"},
    {"Config.Subtitles.Offset", K::Text, 0, "viewing commands"},
    // The video window.
    {"Video.FullScreen", K::Toggle, 1, "video window"},
    {"Video.Original", K::Command, 0, "video window"},
    {"Video.ZoomX", K::Range, 300, "video window"},
    {"Video.ZoomY", K::Range, 300, "video window"},
    {"Video.ZoomInc", K::Command, 0, "video window"},
    {"Video.ZoomDec", K::Command, 0, "video window"},
    // The playlist.
    {"PlayList.OpenFiles", K::Command, 0, "playlist"},
    {"PlayList.Load", K::Text, 0, "playlist"},
    {"PlayList.LoadFile", K::Text, 0, "playlist"},
    {"PlayList.Add", K::Text, 0, "playlist"},
    {"PlayList.Remove", K::Text, 0, "playlist"},
    {"PlayList.Move", K::Text, 0, "playlist"},
    {"PlayList.Sort", K::Text, 0, "playlist"},
    {"PlayList.Report", K::Text, 0, "playlist"},
    {"PlayList.Repeat", K::Toggle, 1, "playlist"},
    {"PlayList.Order", K::Text, 0, "playlist"},
    {"PlayList.PlayFile", K::Text, 0, "playlist"},
    // Names the default key map, the built-in skin and the language tables
    // use beside the ones above: aliases, skin and menu keys, the view.
    {"Application.OpenPausePlay", K::Command, 0, "application commands (as Application.OpenPlayPause)"},
    {"Application.Minimize", K::Command, 0, "application commands (as GUI.Minimize)"},
    {"Application.StayOnTop", K::Command, 0, "application commands (as GUI.StayOnTop)"},
    {"Application.NextSkin", K::Command, 0, "application core"},
    {"Application.Menu", K::Command, 0, "UI manager"},
    {"Application.MenuOSD", K::Command, 0, "UI manager"},
    {"Menu.Up", K::Command, 0, "UI manager (open menus, DVD menus)"},
    {"Menu.Left", K::Command, 0, "UI manager (open menus, DVD menus)"},
    {"Menu.Right", K::Command, 0, "UI manager (open menus, DVD menus)"},
    {"Menu.Down", K::Command, 0, "UI manager (open menus, DVD menus)"},
    {"Menu.Select", K::Command, 0, "UI manager (open menus, DVD menus)"},
    {"Window.Show", K::Text, 0, "application commands"},
    {"Video.Scale", K::Text, 0, "video window"},
    {"Video.AspectRatio", K::Text, 0, "video window"},
    {"Video.ContrastUp", K::Command, 0, "video helper"},
    {"Video.ContrastDown", K::Command, 0, "video helper"},
    {"Video.SaturationUp", K::Command, 0, "video helper"},
    {"Video.SaturationDown", K::Command, 0, "video helper"},
    {"Player.FrameStep", K::Command, 0, "player, while a file is loaded (as Player.SeekTo(+Frame))"},
    {"Player.FrameBack", K::Command, 0, "player, while a file is loaded (as Player.SeekTo(-Frame))"},
    {"Player.StartOver", K::Command, 0, "resume points"},
    {"Playlist.SaveAs", K::Command, 0, "application commands"},
    {"Playlist.SetBookmark", K::Command, 0, "application commands"},
    {"Playlist.Bookmarks", K::Command, 0, "application commands"},
    {"Playlist.QuickSearch", K::Command, 0, "application commands"},
};

}  // namespace

// Returns the whole table, duplicate names included, in the order written; the span refers to the
// static array, so nothing is copied and it never dangles.
std::span<const TLinkInfo> LinkCatalogue()
{
    return Catalogue;
}

// Returns the entry a link is published under, or null when the catalogue has none. For example,
// "Audio.Volume(50)" gives the plain Audio.Volume entry and "audio.volume12" gives the numbered
// one. "Audio.Balance" alone gives null, since Audio.Balance exists only as a numbered entry.
const TLinkInfo* FindLink(std::string_view Link)
{
    // Only the key before the first "(" counts, so a parameter never affects the match.
    const std::string_view Name = GetLinkName(Link);
    // This plain pass runs first and skips numbered entries, so a bare name can reach only its
    // plain entry; the first match in table order wins.
    for (const TLinkInfo& Info : Catalogue)
        if (!Info.Numbered && SameText(Info.Name, Name))
            return &Info;
    // "Audio.Volume12": a numbered name followed by digits only.
    for (const TLinkInfo& Info : Catalogue) {
        // Requires at least one character after the catalogue name, so the bare name never matches
        // here; the prefix is compared ignoring case, like the whole-name match above.
        if (!Info.Numbered || Name.size() <= Info.Name.size() || !SameText(Name.substr(0, Info.Name.size()), Info.Name))
            continue;
        const std::string_view Digits = Name.substr(Info.Name.size());
        // Accepts one to six digits and nothing else. "Audio.Volume1234567" has seven digits and
        // falls through to null, as does "Audio.Volume1a"; leading zeros are kept, so
        // "Audio.Volume007" matches.
        if (Digits.size() <= 6 && Digits.find_first_not_of("0123456789") == std::string_view::npos)
            return &Info;
    }
    // Unknown names, and numbered names with a bad suffix, end here.
    return nullptr;
}

// Gives the lower-case word for each kind, for listings of the catalogue; Reserved has a word even
// though no entry in the table uses it.
std::string_view LinkKindName(TLinkKind Kind)
{
    switch (Kind) {
    case TLinkKind::Command: return "command";
    case TLinkKind::Toggle: return "toggle";
    case TLinkKind::Range: return "range";
    case TLinkKind::Text: return "text";
    case TLinkKind::Object: return "object";
    case TLinkKind::Reserved: return "reserved";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "?";
}
