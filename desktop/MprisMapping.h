// What the desktop's media controls (MPRIS) see of the player and how their
// requests become the player's own values: volume, times, repeat, playback
// state, track metadata and the addresses of files to open. Plain values in,
// plain values out, so the rules are tested without a bus or a player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// "Audio.Volume" 0..100 as the desktop's 0.0..1.0.
double MprisVolume(int64_t Volume);
// The desktop's volume as "Audio.Volume": rounded, negative counts as 0 and
// anything above 1.0 as 100 (the player cannot amplify). None for NaN.
std::optional<int64_t> VolumeFromMpris(double Volume);

// Media time (100 ns units) as the desktop's microseconds, and back; the
// way back saturates instead of overflowing.
int64_t MicrosecondsFromMediaTime(int64_t Time);
int64_t MediaTimeFromMicroseconds(int64_t Microseconds);

// "PlayList.Repeat" as a loop status: "Playlist" when on, "None" when off.
std::string LoopStatusFromRepeat(int64_t Repeat);
// The repeat value a loop status asks for; none for "Track" (the playlist
// repeats only as a whole) and for anything that is no loop status.
std::optional<int64_t> RepeatFromLoopStatus(std::string_view Status);

// "Stopped" with no medium loaded or after a stop, else "Playing" or "Paused".
std::string PlaybackStatus(bool Loaded, bool Playing, bool Stopped);

// Where a relative seek ends: at Target, or past the end of the medium,
// where the desktop expects the next track instead. Before the start is the
// start.
struct TSeekTarget {
    bool Next = false;
    int64_t Microseconds = 0;
};
TSeekTarget MprisSeekTarget(int64_t Position, int64_t Offset, int64_t Length);
// An absolute position is taken only inside the medium (0..Length).
bool MprisPositionValid(int64_t Position, int64_t Length);

// Whether Next and Previous would change the track: inside the list, or
// anywhere in it while the list repeats.
bool MprisCanGoNext(int32_t Current, int32_t Count, bool Repeat);
bool MprisCanGoPrevious(int32_t Current, int32_t Count, bool Repeat);

// A position that did not come from playing on: a seek, by whoever asked
// for it. Elapsed is the media time that passed since Last was seen.
bool IsPositionJump(int64_t Last, int64_t Elapsed, bool Playing, int64_t Now);

// The track the desktop is shown, from what the registry and the file's
// tags hold.
struct TTrackValues {
    int64_t Serial = 0;        // counts the media loaded in this run
    std::string FileName;      // the playing entry's path or address; empty when nothing is loaded
    std::string PlayerTitle;   // "Player.Title"
    std::string TagTitle;
    std::string TagArtist;
    std::string TagAlbum;
    int64_t Duration = 0;      // 100 ns units
};

struct TMprisMetadata {
    std::string TrackId;   // a D-Bus object path
    std::string Title;
    std::vector<std::string> Artists;
    std::string Album;
    int64_t Length = 0;    // microseconds; 0 when unknown
    std::string Url;

    bool operator==(const TMprisMetadata&) const = default;
};

// The object path naming the Serial-th medium, and the one that names none.
std::string MprisTrackId(int64_t Serial);
constexpr std::string_view MprisNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The title is the tag's title, else the player's title, else the file
// name; nothing loaded is the "no track" id with no other field.
TMprisMetadata MprisMetadataFrom(const TTrackValues& Values);

// A local absolute path as a file:// address, every byte but the unreserved
// ones and "/" percent-encoded; addresses stay as they are.
std::string FileUriFromPath(std::string_view Path);
// The local path an address to open names: an absolute path as it is, or a
// file:// address (no host or "localhost") percent-decoded. None for other
// schemes, relative paths, malformed escapes and zero bytes, plain or encoded.
std::optional<std::string> LocalPathFromUri(std::string_view Uri);
// What an address to open plays: a network stream's address ("http://",
// "https://") as it is, else the local path LocalPathFromUri gives. None
// for anything else.
std::optional<std::string> PlayableFromUri(std::string_view Uri);
