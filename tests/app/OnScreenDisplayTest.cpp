// What the on-screen display says after a command, read from the registry
// as the command left it, in the language table's words where it has them;
// and the offset's words.
#include "OnScreenDisplay.h"
#include "ViewingCommands.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int64_t Second = 10'000'000;

TEST(OnScreenText, WhatEachCommandSays)
{
    TEntityManager E;
    E.SetEntity("Audio.Volume", std::make_unique<TBaseEntity>(0, 45, 100));
    E.SetEntity("Audio.Mute", std::make_unique<TBaseEntity>(0, 0, 1));
    const TOnScreenWords English;
    const struct {
        const char* Link;
        const char* Text;
    } Cases[] = {
        {"Audio.Mute", "Volume 45%"},  // the mute just turned off
        {"Audio.VolumeUp", "Volume 45%"},
        {"Application.OnWheelForward", "Volume 45%"},
        {"Video.AspectRatio(16:9)", "Aspect 16:9"},
        {"Video.AspectRatio(AsIs)", "Aspect as the film"},
        {"Video.Scale(200)", "Scale 200%"},
        {"Video.Scale", ""},
        // Names nothing is registered for (no film loaded) say nothing.
        {"Player.SeekTo(+Step)", ""},
        {"Audio.NextTrack", ""},
        {"Playlist.Repeat", ""},
        {"Application.Exit", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(OnScreenTextFor(Case.Link, E, English), Case.Text) << Case.Link;

    E.SetValue("Audio.Mute", 1);
    EXPECT_EQ(OnScreenTextFor("Audio.Mute", E, English), "Mute");
    // A film is loaded: its position and length, its audio track.
    E.SetEntity("Player.Seek", std::make_unique<TBaseEntity>(0, 62 * Second, 480 * Second));
    E.SetEntity("Audio.NextTrack", std::make_unique<TBaseEntity>(0, 2, 2));
    EXPECT_EQ(OnScreenTextFor("Player.SeekTo(+Step)", E, English), "0:01:02 / 0:08:00");
    EXPECT_EQ(OnScreenTextFor("Audio.NextTrack", E, English), "Audio track 2");
    // A stream of unknown length has no "/ length".
    E.SetEntity("Player.Seek", std::make_unique<TBaseEntity>(0, 5 * Second, 1));
    EXPECT_EQ(OnScreenTextFor("Player.SeekTo(0)", E, English), "0:00:05");
}

TEST(OnScreenText, TheLanguageTablesWords)
{
    TEntityManager E;
    E.SetEntity("Audio.Volume", std::make_unique<TBaseEntity>(0, 30, 100));
    const std::map<std::string, std::string, std::less<>> Russian = {{"OSD.Volume", "Громкость %s"}, {"OSD.Mute", ""}};
    const TOnScreenWords Words = [&Russian](std::string_view Key) -> std::optional<std::string> {
        const auto Found = Russian.find(Key);
        return Found == Russian.end() ? std::nullopt : std::optional<std::string>(Found->second);
    };
    EXPECT_EQ(OnScreenTextFor("Audio.VolumeDown", E, Words), "Громкость 30%");
    // An empty entry falls back to English rather than showing nothing.
    EXPECT_EQ(OnScreenWords(Words, "OSD.Mute", "Mute"), "Mute");
    EXPECT_EQ(OnScreenWords(Words, "OSD.Speed", "Speed %s", "2x"), "Speed 2x");
}

TEST(OnScreenText, OffsetWords)
{
    const struct {
        int64_t Ms;
        const char* Text;
    } Cases[] = {{0, "0 s"}, {100, "+0.1 s"}, {-100, "-0.1 s"}, {2000, "+2 s"}, {-1500, "-1.5 s"}, {40, "0 s"},
                 {150, "+0.2 s"}, {12300, "+12.3 s"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(OffsetText(Case.Ms), Case.Text) << Case.Ms;
}

}  // namespace
