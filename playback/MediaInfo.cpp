#include "MediaInfo.h"

#include "AVIParser.h"
#include "MultiLog.h"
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

uint32_t LE32(const uint8_t* P) { return GetLE32(P); }

bool Is(const uint8_t* Head, size_t Offset, const char (&Text)[5])
{
    return LE32(Head + Offset) == MakeFourCC(Text);
}

// Num / Den rounded to the nearest integer, ties to even; Den > 0.
int64_t RoundDiv(__int128 Num, __int128 Den)
{
    __int128 Quotient = Num / Den;
    const __int128 Twice = (Num % Den) * 2;
    if (Twice > Den || (Twice == Den && (Quotient & 1) != 0))
        ++Quotient;
    if (Quotient > std::numeric_limits<int64_t>::max())
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(Quotient);
}

uint32_t ClampU32(int64_t Value)
{
    return static_cast<uint32_t>(std::clamp<int64_t>(Value, 0, std::numeric_limits<uint32_t>::max()));
}

// UTF-16 text up to the first zero unit; a byte-order mark decides the
// order, big-endian without one.
std::string UTF16Text(const uint8_t* Data, size_t Size, bool BigEndian)
{
    size_t I = 0;
    if (Size >= 2 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF))) {
        BigEndian = Data[0] == 0xFE;
        I = 2;
    }
    std::string Out;
    auto Unit = [&](size_t At) -> uint32_t {
        return BigEndian ? (Data[At] << 8) | Data[At + 1] : Data[At] | (Data[At + 1] << 8);
    };
    while (I + 1 < Size) {
        uint32_t Code = Unit(I);
        I += 2;
        if (Code == 0)
            break;
        if (Code >= 0xD800 && Code <= 0xDBFF && I + 1 < Size) {
            const uint32_t Low = Unit(I);
            if (Low >= 0xDC00 && Low <= 0xDFFF) {
                Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
                I += 2;
            } else {
                Code = 0xFFFD;
            }
        } else if (Code >= 0xD800 && Code <= 0xDFFF) {
            Code = 0xFFFD;
        }
        AppendUtf8(Out, Code);
    }
    return TrimText(Out);
}

// The text of an ID3v2.3 text frame: an encoding byte, then the text.
std::string FrameText(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return {};
    switch (Data[0]) {
    case 1:
        return UTF16Text(Data + 1, Size - 1, false);
    case 2:
        return UTF16Text(Data + 1, Size - 1, true);
    default:
        return TagText(Data + 1, Size - 1);
    }
}

struct TFormatTagName {
    uint16_t Tag;
    const char* Name;
};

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

// Bit rates in kbit/s: [MPEG-1 = 0, MPEG-2 and 2.5 = 1][layer I, II, III][index].
constexpr uint16_t BitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

bool StartsNoCase(std::string_view Text, size_t At, std::string_view Name)
{
    return At <= Text.size() && StartsWithText(Text.substr(At), Name);
}

std::string Printf(const char* Format, auto... Args)
{
    char Text[64];
    std::snprintf(Text, sizeof Text, Format, Args...);
    return Text;
}

}  // namespace

std::string TagText(const uint8_t* Data, size_t Size)
{
    const auto* End = static_cast<const uint8_t*>(std::memchr(Data, 0, Size));
    const std::string_view Raw(reinterpret_cast<const char*>(Data), End ? static_cast<size_t>(End - Data) : Size);
    if (IsValidUtf8(Raw))
        return TrimText(Raw);
    std::string Out;
    for (const char C : Raw)
        AppendUtf8(Out, static_cast<unsigned char>(C));
    return TrimText(Out);
}

std::string RecognizeContainer(const uint8_t* Data, size_t Size, bool AllowID3)
{
    std::array<uint8_t, HeadSize> Head{};
    std::memcpy(Head.data(), Data, std::min(Size, HeadSize));
    const uint8_t* H = Head.data();
    std::string Result;
    if (Is(H, 0, "RIFF") && Is(H, 8, "AVI "))
        Result = "AVI";
    if (Is(H, 0, "RIFF") && Is(H, 8, "WAVE"))
        Result = "WAV";
    if (Is(H, 0, "FORM") && Is(H, 8, "AIFF"))
        Result = "AIFF";
    if (Is(H, 0, "FORM") && Is(H, 8, "AIFC"))
        Result = "AIFC";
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
    if (LE32(H) == 0xBA010000 && (H[4] & 0xC0) == 0x40)
        Result = "MPEG2.Program";
    if ((GetLE16(H) & 0xE0FF) == 0xE0FF)
        Result = "MPEG1.Audio";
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
    Format = RecognizeContainer(Head.data(), static_cast<size_t>(std::max<int64_t>(Got, 0)), true);
    if (Format == "MPEG1.Audio")
        ReadTags();
}

void TMediaInformer::ReadTags()
{
    const int64_t Size = FStream.Size();
    uint8_t Header[10] = {};
    FStream.SetPosition(0);
    const bool HaveHeader = FStream.Read(Header, 10) == 10;
    if (HaveHeader && Header[0] == 'I' && Header[1] == 'D' && Header[2] == '3' && Header[3] == 3) {
        const int64_t TagSize = (int64_t(Header[6]) << 21) + (int64_t(Header[7]) << 14) + (int64_t(Header[8]) << 7) + Header[9];
        if (Size >= TagSize) {
            int64_t Remaining = TagSize;
            uint8_t Frame[255];
            while (Remaining > 0) {
                uint8_t FrameHeader[10];
                if (FStream.Read(FrameHeader, 10) != 10)
                    break;
                if (FrameHeader[0] < 'A' || FrameHeader[0] > 'Z')
                    break;
                const uint32_t FrameSize = (uint32_t(FrameHeader[4]) << 24) | (FrameHeader[5] << 16) | (FrameHeader[6] << 8) | FrameHeader[7];
                if (FrameSize > sizeof Frame)
                    break;
                if (FStream.Read(Frame, FrameSize) != static_cast<int64_t>(FrameSize))
                    break;
                if (std::memcmp(FrameHeader, "TPE1", 4) == 0)
                    Artist = FrameText(Frame, FrameSize);
                else if (std::memcmp(FrameHeader, "TIT2", 4) == 0)
                    Title = FrameText(Frame, FrameSize);
                Remaining -= 10 + static_cast<int64_t>(FrameSize);
            }
        }
    }
    // Only a file that starts with a frame is searched for a version 1 tag.
    if ((GetLE16(Header) & 0xE0FF) != 0xE0FF)
        return;
    if (Size >= 129) {
        uint8_t Tag[128];
        FStream.SetPosition(Size - 128);
        if (FStream.Read(Tag, 128) == 128 && std::memcmp(Tag, "TAG", 3) == 0) {
            Title = TagText(Tag + 3, 30);
            Artist = TagText(Tag + 33, 30);
        }
    }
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
    if (FTranslate)
        return FTranslate(Key);
    return "<" + std::string(Key) + ">";
}

std::string TMediaInfo::DetectFormat()
{
    std::array<uint8_t, HeadSize> Head{};
    const uint32_t Got = FFile.Read(Head.data(), static_cast<uint32_t>(Head.size()), 0);
    const std::string Result = RecognizeContainer(Head.data(), Got, false);
    return Result.empty() ? "Unknown" : Result;
}

void TMediaInfo::RetreiveInfo()
{
    LogWrite("+TMediaInfo.RetreiveInfo");
    FileFormat = "N/A";
    Duration = 0;
    Artist.clear();
    Title.clear();
    VideoStreams.clear();
    AudioStreams.clear();
    OtherStreams.clear();
    Broken = false;
    FileName = FSourceName;
    FileSize = FFile.FileSize();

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
    if (FileFormat == "AVI") {
        Known = ReadAVI();
    } else if (FileFormat == "MPEG1.Audio") {
        ReadMPEGAudio();
        Known = true;
    }
    if (!Known)
        UseMediaDet();

    for (const auto& S : VideoStreams)
        Duration = std::max(Duration, S.Duration);
    for (const auto& S : AudioStreams)
        Duration = std::max(Duration, S.Duration);
    for (const auto& S : OtherStreams)
        Duration = std::max(Duration, S.Duration);
    LogWrite("-TMediaInfo.RetreiveInfo");
}

bool TMediaInfo::ReadAVI()
{
    TAVIParser Parser(FFile);
    Parser.Parse();
    if (!Parser.IsAVI())
        return false;
    Broken = Parser.IsBroken();
    Duration = Parser.GetDuration();
    for (int I = 0; I < Parser.StreamCount(); ++I) {
        const TAVIStream& Stream = Parser.Streams()[I];
        if (Parser.IsVideo(I)) {
            TVideoStreamInfo Video;
            Video.Duration = Parser.GetStreamDuration(I);
            Video.Width = static_cast<int32_t>(Stream.FormatDWord(4));
            // A top-down bitmap stores its height negated.
            const int64_t Height = static_cast<int32_t>(Stream.FormatDWord(8));
            Video.Height = static_cast<int32_t>(std::min<int64_t>(std::llabs(Height), std::numeric_limits<int32_t>::max()));
            Video.Compression = Stream.FormatDWord(16);
            Video.FrameRate = Parser.GetFrameRate(I);
            VideoStreams.push_back(Video);
        } else if (Parser.IsAudio(I)) {
            TAudioStreamInfo Audio;
            Audio.Duration = Parser.GetStreamDuration(I);
            Audio.FormatTag = Stream.FormatWord(0);
            Audio.Channels = Stream.FormatWord(2);
            Audio.SampleRate = Stream.FormatDWord(4);
            Audio.BitRate = ClampU32(8 * static_cast<int64_t>(Stream.FormatDWord(8)));
            AudioStreams.push_back(Audio);
        }
    }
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
    uint8_t Head[48] = {};
    FFile.Read(Head, sizeof Head, 0);
    TAudioStreamInfo Audio;
    Audio.FormatTag = 0x0050;
    const int Version = (Head[1] >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int Layer = (Head[1] >> 1) & 3;    // 3: I, 2: II, 1: III, 0: reserved
    const int RateIndex = Head[2] >> 4;
    if (Version != 1 && Layer != 0)
        Audio.BitRate = BitRates[Version == 3 ? 0 : 1][3 - Layer][RateIndex] * 1000u;
    static constexpr uint32_t SampleRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const int SampleIndex = (Head[2] >> 2) & 3;
    Audio.SampleRate = SampleIndex < 3 ? SampleRates[Version][SampleIndex] : 0;
    Audio.Channels = (Head[3] & 0xC0) == 0xC0 ? 1 : 2;
    // A header without a valid bit rate or sample rate gives no duration.
    if (Audio.BitRate != 0)
        Audio.Duration = RoundDiv(static_cast<__int128>(FileSize) * 8 * 10000000, Audio.BitRate);
    if (std::memcmp(Head + 36, "Xing", 4) == 0 && (Head[43] & 1) != 0) {
        const uint32_t Frames = (uint32_t(Head[44]) << 24) | (Head[45] << 16) | (Head[46] << 8) | Head[47];
        Audio.Duration = Audio.SampleRate ? RoundDiv(static_cast<__int128>(Frames) * 10000000 * 1152, Audio.SampleRate) : 0;
        Audio.BitRate = Audio.Duration > 0
            ? ClampU32(RoundDiv(static_cast<__int128>(FileSize) * 8 * 10000000, Audio.Duration))
            : 0;
    }
    if (FileSize >= 129) {
        uint8_t Tag[128];
        if (FFile.Read(Tag, 128, FileSize - 128) == 128 && std::memcmp(Tag, "TAG", 3) == 0) {
            Title = TagText(Tag + 3, 30);
            Artist = TagText(Tag + 33, 30);
        }
    }
    AudioStreams.push_back(Audio);
}

void TMediaInfo::UseMediaDet()
{
    LogWrite("+TMediaInfo.UseMediaDet(" + FileName + ")");
    if (FDetector) {
        TDetectedStreams Streams;
        if (FDetector->Detect(FileName, Streams)) {
            VideoStreams.insert(VideoStreams.end(), Streams.Video.begin(), Streams.Video.end());
            AudioStreams.insert(AudioStreams.end(), Streams.Audio.begin(), Streams.Audio.end());
            OtherStreams.insert(OtherStreams.end(), Streams.Other.begin(), Streams.Other.end());
        }
    }
    LogWrite("-TMediaInfo.UseMediaDet");
}

// ---------------------------------------------------------------- placeholders

std::string FormatTagName(uint16_t Tag)
{
    for (const TFormatTagName& Entry : FormatTagNames)
        if (Entry.Tag == Tag)
            return Entry.Name;
    return "Unknown";
}

std::string FormatSizeBytes(int64_t Size)
{
    if (Size == 0)
        return {};
    const bool Negative = Size < 0;
    uint64_t Value = Negative ? 0 - static_cast<uint64_t>(Size) : static_cast<uint64_t>(Size);
    std::string Text;
    while (Value >= 1000) {
        Text = Printf(" %.3d", static_cast<int>(Value % 1000)) + Text;
        Value /= 1000;
    }
    return (Negative ? "-" : "") + std::to_string(Value) + Text;
}

std::string FormatAspectRatio(int64_t Width, int64_t Height)
{
    if (Width == 0 || Height == 0)
        return "N/A";
    for (int64_t Factor = 2; Factor <= 1023; ++Factor)
        while (Width % Factor == 0 && Height % Factor == 0) {
            Width /= Factor;
            Height /= Factor;
        }
    return std::to_string(Width) + ":" + std::to_string(Height);
}

std::string ReplaceTextNoCase(std::string_view Text, std::string_view Name, std::string_view Value)
{
    if (Name.empty())
        return std::string(Text);
    std::string Out;
    Out.reserve(Text.size());
    size_t I = 0;
    while (I < Text.size()) {
        if (StartsNoCase(Text, I, Name)) {
            Out += Value;
            I += Name.size();
        } else {
            Out += Text[I++];
        }
    }
    return Out;
}

std::string TMediaInfo::ReplaceTAGs(std::string_view Template) const
{
    LogWrite("+TMediaInfo.ReplaceTAGs");
    const TVideoStreamInfo* Video = VideoStreams.empty() ? nullptr : &VideoStreams.front();
    const TAudioStreamInfo* Audio = AudioStreams.empty() ? nullptr : &AudioStreams.front();
    const std::string NA = "N/A";

    std::string_view BaseName = FileName;
    if (const size_t Slash = BaseName.rfind('/'); Slash != std::string_view::npos)
        BaseName.remove_prefix(Slash + 1);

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

    std::string Codec = NA;
    std::string AudioFormat = NA;
    if (Video) {
        if (Video->Compression == 0) {
            Codec = "0x00000000";
        } else {
            Codec = FourCCText(Video->Compression);
            // Bytes that are no printable ASCII would spoil the text.
            for (char& C : Codec)
                if (static_cast<unsigned char>(C) < 32 || static_cast<unsigned char>(C) >= 127)
                    C = '?';
        }
    }
    if (Audio) {
        AudioFormat = std::to_string(Audio->SampleRate) + " " + Translate("Info.Hz") + ", ";
        if (Audio->Channels == 1)
            AudioFormat += Translate("Info.Mono");
        else if (Audio->Channels == 2)
            AudioFormat += Translate("Info.Stereo");
        else
            AudioFormat += std::to_string(Audio->Channels) + " " + Translate("Info.Channels");
    }

    const std::pair<std::string_view, std::string> Values[] = {
        {"%FileName%", std::string(BaseName)},
        {"%SizeMb%", Printf("%3.3f Mb", static_cast<double>(FileSize / 1024) / 1024.0)},
        {"%SizeKb%", NA},
        {"%SizeB%", FormatSizeBytes(FileSize)},
        {"%Artist%", Artist},
        {"%Title%", Title},
        {"%DurationText%", DurationText},
        {"%Duration%", DurationClock},
        {"%FileFormat%", FileFormat},
        {"%VideoWidth%", Video ? std::to_string(Video->Width) : NA},
        {"%VideoHeight%", Video ? std::to_string(Video->Height) : NA},
        {"%VideoAspectRatio%", Video ? FormatAspectRatio(Video->Width, Video->Height) : NA},
        {"%VideoCodec%", Codec},
        {"%VideoBitRate%", NA},
        {"%VideoQuality%", NA},
        {"%VideoDuration%", NA},
        {"%VideoFPS%", Video ? Printf("%1.2f ", Video->FrameRate) + Translate("Info.Hz") : NA},
        {"%AudioDuration%", NA},
        {"%AudioFormat%", AudioFormat},
        {"%AudioCodec%", Audio ? FormatTagName(Audio->FormatTag) : NA},
        {"%AudioBitRate%", Audio ? std::to_string(Audio->BitRate / 1000) + " " + Translate("Info.KBitPerSec") : NA},
    };

    std::string Out;
    Out.reserve(Template.size() + 256);
    size_t I = 0;
    while (I < Template.size()) {
        bool Replaced = false;
        if (Template[I] == '%') {
            for (const auto& [Name, Value] : Values) {
                if (StartsNoCase(Template, I, Name)) {
                    Out += Value;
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
