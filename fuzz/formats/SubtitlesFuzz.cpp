// Feeds arbitrary bytes to the subtitle reader: the charset decision and
// conversion, then the format detection and parsers, both on the converted
// text and on the raw bytes. Every cue must keep its promises (times in
// order and in range, markup that is valid UTF-8 and well-formed), and the
// lookup must agree with them.
#include "SubtitleText.h"
#include "Subtitles.h"
#include "TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void Check(bool Condition)
{
    if (!Condition)
        __builtin_trap();
}

// Tags nest and close in order, "&" starts one of the five escapes, no
// bare ">" in text.
void CheckMarkup(const std::string& Markup)
{
    Check(IsValidUtf8(Markup));
    std::vector<std::string> Open;
    size_t At = 0;
    while (At < Markup.size()) {
        const char C = Markup[At];
        if (C == '<') {
            const size_t Close = Markup.find('>', At);
            Check(Close != std::string::npos);
            std::string Tag = Markup.substr(At + 1, Close - At - 1);
            Check(!Tag.empty());
            if (Tag[0] == '/') {
                Check(!Open.empty() && Open.back() == Tag.substr(1));
                Open.pop_back();
            } else {
                Check(Tag.find('<') == std::string::npos && Tag.back() != '/');
                Open.push_back(Tag.substr(0, Tag.find(' ')));
            }
            At = Close + 1;
        } else if (C == '&') {
            bool Known = false;
            for (const char* Entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"})
                Known = Known || Markup.compare(At, std::char_traits<char>::length(Entity), Entity) == 0;
            Check(Known);
            ++At;
        } else {
            Check(C != '>');
            ++At;
        }
    }
    Check(Open.empty());
}

void CheckCues(const std::vector<TSubtitleCue>& Cues)
{
    for (size_t I = 0; I < Cues.size(); ++I) {
        Check(Cues[I].StartMs >= 0 && Cues[I].EndMs > Cues[I].StartMs && Cues[I].EndMs <= MaxSubtitleMs);
        Check(I == 0 || Cues[I - 1].StartMs <= Cues[I].StartMs);
        Check(Cues[I].Alignment >= 1 && Cues[I].Alignment <= 9);
        Check(Cues[I].RelativeSize >= 0.1 && Cues[I].RelativeSize <= 10);
        CheckMarkup(Cues[I].Markup);
    }
    const TSubtitleCues Lookup(Cues);
    Check(Lookup.size() == Cues.size());
    for (size_t I = 0; I < Cues.size() && I < 16; ++I) {
        Check(!Lookup.MarkupAt(Cues[I].StartMs).empty());
        Lookup.MarkupAt(Cues[I].EndMs);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1)
        return 0;
    // The first byte picks the charset setting and the MicroDVD rate rule.
    static constexpr int Charsets[] = {0, 204, 128, 134, 238, 255, 222, 7};
    const int Charset = Charsets[Data[0] & 7];
    TSubtitleTiming Timing;
    Timing.UseSettingFps = (Data[0] & 8) != 0;
    Timing.FilmFps = (Data[0] & 16) ? 23.976 : 0;
    Timing.SettingFps = (Data[0] & 32) ? 0.001 : 25;
    const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);

    const std::string Utf8 = SubtitleBytesToUtf8(Bytes, Charset);
    Check(IsValidUtf8(Utf8));
    DetectSubtitleFormat(Utf8);
    CheckCues(ParseSubtitles(Utf8, Timing));
    CheckCues(ParseSubtitles(Bytes, Timing));
    return 0;
}
