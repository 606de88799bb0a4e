/*
 * Describes a file's streams through GStreamer's discoverer and turns their caps into the numbers
 * and short names the rest of the player uses: a video FOURCC, a wave format tag, and container
 * and codec names. Detect runs one discovery per call with the configured timeout. It walks the
 * top-level stream chain for the container name, gathers tags from container streams before
 * elementary ones, and fills one record per video, audio or other stream. The caps helpers serve
 * both Detect and the exported test functions, which parse caps text first. Framework objects are
 * released through small deleter types or explicit unrefs.
 */
#include "MediaDetector.h"

#include "AVIParser.h"
#include "MultiLog.h"

#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// Deleters for std::unique_ptr, so framework objects taken here are released on every return path
// that holds them.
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

struct TTagListUnref {
    void operator()(GstTagList* Tags) const { gst_tag_list_unref(Tags); }
};

using TCapsPtr = std::unique_ptr<GstCaps, TCapsUnref>;

// A null structure gives an empty name, so callers can compare names without a null check.
std::string StructureName(const GstStructure* S) { return S ? gst_structure_get_name(S) : ""; }

// The field's integer, or Default when the structure is null or has no int field of that name.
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

// Packs four characters with the first one in the lowest byte, the order MakeFourCC results are
// compared in; any other length gives 0.
uint32_t FourCCOf(const std::string& Text)
{
    if (Text.size() != 4)
        return 0;
    return static_cast<uint8_t>(Text[0]) | (static_cast<uint8_t>(Text[1]) << 8) | (static_cast<uint8_t>(Text[2]) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(Text[3])) << 24);
}

// Maps the name of the first caps structure to a FOURCC; raw video uses its format string instead,
// so format=I420 gives the FOURCC of "I420".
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
    // Versions 41 and 42 have codes of their own; any other version, or none, is taken as MP43.
    if (Name == "video/x-msmpeg")
        return IntField(S, "msmpegversion") == 41 ? MakeFourCC("MPG4")
            : IntField(S, "msmpegversion") == 42 ? MakeFourCC("MP42") : MakeFourCC("MP43");
    if (Name == "video/x-wmv") {
        // A missing version reads as 3; a four-character format field wins, else the version's
        // last digit names it, so wmvversion=2 gives WMV2.
        const int Version = IntField(S, "wmvversion", 3);
        const std::string Format = StringField(S, "format");
        return Format.size() == 4 ? FourCCOf(Format) : FourCCOf("WMV" + std::to_string(Version % 10));
    }
    // MPEG video of any other version falls through to the fourcc field below.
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

// The wave format tag for an audio caps structure, using the codes FormatTagNames lists; 0x0000
// for caps that are not covered.
uint16_t AudioFormatTag(const GstStructure* S)
{
    const std::string Name = StructureName(S);
    if (Name == "audio/x-raw") {
        const std::string Format = StringField(S, "format");
        // Raw formats beginning with F map to 0x0003 and every other raw format to 0x0001.
        return !Format.empty() && Format[0] == 'F' ? 0x0003 : 0x0001;
    }
    if (Name == "audio/mpeg") {
        // MPEG-1 audio is 0x0055 for layer 3 or a missing layer, and 0x0050 for the other layers;
        // every other MPEG version counts as AAC.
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
        // Only the Microsoft and DVI layouts have a tag; any other ADPCM layout gives 0.
        return Layout == "microsoft" ? 0x0002 : Layout == "dvi" ? 0x0011 : 0x0000;
    }
    // The framework names Voxware streams by their own format tag.
    if (Name == "audio/x-voxware")
        return static_cast<uint16_t>(IntField(S, "voxwaretype", 0x0075));
    return 0x0000;
}

bool BoolField(const GstStructure* S, const char* Name)
{
    // False for a null structure, a missing field or a field that is false.
    gboolean Value = FALSE;
    return S && gst_structure_get_boolean(S, Name, &Value) && Value;
}

// GStreamer's own words for caps the short names below do not cover.
std::string Description(const GstCaps* Caps)
{
    if (!Caps)
        return {};
    // The framework allocates the description string, and TGFree releases it after it is copied.
    std::unique_ptr<gchar, TGFree> Text(gst_pb_utils_get_codec_description(Caps));
    return Text ? Text.get() : "";
}

// Pairs a caps structure name with the short name shown to users; Lookup searches these pairs.
struct TCapsName {
    std::string_view Caps;
    std::string_view Name;
};

// Containers, and the formats whose files are one stream without a
// container around it.
constexpr TCapsName ContainerNames[] = {
    {"video/x-matroska", "Matroska"},  {"audio/x-matroska", "Matroska"}, {"video/webm", "WebM"},
    {"audio/webm", "WebM"},            {"application/ogg", "Ogg"},       {"audio/ogg", "Ogg"},
    {"video/ogg", "Ogg"},              {"video/mpegts", "MPEG-TS"},      {"video/x-msvideo", "AVI"},
    {"audio/x-wav", "WAV"},            {"audio/x-rf64", "WAV"},          {"audio/x-aiff", "AIFF"},
    {"video/x-flv", "FLV"},            {"video/x-ms-asf", "ASF"},        {"audio/x-flac", "FLAC"},
    {"audio/x-wavpack", "WavPack"},    {"audio/x-ape", "APE"},           {"audio/x-ac3", "AC3"},
    {"audio/x-eac3", "E-AC3"},         {"audio/x-dts", "DTS"},           {"audio/x-au", "AU"},
    {"audio/x-m4a", "MP4"},            {"audio/x-musepack", "Musepack"}, {"audio/x-tta", "TTA"},
    {"application/x-3gp", "3GP"},      {"video/x-dv", "DV"},             {"audio/midi", "MIDI"},
};

constexpr TCapsName CodecNames[] = {
    {"video/x-h264", "H.264"},     {"video/x-h265", "HEVC"},        {"video/x-vp8", "VP8"},
    {"video/x-vp9", "VP9"},        {"video/x-av1", "AV1"},          {"video/x-theora", "Theora"},
    {"image/jpeg", "MJPEG"},       {"video/x-divx", "DivX"},        {"video/x-xvid", "Xvid"},
    {"video/x-h263", "H.263"},     {"video/x-dv", "DV"},            {"video/x-prores", "ProRes"},
    {"video/x-ffv", "FFV1"},       {"video/x-huffyuv", "HuffYUV"},  {"video/x-msmpeg", "MS-MPEG4"},
    {"video/x-raw", "Raw video"},  {"video/x-flash-video", "Sorenson Spark"},
    {"audio/x-flac", "FLAC"},      {"audio/x-opus", "Opus"},        {"audio/x-vorbis", "Vorbis"},
    {"audio/x-ac3", "AC3"},        {"audio/x-eac3", "E-AC3"},       {"audio/x-dts", "DTS"},
    {"audio/x-alac", "ALAC"},      {"audio/x-wavpack", "WavPack"},  {"audio/x-ape", "APE"},
    {"audio/x-speex", "Speex"},    {"audio/x-true-hd", "TrueHD"},   {"audio/x-alaw", "A-law"},
    {"audio/x-mulaw", "mu-law"},   {"audio/x-raw", "PCM"},          {"audio/AMR", "AMR"},
    {"audio/AMR-WB", "AMR-WB"},    {"audio/x-gsm", "GSM"},          {"audio/x-tta", "TTA"},
    {"audio/x-musepack", "Musepack"},
};

// Scans the table in order for the first entry whose caps name equals Name; an empty view means no
// match.
template <size_t N>
std::string_view Lookup(const TCapsName (&Table)[N], std::string_view Name)
{
    for (const TCapsName& Entry : Table)
        if (Entry.Caps == Name)
            return Entry.Name;
    return {};
}

// The special cases read the variant, mpeg version, layer and systemstream fields before the table
// is consulted, and caps not covered fall back to Description; for example, video/quicktime with
// variant=iso gives MP4.
std::string ContainerName(const GstCaps* Caps)
{
    const GstStructure* S = Caps && !gst_caps_is_empty(Caps) ? gst_caps_get_structure(Caps, 0) : nullptr;
    const std::string Name = StructureName(S);
    if (Name.empty())
        return {};
    if (Name == "video/quicktime") {
        const std::string Variant = StringField(S, "variant");
        return Variant == "iso" || Variant == "iso-fragmented" ? "MP4" : Variant == "3gpp" ? "3GP" : "QuickTime";
    }
    // A lone MPEG audio stream names the file: layer 3 or no layer gives MP3, layer 2 gives MP2,
    // any other layer MP1; versions other than 1 are AAC.
    if (Name == "audio/mpeg") {
        const int Version = IntField(S, "mpegversion");
        if (Version == 1)
            return IntField(S, "layer", 3) == 3 ? "MP3" : IntField(S, "layer") == 2 ? "MP2" : "MP1";
        return "AAC";
    }
    // Plain video/mpeg without systemstream=true goes on to the table and the description.
    if (Name == "video/mpeg" && BoolField(S, "systemstream"))
        return "MPEG-PS";
    if (const std::string_view Known = Lookup(ContainerNames, Name); !Known.empty())
        return std::string(Known);
    return Description(Caps);
}

// Works like ContainerName: version and layer fields first, then CodecNames, then the framework's
// description; null or empty caps give an empty name.
std::string CodecName(const GstCaps* Caps)
{
    const GstStructure* S = Caps && !gst_caps_is_empty(Caps) ? gst_caps_get_structure(Caps, 0) : nullptr;
    const std::string Name = StructureName(S);
    if (Name.empty())
        return {};
    if (Name == "audio/mpeg") {
        if (IntField(S, "mpegversion") == 1) {
            const int Layer = IntField(S, "layer", 3);
            return Layer == 3 ? "MP3" : Layer == 2 ? "MP2" : "MP1";
        }
        return "AAC";
    }
    if (Name == "video/mpeg") {
        switch (IntField(S, "mpegversion")) {
        case 1: return "MPEG-1";
        case 2: return "MPEG-2";
        case 4: return "MPEG-4";
        }
    }
    // A missing wmvversion reads as 3, giving WMV3.
    if (Name == "video/x-wmv")
        return "WMV" + std::to_string(IntField(S, "wmvversion", 3));
    if (Name == "audio/x-wma")
        return "WMA";
    if (const std::string_view Known = Lookup(CodecNames, Name); !Known.empty())
        return std::string(Known);
    return Description(Caps);
}

// Streams a tag reader puts in front of the audio it wraps: not streams of
// their own, and not the file's container.
bool IsTagWrapper(const std::string& CapsName)
{
    return CapsName == "application/x-id3" || CapsName == "application/x-apetag";
}

// The tag value comes back as a copy the caller owns, so it is freed once copied into Text; a null
// list or a missing tag gives empty.
std::string TagString(const GstTagList* Tags, const char* Name)
{
    gchar* Value = nullptr;
    if (!Tags || !gst_tag_list_get_string(Tags, Name, &Value))
        return {};
    std::string Text = Value ? Value : "";
    g_free(Value);
    return Text;
}

// The date a tag list gives; with WithDateTime also its date and time (a
// container's own date and time is when it was written, no tag date).
std::string TagDate(const GstTagList* Tags, bool WithDateTime)
{
    GDate* Date = nullptr;
    if (Tags && gst_tag_list_get_date(Tags, GST_TAG_DATE, &Date) && Date) {
        std::string Text;
        // A date that is present but invalid still frees the GDate and returns empty, without
        // trying the date-time tag.
        if (g_date_valid(Date)) {
            char Buffer[16];
            std::snprintf(Buffer, sizeof Buffer, "%04d-%02d-%02d", g_date_get_year(Date), g_date_get_month(Date),
                          g_date_get_day(Date));
            Text = Buffer;
        }
        g_date_free(Date);
        return Text;
    }
    GstDateTime* Time = nullptr;
    // Reached only when there is no date tag; gives the ISO 8601 text of the date-time.
    if (WithDateTime && Tags && gst_tag_list_get_date_time(Tags, GST_TAG_DATE_TIME, &Time) && Time) {
        std::unique_ptr<gchar, TGFree> Text(gst_date_time_to_iso8601_string(Time));
        gst_date_time_unref(Time);
        return Text ? Text.get() : "";
    }
    return {};
}

// The fields a tag list gives, for those Tags still lacks.
void FillTags(const GstTagList* List, TMediaTags& Tags, bool WithDateTime)
{
    if (!List)
        return;
    // Fields are gathered into a fresh record and then merged, so lists read earlier keep priority
    // over this one.
    TMediaTags Found;
    Found.Title = TagString(List, GST_TAG_TITLE);
    Found.Artist = TagString(List, GST_TAG_ARTIST);
    // The album artist stands in when the list has no artist.
    if (Found.Artist.empty())
        Found.Artist = TagString(List, GST_TAG_ALBUM_ARTIST);
    Found.Album = TagString(List, GST_TAG_ALBUM);
    guint Track = 0;
    // A track number of 0 is treated as absent.
    if (gst_tag_list_get_uint(List, GST_TAG_TRACK_NUMBER, &Track) && Track > 0)
        Found.Track = std::to_string(Track);
    Found.Date = TagDate(List, WithDateTime);
    Tags.FillFrom(Found);
}

// The stream's nominal bit rate, else the one its tags measured.
uint32_t StreamBitRate(const GstTagList* Tags)
{
    guint Rate = 0;
    if (Tags && gst_tag_list_get_uint(Tags, GST_TAG_NOMINAL_BITRATE, &Rate) && Rate > 0)
        return Rate;
    if (Tags && gst_tag_list_get_uint(Tags, GST_TAG_BITRATE, &Rate) && Rate > 0)
        return Rate;
    return 0;
}

// The format tag in the "fmt " chunk of a RIFF WAVE file, which the
// discoverer describes only as "audio/x-wav"; 0 when there is none.
uint16_t WaveFileFormatTag(const std::string& FileName)
{
    TCachedFile File(FileName);
    // Anything that is not a RIFF file of form WAVE gives 0 before any chunk is read.
    if (File.ReadDWord(0) != MakeFourCC("RIFF") || File.ReadDWord(8) != MakeFourCC("WAVE"))
        return 0;
    int64_t Position = 12;
    // Walks at most 64 chunks from offset 12; each chunk is an 8-byte id and size header followed
    // by its data, and the format tag is the first word of the fmt data.
    for (int Chunk = 0; Chunk < 64; ++Chunk) {
        const uint32_t Id = File.ReadDWord(Position);
        const uint32_t Size = File.ReadDWord(Position + 4);
        if (Id == MakeFourCC("fmt ")) {
            const uint16_t Tag = File.ReadWord(Position + 8);
            // An extensible format names the real one in its sub-format.
            return Tag == 0xFFFE && Size >= 40 ? File.ReadWord(Position + 8 + 24) : Tag;
        }
        // A chunk whose id and size both read as zero ends the walk with 0.
        if (Id == 0 && Size == 0)
            return 0;
        // Chunk data is padded to an even length: a chunk of size 25 at offset 12 is followed by
        // the next one at 12 + 8 + 25 + 1 = 46.
        Position += 8 + static_cast<int64_t>(Size) + (Size & 1);
    }
    return 0;
}

}  // namespace

// Caps text that cannot be parsed, or parses to empty caps, gives 0; the caps are released on
// return.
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

// Unparsable text gives an empty name; ContainerName itself handles empty caps.
std::string ContainerCapsName(const std::string& CapsText)
{
    TCapsPtr Caps(gst_caps_from_string(CapsText.c_str()));
    return Caps ? ContainerName(Caps.get()) : std::string();
}

std::string CodecCapsName(const std::string& CapsText)
{
    TCapsPtr Caps(gst_caps_from_string(CapsText.c_str()));
    return Caps ? CodecName(Caps.get()) : std::string();
}

// GStreamer is initialised only if it is not yet, with no command-line arguments.
TGstMediaDetector::TGstMediaDetector(int TimeoutSeconds) : FTimeoutSeconds(TimeoutSeconds)
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

bool TGstMediaDetector::Detect(const std::string& FileName, TDetectedStreams& Streams)
{
    GError* Error = nullptr;
    // Each call makes a new discoverer whose timeout is in nanoseconds, so the default of 10
    // seconds becomes 10 * GST_SECOND.
    std::unique_ptr<GstDiscoverer, TGObjectUnref> Discoverer(
        gst_discoverer_new(static_cast<GstClockTime>(FTimeoutSeconds) * GST_SECOND, &Error));
    if (!Discoverer) {
        LogWrite(std::string("TGstMediaDetector.Detect:") + (Error ? Error->message : "no discoverer"));
        g_clear_error(&Error);
        return false;
    }
    // A file name that cannot become a URI fails without writing to the log.
    std::unique_ptr<gchar, TGFree> Uri(gst_filename_to_uri(FileName.c_str(), &Error));
    if (!Uri) {
        g_clear_error(&Error);
        return false;
    }
    std::unique_ptr<GstDiscovererInfo, TGObjectUnref> Info(gst_discoverer_discover_uri(Discoverer.get(), Uri.get(), &Error));
    // The error is logged even when Info comes back, so a partial result still leaves a trace.
    if (Error) {
        LogWrite(std::string("TGstMediaDetector.Detect:") + Error->message);
        g_clear_error(&Error);
    }
    if (!Info)
        return false;
    const GstDiscovererResult Result = gst_discoverer_info_get_result(Info.get());
    // Missing plugins still count, since the streams can be described even though some cannot be
    // decoded; every other result fails.
    if (Result != GST_DISCOVERER_OK && Result != GST_DISCOVERER_MISSING_PLUGINS)
        return false;

    const GstClockTime Length = gst_discoverer_info_get_duration(Info.get());
    // Converts nanoseconds to 100 ns units, so 3,000,000,000 ns gives 30,000,000; an unknown
    // duration becomes 0.
    const int64_t Duration = GST_CLOCK_TIME_IS_VALID(Length) ? static_cast<int64_t>(Length / 100) : 0;

    // The container is the outermost stream that is no tag wrapper: a
    // container proper, or the one stream of a FLAC or MP3 file.
    for (GstDiscovererStreamInfo* Top = gst_discoverer_info_get_stream_info(Info.get()); Top;) {
        TCapsPtr Caps(gst_discoverer_stream_info_get_caps(Top));
        const GstStructure* S = Caps && !gst_caps_is_empty(Caps.get()) ? gst_caps_get_structure(Caps.get(), 0) : nullptr;
        GstDiscovererStreamInfo* Next = nullptr;
        // Only a tag wrapper leads on to its next stream; the first stream that is not a wrapper
        // sets the container and ends the loop, because Next stays null.
        if (IsTagWrapper(StructureName(S)))
            Next = gst_discoverer_stream_info_get_next(Top);
        else
            Streams.Container = ContainerName(Caps.get());
        // Each stream info from get_stream_info or get_next is a new reference, released before
        // moving on.
        gst_discoverer_stream_info_unref(Top);
        Top = Next;
    }

    // Tags: the containers' first, then each stream's in order; a field is
    // taken from the first list that has it.
    std::unique_ptr<GList, TStreamListFree> Containers(gst_discoverer_info_get_container_streams(Info.get()));
    // Container tags are read without the date-time fallback, so the time a container was written
    // is never taken as the tag date.
    for (GList* Item = Containers.get(); Item; Item = Item->next)
        FillTags(gst_discoverer_container_info_get_tags(GST_DISCOVERER_CONTAINER_INFO(Item->data)), Streams.Tags, false);

    std::unique_ptr<GList, TStreamListFree> List(gst_discoverer_info_get_stream_list(Info.get()));
    for (GList* Item = List.get(); Item; Item = Item->next) {
        auto* Stream = static_cast<GstDiscovererStreamInfo*>(Item->data);
        // Container entries in the stream list were already handled through their tags above.
        if (GST_IS_DISCOVERER_CONTAINER_INFO(Stream))
            continue;
        TCapsPtr Caps(gst_discoverer_stream_info_get_caps(Stream));
        const GstStructure* S = Caps && !gst_caps_is_empty(Caps.get()) ? gst_caps_get_structure(Caps.get(), 0) : nullptr;
        const GstTagList* Tags = gst_discoverer_stream_info_get_tags(Stream);
        // Each stream's tags fill only the fields still empty, and may use the date-time tag.
        FillTags(Tags, Streams.Tags, true);
        if (GST_IS_DISCOVERER_VIDEO_INFO(Stream)) {
            auto* Video = GST_DISCOVERER_VIDEO_INFO(Stream);
            TVideoStreamInfo Record;
            Record.Duration = Duration;
            Record.Width = static_cast<int32_t>(gst_discoverer_video_info_get_width(Video));
            Record.Height = static_cast<int32_t>(gst_discoverer_video_info_get_height(Video));
            const guint Num = gst_discoverer_video_info_get_framerate_num(Video);
            const guint Den = gst_discoverer_video_info_get_framerate_denom(Video);
            // A zero denominator (unknown frame rate) gives 0 instead of dividing; 30000/1001
            // gives about 29.97.
            Record.FrameRate = Den ? static_cast<double>(Num) / Den : 0;
            Record.Compression = VideoFourCC(S);
            Record.Codec = CodecName(Caps.get());
            Streams.Video.push_back(Record);
        } else if (GST_IS_DISCOVERER_AUDIO_INFO(Stream)) {
            auto* Audio = GST_DISCOVERER_AUDIO_INFO(Stream);
            TAudioStreamInfo Record;
            Record.Duration = Duration;
            Record.SampleRate = gst_discoverer_audio_info_get_sample_rate(Audio);
            Record.Channels = gst_discoverer_audio_info_get_channels(Audio);
            // Bit rate falls back from the tags' nominal rate, to their measured rate, to the
            // discoverer's value; raw audio then uses sample rate times channels times depth, e.g.
            // 44100 * 2 * 16 = 1,411,200 bits per second.
            Record.BitRate = StreamBitRate(Tags);
            if (Record.BitRate == 0)
                Record.BitRate = gst_discoverer_audio_info_get_bitrate(Audio);
            if (Record.BitRate == 0 && StructureName(S) == "audio/x-raw")
                Record.BitRate = Record.SampleRate * Record.Channels * gst_discoverer_audio_info_get_depth(Audio);
            if (StructureName(S) == "audio/x-wav") {
                // A wave file's streams carry a format tag, and its name
                // comes from the tag table.
                Record.FormatTag = WaveFileFormatTag(FileName);
            } else {
                Record.FormatTag = AudioFormatTag(S);
                Record.Codec = CodecName(Caps.get());
            }
            Streams.Audio.push_back(Record);
        } else if (!IsTagWrapper(StructureName(S))) {
            TOtherStreamInfo Record;
            Record.Duration = Duration;
            Record.TypeName = S ? StructureName(S) : gst_discoverer_stream_info_get_stream_type_nick(Stream);
            Streams.Other.push_back(Record);
        }
    }
    // True whenever discovery succeeded, even if no stream was recorded.
    return true;
}
