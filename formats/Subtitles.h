// Subtitle files as timed Pango markup: SubRip, WebVTT, MicroDVD and
// SubStation Alpha (SSA/ASS) text read into a sorted cue list, the lookup
// of the text to show at a playback time, and the subtitle files that lie
// beside a film. Input is UTF-8 (SubtitleText.h converts the file's bytes);
// nothing here draws, and only FindSubtitleFiles touches the file system.
// Malformed lines are skipped: a bad file gives fewer cues, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TSubtitleFormat { Unknown, SubRip, WebVTT, MicroDVD, SubStationAlpha };

// The format of subtitle text by its content, never by its file name: a
// "WEBVTT" first line, a "[Script Info]" (or styles/events) section, a
// "{n}{m}" line, or a SubRip time line, whichever the first lines show.
TSubtitleFormat DetectSubtitleFormat(std::string_view Utf8Text);

// Times beyond this are clamped to it (a hundred thousand hours), so that
// no time text overflows.
constexpr int64_t MaxSubtitleMs = 100000LL * 3600 * 1000;

struct TSubtitleCue {
    int64_t StartMs = 0, EndMs = 0;  // EndMs > StartMs always
    // Pango markup, UTF-8, well-formed, text escaped (&amp; &lt; &gt;),
    // lines joined by "\n". A SubStation cue's style (colour, font family,
    // weight, slant, underline) is a <span> around the whole text.
    std::string Markup;
    // Where the cue sits, as the numeric keypad: 1-3 bottom, 4-6 middle,
    // 7-9 top (left, centre, right). Set by SubStation styles and by
    // "{\an8}"-style tags in any format.
    int Alignment = 2;
    // Font size against the usual subtitle size (1 = the default): a
    // SubStation style's size as a share of its script height, against the
    // format's own default of 20 on 288 lines. Only SubStation sets it.
    double RelativeSize = 1.0;
};

// How MicroDVD frame numbers become times: the setting's rate when
// UseSettingFps ("Subtitles.SetMicroDVDFPS" with "Subtitles.MicroDVDFPS"),
// otherwise the rate the file declares on its first line ("{1}{1}23.976")
// and failing that the film's own rate. A rate that is not a positive
// finite number is taken as 25.
struct TSubtitleTiming {
    double FilmFps = 0;
    bool UseSettingFps = true;
    double SettingFps = 25.0;
};

// Frame -> ms at the rate Timing gives when the file declares none,
// rounded, clamped to 0..MaxSubtitleMs.
int64_t MicroDVDFrameToMs(int64_t Frame, const TSubtitleTiming& Timing);
// The frame rate used for a file that declares DeclaredFps (0: none).
double MicroDVDFps(const TSubtitleTiming& Timing, double DeclaredFps = 0);

// All cues of the text, sorted by start (equal starts in file order); text
// of no known format gives none. MicroDVD cues with an empty end ("{10}{}")
// last 3 s, cut short where the next cue starts; other cues whose end is
// not after their start are dropped, as are cues with no text (the
// path of a SubStation drawing is not text).
std::vector<TSubtitleCue> ParseSubtitles(std::string_view Utf8Text, const TSubtitleTiming& Timing);

// The cue list during playback, in start order. A lookup is a binary search
// for the cues that start by the time and a descent of a tree of their
// latest ends, which skips every stretch that has ended: its cost grows
// with the log of the list and the cues found, so a cue that lasts the
// whole film costs nothing extra.
class TSubtitleCues {
public:
    TSubtitleCues() = default;
    // Cues in any order; those whose end is not after their start are left
    // out.
    explicit TSubtitleCues(std::vector<TSubtitleCue> Cues);

    // The markup of every cue with StartMs <= Ms < EndMs, in start order,
    // joined by "\n"; empty when none shows.
    std::string MarkupAt(int64_t Ms) const;
    // The cues showing at Ms, in start order.
    std::vector<const TSubtitleCue*> CuesAt(int64_t Ms) const;
    // A cue that arrives while playing, put in its place by start (after
    // cues with the same start). A cue whose end is not after its start is
    // ignored. Linear in the list: the tree of ends is built again.
    void Add(TSubtitleCue Cue);

    bool empty() const { return Cues.empty(); }
    size_t size() const { return Cues.size(); }
    const std::vector<TSubtitleCue>& All() const { return Cues; }

private:
    void RebuildEnds();
    void Collect(size_t Node, size_t Begin, size_t End, size_t Limit, int64_t Ms,
                 std::vector<const TSubtitleCue*>& Showing) const;

    std::vector<TSubtitleCue> Cues;
    // A complete binary tree over the cues (Leaves of them; leaves past the
    // last cue end at the earliest time there is): node 1 is the root, node
    // n has children 2n and 2n+1, each holds the latest end below it.
    size_t Leaves = 1;
    std::vector<int64_t> LatestEnd = std::vector<int64_t>(2, INT64_MIN);
};

// Subtitle files beside a local film: in its folder, named as the film
// without its extension, then an optional language tag, then .srt, .ass,
// .ssa, .vtt or .sub in any letter case ("film.srt", "film.en.srt",
// "film.pt-BR.ass"). Exact names come first, then the film's full name
// ("film.mkv.srt"), then tagged ones by tag (ignoring letter case), each
// group by extension in the order above.
// Only regular readable files; nothing for a path that is no local file.
std::vector<std::string> FindSubtitleFiles(const std::string& FilmPath);
