// What one load of a medium came to, told once on the main thread: the
// medium loaded (and later ended, or failed while playing), or it failed.
// The engine words the reason as a key of the language tables, so the
// application can say in the user's language what went wrong; the
// framework's own words go into the detail, for the trace and a second line.
#pragma once

#include <string>
#include <vector>

enum class TOutcomeKind {
    Loaded,             // the medium is open; playing may start
    Failed,             // nothing of it plays
    Ended,              // playback reached the end
    FailedWhilePlaying, // playback stopped on an error
};

// Language keys of the reasons; each text takes the file name for "%s".
namespace LoadReason {
inline constexpr const char* Failed = "Load.Failed";                // nothing more is known
inline constexpr const char* NotFound = "Load.NotFound";            // no such file
inline constexpr const char* NotMedia = "Load.NotMedia";            // empty, or no media at all
inline constexpr const char* Unreadable = "Load.Unreadable";        // gone, or not ours to read
inline constexpr const char* NoAnswer = "Load.NoAnswer";            // reading it never came back
inline constexpr const char* MissingDecoder = "Load.MissingDecoder";// nothing here decodes it
inline constexpr const char* DiscUnplayable = "Load.DiscUnplayable";// a disc that cannot be played
inline constexpr const char* NoConnection = "Load.NoConnection";    // a stream's server cannot be reached
inline constexpr const char* PlayDecoder = "Play.DecoderFailed";    // decoding broke off
inline constexpr const char* PlayRead = "Play.ReadFailed";          // the file could no longer be read
inline constexpr const char* PlayOutput = "Play.OutputFailed";      // the sound or picture output failed
inline constexpr const char* PlayFailed = "Play.Failed";            // anything else
inline constexpr const char* StreamLost = "Play.StreamLost";        // a stream's connection dropped
}  // namespace LoadReason

struct TLoadOutcome {
    TOutcomeKind Kind = TOutcomeKind::Failed;
    std::string FileName;
    // A LoadReason key; empty for Loaded and Ended.
    std::string Reason;
    // The framework's or the failing step's own words; may be empty.
    std::string Detail;
    // Keys of streams no decoder took ("vidc=...", "audc=...", "ext=..."),
    // the first being the one a look-up asks for. A loaded medium may have
    // some too: it plays what it can.
    std::vector<std::string> MissingCodecs;
    // The title read from the medium's tags on the loading thread; empty
    // when the player should read it itself.
    std::string Title;
};
