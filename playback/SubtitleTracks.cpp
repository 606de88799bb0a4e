/*
 * Reads subtitle files and the settings that govern them, keeps the medium's subtitle tracks
 * behind one mutex, and turns the user's look settings into font and on-screen sizes and colours.
 * AddFiles parses outside the lock and takes it only to splice the finished tracks in, so reading
 * a file never holds up the lookups; AddStream and AddCue fill embedded streams as their buffers
 * pass. ShowFirst, Next and both lookups work on the one shown index, and the lookups shift the
 * stream time back by the offset before asking the cues.
 */
#include "SubtitleTracks.h"

#include "MultiLog.h"
#include "Paths.h"
#include "Settings.h"
#include "SubtitleText.h"
#include "TextUtils.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {

// Subtitle files are text of a few hundred kilobytes; anything far larger
// is not one and is not read whole.
constexpr std::streamsize MaxSubtitleFile = 16 << 20;

bool ReadSmallFile(const std::string& Path, std::string& Bytes)
{
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return false;
    // The size comes from seeking to the end; tellg gives -1 when that fails, which the check
    // below refuses along with anything over 16 MiB, so a huge file is never loaded into memory.
    In.seekg(0, std::ios::end);
    const std::streamsize Size = In.tellg();
    if (Size < 0 || Size > MaxSubtitleFile)
        return false;
    // Back to the start before reading; the result is whether all Size bytes arrived.
    In.seekg(0);
    Bytes.resize(static_cast<size_t>(Size));
    return static_cast<bool>(In.read(Bytes.data(), Size));
}

}  // namespace

TSubtitleReading SubtitleReadingFrom(TAdvancedINIFile* Settings)
{
    TSubtitleReading Reading;
    if (!Settings)
        return Reading;
    // Text that is not a number falls back to these defaults, and the frame-rate rule counts as on
    // only for the exact text "1".
    Reading.WindowsCharset = static_cast<int>(DecimalFromText(Settings->ReadString("Subtitles.Charset"), 204));
    Reading.Timing.UseSettingFps = Settings->ReadString("Subtitles.SetMicroDVDFPS") == "1";
    Reading.Timing.SettingFps = DecimalFromText(Settings->ReadString("Subtitles.MicroDVDFPS"), 25.0);
    return Reading;
}

int64_t SubtitleOffsetMs(TAdvancedINIFile* Settings)
{
    // Without a settings store the offset is 0; otherwise the seconds are clamped and then
    // rounded, so 1.5 gives 1500 and 0.0004 gives 0.
    const double Seconds = Settings ? DecimalFromText(Settings->ReadString("Subtitles.Offset"), 0) : 0;
    // A day either way is more than any film needs.
    return static_cast<int64_t>(std::llround(std::clamp(Seconds, -86400.0, 86400.0) * 1000));
}

int TSubtitleTracks::AddFiles(const std::vector<std::string>& Paths, const TSubtitleReading& Reading)
{
    std::vector<TTrack> Read;
    for (const std::string& Path : Paths) {
        std::string Bytes;
        if (!ReadSmallFile(Path, Bytes)) {
            LogWrite("TSubtitleTracks:not read: " + Path);
            continue;
        }
        std::vector<TSubtitleCue> Cues =
            ParseSubtitles(SubtitleBytesToUtf8(Bytes, Reading.WindowsCharset), Reading.Timing);
        LogWrite("TSubtitleTracks:" + std::string(ExtractFileName(Path)) + ": " + std::to_string(Cues.size()) + " cues, "
                 + SubtitleCharsetFor(Bytes, Reading.WindowsCharset));
        // A file that parses to no cues is logged but not kept, so the returned count is only the
        // tracks actually added.
        if (Cues.empty())
            continue;
        TTrack Track;
        Track.Name = ExtractFileName(Path);
        Track.Cues = TSubtitleCues(std::move(Cues));
        Read.push_back(std::move(Track));
    }
    std::lock_guard Guard(FLock);
    // Files come before the medium's own streams.
    const auto FirstStream =
        std::find_if(FTracks.begin(), FTracks.end(), [](const TTrack& Track) { return Track.Stream >= 0; });
    // Inserting at the first stream track keeps earlier files first, then these in the order
    // given, then the streams; with no stream track yet this appends.
    FTracks.insert(FirstStream, std::make_move_iterator(Read.begin()), std::make_move_iterator(Read.end()));
    return static_cast<int>(Read.size());
}

int TSubtitleTracks::AddStream(const std::string& Name)
{
    std::lock_guard Guard(FLock);
    TTrack Track;
    Track.Name = Name;
    // Stream numbers count up from 0 and do not change when files are later inserted ahead of
    // them, which is why AddCue finds a track by its number rather than by its index.
    Track.Stream = FStreams++;
    const int Number = Track.Stream;
    FTracks.push_back(std::move(Track));
    return Number;
}

void TSubtitleTracks::AddCue(int Stream, TSubtitleCue Cue)
{
    std::lock_guard Guard(FLock);
    // A cue for a number that no track carries is dropped.
    for (TTrack& Track : FTracks)
        if (Track.Stream == Stream) {
            Track.Cues.Add(std::move(Cue));
            return;
        }
}

void TSubtitleTracks::ShowFirst()
{
    std::lock_guard Guard(FLock);
    FShown = FTracks.empty() ? -1 : 0;
}

std::string TSubtitleTracks::Next()
{
    std::lock_guard Guard(FLock);
    if (FTracks.empty())
        return {};
    // Cycles through the tracks and then none: with three tracks the shown index goes -1, 0, 1, 2,
    // -1. An empty list returns before this and leaves the index as it is.
    FShown = FShown + 1 >= static_cast<int>(FTracks.size()) ? -1 : FShown + 1;
    return FShown < 0 ? std::string() : FTracks[static_cast<size_t>(FShown)].Name;
}

std::string TSubtitleTracks::Shown() const
{
    std::lock_guard Guard(FLock);
    return FShown < 0 ? std::string() : FTracks[static_cast<size_t>(FShown)].Name;
}

int TSubtitleTracks::Count() const
{
    std::lock_guard Guard(FLock);
    return static_cast<int>(FTracks.size());
}

void TSubtitleTracks::SetOffsetMs(int64_t Offset)
{
    std::lock_guard Guard(FLock);
    FOffset = Offset;
}

std::string TSubtitleTracks::MarkupAt(int64_t StreamMs) const
{
    std::lock_guard Guard(FLock);
    if (FShown < 0)
        return {};
    // Subtracting the offset makes a positive offset show cues later: with 2000 ms, stream time
    // 10000 asks for the cue at 8000.
    return FTracks[static_cast<size_t>(FShown)].Cues.MarkupAt(StreamMs - FOffset);
}

TSubtitleLook SubtitleLookFrom(const std::string& Font, int Size, uint32_t WindowsColor)
{
    TSubtitleLook Look;
    // An empty font name keeps the look's default family.
    if (!Font.empty())
        Look.Font = Font;
    Look.Size = std::clamp(Size, 4, 72);
    // Swaps the red and blue bytes of the 0x00BBGGRR value: 65535 (0x0000FFFF) becomes 0xFFFF00,
    // and the top byte is dropped.
    Look.Rgb = ((WindowsColor & 0xFF) << 16) | (WindowsColor & 0xFF00) | ((WindowsColor >> 16) & 0xFF);
    return Look;
}

int SubtitlePixelSize(int Size, int Height)
{
    if (Height <= 0)
        Height = 576;
    // The product is taken in 64 bits; size 16 in a 576-line picture gives 16 * 576 / 200 = 46
    // pixels, and a height of 0 or less is taken as 576.
    return std::max(8, static_cast<int>(int64_t(Size) * Height / 200));
}

int OnScreenPixelSize(int Height)
{
    if (Height <= 0)
        Height = 576;
    // 576 lines give 576 / 14 = 41 pixels, and no height gives less than 12.
    return std::max(12, Height / 14);
}

TSubtitleTracks::TShownText TSubtitleTracks::TextAt(int64_t StreamMs) const
{
    std::lock_guard Guard(FLock);
    TShownText Text;
    if (FShown < 0)
        return Text;
    const std::vector<const TSubtitleCue*> Cues = FTracks[static_cast<size_t>(FShown)].Cues.CuesAt(StreamMs - FOffset);
    for (const TSubtitleCue* Cue : Cues) {
        // Cues with an alignment of 7 or more go to the top text, all others to the bottom; the
        // first cue in each place sets that place's size, and later ones are joined on new lines.
        const bool Top = Cue->Alignment >= 7;
        std::string& Markup = Top ? Text.TopMarkup : Text.Markup;
        if (Markup.empty())
            (Top ? Text.TopRelativeSize : Text.RelativeSize) = Cue->RelativeSize;
        Markup += (Markup.empty() ? "" : "\n") + Cue->Markup;
    }
    return Text;
}
