// A long film starts where the user left it. Wherever playback of a medium
// ends without finishing it (a pause or stop, another file, next or
// previous, the player quitting or told to end by a signal) its position
// is kept in the resume store beside the settings; the next load of the
// same file seeks there and says so on the on-screen display ("Resumed at
// 1:10:00"; the trace has it for media that carry no text), and
// "Player.StartOver" goes back to the beginning instead. Positions in the
// first or last half minute, and media shorter than three minutes, are not
// kept: a finished film starts from the top. A disc keeps its title and the
// time in it. The store is saved within a few seconds of each change and at
// the end, so a killed player loses only the last seconds. The setting
// "Player.Resume" turns all of it off.
#pragma once

#include "Entities.h"
#include "ResumeStore.h"

#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class TAdvancedINIFile;
class TPlayer;

// How often the playing position is taken and a changed store written.
inline constexpr int ResumeSaveIntervalMs = 5000;

// The store's key of a loaded medium: a file by its path and size, a disc
// by its folder and the size of the file the playlist names. None for
// what has no size to read (an address, a file gone).
struct TResumeKey {
    std::string Path;
    uint64_t Size = 0;
    bool Disc = false;
};
std::optional<TResumeKey> ResumeKeyOf(const std::string& FileName);

class TResumePlayback {
public:
    using TFindText = std::function<std::optional<std::string>(std::string_view)>;

    // ShowNote puts a short text over the picture (it may do nothing).
    TResumePlayback(TEntityManager& Entities, TAdvancedINIFile& Settings, std::string StorePath,
                    std::function<TPlayer*()> Player, TFindText Words,
                    std::function<void(const std::string&)> ShowNote);
    // Removes "Player.StartOver". Does not save: Save does, at the end.
    ~TResumePlayback();
    TResumePlayback(const TResumePlayback&) = delete;
    TResumePlayback& operator=(const TResumePlayback&) = delete;

    // A medium has loaded and plays: it goes on from where it was left.
    void Started(TPlayer& Player);
    // The medium is about to be closed: where it stands is kept, or
    // forgotten when that is near either end.
    void Closing(TPlayer& Player);
    // The medium played to its end: it starts from the top next time.
    void Ended();
    // Takes the playing position and writes the store if it changed; the
    // timer calls it every ResumeSaveIntervalMs.
    void Tick();
    // Writes the store if it changed.
    bool Save();

    const TResumeStore& Store() const { return FStore; }
    const std::string& StorePath() const { return FStorePath; }

private:
    bool Enabled() const;
    void Capture(TPlayer& Player);
    // "Player.Play" changed: a pause (a stop among them) is a place the
    // user left the film at.
    void OnPlayState(TEntityHolder* Sender);
    void OnStartOver(TEntityHolder* Sender);

    TEntityManager& FEntities;
    TAdvancedINIFile& FSettings;
    std::string FStorePath;
    std::function<TPlayer*()> FPlayer;
    TFindText FWords;
    std::function<void(const std::string&)> FShowNote;
    TResumeStore FStore;
    // The medium playing, while its position is worth taking.
    std::optional<TResumeKey> FCurrent;
    std::string FCurrentFile;
    // Ticks since it started: the first one may still see the position
    // from before the seek to the kept one.
    int FTicks = 0;
    QTimer FTimer;
};
