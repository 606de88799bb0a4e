#include "MediaDetector.h"

#include "AVIParser.h"
#include "MultiLog.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <memory>

namespace {

struct TGObjectUnref {
    void operator()(gpointer Object) const { g_object_unref(Object); }
};
struct TCapsUnref {
    void operator()(GstCaps* Caps) const { gst_caps_unref(Caps); }
};
struct TGFree {
    void operator()(gchar* Text) const { g_free(Text); }
};
struct TStreamListFree {
    void operator()(GList* List) const { gst_discoverer_stream_info_list_free(List); }
};

using TCapsPtr = std::unique_ptr<GstCaps, TCapsUnref>;

std::string StructureName(const GstStructure* S) { return S ? gst_structure_get_name(S) : ""; }

int IntField(const GstStructure* S, const char* Name, int Default = 0)
{
    int Value = Default;
    if (S && gst_structure_get_int(S, Name, &Value))
        return Value;
    return Default;
}

std::string StringField(const GstStructure* S, const char* Name)
{
    const gchar* Value = S ? gst_structure_get_string(S, Name) : nullptr;
    return Value ? Value : "";
}

uint32_t FourCCOf(const std::string& Text)
{
    if (Text.size() != 4)
        return 0;
    return static_cast<uint8_t>(Text[0]) | (static_cast<uint8_t>(Text[1]) << 8) | (static_cast<uint8_t>(Text[2]) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(Text[3])) << 24);
}

uint32_t VideoFourCC(const GstStructure* S)
{
    const std::string Name = StructureName(S);
    if (Name == "video/x-raw")
        return FourCCOf(StringField(S, "format"));
    if (Name == "video/x-h264")
        return MakeFourCC("H264");
    if (Name == "video/x-h265")
        return MakeFourCC("HEVC");
    if (Name == "video/x-vp8")
        return MakeFourCC("VP80");
    if (Name == "video/x-vp9")
        return MakeFourCC("VP90");
    if (Name == "video/x-av1")
        return MakeFourCC("AV01");
    if (Name == "video/x-theora")
        return MakeFourCC("THEO");
    if (Name == "image/jpeg")
        return MakeFourCC("MJPG");
    if (Name == "video/x-divx")
        return MakeFourCC("DIVX");
    if (Name == "video/x-xvid")
        return MakeFourCC("XVID");
    if (Name == "video/x-dv")
        return MakeFourCC("dvsd");
    if (Name == "video/x-huffyuv")
        return MakeFourCC("HFYU");
    if (Name == "video/x-msmpeg")
        return IntField(S, "msmpegversion") == 41 ? MakeFourCC("MPG4")
            : IntField(S, "msmpegversion") == 42 ? MakeFourCC("MP42") : MakeFourCC("MP43");
    if (Name == "video/x-wmv") {
        const int Version = IntField(S, "wmvversion", 3);
        const std::string Format = StringField(S, "format");
        return Format.size() == 4 ? FourCCOf(Format) : FourCCOf("WMV" + std::to_string(Version % 10));
    }
    if (Name == "video/mpeg") {
        switch (IntField(S, "mpegversion")) {
        case 1:
            return MakeFourCC("MPG1");
        case 2:
            return MakeFourCC("MPG2");
        case 4:
            return MakeFourCC("FMP4");
        }
    }
    // A caps description that names its own FOURCC.
    const std::string Own = StringField(S, "fourcc");
    return FourCCOf(Own);
}

uint16_t AudioFormatTag(const GstStructure* S)
{
    const std::string Name = StructureName(S);
    if (Name == "audio/x-raw") {
        const std::string Format = StringField(S, "format");
        return !Format.empty() && Format[0] == 'F' ? 0x0003 : 0x0001;
    }
    if (Name == "audio/mpeg") {
        if (IntField(S, "mpegversion") == 1)
            return IntField(S, "layer", 3) == 3 ? 0x0055 : 0x0050;
        return 0x00FF;  // AAC
    }
    if (Name == "audio/x-alaw")
        return 0x0006;
    if (Name == "audio/x-mulaw")
        return 0x0007;
    if (Name == "audio/x-ac3")
        return 0x2000;
    if (Name == "audio/x-vorbis")
        return 0xFFFE;
    if (Name == "audio/x-wma")
        return IntField(S, "wmaversion", 2) == 1 ? 0x0160 : 0x0161;
    if (Name == "audio/x-gsm" || Name == "audio/ms-gsm")
        return 0x0031;
    if (Name == "audio/x-adpcm") {
        const std::string Layout = StringField(S, "layout");
        return Layout == "microsoft" ? 0x0002 : Layout == "dvi" ? 0x0011 : 0x0000;
    }
    return 0x0000;
}

// The format tag in the "fmt " chunk of a RIFF WAVE file, which the
// discoverer describes only as "audio/x-wav"; 0 when there is none.
uint16_t WaveFileFormatTag(const std::string& FileName)
{
    TCachedFile File(FileName);
    if (File.ReadDWord(0) != MakeFourCC("RIFF") || File.ReadDWord(8) != MakeFourCC("WAVE"))
        return 0;
    int64_t Position = 12;
    for (int Chunk = 0; Chunk < 64; ++Chunk) {
        const uint32_t Id = File.ReadDWord(Position);
        const uint32_t Size = File.ReadDWord(Position + 4);
        if (Id == MakeFourCC("fmt ")) {
            const uint16_t Tag = File.ReadWord(Position + 8);
            // An extensible format names the real one in its sub-format.
            return Tag == 0xFFFE && Size >= 40 ? File.ReadWord(Position + 8 + 24) : Tag;
        }
        if (Id == 0 && Size == 0)
            return 0;
        Position += 8 + static_cast<int64_t>(Size) + (Size & 1);
    }
    return 0;
}

}  // namespace

uint32_t VideoCapsFourCC(const std::string& CapsText)
{
    TCapsPtr Caps(gst_caps_from_string(CapsText.c_str()));
    return Caps && !gst_caps_is_empty(Caps.get()) ? VideoFourCC(gst_caps_get_structure(Caps.get(), 0)) : 0;
}

uint16_t AudioCapsFormatTag(const std::string& CapsText)
{
    TCapsPtr Caps(gst_caps_from_string(CapsText.c_str()));
    return Caps && !gst_caps_is_empty(Caps.get()) ? AudioFormatTag(gst_caps_get_structure(Caps.get(), 0)) : 0;
}

TGstMediaDetector::TGstMediaDetector(int TimeoutSeconds) : FTimeoutSeconds(TimeoutSeconds)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

bool TGstMediaDetector::Detect(const std::string& FileName, TDetectedStreams& Streams)
{
    GError* Error = nullptr;
    std::unique_ptr<GstDiscoverer, TGObjectUnref> Discoverer(
        gst_discoverer_new(static_cast<GstClockTime>(FTimeoutSeconds) * GST_SECOND, &Error));
    if (!Discoverer) {
        LogWrite(std::string("TGstMediaDetector.Detect:") + (Error ? Error->message : "no discoverer"));
        g_clear_error(&Error);
        return false;
    }
    std::unique_ptr<gchar, TGFree> Uri(gst_filename_to_uri(FileName.c_str(), &Error));
    if (!Uri) {
        g_clear_error(&Error);
        return false;
    }
    std::unique_ptr<GstDiscovererInfo, TGObjectUnref> Info(gst_discoverer_discover_uri(Discoverer.get(), Uri.get(), &Error));
    if (Error) {
        LogWrite(std::string("TGstMediaDetector.Detect:") + Error->message);
        g_clear_error(&Error);
    }
    if (!Info)
        return false;
    const GstDiscovererResult Result = gst_discoverer_info_get_result(Info.get());
    if (Result != GST_DISCOVERER_OK && Result != GST_DISCOVERER_MISSING_PLUGINS)
        return false;

    const GstClockTime Length = gst_discoverer_info_get_duration(Info.get());
    const int64_t Duration = GST_CLOCK_TIME_IS_VALID(Length) ? static_cast<int64_t>(Length / 100) : 0;

    std::unique_ptr<GList, TStreamListFree> List(gst_discoverer_info_get_stream_list(Info.get()));
    for (GList* Item = List.get(); Item; Item = Item->next) {
        auto* Stream = static_cast<GstDiscovererStreamInfo*>(Item->data);
        if (GST_IS_DISCOVERER_CONTAINER_INFO(Stream))
            continue;
        TCapsPtr Caps(gst_discoverer_stream_info_get_caps(Stream));
        const GstStructure* S = Caps && !gst_caps_is_empty(Caps.get()) ? gst_caps_get_structure(Caps.get(), 0) : nullptr;
        if (GST_IS_DISCOVERER_VIDEO_INFO(Stream)) {
            auto* Video = GST_DISCOVERER_VIDEO_INFO(Stream);
            TVideoStreamInfo Record;
            Record.Duration = Duration;
            Record.Width = static_cast<int32_t>(gst_discoverer_video_info_get_width(Video));
            Record.Height = static_cast<int32_t>(gst_discoverer_video_info_get_height(Video));
            const guint Num = gst_discoverer_video_info_get_framerate_num(Video);
            const guint Den = gst_discoverer_video_info_get_framerate_denom(Video);
            Record.FrameRate = Den ? static_cast<double>(Num) / Den : 0;
            Record.Compression = VideoFourCC(S);
            Streams.Video.push_back(Record);
        } else if (GST_IS_DISCOVERER_AUDIO_INFO(Stream)) {
            auto* Audio = GST_DISCOVERER_AUDIO_INFO(Stream);
            TAudioStreamInfo Record;
            Record.Duration = Duration;
            Record.SampleRate = gst_discoverer_audio_info_get_sample_rate(Audio);
            Record.Channels = gst_discoverer_audio_info_get_channels(Audio);
            Record.BitRate = gst_discoverer_audio_info_get_bitrate(Audio);
            if (Record.BitRate == 0)
                Record.BitRate = gst_discoverer_audio_info_get_max_bitrate(Audio);
            if (Record.BitRate == 0 && StructureName(S) == "audio/x-raw")
                Record.BitRate = Record.SampleRate * Record.Channels * gst_discoverer_audio_info_get_depth(Audio);
            Record.FormatTag = StructureName(S) == "audio/x-wav" ? WaveFileFormatTag(FileName) : AudioFormatTag(S);
            Streams.Audio.push_back(Record);
        } else {
            TOtherStreamInfo Record;
            Record.Duration = Duration;
            Record.TypeName = S ? StructureName(S) : gst_discoverer_stream_info_get_stream_type_nick(Stream);
            Streams.Other.push_back(Record);
        }
    }
    return true;
}
