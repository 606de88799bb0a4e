// The short text over the picture that tells what a key or menu just did:
// the volume, a seek's position, the audio track, the picture's aspect and
// scale, subtitles, speed, and the title as a film starts. It lasts about
// a second and a half; a new text replaces the one showing. It is drawn
// into the picture by the engine, so it shows in the window and in full
// screen alike, and never over the skin of a medium without a picture.
#pragma once

#include "Entities.h"

#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TPlayer;

// How long a text stays.
inline constexpr int OnScreenTextMs = 1500;

// The language table's text for a key, if it has one.
using TOnScreenWords = std::function<std::optional<std::string>(std::string_view)>;

// The text a command gives once it has run, from the registry as the
// command left it; empty for commands that show nothing.
std::string OnScreenTextFor(std::string_view Link, TEntityManager& Entities, const TOnScreenWords& Words);
// The language table's text for Key with its "%s" filled, else English's.
std::string OnScreenWords(const TOnScreenWords& Words, const char* Key, const char* English, const std::string& Value = {});

class TOnScreenDisplay {
public:
    // Player gives the engine that plays, or none.
    TOnScreenDisplay(TEntityManager& Entities, std::function<TPlayer*()> Player, TOnScreenWords Words);
    ~TOnScreenDisplay();
    TOnScreenDisplay(const TOnScreenDisplay&) = delete;
    TOnScreenDisplay& operator=(const TOnScreenDisplay&) = delete;

    // Shows Text over a loaded medium's picture for OnScreenTextMs.
    void Show(const std::string& Text);
    // A command ran: its text, if it has one.
    void AfterCommand(std::string_view Link);
    const TOnScreenWords& Words() const { return FWords; }

private:
    void Clear();

    TEntityManager& FEntities;
    std::function<TPlayer*()> FPlayer;
    TOnScreenWords FWords;
    QTimer FTimer;
};
