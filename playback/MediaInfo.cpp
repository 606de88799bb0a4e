/*
 * Works out what a media file holds and renders the result into report templates.
 * TMediaInfo::RetreiveInfo resets its fields, guesses artist and title from the file name and
 * recognises the container from the first bytes. It then reads AVI headers or MPEG audio frames
 * and tags itself, hands every other file to a TMediaDetector, and takes the longest stream as the
 * duration. ReplaceTAGs turns those fields into text for %Name% placeholders, getting unit words
 * through the translator. TMediaInformer does a lighter identification of a stream plus its ID3
 * artist and title.
 */
#include "MediaInfo.h"

#include "AVIParser.h"
#include "MediaInfoMpeg.h"
#include "MultiLog.h"
#include "Paths.h"
#include "StreamByteSource.h"
#include "TextStream.h"
#include "TextUtils.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// Enough for every rule of the recognition table (the VideoCD rule reads up
// to byte 55).
constexpr size_t HeadSize = 56;

// Reads four bytes little-endian, so a four-character code compares equal to MakeFourCC of its
// text.
uint32_t LE32(const uint8_t* P) { return GetLE32(P); }

bool Is(const uint8_t* Head, size_t Offset, const char (&Text)[5])
{
    return LE32(Head + Offset) == MakeFourCC(Text);
}

// Num / Den rounded to the nearest integer, ties to even; Den > 0.
int64_t RoundDiv(__int128 Num, __int128 Den)
{
    // Ties go to the even quotient: 5 / 2 gives 2 and 7 / 2 gives 4; a quotient beyond int64_t
    // saturates at its maximum.
    __int128 Quotient = Num / Den;
    const __int128 Twice = (Num % Den) * 2;
    if (Twice > Den || (Twice == Den && (Quotient & 1) != 0))
        ++Quotient;
    if (Quotient > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(Quotient);
}

// Negative values give 0 and values beyond 32 bits give UINT32_MAX.
uint32_t ClampU32(int64_t Value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(Value, 0, std::numeric_limits<uint32_t>::max()));
}

struct TFormatTagName {
    uint16_t Tag;
    const char* Name;
};

// Wave format tags with their display names, searched by FormatTagName; the first entry with a
// given tag wins.
constexpr TFormatTagName FormatTagNames[] = {
    {0x0000, "Unknown Wave Format"}, {0x0001, "Microsoft PCM"}, {0x0002, "Microsoft ADPCM"},
    {0x0003, "IEEE Float"}, {0x0004, "Compaq Computer's VSELP"}, {0x0005, "IBM CVSD"},
    {0x0006, "Microsoft ALAW"}, {0x0007, "Microsoft MULAW"}, {0x0010, "OKI ADPCM"},
    {0x0011, "Intel DVI ADPCM"}, {0x0012, "Videologic MediaSpace ADPCM"}, {0x0013, "Sierra ADPCM"},
    {0x0014, "G.723 ADPCM"}, {0x0015, "DSP Solution DIGISTD"}, {0x0016, "DSP Solution DIGIFIX"},
    {0x0017, "Dialogic OKI ADPCM"}, {0x0018, "MediaVision ADPCM"}, {0x0019, "HP CU"},
    {0x0020, "Yamaha ADPCM"}, {0x0021, "Speech Compression's Sonarc"}, {0x0022, "DSP Group True Speech"},
    {0x0023, "Echo Speech EchoSC1"}, {0x0024, "Audiofile AF36"}, {0x0025, "APTX"},
    {0x0026, "AudioFile AF10"}, {0x0027, "Prosody 1612"}, {0x0028, "LRC"}, {0x0030, "Dolby AC2"},
    {0x0031, "GSM610"}, {0x0032, "MSNAudio"}, {0x0033, "Antex ADPCME"}, {0x0034, "Control Res VQLPC"},
    {0x0035, "Digireal"}, {0x0036, "DigiADPCM"}, {0x0037, "Control Res CR10"}, {0x0038, "NMS VBXADPCM"},
    {0x0039, "Roland RDAC"}, {0x003A, "EchoSC3"}, {0x003B, "Rockwell ADPCM"}, {0x003C, "Rockwell Digit LK"},
    {0x003D, "Xebec"}, {0x0040, "Antex Electronics G.721"}, {0x0041, "G.728 CELP"}, {0x0042, "MSG723"},
    {0x0050, "MPEG"}, {0x0052, "RT24"}, {0x0053, "PAC"}, {0x0055, "MPEG: ISO/MPEG Layer3"},
    {0x0059, "Lucent G.723"}, {0x0060, "Cirrus"}, {0x0061, "ESPCM"}, {0x0062, "Voxware"},
    {0x0063, "Canopus Atrac"}, {0x0064, "G.726 ADPCM"}, {0x0065, "G.722 ADPCM"}, {0x0066, "DSAT"},
    {0x0067, "DSAT Display"}, {0x0069, "Voxware Byte Aligned"}, {0x0070, "Voxware AC8"},
    {0x0071, "Voxware AC10"}, {0x0072, "Voxware AC16"}, {0x0073, "Voxware AC20"},
    {0x0074, "Voxware MetaVoice"}, {0x0075, "Voxware MetaSound"}, {0x0076, "Voxware RT29HW"},
    {0x0077, "Voxware VR12"}, {0x0078, "Voxware VR18"}, {0x0079, "Voxware TQ40"}, {0x0080, "Softsound"},
    {0x0081, "Voxware TQ60"}, {0x0082, "MSRT24"}, {0x0083, "G.729A"}, {0x0084, "MVI MV12"},
    {0x0085, "DF G.726"}, {0x0086, "DF GSM610"}, {0x0088, "ISIAudio"}, {0x0089, "Onlive"},
    {0x0091, "SBC24"}, {0x0092, "Dolby AC3 SPDIF"}, {0x0097, "ZyXEL ADPCM"}, {0x0098, "Philips LPCBB"},
    {0x0099, "Packed"}, {0x0100, "Rhetorex ADPCM"}, {0x0101, "BeCubed Software's IRAT"},
    {0x0111, "Vivo G.723"}, {0x0112, "Vivo Siren"}, {0x0123, "Digital G.723"},
    {0x0130, "ACELP.net Sipro Lab Audio Decoder"}, {0x0160, "DivX audio (WMA)"}, {0x0161, "DivX audio (WMA)"},
    {0x0200, "Creative ADPCM"}, {0x0202, "Creative FastSpeech8"}, {0x0203, "Creative FastSpeech10"},
    {0x0220, "Quarterdeck"}, {0x0270, "Sony ATRAC3"}, {0x0300, "FM Towns Snd"}, {0x0400, "BTV Digital"},
    {0x0401, "Intel Music Coder"}, {0x0680, "VME VMPCM"}, {0x1000, "OLIGSM"}, {0x1001, "OLIADPCM"},
    {0x1002, "OLICELP"}, {0x1003, "OLISBC"}, {0x1004, "OLIOPR"}, {0x1100, "LH Codec"},
    {0x1101, "Lernout & Hauspie CELP and SBC codecs"}, {0x1102, "Lernout & Hauspie CELP and SBC codecs"},
    {0x1103, "Lernout & Hauspie CELP and SBC codecs"}, {0x1104, "Lernout & Hauspie CELP and SBC codecs"},
    {0x1400, "Norris"}, {0x1401, "ISIAudio"}, {0x1500, "Soundspace Music Compression"},
    {0x181C, "VoxWare RT24 speech codec"}, {0x1FC4, "ALF2"}, {0x2000, "DVM: AC3"},
    {0xFFFE, "OggVorbis Audio Decoder"},
};

// The cached file's bytes for the tag reader.
class TCachedByteSource : public TByteSource {
public:
    explicit TCachedByteSource(TCachedFile& File) : FFile(File) {}
    // A read is capped at UINT32_MAX bytes because the cached file takes a 32-bit count; it
    // returns what the cache delivered.
    size_t ReadAt(int64_t Offset, uint8_t* Buffer, size_t Size) override
    {
        return FFile.Read(Buffer, static_cast<uint32_t>(std::min<size_t>(Size, UINT32_MAX)), Offset);
    }
    int64_t Size() override { return FFile.FileSize(); }

private:
    TCachedFile& FFile;
};

// The first MPEG audio frame behind a tag that ends at Start, searched in
// steps that the file cache serves; -1 when none starts within the window.
int64_t FindFrameBehindTag(TCachedFile& File, int64_t Start)
{
    // Reads start Step bytes apart, but each one reaches MpegMaxFrameLength + 4 bytes further, so
    // a frame that begins near the end of a step is in the buffer whole.
    constexpr size_t Step = 4096;
    std::vector<uint8_t> Chunk(Step + MpegMaxFrameLength + 4);
    for (size_t Done = 0; Done < MpegSyncSearchWindow; Done += Step) {
        const uint32_t Got = File.Read(Chunk.data(), static_cast<uint32_t>(Chunk.size()), Start + static_cast<int64_t>(Done));
        const size_t At = FindMpegAudioFrame(Chunk.data(), Got, Step);
        // A position at or past Got means no frame was found in this read.
        if (At < Got)
            return Start + static_cast<int64_t>(Done + At);
        // A read of Step bytes or fewer means the file ends here, so later steps would find
        // nothing.
        if (Got <= Step)
            break;
    }
    return -1;
}

bool StartsNoCase(std::string_view Text, size_t At, std::string_view Name)
{
    // The bound check stops substr from throwing when At is past the end; At equal to the size
    // gives an empty view.
    return At <= Text.size() && StartsWithText(Text.substr(At), Name);
}

// At most 63 characters; snprintf cuts longer output.
std::string Printf(const char* Format, auto... Args)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, Format, Args...);
    return Text;
}

}  // namespace

std::string RecognizeContainer(const uint8_t* Data, size_t Size, bool AllowID3)
{
    // The head is zero-filled and only the bytes present are copied, so a short input is tested as
    // if padded with zeros and nothing past Data is read.
    std::array<uint8_t, HeadSize> Head{};
    std::memcpy(Head.data(), Data, std::min(Size, HeadSize));
    const uint8_t* H = Head.data();
    // Rules are checked in order, and a later match replaces an earlier one.
    std::string Result;
    if (Is(H, 0, "RIFF") && Is(H, 8, "AVI "))
        Result = "AVI";
    if (Is(H, 0, "RIFF") && Is(H, 8, "WAVE"))
        Result = "WAV";
    if (Is(H, 0, "FORM") && Is(H, 8, "AIFF"))
        Result = "AIFF";
    if (Is(H, 0, "FORM") && Is(H, 8, "AIFC"))
        Result = "AIFC";
    // MPEG-1 system: a pack start code at byte 0, fixed marker bits between, and a system header
    // start code at byte 12.
    if (LE32(H) == 0xBA010000 && (LE32(H + 4) & 0x000100F1) == 0x00010021 && (LE32(H + 8) & 0x01008001) == 0x01008001
        && LE32(H + 12) == 0xBB010000)
        Result = "MPEG1.System";
    if (LE32(H) == 0xB3010000)
        Result = "MPEG1.Video";
    if (LE32(H) == 0x75B22630 || LE32(H) == 0xD6E229D1)
        Result = "ASF";
    if (Is(H, 0, "RIFF") && Is(H, 8, "CDXA") && Is(H, 12, "fmt ") && Is(H, 36, "data") && LE32(H + 44) == 0xFFFFFF00
        && LE32(H + 48) == 0xFFFFFFFF && LE32(H + 52) == 0x00FFFFFF)
        Result = "MPEG1.VideoCD";
    if (Is(H, 4, "moov") || Is(H, 4, "mdat"))
        Result = "QuickTime.Movie";
    // A pack header whose fifth byte begins with bits 01 is an MPEG-2 program stream.
    if (LE32(H) == 0xBA010000 && (H[4] & 0xC0) == 0x40)
        Result = "MPEG2.Program";
    // Frame sync: the first byte is 0xFF and the top three bits of the second byte are set.
    if ((GetLE16(H) & 0xE0FF) == 0xE0FF)
        Result = "MPEG1.Audio";
    // With AllowID3, an ID3 tag at the start counts as MPEG audio without any check for frames
    // behind it.
    if (AllowID3 && H[0] == 'I' && H[1] == 'D' && H[2] == '3')
        Result = "MPEG1.Audio";
    return Result;
}

// ---------------------------------------------------------------- TMediaInformer

void TMediaInformer::Identify()
{
    std::array<uint8_t, HeadSize> Head{};
    FStream.SetPosition(0);
    const int64_t Got = FStream.Read(Head.data(), static_cast<int64_t>(Head.size()));
    // A failed read gives a negative count, which is treated as zero bytes; only MPEG audio goes
    // on to read tags.
    Format = RecognizeContainer(Head.data(), static_cast<size_t>(std::max<int64_t>(Got, 0)), true);
    if (Format == "MPEG1.Audio")
        ReadTags();
}

void TMediaInformer::ReadTags()
{
    TStreamByteSource Source(FStream);
    uint8_t Head[2] = {};
    // The first two bytes tell whether the stream opens with an audio frame, using the same sync
    // test as RecognizeContainer.
    Source.ReadAt(0, Head, sizeof Head);
    TMediaTags Tags;
    const bool Tagged = ReadID3v2(Source, 0, Tags);
    // Version 1 sits at the end of a file that starts with a frame, and just
    // as often behind a version 2 tag; there it only fills what version 2
    // left out (its fields are cut at 30 bytes).
    if ((GetLE16(Head) & 0xE0FF) == 0xE0FF || Tagged) {
        TMediaTags Version1;
        if (ReadID3v1(Source, Version1))
            Tags.FillFrom(Version1);
    }
    // Only the artist and title are kept from the merged tags.
    Artist = Tags.Artist;
    Title = Tags.Title;
}

// ---------------------------------------------------------------- TMediaInfo

TMediaInfo::TMediaInfo(TCachedFile& File) : FSourceName(File.FileName()), FFile(File)
{
    LogWrite("+TMediaInfo.Create");
    LogWrite("-TMediaInfo.Create");
}

TMediaInfo::~TMediaInfo()
{
    LogWrite("+TMediaInfo.Destroy");
    LogWrite("-TMediaInfo.Destroy");
}

std::string TMediaInfo::Translate(std::string_view Key) const
{
    // Without a translator a key shows as <Key>, so a word that was not translated stays visible
    // in the output.
    if (FTranslate)
        return FTranslate(Key);
    return "<" + std::string(Key) + ">";
}

std::string TMediaInfo::DetectFormat()
{
    std::array<uint8_t, HeadSize> Head{};
    // FFirstFrame is reset first, so a file the table recognises reads its audio from offset 0.
    const uint32_t Got = FFile.Read(Head.data(), static_cast<uint32_t>(Head.size()), 0);
    FFirstFrame = 0;
    std::string Result = RecognizeContainer(Head.data(), Got, false);
    // Today's MP3 files open with a version 2 tag: MPEG audio when frames
    // follow it.
    TID3v2Header Tag;
    // The tag header is tried only when the table knew nothing; the search for a frame starts
    // where the tag ends.
    if (Result.empty() && ParseID3v2Header(Head.data(), Got, Tag)) {
        const int64_t Frame = FindFrameBehindTag(FFile, Tag.TotalSize());
        if (Frame >= 0) {
            FFirstFrame = Frame;
            Result = "MPEG1.Audio";
        }
    }
    // Gives "Unknown" rather than empty; UseMediaDet replaces it with the detector's container
    // name.
    return Result.empty() ? "Unknown" : Result;
}

void TMediaInfo::TakeTags(const TMediaTags& Tags)
{
    // Unlike FillFrom, non-empty values replace what is there, so tags override the guess from the
    // file name; empty values change nothing.
    for (auto [Field, Value] : {std::pair{&Artist, &Tags.Artist}, std::pair{&Title, &Tags.Title},
                                std::pair{&Album, &Tags.Album}, std::pair{&Track, &Tags.Track},
                                std::pair{&Date, &Tags.Date}})
        if (!Value->empty())
            *Field = *Value;
}

void TMediaInfo::RetreiveInfo()
{
    LogWrite("+TMediaInfo.RetreiveInfo");
    // Every field is reset first, so the same object can be filled again.
    FileFormat = "N/A";
    Duration = 0;
    Artist.clear();
    Title.clear();
    Album.clear();
    Track.clear();
    Date.clear();
    VideoStreams.clear();
    AudioStreams.clear();
    OtherStreams.clear();
    Broken = false;
    FileName = FSourceName;
    // A network stream is named for what it is, never read: a report of
    // the playlist must not wait on a server, nor download a radio.
    if (IsStreamAddress(FileName)) {
        FileFormat = "stream";
        FileSize = 0;
        Title = StreamDisplayName(FileName);
        LogWrite("-TMediaInfo.RetreiveInfo(stream)");
        return;
    }
    FileSize = FFile.FileSize();

    // A name like Band - Song.v2.mp3 gives Artist Band and Title Song, the title being cut at its
    // first dot; without a dash the artist stays empty.
    std::string_view Name = FileName;
    if (const size_t Slash = Name.rfind('/'); Slash != std::string_view::npos)
        Name.remove_prefix(Slash + 1);
    if (const size_t Dash = Name.find('-'); Dash != std::string_view::npos) {
        Artist = TrimText(Name.substr(0, Dash));
        Name.remove_prefix(Dash + 1);
    }
    const std::string Rest = TrimText(Name);
    Title = TrimText(std::string_view(Rest).substr(0, Rest.find('.')));

    FileFormat = DetectFormat();
    bool Known = false;
    // ReadAVI returns false for a file that only looked like AVI, and that file then goes to the
    // detector.
    if (FileFormat == "AVI") {
        Known = ReadAVI();
    } else if (FileFormat == "MPEG1.Audio") {
        ReadMPEGAudio();
        Known = true;
    }
    if (!Known)
        UseMediaDet();

    // The longest stream gives the file's duration, e.g. 4,000,000 bytes over 200 s give a lone
    // audio stream 160,000 bits per second; with no streams the duration stays 0.
    for (const auto& S : VideoStreams)
        Duration = std::max(Duration, S.Duration);
    for (const auto& S : AudioStreams)
        Duration = std::max(Duration, S.Duration);
    for (const auto& S : OtherStreams)
        Duration = std::max(Duration, S.Duration);
    // A lone audio stream without a nominal bit rate is the file's bytes over
    // its duration, near enough (container overhead is small).
    if (AudioStreams.size() == 1 && VideoStreams.empty() && AudioStreams[0].BitRate == 0 && Duration > 0)
        AudioStreams[0].BitRate = ClampU32(RoundDiv(static_cast<__int128>(FileSize) * 8 * 10000000, Duration));
    LogWrite("-TMediaInfo.RetreiveInfo");
}

bool TMediaInfo::HasMedia() const
{
    // A video stream counts with a size or a codec name, and an audio stream with a sample rate or
    // a codec name; other streams never count.
    for (const TVideoStreamInfo& Video : VideoStreams)
        if ((Video.Width > 0 && Video.Height > 0) || !Video.Codec.empty())
            return true;
    for (const TAudioStreamInfo& Audio : AudioStreams)
        if (Audio.SampleRate > 0 || !Audio.Codec.empty())
            return true;
    return false;
}

bool TMediaInfo::ReadAVI()
{
    TAVIParser Parser(FFile);
    Parser.Parse();
    if (!Parser.IsAVI())
        return false;
    // A broken file is still described from what was parsed.
    Broken = Parser.IsBroken();
    Duration = Parser.GetDuration();
    for (int I = 0; I < Parser.StreamCount(); ++I) {
        const TAVIStream& Stream = Parser.Streams()[I];
        if (Parser.IsVideo(I)) {
            TVideoStreamInfo Video;
            Video.Duration = Parser.GetStreamDuration(I);
            // Video format data is read at the offsets of a BITMAPINFOHEADER: width at 4, height
            // at 8, compression at 16.
            Video.Width = static_cast<int32_t>(Stream.FormatDWord(4));
            // A top-down bitmap stores its height negated.
            const int64_t Height = static_cast<int32_t>(Stream.FormatDWord(8));
            // The absolute value is taken in 64 bits and capped, so even the most negative height
            // fits in int32_t.
            Video.Height = static_cast<int32_t>(std::min<int64_t>(std::llabs(Height), std::numeric_limits<int32_t>::max()));
            Video.Compression = Stream.FormatDWord(16);
            Video.FrameRate = Parser.GetFrameRate(I);
            VideoStreams.push_back(Video);
        } else if (Parser.IsAudio(I)) {
            TAudioStreamInfo Audio;
            Audio.Duration = Parser.GetStreamDuration(I);
            // Audio format data is laid out as in WAVEFORMATEX: tag, channels, sample rate, then
            // at 8 the average bytes per second, which is multiplied by 8 for bits.
            Audio.FormatTag = Stream.FormatWord(0);
            Audio.Channels = Stream.FormatWord(2);
            Audio.SampleRate = Stream.FormatDWord(4);
            Audio.BitRate = ClampU32(8 * static_cast<int64_t>(Stream.FormatDWord(8)));
            AudioStreams.push_back(Audio);
        }
    }
    // IART and INAM chunks replace the artist and title guessed from the file name; a later chunk
    // replaces an earlier one.
    for (const TInfoTag& Tag : Parser.Info()) {
        if (Tag.Tag == MakeFourCC("IART"))
            Artist = TagText(Tag.Data.data(), Tag.Data.size());
        else if (Tag.Tag == MakeFourCC("INAM"))
            Title = TagText(Tag.Data.data(), Tag.Data.size());
    }
    return true;
}

void TMediaInfo::ReadMPEGAudio()
{
    // Enough for a VBRI header, the furthest the first frame is read.
    uint8_t Head[64] = {};
    // Reads from the first frame, which DetectFormat placed behind any leading tag.
    FFile.Read(Head, sizeof Head, FFirstFrame);
    const TMpegAudioHeader Header = DecodeMpegAudioHeader(Head);
    TAudioStreamInfo Audio;
    // Always the generic MPEG tag here, whatever the layer.
    Audio.FormatTag = 0x0050;
    Audio.BitRate = Header.BitRate;
    Audio.SampleRate = Header.SampleRate;
    Audio.Channels = Header.Channels;

    TCachedByteSource Source(FFile);
    TMediaTags Leading;
    // A leading tag is looked for only when the audio does not start at offset 0.
    const bool Tagged = FFirstFrame > 0 && ReadID3v2(Source, 0, Leading);
    TMediaTags Trailing;
    const bool HasVersion1 = ReadID3v1(Source, Trailing);
    // A file that starts with a frame counts whole, as it always did; behind
    // a tag only the audio counts, without a version 1 tag at the end.
    int64_t AudioBytes = FileSize - FFirstFrame;
    if (FFirstFrame > 0 && HasVersion1)
        AudioBytes -= 128;
    // A negative count, as for a file shorter than its tag, becomes 0; at a constant rate,
    // 4,800,000 audio bytes at 128,000 bits per second last 300 s, or 3,000,000,000 units.
    AudioBytes = std::max<int64_t>(AudioBytes, 0);

    // A header without a valid bit rate or sample rate gives no duration.
    if (Audio.BitRate != 0)
        Audio.Duration = RoundDiv(static_cast<__int128>(AudioBytes) * 8 * 10000000, Audio.BitRate);
    // Variable-rate files count their frames in a Xing, Info or VBRI header.
    const TMpegVbrInfo Vbr = ReadMpegVbrHeader(Head, sizeof Head, Header);
    // A frame count replaces the constant-rate estimate: 10,000 frames of 1152 samples at 44,100
    // Hz last about 261.2 s, and the bit rate becomes audio bits over that time; with no sample
    // rate both end up 0.
    if (Vbr.Frames != 0) {
        Audio.Duration = Audio.SampleRate
            ? RoundDiv(static_cast<__int128>(Vbr.Frames) * 10000000 * Header.SamplesPerFrame(), Audio.SampleRate)
            : 0;
        Audio.BitRate = Audio.Duration > 0
            ? ClampU32(RoundDiv(static_cast<__int128>(AudioBytes) * 8 * 10000000, Audio.Duration))
            : 0;
    }
    // With a leading tag, version 1 only fills its gaps; with version 1 alone, its title and
    // artist are assigned even when empty, and then its other non-empty fields are taken.
    if (Tagged) {
        Leading.FillFrom(Trailing);
        TakeTags(Leading);
    } else if (HasVersion1) {
        Title = Trailing.Title;
        Artist = Trailing.Artist;
        TakeTags(Trailing);
    }
    AudioStreams.push_back(Audio);
}

void TMediaInfo::UseMediaDet()
{
    LogWrite("+TMediaInfo.UseMediaDet(" + FileName + ")");
    // Without a detector nothing is added and the format stays as recognised.
    if (FDetector) {
        TDetectedStreams Streams;
        if (FDetector->Detect(FileName, Streams)) {
            VideoStreams.insert(VideoStreams.end(), Streams.Video.begin(), Streams.Video.end());
            AudioStreams.insert(AudioStreams.end(), Streams.Audio.begin(), Streams.Audio.end());
            OtherStreams.insert(OtherStreams.end(), Streams.Other.begin(), Streams.Other.end());
            // The recognition table names what it knows; the detector names
            // the rest.
            if (FileFormat == "Unknown" && !Streams.Container.empty())
                FileFormat = Streams.Container;
            // Detector tags override those already set wherever they are non-empty.
            TakeTags(Streams.Tags);
        }
    }
    LogWrite("-TMediaInfo.UseMediaDet");
}

// ---------------------------------------------------------------- placeholders

std::string FormatTagName(uint16_t Tag)
{
    // The first matching tag wins; tags not in the table give Unknown.
    for (const TFormatTagName& Entry : FormatTagNames)
        if (Entry.Tag == Tag)
            return Entry.Name;
    return "Unknown";
}

std::string FormatSizeBytes(int64_t Size)
{
    // Zero prints as nothing; other sizes are grouped by thousands with spaces, so 1234567 gives 1
    // 234 567.
    if (Size == 0)
        return {};
    const bool Negative = Size < 0;
    // Negation in unsigned arithmetic also covers the most negative int64_t.
    uint64_t Value = Negative ? 0 - static_cast<uint64_t>(Size) : static_cast<uint64_t>(Size);
    std::string Text;
    while (Value >= 1000) {
        // %.3d keeps inner groups three digits wide, so 1005 gives 1 005.
        Text = Printf(" %.3d", static_cast<int>(Value % 1000)) + Text;
        Value /= 1000;
    }
    return (Negative ? "-" : "") + std::to_string(Value) + Text;
}

std::string FormatAspectRatio(int64_t Width, int64_t Height)
{
    if (Width == 0 || Height == 0)
        return "N/A";
    // Common factors up to 1023 are divided out repeatedly: 1920 by 1080 gives 16:9.
    for (int64_t Factor = 2; Factor <= 1023; ++Factor)
        while (Width % Factor == 0 && Height % Factor == 0) {
            Width /= Factor;
            Height /= Factor;
        }
    return std::to_string(Width) + ":" + std::to_string(Height);
}

std::string ReplaceTextNoCase(std::string_view Text, std::string_view Name, std::string_view Value)
{
    // An empty Name would match at every position, so the text is returned unchanged.
    if (Name.empty())
        return std::string(Text);
    std::string Out;
    Out.reserve(Text.size());
    size_t I = 0;
    while (I < Text.size()) {
        // Matches are found left to right and case-insensitively, and the inserted Value is not
        // searched again.
        if (StartsNoCase(Text, I, Name)) {
            Out += Value;
            I += Name.size();
        } else {
            Out += Text[I++];
        }
    }
    return Out;
}

// Escapes the five characters that have meaning in HTML text and attribute values.
std::string EscapeHTML(std::string_view Text)
{
    std::string Out;
    Out.reserve(Text.size());
    for (const char C : Text) {
        switch (C) {
        case '&': Out += "&amp;"; break;
        case '<': Out += "&lt;"; break;
        case '>': Out += "&gt;"; break;
        case '"': Out += "&quot;"; break;
        case '\'': Out += "&#39;"; break;
        default: Out += C;
        }
    }
    return Out;
}

// Keys of the unit words that ReplaceTAGs asks the translator for.
const std::string_view InfoWordKeys[8] = {"Info.Hour", "Info.Min",      "Info.Sec",     "Info.Hz",
                                          "Info.Mono", "Info.Stereo",   "Info.Channels", "Info.KBitPerSec"};

// Translates every unit word once, now, and returns a function that answers from that copy, so
// later calls never reach Translate; any other key gives <Key>, as TMediaInfo::Translate does
// without a translator.
TTranslateFunc FrozenTranslator(const TTranslateFunc& Translate)
{
    std::vector<std::pair<std::string, std::string>> Words;
    for (const std::string_view Key : InfoWordKeys)
        Words.emplace_back(std::string(Key), Translate ? Translate(Key) : "<" + std::string(Key) + ">");
    return [Words = std::move(Words)](std::string_view Key) {
        for (const auto& [Name, Text] : Words)
            if (Name == Key)
                return Text;
        return "<" + std::string(Key) + ">";
    };
}

std::string TMediaInfo::ReplaceTAGs(std::string_view Template, TTemplateKind Kind) const
{
    LogWrite("+TMediaInfo.ReplaceTAGs");
    // Only the first video stream and the first audio stream are reported.
    const TVideoStreamInfo* Video = VideoStreams.empty() ? nullptr : &VideoStreams.front();
    const TAudioStreamInfo* Audio = AudioStreams.empty() ? nullptr : &AudioStreams.front();
    const std::string NA = "N/A";

    std::string_view BaseName = FileName;
    if (const size_t Slash = BaseName.rfind('/'); Slash != std::string_view::npos)
        BaseName.remove_prefix(Slash + 1);

    // Durations are in 100 ns units: 3725.5 s prints as 1 Hour 2 Min 5 Sec in the translated words
    // and as 1:02:05.500 in the clock form; the text form leaves out hours and minutes that are
    // zero.
    const int64_t Seconds = Duration / 10000000;
    std::string DurationText;
    if (Seconds >= 3600)
        DurationText += std::to_string(Seconds / 3600) + " " + Translate("Info.Hour") + " ";
    if (Seconds >= 60)
        DurationText += std::to_string(Seconds / 60 % 60) + " " + Translate("Info.Min") + " ";
    DurationText += std::to_string(Seconds % 60) + " " + Translate("Info.Sec");

    const int64_t Millis = Duration / 10000;
    const std::string DurationClock = std::to_string(Millis / 3600000) + Printf(":%.2d:%.2d.%.3d",
        static_cast<int>(Millis / 60000 % 60), static_cast<int>(Millis / 1000 % 60), static_cast<int>(Millis % 1000));

    std::string VideoCodec = NA;
    std::string VideoSize = NA;
    std::string VideoFPS = NA;
    if (Video) {
        // The codec name wins; after it, a zero FOURCC shows as 0x00000000 and any other FOURCC as
        // its characters.
        if (!Video->Codec.empty()) {
            VideoCodec = Video->Codec;
        } else if (Video->Compression == 0) {
            VideoCodec = "0x00000000";
        } else {
            VideoCodec = FourCCText(Video->Compression);
            // Bytes that are no printable ASCII would spoil the text.
            for (char& C : VideoCodec)
                if (static_cast<unsigned char>(C) < 32 || static_cast<unsigned char>(C) >= 127)
                    C = '?';
        }
        VideoSize = std::to_string(Video->Width) + "x" + std::to_string(Video->Height);
        // Two decimals followed by the translated Hz word, e.g. 29.97.
        VideoFPS = Printf("%1.2f ", Video->FrameRate) + Translate("Info.Hz");
    }
    std::string AudioCodec = NA;
    std::string AudioFormat = NA;
    std::string AudioBitRate = NA;
    if (Audio) {
        // A codec name from the detector wins over the name of the format tag.
        AudioCodec = !Audio->Codec.empty() ? Audio->Codec : FormatTagName(Audio->FormatTag);
        AudioFormat = std::to_string(Audio->SampleRate) + " " + Translate("Info.Hz") + ", ";
        if (Audio->Channels == 1)
            AudioFormat += Translate("Info.Mono");
        else if (Audio->Channels == 2)
            AudioFormat += Translate("Info.Stereo");
        else
            AudioFormat += std::to_string(Audio->Channels) + " " + Translate("Info.Channels");
        // An unknown bit rate prints nothing rather than a wrong "0".
        AudioBitRate = Audio->BitRate / 1000 ? std::to_string(Audio->BitRate / 1000) + " " + Translate("Info.KBitPerSec")
                                             : std::string();
    }
    // One text per stream kind, "-" for a file without one.
    const std::string VideoSummary = Video ? VideoCodec + ", " + VideoSize + ", " + VideoFPS : "-";
    const std::string AudioSummary =
        Audio ? AudioCodec + ", " + AudioFormat + (AudioBitRate.empty() ? "" : ", " + AudioBitRate) : "-";

    // %SizeMb% divides whole kilobytes by 1024: 5,767,168 bytes are 5632 KB, shown as 5.500 MB.
    const std::pair<std::string_view, std::string> Values[] = {
        {"%FileName%", std::string(BaseName)},
        // Megabytes, whatever the placeholder's old name says.
        {"%SizeMb%", Printf("%3.3f MB", static_cast<double>(FileSize / 1024) / 1024.0)},
        {"%SizeKb%", NA},
        {"%SizeB%", FormatSizeBytes(FileSize)},
        {"%Artist%", Artist},
        {"%Title%", Title},
        {"%Album%", Album},
        {"%Track%", Track},
        {"%Date%", Date},
        {"%DurationText%", DurationText},
        {"%Duration%", DurationClock},
        {"%FileFormat%", FileFormat},
        {"%VideoWidth%", Video ? std::to_string(Video->Width) : NA},
        {"%VideoHeight%", Video ? std::to_string(Video->Height) : NA},
        {"%VideoAspectRatio%", Video ? FormatAspectRatio(Video->Width, Video->Height) : NA},
        {"%VideoCodec%", VideoCodec},
        {"%VideoBitRate%", NA},
        {"%VideoQuality%", NA},
        {"%VideoDuration%", NA},
        {"%VideoFPS%", VideoFPS},
        {"%Video%", VideoSummary},
        {"%AudioDuration%", NA},
        {"%AudioFormat%", AudioFormat},
        {"%AudioCodec%", AudioCodec},
        {"%AudioBitRate%", AudioBitRate},
        {"%Audio%", AudioSummary},
    };

    std::string Out;
    Out.reserve(Template.size() + 256);
    size_t I = 0;
    // Only a % can start a placeholder; names are matched case-insensitively in table order, and
    // an unknown or lone % is copied as it is.
    while (I < Template.size()) {
        bool Replaced = false;
        if (Template[I] == '%') {
            for (const auto& [Name, Value] : Values) {
                if (StartsNoCase(Template, I, Name)) {
                    // For HTML only the inserted values are escaped; the template's own text is
                    // kept as written.
                    Out += Kind == TTemplateKind::HTML ? EscapeHTML(Value) : Value;
                    I += Name.size();
                    Replaced = true;
                    break;
                }
            }
        }
        if (!Replaced)
            Out += Template[I++];
    }
    LogWrite("-TMediaInfo.ReplaceTAGs");
    return Out;
}
