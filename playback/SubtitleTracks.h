// The subtitles of the medium that plays: the files found beside it and the
// text streams inside it, one of them shown (or none), shifted by the user's
// offset. The graph asks for the text at each picture's time from its
// streaming thread and adds the cues of embedded streams as they arrive, so
// every member is safe to call from any thread and none of them waits for
// more than a lookup.
#pragma once

#include "Subtitles.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// How subtitle files are read: the charset of files that are not UTF-8
// (a Windows charset number) and the MicroDVD frame rate rule.
struct TSubtitleReading {
    int WindowsCharset = 204;
    TSubtitleTiming Timing;
};

class TAdvancedINIFile;
// How the settings say subtitle files are read ("Subtitles.Charset",
// "Subtitles.SetMicroDVDFPS", "Subtitles.MicroDVDFPS"); the defaults
// without a settings store.
TSubtitleReading SubtitleReadingFrom(TAdvancedINIFile* Settings);
// "Subtitles.Offset" (seconds, "0,00") in milliseconds.
int64_t SubtitleOffsetMs(TAdvancedINIFile* Settings);

class TSubtitleTracks {
public:
    // Reads each file (on the load's thread: the files sit beside the film
    // on the same disk) and keeps those with cues, in order; returns how many.
    int AddFiles(const std::vector<std::string>& Paths, const TSubtitleReading& Reading);
    // A text stream of the medium; returns its number for AddCue.
    int AddStream(const std::string& Name);
    // A cue of a stream, as its buffer passes; Markup is escaped already.
    void AddCue(int Stream, TSubtitleCue Cue);

    // The first track, when there is one; done once the medium has loaded.
    void ShowFirst();
    // The next track, after the last none; the name now shown, "" for none.
    std::string Next();
    // The name of the track shown, "" for none.
    std::string Shown() const;
    int Count() const;
    // Cues show this much later (negative: earlier).
    void SetOffsetMs(int64_t Offset);

    // The text shown at a stream time, in Pango markup; "" for none.
    std::string MarkupAt(int64_t StreamMs) const;
    // The same split by where it stands: a styled file's cues may stand at
    // the top, and be larger or smaller than the usual size (the first cue
    // of each place sets its size).
    struct TShownText {
        std::string Markup;  // at the bottom
        double RelativeSize = 1.0;
        std::string TopMarkup;
        double TopRelativeSize = 1.0;
        bool operator==(const TShownText&) const = default;
    };
    TShownText TextAt(int64_t StreamMs) const;

private:
    struct TTrack {
        std::string Name;
        TSubtitleCues Cues{{}};
        int Stream = -1;  // the stream's number; -1 for a file
    };
    mutable std::mutex FLock;
    std::vector<TTrack> FTracks;
    int FStreams = 0;
    int FShown = -1;
    int64_t FOffset = 0;
};

// How subtitles look: the font family, its size as the user set it (16 is
// a usual size for a PAL picture) and the colour as 0xRRGGBB.
struct TSubtitleLook {
    std::string Font = "Sans";
    int Size = 16;
    uint32_t Rgb = 0xFFFF00;
};
// The look from the settings' words: "Subtitles.Color" is a Windows colour
// value (0x00BBGGRR: 65535 is yellow); sizes beyond 4..72 take the nearest.
TSubtitleLook SubtitleLookFrom(const std::string& Font, int Size, uint32_t WindowsColor);
// The font's pixel size in a picture Height lines tall: the text keeps its
// share of the picture at every picture size (a size of 16 is about a
// twelfth of the height); never below 8 pixels.
int SubtitlePixelSize(int Size, int Height);
// The on-screen display's pixel size for a picture Height lines tall.
int OnScreenPixelSize(int Height);
