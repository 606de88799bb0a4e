/*
 * Checks the conversions between the player's values and the MPRIS desktop interface. Volume is a
 * percent against a 0–1 fraction, and media time counts tenths of a microsecond against
 * microseconds. Repeat maps to a loop status, play flags to a status name, seeks to a clamped
 * target or a move to the next track, and playlist places to whether next or previous exists.
 * Position jumps, track metadata, and file addresses in both directions are covered too. Each test
 * feeds edge values (negatives, NaN, infinity, int64 limits, bad percent escapes) and compares
 * them with fixed results.
 */
#include "MprisMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MprisMapping, VolumeBothWays)
{
    struct Case {
        int64_t Volume;
        double Mpris;
    };
    // Percent to fraction is capped: 130 gives 1.0 and -5 gives 0.0 rather than values outside
    // 0..1.
    for (const Case& C : {Case{0, 0.0}, Case{50, 0.5}, Case{100, 1.0}, Case{7, 0.07}, Case{130, 1.0}, Case{-5, 0.0}})
        EXPECT_DOUBLE_EQ(MprisVolume(C.Volume), C.Mpris) << C.Volume;

    struct Back {
        double Mpris;
        int64_t Volume;
    };
    // Fraction to percent rounds to the nearest: 0.004×100 = 0.4 gives 0, 0.006 gives 1 and 0.333
    // gives 33. Out-of-range values and infinity clamp to 0 or 100.
    for (const Back& C : {Back{0.5, 50}, Back{0.0, 0}, Back{1.0, 100}, Back{0.004, 0}, Back{0.006, 1}, Back{0.333, 33},
                          Back{-0.2, 0}, Back{1.7, 100}, Back{std::numeric_limits<double>::infinity(), 100}})
        EXPECT_EQ(VolumeFromMpris(C.Mpris), C.Volume) << C.Mpris;
    // NaN gives no volume at all (the result tests false), so no request can turn it into a
    // number.
    EXPECT_FALSE(VolumeFromMpris(std::nan("")));
    // Every percent must survive the round trip even where the fraction is not exact in binary,
    // e.g. 7 to 0.07 and back to 7.
    for (int64_t Volume = 0; Volume <= 100; ++Volume)
        ASSERT_EQ(VolumeFromMpris(MprisVolume(Volume)), Volume);
}

TEST(MprisMapping, TimesInMicroseconds)
{
    EXPECT_EQ(MicrosecondsFromMediaTime(10'000'000), 1'000'000);
    // Ten media units make a microsecond, so 25 / 10 = 2.5 is cut to 2.
    EXPECT_EQ(MicrosecondsFromMediaTime(25), 2);  // a fraction of a microsecond is dropped
    EXPECT_EQ(MediaTimeFromMicroseconds(2'000'000), 20'000'000);
    // Negative microseconds keep their sign: -3 × 10 = -30.
    EXPECT_EQ(MediaTimeFromMicroseconds(-3), -30);
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    // Max × 10 would overflow, so the result stops at the largest multiple of ten not above Max;
    // the negative side mirrors it.
    EXPECT_EQ(MediaTimeFromMicroseconds(Max), Max / 10 * 10);
    EXPECT_EQ(MediaTimeFromMicroseconds(-Max), -(Max / 10 * 10));
}

TEST(MprisMapping, LoopStatusAndRepeat)
{
    EXPECT_EQ(LoopStatusFromRepeat(0), "None");
    EXPECT_EQ(LoopStatusFromRepeat(1), "Playlist");
    EXPECT_EQ(RepeatFromLoopStatus("None"), 0);
    EXPECT_EQ(RepeatFromLoopStatus("Playlist"), 1);
    // One track over and over is not something the playlist can do.
    EXPECT_FALSE(RepeatFromLoopStatus("Track"));
    // Names match with their case: "playlist" is refused like an unknown name.
    EXPECT_FALSE(RepeatFromLoopStatus("playlist"));
    EXPECT_FALSE(RepeatFromLoopStatus(""));
}

TEST(MprisMapping, PlaybackStatus)
{
    // With the first flag false the answer is Stopped whatever the second says. With it true the
    // second picks Playing or Paused, and the third flag forces Stopped.
    EXPECT_EQ(PlaybackStatus(false, false, false), "Stopped");
    EXPECT_EQ(PlaybackStatus(false, true, false), "Stopped");
    EXPECT_EQ(PlaybackStatus(true, true, false), "Playing");
    EXPECT_EQ(PlaybackStatus(true, false, false), "Paused");
    EXPECT_EQ(PlaybackStatus(true, false, true), "Stopped");
}

TEST(MprisMapping, SeekTargets)
{
    constexpr int64_t S = 1'000'000;
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    struct Case {
        int64_t Position, Offset, Length;
        bool Next;
        int64_t Target;
    };
    // Target = position + offset in microseconds. Below 0 it becomes 0, and exactly Length stays
    // inside, but past it Next is set: 2 s + 1 s + 1 µs > 3 s. 1 s + Max must not wrap around, and
    // Length 0 means no upper bound, so 1 s + 10 s gives 11 s.
    for (const Case& C : {
             Case{1 * S, 1 * S, 3 * S, false, 2 * S},
             Case{1 * S, -5 * S, 3 * S, false, 0},          // before the start is the start
             Case{2 * S, 1 * S, 3 * S, false, 3 * S},       // the very end is still inside
             Case{2 * S, 1 * S + 1, 3 * S, true, 0},        // past it the desktop expects the next track
             Case{1 * S, Max, 3 * S, true, 0},              // no overflow
             Case{-1, -Max, 3 * S, false, 0},
             Case{1 * S, 10 * S, 0, false, 11 * S},         // length unknown: taken as asked
         }) {
        const TSeekTarget Target = MprisSeekTarget(C.Position, C.Offset, C.Length);
        EXPECT_EQ(Target.Next, C.Next) << C.Position << " " << C.Offset;
        // Microseconds is compared only when no move to the next track is asked for.
        if (!C.Next) {
            EXPECT_EQ(Target.Microseconds, C.Target) << C.Position << " " << C.Offset;
        }
    }
    // A position is valid from 0 through the length, both ends included.
    EXPECT_TRUE(MprisPositionValid(0, 3 * S));
    EXPECT_TRUE(MprisPositionValid(3 * S, 3 * S));
    EXPECT_FALSE(MprisPositionValid(3 * S + 1, 3 * S));
    EXPECT_FALSE(MprisPositionValid(-1, 3 * S));
}

TEST(MprisMapping, NextAndPreviousExist)
{
    struct Case {
        int32_t Current, Count;
        bool Repeat, Next, Previous;
    };
    // Current -1 means nothing has played yet. An empty list has neither direction, and next needs
    // a later entry or repeat, previous an earlier entry or repeat; with repeat even a single
    // entry has both.
    for (const Case& C : {
             Case{-1, 0, false, false, false}, Case{-1, 0, true, false, false},  // an empty list never moves
             Case{-1, 2, false, true, false},                                    // nothing played yet: the first is next
             Case{0, 2, false, true, false}, Case{1, 2, false, false, true},
             Case{1, 2, true, true, true}, Case{0, 1, true, true, true}, Case{0, 1, false, false, false},
         }) {
        EXPECT_EQ(MprisCanGoNext(C.Current, C.Count, C.Repeat), C.Next) << C.Current << "/" << C.Count << " " << C.Repeat;
        EXPECT_EQ(MprisCanGoPrevious(C.Current, C.Count, C.Repeat), C.Previous)
            << C.Current << "/" << C.Count << " " << C.Repeat;
    }
}

TEST(MprisMapping, PositionJumps)
{
    // Here S is a media-time second of 10'000'000 units, not the microsecond one above.
    constexpr int64_t S = 10'000'000;
    // Playing on by the time that passed, or a little off it, is no jump.
    EXPECT_FALSE(IsPositionJump(2 * S, S / 10, true, 2 * S + S / 10));
    EXPECT_FALSE(IsPositionJump(2 * S, S / 10, true, 2 * S));       // a stalled moment
    EXPECT_FALSE(IsPositionJump(2 * S, 0, false, 2 * S));
    // Expected place is 2 s + 0.1 s while playing, so landing at 0 is a jump, as is 5 s on the
    // next line.
    EXPECT_TRUE(IsPositionJump(2 * S, S / 10, true, 0));            // back to the start
    EXPECT_TRUE(IsPositionJump(2 * S, S / 10, true, 5 * S));
    // Paused, time passing does not move the position.
    EXPECT_TRUE(IsPositionJump(1 * S, 3 * S, false, 4 * S));
    EXPECT_FALSE(IsPositionJump(1 * S, 3 * S, true, 4 * S));
}

TEST(MprisMapping, MetadataFromValues)
{
    // With no values at all there is the no-track id, an empty title and a length of 0.
    TTrackValues Nothing;
    const TMprisMetadata Empty = MprisMetadataFrom(Nothing);
    EXPECT_EQ(Empty.TrackId, MprisNoTrack);
    EXPECT_TRUE(Empty.Title.empty());
    EXPECT_EQ(Empty.Length, 0);

    TTrackValues Film;
    Film.Serial = 4;
    Film.FileName = "/media/Films/Big film.avi";
    Film.PlayerTitle = "-";  // before the player knows the title
    Film.Duration = 30'000'000;
    TMprisMetadata Data = MprisMetadataFrom(Film);
    EXPECT_EQ(Data.TrackId, "/org/valmora/Track/4");
    // With no tag title and only "-" from the player, the title is the file name after its last
    // slash.
    EXPECT_EQ(Data.Title, "Big film.avi");
    EXPECT_TRUE(Data.Artists.empty());
    // 30'000'000 media units / 10 = 3'000'000 µs.
    EXPECT_EQ(Data.Length, 3'000'000);
    EXPECT_EQ(Data.Url, "file:///media/Films/Big%20film.avi");

    Film.PlayerTitle = "Big film.avi";
    EXPECT_EQ(MprisMetadataFrom(Film).Title, "Big film.avi");

    TTrackValues Song = Film;
    Song.FileName = "/music/song.mp3";
    Song.PlayerTitle = "Band - Song";  // the player puts the artist in front
    Song.TagTitle = "Song";
    Song.TagArtist = "Band";
    Song.TagAlbum = "Record";
    Song.Duration = -1;
    Data = MprisMetadataFrom(Song);
    // The tag title wins over the player's "Band - Song", and the artist comes from the tag as a
    // one-element list.
    EXPECT_EQ(Data.Title, "Song");
    EXPECT_EQ(Data.Artists, std::vector<std::string>{"Band"});
    EXPECT_EQ(Data.Album, "Record");
    // A negative duration is shown as length 0.
    EXPECT_EQ(Data.Length, 0);

    TTrackValues Stream;
    Stream.FileName = "http://radio.example/stream";
    // A non-file address is kept as the URL, and its last path segment becomes the title.
    EXPECT_EQ(MprisMetadataFrom(Stream).Url, "http://radio.example/stream");
    EXPECT_EQ(MprisMetadataFrom(Stream).Title, "stream");
}

TEST(MprisMapping, LocalPathsFromAddresses)
{
    struct Case {
        const char* Uri;
        const char* Path;  // nullptr: refused
    };
    for (const Case& C : {
             Case{"/media/a b.mp3", "/media/a b.mp3"},
             Case{"file:///media/a%20b.mp3", "/media/a b.mp3"},
             Case{"file:///media/caf%C3%A9%2Bco.avi", "/media/caf\xC3\xA9+co.avi"},
             Case{"file:///media/100%25.avi", "/media/100%.avi"},
             Case{"file:///media/(live).avi", "/media/(live).avi"},
             Case{"file://localhost/media/a.avi", "/media/a.avi"},
             Case{"FILE://LocalHost/media/a.avi", "/media/a.avi"},
             Case{"file:/media/a.avi", "/media/a.avi"},
             Case{"file:///media/a.avi?start=3#x", "/media/a.avi"},
             Case{"file:///media/a%2", nullptr},
             Case{"file:///media/a%", nullptr},
             Case{"file:///media/a%zz.avi", nullptr},
             Case{"file:///media/a%00.avi", nullptr},  // a zero byte would cut the path short
             Case{"file://server/share/a.avi", nullptr},
             Case{"file://", nullptr},
             Case{"file:", nullptr},
             Case{"file:media/a.avi", nullptr},
             Case{"http://example.org/a.mp3", nullptr},
             Case{"dvd:///media/disc", nullptr},
             Case{"media/a.avi", nullptr},
             Case{"", nullptr},
         }) {
        const std::optional<std::string> Path = LocalPathFromUri(C.Uri);
        if (C.Path)
            EXPECT_EQ(Path, std::string(C.Path)) << C.Uri;
        else
            EXPECT_FALSE(Path) << C.Uri << " gave " << *Path;
    }
    using namespace std::string_view_literals;
    // The string_view literals keep the embedded NUL in their length, so a raw zero byte is
    // refused in a path and in a file address alike.
    EXPECT_FALSE(LocalPathFromUri("/media/a\0.avi"sv));
    EXPECT_FALSE(LocalPathFromUri("file:///media/a\0.avi"sv));
}

TEST(MprisMapping, PlayableAddressesAreStreamsAsTheyAreOrLocalFiles)
{
    // http and https in any case are kept byte for byte, escapes included, and file addresses are
    // decoded to paths. Plain paths stay, while http without a host and other schemes are refused.
    const std::pair<const char*, const char*> Cases[] = {
        {"http://127.0.0.1:8000/live.mp3", "http://127.0.0.1:8000/live.mp3"},
        {"HTTPS://example.org/a%20b.m3u8?x=1", "HTTPS://example.org/a%20b.m3u8?x=1"},
        {"file:///media/a%20b.mp3", "/media/a b.mp3"},
        {"/media/a.avi", "/media/a.avi"},
        {"http:///nohost", nullptr},
        {"ftp://example.org/a.mp3", nullptr},
        {"rtsp://example.org/a", nullptr},
    };
    for (const auto& [Uri, Playable] : Cases) {
        const std::optional<std::string> Got = PlayableFromUri(Uri);
        if (Playable)
            EXPECT_EQ(Got, std::string(Playable)) << Uri;
        else
            EXPECT_FALSE(Got) << Uri;
    }
    using namespace std::string_view_literals;
    EXPECT_FALSE(PlayableFromUri("http://host/a\0b"sv));
}

TEST(MprisMapping, FileAddressesRoundTrip)
{
    // -, _, . and ~ stay unescaped, and so do the slashes.
    EXPECT_EQ(FileUriFromPath("/a/b-c_d.~e"), "file:///a/b-c_d.~e");
    // #, space, (, ), % and ? become %23, %20, %28, %29, %25 and %3F.
    EXPECT_EQ(FileUriFromPath("/a/#1 (x)%?.avi"), "file:///a/%231%20%28x%29%25%3F.avi");
    // Text that already has its own scheme passes unchanged.
    EXPECT_EQ(FileUriFromPath("dvd:///disc"), "dvd:///disc");
    // Each path, including UTF-8 names, a newline and the root, must come back byte for byte from
    // its own address.
    for (const char* Path : {"/media/a b.mp3", "/m/#1 (x)%?.avi", "/m/\xD0\x9F\xD0\xB5\xD1\x81\xD0\xBD\xD1\x8F.mp3",
                             "/m/a\nb", "/"})
        EXPECT_EQ(LocalPathFromUri(FileUriFromPath(Path)), std::string(Path)) << Path;
}
