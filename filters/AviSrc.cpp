#include "AviSrc.h"

#include "MediaData.h"
#include "MultiLog.h"
#include "RawVideo.h"
#include "ResultCodes.h"

#include <gst/gst.h>
#include <gst/riff/riff-media.h>
#include <gst/riff/riff-read.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr HRESULT VFW_E_INVALID_FILE_FORMAT = static_cast<HRESULT>(0x8004022Fu);

// The file cache of the source: a few windows, so that pads reading at
// different places of the file do not throw each other's window out.
constexpr int CacheWindows = 5;
constexpr int CacheWindowSize = 65536;

struct TCapsDeleter {
    void operator()(GstCaps* Caps) const { gst_caps_unref(Caps); }
};
using TCapsPtr = std::unique_ptr<GstCaps, TCapsDeleter>;
struct TPoolDeleter {
    void operator()(GstBufferPool* Pool) const { gst_object_unref(Pool); }
};
using TPoolPtr = std::unique_ptr<GstBufferPool, TPoolDeleter>;

// One source pad: the stream's samples, where delivery stands, and the
// buffers it fills. Counter and segment change only while its task is
// stopped or from inside the task.
struct TMediaStream {
    GstElement* Element = nullptr;
    GstPad* Pad = nullptr;  // owned by the element
    std::unique_ptr<TAVIData> Data;
    std::unique_ptr<TSampleCursor> Cursor;
    TCapsPtr Caps;
    std::string Name;
    std::string Codec;
    TPoolPtr Pool;
    // Rows of an uncompressed picture stored bottom up, turned over in
    // every sample before it goes out; pictures go downstream top down.
    std::optional<TDibRows> BottomUpRows;
    uint32_t BufferSize = 1;
    guint GroupId = 0;
    int Number = 0;
    bool NeedStart = true;
    bool SegmentPending = true;
    guint32 Seqnum = 0;
    GstSegment Segment;
};

// The element's state: the file, its parser and the pads, from a
// successful load until the element goes.
struct TAVISourceImpl {
    std::mutex StateLock;
    std::string FileName;
    std::unique_ptr<TCachedFile> File;
    std::unique_ptr<TAVIParser> Parser;
    std::vector<std::unique_ptr<TMediaStream>> Streams;
};

}  // namespace

struct GstValmoraAVISrc {
    GstElement Parent;
    std::unique_ptr<TAVISourceImpl> Impl;
};
struct GstValmoraAVISrcClass {
    GstElementClass ParentClass;
};

G_DEFINE_TYPE(GstValmoraAVISrc, gst_valmora_avisrc, GST_TYPE_ELEMENT)

namespace {

enum { PropZero, PropLocation };

GstStaticPadTemplate SourceTemplate =
    GST_STATIC_PAD_TEMPLATE("src_%u", GST_PAD_SRC, GST_PAD_SOMETIMES, GST_STATIC_CAPS_ANY);

TAVISourceImpl& ImplOf(GstElement* Element)
{
    return *reinterpret_cast<GstValmoraAVISrc*>(Element)->Impl;
}

GstBuffer* WrapBytes(const uint8_t* Data, size_t Size)
{
    return gst_buffer_new_memdup(Data, Size);
}

// No sink or converter accepts a pixel shape that no picture has; such
// caps would stop the stream at its first link.
GstCaps* SquareAbsurdPixels(GstCaps* Caps)
{
    for (guint I = 0; I < gst_caps_get_size(Caps); ++I) {
        gint N = 0, D = 0;
        if (!gst_structure_get_fraction(gst_caps_get_structure(Caps, I), "pixel-aspect-ratio", &N, &D)
            || !PixelAspectIsAbsurd(N, D))
            continue;
        LogWrite("TAVISource.Load:pixel aspect ratio " + std::to_string(N) + "/" + std::to_string(D)
                 + " taken as square");
        Caps = gst_caps_make_writable(Caps);
        gst_structure_set(gst_caps_get_structure(Caps, I), "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    }
    return Caps;
}

// Caps from the stream's header and format through gst-riff; a code it
// does not know gives the "unknown" caps the framework's demuxer gives,
// so decodebin reports the missing decoder.
TCapsPtr StreamCaps(GstElement* Element, const TAVIStream& S, std::string& Codec)
{
    gst_riff_strh* Strh = nullptr;
    gst_riff_parse_strh(Element, WrapBytes(S.Header.Raw.data() + 8, S.Header.Raw.size() - 8), &Strh);
    GstCaps* Caps = nullptr;
    char* CodecName = nullptr;
    const uint32_t Type = S.Header.Type();
    if (Type == MakeFourCC("vids") || Type == MakeFourCC("iavs")) {
        uint32_t FourCC = S.Header.Handler();
        gst_riff_strf_vids* Strf = nullptr;
        GstBuffer* Extra = nullptr;
        if (S.FormatDataSize() > 0
            && gst_riff_parse_strf_vids(Element, WrapBytes(S.FormatData(), S.FormatDataSize()), &Strf, &Extra)) {
            FourCC = Strf->compression;
        }
        Caps = gst_riff_create_video_caps(FourCC, Strh, Strf, Extra, nullptr, &CodecName);
        if (!Caps)
            Caps = gst_caps_new_simple("video/x-avi-unknown", "fourcc", G_TYPE_INT, static_cast<int>(FourCC), nullptr);
        g_free(Strf);
        if (Extra)
            gst_buffer_unref(Extra);
    } else if (Type == MakeFourCC("auds")) {
        gst_riff_strf_auds* Strf = nullptr;
        GstBuffer* Extra = nullptr;
        uint16_t Tag = 0;
        if (S.FormatDataSize() > 0
            && gst_riff_parse_strf_auds(Element, WrapBytes(S.FormatData(), S.FormatDataSize()), &Strf, &Extra)) {
            Tag = Strf->format;
            Caps = gst_riff_create_audio_caps(Tag, Strh, Strf, Extra, nullptr, &CodecName, nullptr);
        }
        if (!Caps)
            Caps = gst_caps_new_simple("audio/x-avi-unknown", "codec_id", G_TYPE_INT, static_cast<int>(Tag), nullptr);
        g_free(Strf);
        if (Extra)
            gst_buffer_unref(Extra);
    } else {
        Caps = gst_caps_new_simple("application/x-avi-unknown", "type", G_TYPE_INT, static_cast<int>(Type), nullptr);
    }
    g_free(Strh);
    // A header that leaves fields open (no format block, a zero rate)
    // gives caps with ranges; a caps event needs one value each.
    if (gst_caps_is_any(Caps) || gst_caps_is_empty(Caps)) {
        gst_caps_unref(Caps);
        Caps = gst_caps_new_simple("application/x-avi-unknown", "type", G_TYPE_INT, static_cast<int>(Type), nullptr);
    } else if (!gst_caps_is_fixed(Caps)) {
        Caps = gst_caps_fixate(Caps);
    }
    if (CodecName) {
        Codec = CodecName;
        g_free(CodecName);
    }
    return TCapsPtr(SquareAbsurdPixels(Caps));
}

// The rows to turn over in each sample of a stream: those of a plain RGB
// bitmap with a positive height, the layout the framework's caps cannot
// express (its raw video is always top down).
std::optional<TDibRows> BottomUpRows(const TAVIStream& S, const GstCaps* Caps)
{
    if (S.Header.Type() != MakeFourCC("vids") || gst_caps_get_size(Caps) == 0
        || !gst_structure_has_name(gst_caps_get_structure(Caps, 0), "video/x-raw"))
        return std::nullopt;
    const std::optional<TDibRows> Rows =
        DibRows(S.FormatDWord(16), static_cast<int32_t>(S.FormatDWord(4)), static_cast<int32_t>(S.FormatDWord(8)),
                S.FormatWord(14));
    if (!Rows || !Rows->BottomUp)
        return std::nullopt;
    return Rows;
}

void PushStartEvents(TMediaStream& S)
{
    gchar* StreamId = gst_pad_create_stream_id_printf(S.Pad, S.Element, "%02d", S.Number);
    GstEvent* Start = gst_event_new_stream_start(StreamId);
    g_free(StreamId);
    gst_event_set_group_id(Start, S.GroupId);
    gst_pad_push_event(S.Pad, Start);
    gst_pad_push_event(S.Pad, gst_event_new_caps(S.Caps.get()));
    // The stream's description ("Stream 01 (auds:0055)") is not a valid pad
    // name; it travels as a tag.
    GstTagList* Tags = gst_tag_list_new(GST_TAG_DESCRIPTION, S.Name.c_str(), nullptr);
    if (!S.Codec.empty())
        gst_tag_list_add(Tags, GST_TAG_MERGE_REPLACE, GST_TAG_CODEC, S.Codec.c_str(), nullptr);
    gst_pad_push_event(S.Pad, gst_event_new_tag(Tags));
}

void EndStream(TMediaStream& S)
{
    gst_pad_push_event(S.Pad, gst_event_new_eos());
    gst_pad_pause_task(S.Pad);
}

// The push loop of one pad: one sample per call, read straight into a
// buffer of the pad's pool.
void PushLoop(gpointer Data)
{
    TMediaStream& S = *static_cast<TMediaStream*>(Data);
    if (S.NeedStart) {
        PushStartEvents(S);
        S.NeedStart = false;
    }
    if (S.SegmentPending) {
        GstEvent* Segment = gst_event_new_segment(&S.Segment);
        if (S.Seqnum != 0)
            gst_event_set_seqnum(Segment, S.Seqnum);
        gst_pad_push_event(S.Pad, Segment);
        S.SegmentPending = false;
    }
    const bool Trace = LogEnabled();
    const std::optional<TDelivery> D = S.Cursor->Next();
    if (!D) {
        if (Trace)
            LogWrite("-TMediaStream.FillBuffer:Out of samples");
        EndStream(S);
        return;
    }
    if (Trace)
        LogWrite("+TMediaStream.FillBuffer(Counter=" + std::to_string(D->Index) + ")");
    GstBuffer* Buffer = nullptr;
    const GstFlowReturn Acquired = gst_buffer_pool_acquire_buffer(S.Pool.get(), &Buffer, nullptr);
    if (Acquired != GST_FLOW_OK) {
        // Only a flushing pool refuses: a seek or a state change is stopping this task.
        gst_pad_pause_task(S.Pad);
        return;
    }
    const uint32_t Wanted = static_cast<uint32_t>(std::max(D->Info.Size, 0));
    uint32_t Got = 0;
    if (Wanted <= S.BufferSize) {
        GstMapInfo Map;
        if (gst_buffer_map(Buffer, &Map, GST_MAP_WRITE)) {
            Got = Wanted == 0 ? 0 : S.Data->FillSample(D->Index, Map.data, static_cast<uint32_t>(Map.size));
            // A sample too short for the picture is left as it is.
            if (S.BottomUpRows && Got == Wanted)
                FlipDibRows(Map.data, Got, *S.BottomUpRows);
            gst_buffer_unmap(Buffer, &Map);
        }
    }
    if (Got < Wanted) {
        // A chunk the file does not hold completely ends this stream.
        if (Trace)
            LogWrite("-TMediaStream.FillBuffer:FMediaData.FillSample");
        gst_buffer_unref(Buffer);
        EndStream(S);
        return;
    }
    gst_buffer_set_size(Buffer, Wanted);
    GST_BUFFER_PTS(Buffer) = static_cast<GstClockTime>(D->Info.Start) * 100;
    GST_BUFFER_DTS(Buffer) = GST_BUFFER_PTS(Buffer);
    GST_BUFFER_DURATION(Buffer) = static_cast<GstClockTime>(std::max<int64_t>(D->Info.Stop - D->Info.Start, 0)) * 100;
    GST_BUFFER_OFFSET(Buffer) = static_cast<guint64>(D->Info.MediaStart);
    GST_BUFFER_OFFSET_END(Buffer) = static_cast<guint64>(D->Info.MediaStop);
    if (!D->Info.KeyFrame)
        GST_BUFFER_FLAG_SET(Buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    if (D->Discontinuity)
        GST_BUFFER_FLAG_SET(Buffer, GST_BUFFER_FLAG_DISCONT);
    if (Trace) {
        LogWrite("TMediaStream.FillBuffer:Sample.Time(" + std::to_string(D->Info.Start) + ","
                 + std::to_string(D->Info.Stop) + ")");
        LogWrite("TMediaStream.FillBuffer:Sample.MediaTime(" + std::to_string(D->Info.MediaStart) + ","
                 + std::to_string(D->Info.MediaStop) + ")");
        LogWrite("TMediaStream.FillBuffer:Sample.Sync(" + std::to_string(D->Info.KeyFrame ? 1 : 0) + ") Disc("
                 + std::to_string(D->Discontinuity ? 1 : 0) + ") Preroll(" + std::to_string(D->Preroll ? 1 : 0) + ")");
        LogWrite("-TMediaStream.FillBuffer");
    }
    const GstFlowReturn Pushed = gst_pad_push(S.Pad, Buffer);
    if (Pushed == GST_FLOW_OK)
        return;
    // Downstream stopped the stream: flushing, end of stream or an unlinked
    // pad simply stop pushing; a real failure ends the stream and goes to
    // the application as an error.
    if (Pushed == GST_FLOW_NOT_NEGOTIATED || Pushed <= GST_FLOW_ERROR) {
        gst_pad_push_event(S.Pad, gst_event_new_eos());
        GST_ELEMENT_FLOW_ERROR(S.Element, Pushed);
    }
    gst_pad_pause_task(S.Pad);
}

bool StartPool(TMediaStream& S)
{
    S.Pool.reset(gst_buffer_pool_new());
    GstStructure* Config = gst_buffer_pool_get_config(S.Pool.get());
    // No upper bound: downstream queues decide how many buffers are in
    // flight, and a bounded pool would block one pad's task on another's.
    gst_buffer_pool_config_set_params(Config, nullptr, S.BufferSize, 0, 0);
    return gst_buffer_pool_set_config(S.Pool.get(), Config) && gst_buffer_pool_set_active(S.Pool.get(), TRUE);
}

gboolean ActivateMode(GstPad* Pad, GstObject*, GstPadMode Mode, gboolean Active)
{
    if (Mode != GST_PAD_MODE_PUSH)
        return FALSE;
    auto& S = *static_cast<TMediaStream*>(gst_pad_get_element_private(Pad));
    if (Active) {
        if (!StartPool(S))
            return FALSE;
        S.Cursor->SetPos(0);
        gst_segment_init(&S.Segment, GST_FORMAT_TIME);
        S.NeedStart = true;
        S.SegmentPending = true;
        S.Seqnum = 0;
        return gst_pad_start_task(Pad, &PushLoop, &S, nullptr);
    }
    // Deactivation has set the pad flushing, so a blocked push returns.
    const gboolean Stopped = gst_pad_stop_task(Pad);
    if (S.Pool)
        gst_buffer_pool_set_active(S.Pool.get(), FALSE);
    S.Pool.reset();
    return Stopped;
}

// Repositions one pad: flush downstream, stop its task, restart from the
// key frame before Time with a segment that starts at Time, so nothing
// before it is shown. Time in nanoseconds.
bool SeekTo(TMediaStream& S, GstClockTime Time, guint32 Seqnum)
{
    if (LogEnabled())
        LogWrite("+TMediaStream.SeekTo(" + std::to_string(Time / 100) + ")");
    if (!GST_PAD_IS_ACTIVE(S.Pad) || !S.Pool) {
        LogWrite("-TMediaStream.SeekTo:no task");
        return false;
    }
    GstEvent* FlushStart = gst_event_new_flush_start();
    gst_event_set_seqnum(FlushStart, Seqnum);
    gst_pad_push_event(S.Pad, FlushStart);
    gst_buffer_pool_set_flushing(S.Pool.get(), TRUE);
    gst_pad_pause_task(S.Pad);  // returns once the loop has left
    GstEvent* FlushStop = gst_event_new_flush_stop(TRUE);
    gst_event_set_seqnum(FlushStop, Seqnum);
    gst_pad_push_event(S.Pad, FlushStop);
    gst_buffer_pool_set_flushing(S.Pool.get(), FALSE);
    {
        GST_PAD_STREAM_LOCK(S.Pad);
        S.Cursor->SetPos(static_cast<int64_t>(Time / 100));
        gst_segment_init(&S.Segment, GST_FORMAT_TIME);
        S.Segment.start = Time;
        S.Segment.time = Time;
        S.Segment.position = Time;
        S.SegmentPending = true;
        S.Seqnum = Seqnum;
        GST_PAD_STREAM_UNLOCK(S.Pad);
    }
    const bool Started = gst_pad_start_task(S.Pad, &PushLoop, &S, nullptr);
    if (LogEnabled())
        LogWrite("-TMediaStream.SeekTo");
    return Started;
}

// The seek rules: time format only, forward rate (a rate other than 1 is
// accepted and has no effect), start absolute or from the end.
bool HandleSeek(TMediaStream& S, GstEvent* Event)
{
    gdouble Rate = 1.0;
    GstFormat Format = GST_FORMAT_UNDEFINED;
    GstSeekFlags Flags = GST_SEEK_FLAG_NONE;
    GstSeekType StartType = GST_SEEK_TYPE_NONE, StopType = GST_SEEK_TYPE_NONE;
    gint64 Start = 0, Stop = 0;
    gst_event_parse_seek(Event, &Rate, &Format, &Flags, &StartType, &Start, &StopType, &Stop);
    if (Format != GST_FORMAT_TIME || Rate <= 0)
        return false;
    // Segment seeks end in a message this source never posts.
    if ((Flags & GST_SEEK_FLAG_SEGMENT) != 0)
        return false;
    gint64 Target = Start;
    if (StartType == GST_SEEK_TYPE_NONE)
        return true;
    if (StartType == GST_SEEK_TYPE_END) {
        const int64_t Duration = S.Data->GetDuration();
        if (Duration <= 0)
            return false;
        Target = Duration * 100 + Start;
    }
    return SeekTo(S, static_cast<GstClockTime>(std::max<gint64>(Target, 0)), gst_event_get_seqnum(Event));
}

gboolean PadEvent(GstPad* Pad, GstObject* Parent, GstEvent* Event)
{
    if (GST_EVENT_TYPE(Event) == GST_EVENT_SEEK) {
        auto& S = *static_cast<TMediaStream*>(gst_pad_get_element_private(Pad));
        const bool Done = HandleSeek(S, Event);
        gst_event_unref(Event);
        return Done;
    }
    return gst_pad_event_default(Pad, Parent, Event);
}

gboolean PadQuery(GstPad* Pad, GstObject* Parent, GstQuery* Query)
{
    auto& S = *static_cast<TMediaStream*>(gst_pad_get_element_private(Pad));
    switch (GST_QUERY_TYPE(Query)) {
    case GST_QUERY_DURATION: {
        GstFormat Format;
        gst_query_parse_duration(Query, &Format, nullptr);
        const int64_t Duration = S.Data->GetDuration();
        if (Format != GST_FORMAT_TIME || Duration <= 0)
            return FALSE;
        gst_query_set_duration(Query, GST_FORMAT_TIME, Duration * 100);
        return TRUE;
    }
    case GST_QUERY_SEEKING: {
        GstFormat Format;
        gst_query_parse_seeking(Query, &Format, nullptr, nullptr, nullptr);
        const int64_t Duration = S.Data->GetDuration();
        gst_query_set_seeking(Query, Format, Format == GST_FORMAT_TIME, 0,
                              Duration > 0 ? Duration * 100 : -1);
        return TRUE;
    }
    case GST_QUERY_CAPS: {
        GstCaps* Filter = nullptr;
        gst_query_parse_caps(Query, &Filter);
        GstCaps* Result = Filter ? gst_caps_intersect_full(Filter, S.Caps.get(), GST_CAPS_INTERSECT_FIRST)
                                 : gst_caps_ref(S.Caps.get());
        gst_query_set_caps_result(Query, Result);
        gst_caps_unref(Result);
        return TRUE;
    }
    case GST_QUERY_ACCEPT_CAPS: {
        GstCaps* Caps = nullptr;
        gst_query_parse_accept_caps(Query, &Caps);
        gst_query_set_accept_caps_result(Query, gst_caps_is_subset(Caps, S.Caps.get()));
        return TRUE;
    }
    default:
        return gst_pad_query_default(Pad, Parent, Query);
    }
}

// Opens the file and makes one pad per stream. The element keeps nothing
// of a file it refuses and can be loaded again.
HRESULT Load(GstElement* Element, const char* FileName)
{
    LogWrite("+TAVISource.Load");
    TAVISourceImpl& I = ImplOf(Element);
    HRESULT Result = S_OK;
    if (!FileName || !*FileName) {
        Result = E_POINTER;
    } else {
        std::lock_guard Guard(I.StateLock);
        if (I.Parser) {
            Result = E_FAIL;
        } else {
            LogWrite(std::string("TAVISource.Load:FileName=\"") + FileName + "\"");
            auto File = std::make_unique<TCachedFile>(FileName);
            File->RebuidCache(CacheWindows, CacheWindowSize);
            auto Parser = std::make_unique<TAVIParser>(*File);
            if (!Parser->IsAVI()) {
                Result = VFW_E_INVALID_FILE_FORMAT;
            } else {
                Parser->Parse();
                Parser->LoadIndex(true);
                const int64_t FileSize = std::max<int64_t>(File->FileSize(), 1);
                const guint GroupId = gst_util_group_id_next();
                for (int N = 0; N < Parser->StreamCount(); ++N) {
                    auto S = std::make_unique<TMediaStream>();
                    S->Element = Element;
                    S->Number = N;
                    S->GroupId = GroupId;
                    S->Data = std::make_unique<TAVIData>(*Parser, N);
                    S->Cursor = std::make_unique<TSampleCursor>(*S->Data);
                    S->Name = S->Data->GetName();
                    S->Caps = StreamCaps(Element, Parser->Streams()[N], S->Codec);
                    S->BottomUpRows = BottomUpRows(Parser->Streams()[N], S->Caps.get());
                    // One buffer holds the largest sample, but never more
                    // than the file: a lying size cannot make a huge buffer.
                    S->BufferSize = static_cast<uint32_t>(
                        std::min<int64_t>(S->Data->GetMaxSampleSize(), FileSize));
                    gst_segment_init(&S->Segment, GST_FORMAT_TIME);
                    const std::string PadName = "src_" + std::to_string(N);
                    S->Pad = gst_pad_new_from_static_template(&SourceTemplate, PadName.c_str());
                    gst_pad_set_element_private(S->Pad, S.get());
                    gst_pad_set_activatemode_function(S->Pad, &ActivateMode);
                    gst_pad_set_event_function(S->Pad, &PadEvent);
                    gst_pad_set_query_function(S->Pad, &PadQuery);
                    I.Streams.push_back(std::move(S));
                }
                I.FileName = FileName;
                I.File = std::move(File);
                I.Parser = std::move(Parser);
            }
        }
    }
    if (Result == S_OK) {
        for (auto& S : I.Streams)
            gst_element_add_pad(Element, S->Pad);
        gst_element_no_more_pads(Element);
    }
    LogResult("-TAVISource.Load", Result);
    return Result;
}

void SetProperty(GObject* Object, guint Id, const GValue* Value, GParamSpec* Spec)
{
    GstElement* Element = GST_ELEMENT(Object);
    if (Id != PropLocation) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(Object, Id, Spec);
        return;
    }
    if (GST_STATE(Element) > GST_STATE_READY) {
        GST_WARNING_OBJECT(Element, "the file can only be set in the NULL or READY state");
        return;
    }
    if (FAILED(Load(Element, g_value_get_string(Value))))
        GST_WARNING_OBJECT(Element, "file not loaded: %s", g_value_get_string(Value));
}

void GetProperty(GObject* Object, guint Id, GValue* Value, GParamSpec* Spec)
{
    if (Id != PropLocation) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(Object, Id, Spec);
        return;
    }
    TAVISourceImpl& I = ImplOf(GST_ELEMENT(Object));
    std::lock_guard Guard(I.StateLock);
    g_value_set_string(Value, I.Parser ? I.FileName.c_str() : nullptr);
}

// A seek sent to the element moves every pad.
gboolean SendEvent(GstElement* Element, GstEvent* Event)
{
    if (GST_EVENT_TYPE(Event) != GST_EVENT_SEEK)
        return GST_ELEMENT_CLASS(gst_valmora_avisrc_parent_class)->send_event(Element, Event);
    bool Done = true;
    for (auto& S : ImplOf(Element).Streams)
        Done = HandleSeek(*S, Event) && Done;
    gst_event_unref(Event);
    return Done;
}

void Finalize(GObject* Object)
{
    std::destroy_at(&reinterpret_cast<GstValmoraAVISrc*>(Object)->Impl);
    G_OBJECT_CLASS(gst_valmora_avisrc_parent_class)->finalize(Object);
}

gboolean PluginInit(GstPlugin* Plugin)
{
    return gst_element_register(Plugin, AVISourceFactory, GST_RANK_NONE, gst_valmora_avisrc_get_type());
}

}  // namespace

static void gst_valmora_avisrc_class_init(GstValmoraAVISrcClass* Class)
{
    GObjectClass* Object = G_OBJECT_CLASS(Class);
    GstElementClass* Element = GST_ELEMENT_CLASS(Class);
    Object->set_property = &SetProperty;
    Object->get_property = &GetProperty;
    Object->finalize = &Finalize;
    g_object_class_install_property(
        Object, PropLocation,
        g_param_spec_string("location", "File location", "The AVI file to read; set once, in NULL or READY",
                            nullptr, static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
    gst_element_class_add_static_pad_template(Element, &SourceTemplate);
    gst_element_class_set_static_metadata(Element, "Advanced AVI File Source", "Source/File/Demuxer",
                                          "Reads AVI files with a missing, cut or lying index", "Valmora");
    Element->send_event = &SendEvent;
}

static void gst_valmora_avisrc_init(GstValmoraAVISrc* Self)
{
    std::construct_at(&Self->Impl, std::make_unique<TAVISourceImpl>());
}

bool RegisterAVISource()
{
    if (GstElementFactory* Factory = gst_element_factory_find(AVISourceFactory)) {
        gst_object_unref(Factory);
        return true;
    }
    return gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "valmora",
                                      "The media player's own elements", &PluginInit, "1.0", "unknown", "valmora",
                                      "valmora", "https://valmora.invalid/");
}
