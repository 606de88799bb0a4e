// The player on the session bus as "org.mpris.MediaPlayer2.valmora", so that
// media keys, the panel's media controls and tools such as playerctl drive
// it. Like a skin, it reaches the player only through link names: requests
// execute or write them, the published state is read from them, and their
// observers send the desktop its change signals. Without a session bus the
// player runs as before, unpublished.
#pragma once

#include "MprisMapping.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TEntityManager;
class TEntityHolder;
class TEntity;
class TPlayList;

// The bus-free half: what the desktop may ask and see, on the registry.
class TMprisPlayer {
public:
    // The properties of the Player interface that change by themselves
    // (Position changes all the time and is only read, and told by Seeked).
    struct TState {
        std::string PlaybackStatus = "Stopped";
        std::string LoopStatus = "None";
        bool Shuffle = false;
        double Volume = 0;
        double Rate = 1;
        TMprisMetadata Metadata;
        bool CanGoNext = false;
        bool CanGoPrevious = false;
        bool CanPlay = false;
        bool CanPause = false;
        bool CanSeek = false;
    };
    // The tags of a file (artist, title, album); empty for anything else.
    using TTagReader = std::function<void(const std::string& FileName, TTrackValues& Values)>;

    // Without a tag reader, MPEG audio tags of local files are read.
    explicit TMprisPlayer(TEntityManager& Entities, TTagReader ReadTags = {});
    ~TMprisPlayer();
    TMprisPlayer(const TMprisPlayer&) = delete;
    TMprisPlayer& operator=(const TMprisPlayer&) = delete;

    void Raise();
    void Quit();
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    // Microseconds from the current position; past the end is Next.
    void Seek(int64_t Offset);
    // Taken only for the current track and inside the medium.
    void SetPosition(std::string_view TrackId, int64_t Position);
    // Replaces the playlist with the file and plays it; false, with nothing
    // changed, for anything but a local path or file:// address.
    bool OpenUri(std::string_view Uri);
    // False for a status the player cannot follow ("Track").
    bool SetLoopStatus(std::string_view Status);
    // On shuffles the playlist; off keeps the order it has.
    void SetShuffle(bool Shuffle);
    void SetVolume(double Volume);
    // A rate of 0 pauses; others play at that speed (within the player's
    // slowest and fastest).
    void SetRate(double Rate);

    TState State();
    // Microseconds into the medium; 0 with nothing loaded.
    int64_t Position();

    // The state and the names of its properties that changed since the
    // last call; called only when something did.
    std::function<void(const TState& State, const std::vector<std::string>& Changed)> OnChanged;
    // The position after a seek, whoever asked for it (microseconds).
    std::function<void(int64_t Position)> OnSeeked;

private:
    bool Loaded();
    TPlayList* PlayList();
    int64_t Duration();
    TMprisMetadata Metadata();
    void SeekToMicroseconds(int64_t Position);
    void Refresh(TEntityHolder* Sender = nullptr);
    void PositionChanged(TEntityHolder* Sender);

    TEntityManager& FEntities;
    TTagReader FReadTags;
    TState FLast;
    bool FStopped = false;
    // The engine whose medium is shown and the file it was created for.
    // Every engine is seen gone before the next one registers, so one file
    // played twice in a row is two tracks.
    struct TTrackKey {
        const TEntity* Player = nullptr;
        std::string FileName;
    };
    TTrackKey FTrack;
    TTrackValues FTrackValues;
    int64_t FSerial = 0;
    // The last position seen and when, to tell a seek from playing on.
    const TEntity* FSeekEntity = nullptr;
    int64_t FLastPosition = 0;
    bool FLastPlaying = false;
    std::chrono::steady_clock::time_point FLastSeen;
    bool FPositionKnown = false;
};

// The names of the properties whose values differ between two states.
std::vector<std::string> ChangedMprisProperties(const TMprisPlayer::TState& Old, const TMprisPlayer::TState& New);

class TMprisBusObject;

// The D-Bus half: the service name and the object with the root and Player
// interfaces, created once by the application and owned by it.
class TMprisService {
public:
    static constexpr std::string_view ServiceName = "org.mpris.MediaPlayer2.valmora";

    explicit TMprisService(TEntityManager& Entities);
    // Leaves the bus before the registry's names go.
    ~TMprisService();
    TMprisService(const TMprisService&) = delete;
    TMprisService& operator=(const TMprisService&) = delete;

    // The name taken on the bus; empty when not published.
    const std::string& PublishedName() const { return FPublishedName; }

private:
    // Sends what differs between the last state sent and the latest one.
    void SendChanges();

    TMprisPlayer FPlayer;
    std::unique_ptr<TMprisBusObject> FObject;
    std::string FPublishedName;
    // Changes are sent once per turn of the event loop: loading a file
    // passes through several states the desktop need not see.
    TMprisPlayer::TState FSent;
    TMprisPlayer::TState FLatest;
    bool FSendPosted = false;
};
