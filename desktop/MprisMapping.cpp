/*
 * Converts between the player's own values and what the desktop's MPRIS clients see, and back.
 * Volume maps 0..100 onto 0.0..1.0. Media time in 100 ns units maps to microseconds. The repeat
 * value maps to a loop status. A track's registry and tag values become one metadata record. The
 * seek and navigation helpers turn a client's request, together with the player's position, length
 * and list index, into a decision without touching the player. The address helpers encode local
 * paths as file URIs and turn incoming addresses back into paths or stream addresses.
 */
#include "MprisMapping.h"

#include "Paths.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

double MprisVolume(int64_t Volume)
{
    // The clamp comes first, so a registry value out of range never leaves 0.0..1.0: 150 gives
    // 1.0, 37 gives 0.37.
    return static_cast<double>(std::clamp<int64_t>(Volume, 0, 100)) / 100.0;
}

std::optional<int64_t> VolumeFromMpris(double Volume)
{
    if (std::isnan(Volume))
        return std::nullopt;
    // lround rounds halves away from zero: 0.375 scales to 37.5 and gives 38, while 0.004 gives 0.
    return static_cast<int64_t>(std::lround(std::clamp(Volume, 0.0, 1.0) * 100.0));
}

int64_t MicrosecondsFromMediaTime(int64_t Time)
{
    // Integer division truncates toward zero: 15 units (1.5 µs) give 1, and -15 give -1.
    return Time / 10;
}

int64_t MediaTimeFromMicroseconds(int64_t Microseconds)
{
    constexpr int64_t Limit = std::numeric_limits<int64_t>::max() / 10;
    // Inputs beyond ±(max/10) saturate at the limit before the multiplication, so the product
    // cannot overflow.
    return std::clamp(Microseconds, -Limit, Limit) * 10;
}

std::string LoopStatusFromRepeat(int64_t Repeat)
{
    // Any positive value counts as on; 0 and negative values count as off.
    return Repeat > 0 ? "Playlist" : "None";
}

std::optional<int64_t> RepeatFromLoopStatus(std::string_view Status)
{
    // The comparison is case-sensitive, so "none" or "Track" fall through to no value.
    if (Status == "None")
        return 0;
    if (Status == "Playlist")
        return 1;
    return std::nullopt;
}

std::string PlaybackStatus(bool Loaded, bool Playing, bool Stopped)
{
    // Stopped outranks Playing, so an unloaded player reports "Stopped" even when Playing is set.
    if (!Loaded || Stopped)
        return "Stopped";
    return Playing ? "Playing" : "Paused";
}

TSeekTarget MprisSeekTarget(int64_t Position, int64_t Offset, int64_t Length)
{
    int64_t Target = 0;
    // On overflow the sum saturates: a large forward offset becomes max, which then counts as past
    // any known end. Example: Position 5000000, Offset 3000000 and Length 7000000 give 8000000 >
    // Length, so {true, 0}. Position 2000000 and Offset -5000000 give {false, 0}.
    if (__builtin_add_overflow(Position, Offset, &Target))
        Target = Offset > 0 ? std::numeric_limits<int64_t>::max() : 0;
    // A Length of 0 or less means the length is unknown, so no seek turns into a jump to the next
    // track. A target exactly at Length stays a seek.
    if (Length > 0 && Target > Length)
        return {true, 0};
    return {false, std::max<int64_t>(Target, 0)};
}

bool MprisPositionValid(int64_t Position, int64_t Length)
{
    // A negative Length rejects every position; a Length of 0 accepts only 0.
    return Position >= 0 && Position <= Length;
}

bool MprisCanGoNext(int32_t Current, int32_t Count, bool Repeat)
{
    // Widening to 64 bits keeps Current + 1 from overflowing at INT32_MAX. Current 4 with Count 5
    // gives 5 < 5, so there is no next track without repeat.
    return Count > 0 && (Repeat || static_cast<int64_t>(Current) + 1 < Count);
}

bool MprisCanGoPrevious(int32_t Current, int32_t Count, bool Repeat)
{
    // With repeat on, a non-empty list allows Previous even from index 0; Current is not checked
    // against Count.
    return Count > 0 && (Repeat || Current > 0);
}

bool IsPositionJump(int64_t Last, int64_t Elapsed, bool Playing, int64_t Now)
{
    // A second either way: playback that stalls for a moment or a clock
    // tick that comes late is no seek.
    constexpr int64_t Tolerance = 10'000'000;
    // Example: Last 50000000, Elapsed 20000000 and Playing give Expected 70000000. Now 75000000 is
    // within tolerance, while 85000000 is a jump. While paused, Expected stays at Last.
    const int64_t Expected = Playing ? Last + Elapsed : Last;
    return Now > Expected + Tolerance || Now < Expected - Tolerance;
}

std::string MprisTrackId(int64_t Serial)
{
    // Distinct serials give distinct object paths, so a client sees a new track on each new
    // serial.
    return "/org/valmora/Track/" + std::to_string(Serial);
}

TMprisMetadata MprisMetadataFrom(const TTrackValues& Values)
{
    TMprisMetadata Data;
    // With nothing loaded, only TrackId is set; Length stays 0 and Url stays empty.
    if (Values.FileName.empty()) {
        Data.TrackId = MprisNoTrack;
        return Data;
    }
    Data.TrackId = MprisTrackId(Values.Serial);
    // "-" is what the player shows before it knows the medium's title.
    if (!Values.TagTitle.empty())
        Data.Title = Values.TagTitle;
    else if (!Values.PlayerTitle.empty() && Values.PlayerTitle != "-")
        Data.Title = Values.PlayerTitle;
    else
        Data.Title = std::string(ExtractFileName(Values.FileName));
    // Artists stays empty without a tag artist; there is no fallback here.
    if (!Values.TagArtist.empty())
        Data.Artists.push_back(Values.TagArtist);
    Data.Album = Values.TagAlbum;
    // A negative duration becomes 0, the value that stands for an unknown length.
    Data.Length = std::max<int64_t>(0, MicrosecondsFromMediaTime(Values.Duration));
    // A stream address does not start with '/', so it is passed through unchanged.
    Data.Url = FileUriFromPath(Values.FileName);
    return Data;
}

namespace {

bool IsUnreserved(unsigned char C)
{
    // These are the unreserved characters of RFC 3986, which never need escaping.
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '-' || C == '.' ||
           C == '_' || C == '~';
}

}  // namespace

std::string FileUriFromPath(std::string_view Path)
{
    // Relative paths and addresses are returned unchanged.
    if (Path.empty() || Path.front() != '/')
        return std::string(Path);
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Uri = "file://";
    for (const char Ch : Path) {
        const auto C = static_cast<unsigned char>(Ch);
        if (IsUnreserved(C) || C == '/') {
            Uri += Ch;
        } else {
            Uri += '%';
            // The high nibble comes first, then the low one: a space becomes "%20", and the UTF-8
            // bytes of a character are escaped one by one.
            Uri += Digits[C >> 4];
            Uri += Digits[C & 15];
        }
    }
    return Uri;
}

std::optional<std::string> PlayableFromUri(std::string_view Uri)
{
    // The stream check comes first, so a stream address never meets the file-URI rules below.
    if (IsStreamAddress(Uri))
        return std::string(Uri);
    return LocalPathFromUri(Uri);
}

std::optional<std::string> LocalPathFromUri(std::string_view Uri)
{
    // A zero byte would cut the path short wherever it is passed on.
    if (Uri.find('\0') != std::string_view::npos)
        return std::nullopt;
    // An absolute path is taken as it is, without decoding, so a literal "%20" in it stays in the
    // name.
    if (!Uri.empty() && Uri.front() == '/')
        return std::string(Uri);
    constexpr std::string_view Scheme = "file:";
    if (Uri.size() < Scheme.size() || !SameText(Uri.substr(0, Scheme.size()), Scheme))
        return std::nullopt;
    std::string_view Rest = Uri.substr(Scheme.size());
    if (Rest.starts_with("//")) {
        Rest.remove_prefix(2);
        const size_t Slash = Rest.find('/');
        if (Slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view Host = Rest.substr(0, Slash);
        // Files of another machine are not ours to open.
        if (!Host.empty() && !SameText(Host, "localhost"))
            return std::nullopt;
        Rest.remove_prefix(Slash);
    }
    if (Rest.empty() || Rest.front() != '/')
        return std::nullopt;
    // The query and fragment are cut before decoding, so an escaped "%3F" still decodes to '?'
    // inside the path.
    Rest = Rest.substr(0, Rest.find_first_of("?#"));
    std::string Path;
    Path.reserve(Rest.size());
    for (size_t I = 0; I < Rest.size(); ++I) {
        if (Rest[I] != '%') {
            Path += Rest[I];
            continue;
        }
        // Each '%' needs two characters after it: a trailing "%4" gives no value.
        if (I + 2 >= Rest.size())
            return std::nullopt;
        const int High = HexDigitValue(Rest[I + 1]);
        const int Low = HexDigitValue(Rest[I + 2]);
        // "%00" is refused because it would put a zero byte into the path.
        if (High < 0 || Low < 0 || (High == 0 && Low == 0))
            return std::nullopt;
        // "%C3%A9" adds the bytes 0xC3 and 0xA9, and "%2F" adds a '/'.
        Path += static_cast<char>(High * 16 + Low);
        I += 2;
    }
    return Path;
}
