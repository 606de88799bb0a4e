#include "GraphHelper.h"

#include "DvdNavigator.h"
#include "GstHandles.h"
#include "MultiLog.h"
#include "Paths.h"
#include "Player.h"
#include "PropertyDialog.h"
#include "RendererChains.h"
#include "ResultCodes.h"
#include "Settings.h"
#include "SubtitleTracks.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>

#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Preroll of a file: long enough for a large file on a busy machine, short
// enough that a file that never prerolls does not hang the player.
constexpr GstClockTime PrerollTimeout = 5 * GST_SECOND;
// A network stream answers through a server, a playlist and its first
// segments: longer, and still well inside the load's own watch.
constexpr GstClockTime StreamPrerollTimeout = 20 * GST_SECOND;
// The network source gives up a connection or a read that sends nothing
// for this long (seconds), so a stalled server ends as an error.
constexpr guint StreamReadTimeout = 10;
// What decodebin's queues hold of a network stream before playing goes
// on: a few seconds, so a short stall does not stop the sound.
constexpr guint64 StreamBufferTime = 3 * GST_SECOND;
constexpr guint StreamBufferBytes = 4 * 1024 * 1024;
// A graph that is let go (a new file, a cancelled load, the end) is stopped
// and freed on a thread of its own; the main thread waits this long for it
// and then leaves it to end by itself (a read on a stalled share).
constexpr auto RetireWait = std::chrono::milliseconds(250);
// A demuxer that ends a file's picture at once, where its header promises
// more than this, has misread it.
constexpr gint64 EndsAtOnceLength = GST_SECOND;

// The native window the overlay sink draws into. It lives with the graph
// and is placed inside the owner's window as a child, where the video goes;
// input passes through it to the owner.
class TOverlayWindow : public QWindow {
public:
    std::function<void()> OnExpose;

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (OnExpose)
            OnExpose();
    }
};

// Tells when a window's native surface is about to be destroyed and when
// it has been made again.
class TSurfaceWatch : public QObject {
public:
    TSurfaceWatch(QWindow* Watched, std::function<void()> Going, std::function<void()> Back)
        : FWatched(Watched), FGoing(std::move(Going)), FBack(std::move(Back))
    {
        Watched->installEventFilter(this);
    }
    ~TSurfaceWatch() override
    {
        if (FWatched)
            FWatched->removeEventFilter(this);
    }
    QWindow* Watched() const { return FWatched; }
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Object == FWatched && Event->type() == QEvent::PlatformSurface) {
            const auto Type = static_cast<QPlatformSurfaceEvent*>(Event)->surfaceEventType();
            if (Type == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
                FGoing();
            else if (Type == QPlatformSurfaceEvent::SurfaceCreated)
                FBack();
        }
        return false;
    }

private:
    QPointer<QWindow> FWatched;
    std::function<void()> FGoing;
    std::function<void()> FBack;
};

std::string ExtensionOf(const std::string& FileName)
{
    const size_t Slash = FileName.find_last_of('/');
    const size_t Dot = FileName.find_last_of('.');
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return {};
    return FileName.substr(Dot + 1);
}

std::string ElementName(GstObject* Object)
{
    TGCharPtr Name(Object ? gst_object_get_name(Object) : nullptr);
    return Name ? Name.get() : "";
}

bool IsDecoder(GstElement* Element)
{
    const gchar* Klass = gst_element_get_metadata(Element, GST_ELEMENT_METADATA_KLASS);
    return Klass && std::string(Klass).find("Decoder") != std::string::npos;
}

bool IsDemuxer(GstElement* Element)
{
    const gchar* Klass = gst_element_get_metadata(Element, GST_ELEMENT_METADATA_KLASS);
    return Klass && std::string(Klass).find("Demux") != std::string::npos;
}

// The sink pad of Element that data leaving through Source came in by.
TPadPtr UpstreamPadOf(GstElement* Element, GstPad* Source)
{
    TIteratorPtr Links(gst_pad_iterate_internal_links(Source));
    GValue Item = G_VALUE_INIT;
    TPadPtr Found;
    if (Links && gst_iterator_next(Links.get(), &Item) == GST_ITERATOR_OK) {
        Found.reset(GST_PAD(g_value_dup_object(&Item)));
        g_value_unset(&Item);
    }
    if (!Found && Element->sinkpads)
        Found.reset(GST_PAD(gst_object_ref(Element->sinkpads->data)));
    return Found;
}

// True when some decoder takes the stream (or it needs none).
bool Decodable(GstCaps* Caps)
{
    if (!Caps || gst_caps_is_empty(Caps))
        return false;
    const std::string Name = gst_structure_get_name(gst_caps_get_structure(Caps, 0));
    if (Name == "audio/x-raw" || Name == "video/x-raw")
        return true;
    GList* Decoders = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    GList* Fitting = gst_element_factory_list_filter(Decoders, Caps, GST_PAD_SINK, FALSE);
    const bool Found = Fitting != nullptr;
    gst_plugin_feature_list_free(Fitting);
    gst_plugin_feature_list_free(Decoders);
    return Found;
}

// Walks upstream from a renderer chain to the decoder that feeds it,
// through decodebin's ghost pads and any parser or queue in between.
// Stops at a demuxer: a stream that needs no decoder has none.
GstElement* DecoderFeeding(GstElement* Chain)
{
    TPadPtr Sink(Chain ? gst_element_get_static_pad(Chain, "sink") : nullptr);
    TPadPtr Current(Sink ? gst_pad_get_peer(Sink.get()) : nullptr);
    for (int Step = 0; Step < 64 && Current; ++Step) {
        if (GST_IS_GHOST_PAD(Current.get())) {
            Current.reset(gst_ghost_pad_get_target(GST_GHOST_PAD(Current.get())));
            continue;
        }
        if (GST_IS_PROXY_PAD(Current.get())) {
            // The inside of a bin's sink ghost pad: continue outside the bin.
            TPadPtr Ghost(GST_PAD(gst_proxy_pad_get_internal(GST_PROXY_PAD(Current.get()))));
            Current.reset(Ghost ? gst_pad_get_peer(Ghost.get()) : nullptr);
            continue;
        }
        TElementPtr Element(gst_pad_get_parent_element(Current.get()));
        if (!Element || IsDemuxer(Element.get()))
            return nullptr;
        if (IsDecoder(Element.get()))
            return Element.get();  // the pipeline keeps it alive
        TPadPtr Input = UpstreamPadOf(Element.get(), Current.get());
        Current.reset(Input ? gst_pad_get_peer(Input.get()) : nullptr);
    }
    return nullptr;
}

}  // namespace

// One load's state, shared by the main thread and the load's thread.
struct TLoadTicket {
    std::atomic<bool> Cancelled{false};
    std::mutex Lock;
    std::condition_variable Ended;
    bool Finished = false;
};

namespace {

// The stream time of a buffer's time stamp on a pad, in milliseconds: the
// time the position bar shows, whatever the speed; -1 outside the segment.
int64_t StreamTimeMs(GstPad* Pad, GstClockTime Pts)
{
    TEventPtr Event(gst_pad_get_sticky_event(Pad, GST_EVENT_SEGMENT, 0));
    if (!Event)
        return int64_t(Pts / GST_MSECOND);
    const GstSegment* Segment = nullptr;
    gst_event_parse_segment(Event.get(), &Segment);
    if (!Segment || Segment->format != GST_FORMAT_TIME)
        return -1;
    const guint64 Stream = gst_segment_to_stream_time(Segment, GST_FORMAT_TIME, Pts);
    return Stream == GST_CLOCK_TIME_NONE ? -1 : int64_t(Stream / GST_MSECOND);
}

// Pango's words for the subtitle font at a picture's height.
std::string SubtitleFont(const TSubtitleLook& Look, int Height)
{
    return (Look.Font.empty() ? std::string("Sans") : Look.Font) + " "
           + std::to_string(SubtitlePixelSize(Look.Size, Height)) + "px";
}

// The overlay's colour (ARGB) from the look's red, green and blue.
guint SubtitleArgb(const TSubtitleLook& Look)
{
    return 0xFF000000u | (Look.Rgb & 0xFFFFFFu);
}

std::string OnScreenFont(int Height)
{
    return "Sans Bold " + std::to_string(OnScreenPixelSize(Height)) + "px";
}

}  // namespace

struct TGraphHelper::TImpl {
    TImpl(TGraphHelper& Owner, TGraphContext Context) : Owner(Owner), Context(std::move(Context)) {}
    // The main-thread side (windows, notifier, receiver) is gone by now
    // when this ends on another thread: ReleaseMainThreadSide.
    ~TImpl()
    {
        DetachWindow();
        Window.reset();
    }

    TGraphHelper& Owner;
    TGraphContext Context;
    TVideoOutput Output = TVideoOutput::Frames;
    // Main-thread target of the other threads' calls; guarded, since it goes
    // (on the main thread) while a retired graph's threads may still run.
    std::unique_ptr<QObject> Receiver = std::make_unique<QObject>();
    std::mutex ReceiverLock;
    // The load running on its own thread, if any.
    std::shared_ptr<TLoadTicket> Ticket;

    TPipelinePtr Pipeline;
    TBusPtr Bus;

    // Filled by the streaming threads while streams appear; guarded.
    std::mutex Lock;
    TAudioOutput Audio;
    bool AudioAdded = false;
    std::vector<TElementPtr> AudioChains;
    TElementPtr VideoSink;
    TElementPtr VideoChain;
    std::vector<TElementPtr> ExtraSinks;
    std::vector<TUnrenderedStream> Unrendered;
    std::vector<std::string> FailedSteps;
    // What the framework said when a build failed, and whether it found no
    // media at all; steps that failed while loading, each once. They span
    // every build of one load (ForgetLoadWords starts anew).
    std::string LastError;
    bool NotMedia = false;
    std::vector<std::string> LoadSteps;

    std::atomic<bool> AllStreamsFound{false};
    // Buffers that reached the picture's chain.
    std::atomic<uint64_t> VideoBuffers{0};
    // Buffers each demuxed stream has delivered, in the order they appeared.
    std::vector<std::unique_ptr<std::atomic<uint64_t>>> Delivered;
    std::atomic<bool> BusPending{false};
    // Readable while messages wait on the bus: it is written only once a
    // message is queued, where the sync handler runs before that.
    std::unique_ptr<QSocketNotifier> BusNotifier;
    std::atomic<bool> FramePending{false};
    std::atomic<bool> PrerollPending{false};
    std::atomic<GstElement*> FrameSink{nullptr};

    std::unique_ptr<TOverlayWindow> Window;
    std::atomic<uintptr_t> WindowId{0};
    std::unique_ptr<QWindow> ForeignOwner;
    std::unique_ptr<TSurfaceWatch> OwnerWatch;
    QRect VideoRect;
    bool RefreshPending = false;

    // DVD mode: the navigator and the overlay that draws its menus' buttons.
    bool IsDVD = false;
    bool DvdTitleMenu = false;  // the disc has a title menu of its own
    TElementPtr Navigator;
    TElementPtr SubPictures;
    // The navigator lands a seek on the start of the stretch of the disc
    // that holds the time asked, a little before it: until play passes
    // the time asked, the position reads as that time.
    int64_t DvdSeekTime = -1;
    int64_t DvdSeekLanding = 0;

    // Subtitles drawn into the picture (shared with the engine, and with
    // the probes of the streaming threads), the text over the picture, and
    // the speed: every seek carries it, and a graph started afresh from
    // READY gets it again once it has prerolled.
    std::shared_ptr<TSubtitleTracks> Subtitles;
    TSubtitleLook SubtitleLook;
    std::string OnScreenText;
    double PlayRate = 1.0;
    bool RateApplied = true;
    // The levels new audio chains start at (SetStartLevels).
    std::atomic<int> FirstTrackLevel{0};
    std::atomic<int> OtherTrackLevel{-10000};

    std::string Extension;
    int Width = 0;
    int Height = 0;
    double Rate = 0;
    bool HasVideo = false;
    bool HasAudio = false;
    int64_t LastPosition = 0;
    int64_t LastDuration = 0;
    // A file's length is asked for once: the query walks the whole
    // pipeline, and the player asks ten times a second. A stream whose
    // length changes says so on the bus.
    bool DurationKnown = false;

    // A network stream: its length and whether a seek lands are asked once
    // it has prerolled (a local file always has both); its title comes from
    // its tags (an internet radio's "StreamTitle") and may change while it
    // plays; while its queue fills up the graph waits paused.
    bool Stream = false;
    bool StreamHasLength = true;
    bool StreamSeekable = true;
    std::string StreamTitle;      // under Lock: the load's thread reads tags too
    bool StreamTitleNamed = false; // a real title came, not only the station's name
    bool TitleChanged = false;
    int BufferPercent = 100;
    int ToldPercent = 100;
    bool Buffering = false;
    bool WantPlaying = false;

    // Gapless play. A graph built from one plain file puts a concat element
    // between the decoder and its one audio chain; the next file's source
    // and decoder (NextBranch) feed a further pad of it and wait there until
    // the current file's sound has ended, so the chain, the mixer and the
    // sink never see an end. The branches are under Lock.
    struct TBranch {
        TElementPtr Source;
        TElementPtr Split;
        TPadPtr Joint;  // its pad on the concat element
        std::string FileName;
        std::vector<TPadPtr> AudioPads;  // decoded sound found so far (next branch)
        bool Refused = false;            // the next file is not played on gaplessly
    };
    bool GaplessReady = false;
    TElementPtr Concat;
    TBranch CurrentBranch;
    TBranch NextBranch;
    int NextCount = 0;
    // The current file's sound format, which the next one must share.
    int SoundRate = 0;
    int SoundChannels = 0;
    // The concat element changed to the next branch's pad; its first buffer
    // gives the running time (ns) where the next file's sound starts, which
    // the sink's probe waits for.
    std::atomic<bool> SwitchPassing{false};
    std::atomic<bool> JointEnded{false};
    std::atomic<int64_t> SwitchRunTime{-1};
    // Where the current file's time 0 lies in the output's time (100 ns):
    // after a gapless switch the output counts on from the previous file.
    int64_t PositionBase = 0;
    // A probe on the sound sink's input logs every buffer (debugging aid).
    bool TraceSink = false;

    // A failing step. While a load runs it becomes part of the load's
    // outcome; a user reads it only as the detail of a failure.
    void Alert(const std::string& Step)
    {
        LogWrite("TGraphHelper:E:" + Step);
        if (Ticket) {
            std::lock_guard Guard(Lock);
            if (std::find(LoadSteps.begin(), LoadSteps.end(), "E:" + Step) == LoadSteps.end())
                LoadSteps.push_back("E:" + Step);
            return;
        }
        if (Context.ShowAlert)
            Context.ShowAlert("E:" + Step);
    }

    bool Cancelled() const { return Ticket && Ticket->Cancelled; }

    void ForgetLoadWords()
    {
        std::lock_guard Guard(Lock);
        LastError.clear();
        NotMedia = false;
        LoadSteps.clear();
    }

    // Runs Work on the main thread, unless the main-thread side is gone.
    void PostToMain(std::function<void()> Work)
    {
        std::lock_guard Guard(ReceiverLock);
        if (Receiver)
            QMetaObject::invokeMethod(Receiver.get(), std::move(Work), Qt::QueuedConnection);
    }

    // Windows, bus notifier and receiver go; main thread only. What is left
    // holds only framework objects and may end on any thread.
    void ReleaseMainThreadSide()
    {
        DetachWindow();
        BusNotifier.reset();
        ForeignOwner.reset();
        {
            std::lock_guard Guard(ReceiverLock);
            Receiver.reset();
        }
        if (Window) {
            // The sink may still draw into it until the graph is at NULL:
            // it is destroyed on the main thread after that.
            // Its expose events must not reach this graph, which may end
            // on the reaper before the window does.
            Window->OnExpose = nullptr;
            WindowId = 0;
            RetiredWindow = std::move(Window);
        }
    }
    std::unique_ptr<TOverlayWindow> RetiredWindow;

    // Wakes a load's wait on the bus.
    void WakeWaits()
    {
        if (Bus)
            gst_bus_post(Bus.get(), gst_message_new_application(nullptr, gst_structure_new_empty("valmora-wake")));
    }

    bool SetState(GstState State, const char* Step)
    {
        if (!Pipeline)
            return false;
        if (gst_element_set_state(Pipeline.get(), State) == GST_STATE_CHANGE_FAILURE) {
            Alert(Step);
            return false;
        }
        return true;
    }

    GstState CurrentState()
    {
        GstState State = GST_STATE_NULL;
        if (Pipeline)
            gst_element_get_state(Pipeline.get(), &State, nullptr, 0);
        return State;
    }

    // Streaming threads ---------------------------------------------------

    static GstBusSyncReply OnBusSync(GstBus*, GstMessage* Message, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        if (gst_is_video_overlay_prepare_window_handle_message(Message)) {
            // A sink asks for its window now; it must not make one itself.
            if (const uintptr_t Id = Self->WindowId.load())
                gst_video_overlay_set_window_handle(GST_VIDEO_OVERLAY(GST_MESSAGE_SRC(Message)), Id);
            return GST_BUS_DROP;
        }
        return GST_BUS_PASS;
    }

    // Messages wait on the bus; they are read at the main loop's next turn,
    // where the completion call may free this graph and its notifier.
    void OnBusReadable()
    {
        if (!BusPending.exchange(true))
            PostToMain([this] { DrainBus(); });
    }

    static void OnPadAdded(GstElement*, GstPad* Pad, gpointer Data) { static_cast<TImpl*>(Data)->LinkStream(Pad); }

    static void OnUnknownType(GstElement*, GstPad*, GstCaps* Caps, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        TUnrenderedStream Stream;
        Stream.Caps = CapsText(Caps);
        Stream.MissingKey = MissingCodecKey(Stream.Caps, Self->Extension);
        LogWrite("TGraphHelper.RenderFile:no decoder for " + Stream.Caps + " (" + Stream.MissingKey + ")");
        std::lock_guard Guard(Self->Lock);
        Self->Unrendered.push_back(std::move(Stream));
    }

    static void OnAllStreamsFound(GstElement*, gpointer Data) { static_cast<TImpl*>(Data)->AllStreamsFound = true; }

    // A stream of a demuxer built by hand gets a queue and its own
    // decodebin. The queue gives each stream a thread: one demuxer thread
    // feeding every sink would stop at the first sink that prerolls.
    static void OnDemuxedStream(GstElement*, GstPad* Pad, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        TCapsPtr Caps(gst_pad_get_current_caps(Pad));
        if (!Caps)
            Caps.reset(gst_pad_query_caps(Pad, nullptr));
        if (!Decodable(Caps.get())) {
            // A decodebin of its own would fail the whole graph for it.
            OnUnknownType(nullptr, Pad, Caps.get(), Self);
            std::lock_guard Guard(Self->Lock);
            Self->Drain(Pad);
            return;
        }
        GstElement* Queue = gst_element_factory_make("queue", nullptr);
        GstElement* Decode = gst_element_factory_make("decodebin", nullptr);
        if (!Queue || !Decode) {
            if (Queue)
                gst_object_unref(gst_object_ref_sink(Queue));
            if (Decode)
                gst_object_unref(gst_object_ref_sink(Decode));
            std::lock_guard Guard(Self->Lock);
            Self->FailedSteps.push_back(Queue ? "ElementFactory.Make(decodebin)" : "ElementFactory.Make(queue)");
            return;
        }
        // Bounded by size only: a badly interleaved file needs a long
        // stretch of one stream before the other shows up.
        g_object_set(Queue, "max-size-buffers", 0u, "max-size-time", guint64(0), "max-size-bytes", 16u << 20, nullptr);
        g_signal_connect(Decode, "pad-added", G_CALLBACK(&TImpl::OnPadAdded), Self);
        g_signal_connect(Decode, "unknown-type", G_CALLBACK(&TImpl::OnUnknownType), Self);
        gst_bin_add_many(GST_BIN(Self->Pipeline.get()), Queue, Decode, nullptr);
        const bool Linked = gst_element_link(Queue, Decode);
        gst_element_sync_state_with_parent(Decode);
        gst_element_sync_state_with_parent(Queue);
        TPadPtr In(gst_element_get_static_pad(Queue, "sink"));
        std::atomic<uint64_t>* Count;
        {
            std::lock_guard Guard(Self->Lock);
            Self->Delivered.push_back(std::make_unique<std::atomic<uint64_t>>(0));
            Count = Self->Delivered.back().get();
        }
        // The counter lives until Clear, which stops every stream first.
        gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, &TImpl::CountBuffer, Count, nullptr);
        if (!Linked || gst_pad_link(Pad, In.get()) != GST_PAD_LINK_OK) {
            std::lock_guard Guard(Self->Lock);
            Self->FailedSteps.push_back("Pad.Link(" + ElementName(GST_OBJECT(Pad)) + ",decodebin)");
        }
    }

    static GstPadProbeReturn CountBuffer(GstPad*, GstPadProbeInfo*, gpointer Data)
    {
        ++*static_cast<std::atomic<uint64_t>*>(Data);
        return GST_PAD_PROBE_OK;
    }

    // True when a demuxed stream reached the preroll without one buffer: the
    // demuxer exposed it and then gave it nothing (an index it cannot use).
    bool StreamWithoutData()
    {
        std::lock_guard Guard(Lock);
        for (size_t N = 0; N < Delivered.size(); ++N) {
            if (Delivered[N]->load() == 0) {
                LogWrite("TGraphHelper.RenderFile:stream " + std::to_string(N) + " delivered nothing");
                return true;
            }
        }
        return false;
    }

    static GstFlowReturn OnNewSample(GstAppSink*, gpointer Data)
    {
        static_cast<TImpl*>(Data)->NotifyFrame();
        return GST_FLOW_OK;
    }

    static GstFlowReturn OnNewPreroll(GstAppSink*, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        Self->PrerollPending = true;
        Self->NotifyFrame();
        return GST_FLOW_OK;
    }

    void NotifyFrame()
    {
        if (!FramePending.exchange(true))
            PostToMain([this] { DeliverFrame(); });
    }

    // Links a decoded stream to a new renderer chain. Runs in a streaming
    // thread: it only builds, links and starts elements, never waits.
    void LinkStream(GstPad* Pad)
    {
        TCapsPtr Caps(gst_pad_get_current_caps(Pad));
        if (!Caps)
            Caps.reset(gst_pad_query_caps(Pad, nullptr));
        const GstStructure* S = Caps && !gst_caps_is_empty(Caps.get()) ? gst_caps_get_structure(Caps.get(), 0) : nullptr;
        const std::string Kind = S ? gst_structure_get_name(S) : "";
        std::lock_guard Guard(Lock);
        if (!Pipeline)
            return;
        if (Kind == "audio/x-raw") {
            LinkAudio(Pad, Caps.get());
        } else if (Kind == "video/x-raw") {
            LinkVideo(Pad);
        } else if (Kind == "text/x-raw" && Subtitles) {
            LinkText(Pad, S);
        } else {
            LogWrite("TGraphHelper.RenderFile:stream left unrendered: " + CapsText(Caps.get()));
            Drain(Pad);
        }
    }

    // A stream nothing shows still flows, into a sink that drops it: an
    // unlinked stream would stop the thread that feeds it. A queue that
    // drops what does not fit stands in front, so the sink never holds up
    // that thread (which may feed other streams too), and the sink takes
    // no part in the preroll.
    void Drain(GstPad* Pad)
    {
        TElementPtr Queue = MakeElement("queue");
        TElementPtr Drop = MakeElement("fakesink");
        if (!Queue || !Drop) {
            FailedSteps.push_back(Queue ? "ElementFactory.Make(fakesink)" : "ElementFactory.Make(queue)");
            return;
        }
        gst_util_set_object_arg(G_OBJECT(Queue.get()), "leaky", "downstream");
        g_object_set(Drop.get(), "sync", FALSE, "async", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(Pipeline.get()), Queue.get(), Drop.get(), nullptr);
        const bool Linked = gst_element_link(Queue.get(), Drop.get());
        gst_element_sync_state_with_parent(Drop.get());
        gst_element_sync_state_with_parent(Queue.get());
        TPadPtr In(gst_element_get_static_pad(Queue.get(), "sink"));
        if (!Linked || gst_pad_link(Pad, In.get()) != GST_PAD_LINK_OK)
            FailedSteps.push_back("Pad.Link(" + ElementName(GST_OBJECT(Pad)) + ",fakesink)");
        ExtraSinks.push_back(std::move(Queue));
        ExtraSinks.push_back(std::move(Drop));
    }

    // What a text stream's probe needs: the tracks it adds to, its number
    // there, and whether its text is markup already.
    struct TTextStream {
        std::shared_ptr<TSubtitleTracks> Tracks;
        int Number = 0;
        bool Markup = false;
    };

    static GstPadProbeReturn CollectCue(GstPad* Pad, GstPadProbeInfo* Info, gpointer Data)
    {
        const auto* Stream = static_cast<const TTextStream*>(Data);
        GstBuffer* Buffer = GST_PAD_PROBE_INFO_BUFFER(Info);
        if (!Buffer || !GST_BUFFER_PTS_IS_VALID(Buffer))
            return GST_PAD_PROBE_OK;
        const int64_t Start = StreamTimeMs(Pad, GST_BUFFER_PTS(Buffer));
        if (Start < 0)
            return GST_PAD_PROBE_OK;
        // A cue without a length stays five seconds, as long as it may be read.
        const int64_t Length =
            GST_BUFFER_DURATION_IS_VALID(Buffer) ? int64_t(GST_BUFFER_DURATION(Buffer) / GST_MSECOND) : 5000;
        GstMapInfo Map;
        if (Length <= 0 || !gst_buffer_map(Buffer, &Map, GST_MAP_READ))
            return GST_PAD_PROBE_OK;
        std::string Text(reinterpret_cast<const char*>(Map.data), Map.size);
        gst_buffer_unmap(Buffer, &Map);
        while (!Text.empty() && (Text.back() == '\0' || Text.back() == '\n' || Text.back() == '\r'))
            Text.pop_back();
        TSubtitleCue Cue;
        Cue.StartMs = Start;
        Cue.EndMs = Start + Length;
        if (Stream->Markup) {
            Cue.Markup = std::move(Text);
        } else {
            TGCharPtr Escaped(g_markup_escape_text(Text.c_str(), static_cast<gssize>(Text.size())));
            Cue.Markup = Escaped ? Escaped.get() : "";
        }
        Stream->Tracks->AddCue(Stream->Number, std::move(Cue));
        return GST_PAD_PROBE_OK;
    }

    // A text stream of the file (a Matroska or MP4 subtitle track) becomes
    // a subtitle track: its cues are kept as they pass, and the picture's
    // chain draws them at their time. The stream itself ends in a drain.
    void LinkText(GstPad* Pad, const GstStructure* Caps)
    {
        const char* Format = gst_structure_get_string(Caps, "format");
        auto Stream = std::make_unique<TTextStream>();
        Stream->Tracks = Subtitles;
        Stream->Markup = Format && std::string_view(Format) == "pango-markup";
        std::string Name = "Track " + std::to_string(Subtitles->Count() + 1);
        if (TEventPtr Tags{gst_pad_get_sticky_event(Pad, GST_EVENT_TAG, 0)}) {
            GstTagList* List = nullptr;
            gst_event_parse_tag(Tags.get(), &List);
            gchar* Language = nullptr;
            if (List && gst_tag_list_get_string(List, GST_TAG_LANGUAGE_CODE, &Language)) {
                Name += " (" + std::string(Language) + ")";
                g_free(Language);
            }
        }
        Stream->Number = Subtitles->AddStream(Name);
        LogWrite("TGraphHelper.RenderFile:subtitle stream " + Name);
        gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, &TImpl::CollectCue, Stream.release(),
                          [](gpointer Data) { delete static_cast<TTextStream*>(Data); });
        Drain(Pad);
    }

    // What the subtitle overlays' probe keeps between pictures.
    struct TSubtitleDrawing {
        std::shared_ptr<TSubtitleTracks> Tracks;
        TSubtitleLook Look;
        // Owned by the chain, which owns the pad the probe sits on.
        GstElement* Bottom = nullptr;
        GstElement* Top = nullptr;
        TSubtitleTracks::TShownText Shown;
        int Height = 0;
    };

    // One overlay's text and font, when they changed.
    static void DrawText(GstElement* Overlay, const TSubtitleLook& Look, int Height, const std::string& Markup,
                         const std::string& Was, double Size, double SizeWas, bool HeightChanged)
    {
        if (HeightChanged || Size != SizeWas) {
            TSubtitleLook Sized = Look;
            Sized.Size = static_cast<int>(Look.Size * Size + 0.5);
            const std::string Font = SubtitleFont(Sized, Height);
            g_object_set(Overlay, "font-desc", Font.c_str(), "color", SubtitleArgb(Look), nullptr);
        }
        if (Markup != Was)
            g_object_set(Overlay, "text", Markup.c_str(), nullptr);
    }

    // Before each picture reaches the overlays: the texts of its time, and
    // the fonts at the picture's scale.
    static GstPadProbeReturn DrawSubtitle(GstPad* Pad, GstPadProbeInfo* Info, gpointer Data)
    {
        auto* Drawing = static_cast<TSubtitleDrawing*>(Data);
        GstBuffer* Buffer = GST_PAD_PROBE_INFO_BUFFER(Info);
        if (!Buffer || !GST_BUFFER_PTS_IS_VALID(Buffer))
            return GST_PAD_PROBE_OK;
        const int64_t Ms = StreamTimeMs(Pad, GST_BUFFER_PTS(Buffer));
        TSubtitleTracks::TShownText Text = Ms >= 0 ? Drawing->Tracks->TextAt(Ms) : TSubtitleTracks::TShownText();
        int Height = Drawing->Height;
        if (TCapsPtr Caps{gst_pad_get_current_caps(Pad)})
            gst_structure_get_int(gst_caps_get_structure(Caps.get(), 0), "height", &Height);
        const bool HeightChanged = Height != Drawing->Height;
        const TSubtitleTracks::TShownText& Was = Drawing->Shown;
        if ((Text.Markup + Text.TopMarkup).empty() != (Was.Markup + Was.TopMarkup).empty())
            LogWrite("TGraphHelper:subtitle at " + std::to_string(Ms) + " ms: "
                     + ((Text.Markup + Text.TopMarkup).empty() ? "cleared" : "shown"));
        DrawText(Drawing->Bottom, Drawing->Look, Height, Text.Markup, Was.Markup, Text.RelativeSize, Was.RelativeSize,
                 HeightChanged);
        DrawText(Drawing->Top, Drawing->Look, Height, Text.TopMarkup, Was.TopMarkup, Text.TopRelativeSize,
                 Was.TopRelativeSize, HeightChanged);
        Drawing->Height = Height;
        Drawing->Shown = std::move(Text);
        return GST_PAD_PROBE_OK;
    }

    void DrawSubtitlesIn(GstElement* Chain)
    {
        TElementPtr Bottom(gst_bin_get_by_name(GST_BIN(Chain), VideoSubtitlesName));
        TElementPtr Top(gst_bin_get_by_name(GST_BIN(Chain), VideoTopSubtitlesName));
        TPadPtr In(Bottom ? gst_element_get_static_pad(Bottom.get(), "video_sink") : nullptr);
        if (!In || !Top || !Subtitles)
            return;
        auto Drawing = std::make_unique<TSubtitleDrawing>();
        Drawing->Tracks = Subtitles;
        Drawing->Look = SubtitleLook;
        Drawing->Bottom = Bottom.get();
        Drawing->Top = Top.get();
        gst_pad_add_probe(In.get(), GST_PAD_PROBE_TYPE_BUFFER, &TImpl::DrawSubtitle, Drawing.release(),
                          [](gpointer Data) { delete static_cast<TSubtitleDrawing*>(Data); });
    }

    // The on-screen text, at the picture's scale; a paused picture is
    // drawn again to show it.
    void DrawOnScreenText()
    {
        TElementPtr Overlay;
        int Height = 0;
        {
            std::lock_guard Guard(Lock);
            if (VideoChain)
                Overlay.reset(gst_bin_get_by_name(GST_BIN(VideoChain.get()), VideoTextName));
        }
        if (!Overlay)
            return;
        TPadPtr In(gst_element_get_static_pad(Overlay.get(), "video_sink"));
        if (TCapsPtr Caps{In ? gst_pad_get_current_caps(In.get()) : nullptr})
            gst_structure_get_int(gst_caps_get_structure(Caps.get(), 0), "height", &Height);
        const std::string Font = OnScreenFont(Height);
        TGCharPtr Escaped(g_markup_escape_text(OnScreenText.c_str(), static_cast<gssize>(OnScreenText.size())));
        g_object_set(Overlay.get(), "font-desc", Font.c_str(), "text", Escaped ? Escaped.get() : "", nullptr);
        RefreshPausedPicture();
    }

    // A flushing seek to Time (100 ns units) at the playing speed.
    bool SeekAtRate(int64_t Time, GstSeekFlags Flags)
    {
        const bool Done = gst_element_seek(Pipeline.get(), PlayRate, GST_FORMAT_TIME, Flags, GST_SEEK_TYPE_SET,
                                           Time * 100, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
        if (Done) {
            RateApplied = true;
            // A flushing seek starts the output's time at the file's own.
            PositionBase = 0;
            SwitchRunTime = -1;
        }
        return Done;
    }

    void LinkAudio(GstPad* Pad, const GstCaps* Caps)
    {
        if (!Audio.Bin)
            return;
        const int Index = static_cast<int>(AudioChains.size());
        if (Index == 0) {
            SetMixFormat(Audio.Bin.get(), Caps);
            SoundFormat(Caps, SoundRate, SoundChannels);
        }
        TChainBuild Chain = MakeAudioChain(Index);
        if (!Chain.Bin) {
            FailedSteps.push_back(Chain.FailedStep);
            return;
        }
        // At the user's level from the first sample: the audio helper sets
        // it only once the file has loaded, after the preroll has played.
        if (TElementPtr Volume{gst_bin_get_by_name(GST_BIN(Chain.Bin.get()), AudioVolumeName)})
            g_object_set(Volume.get(), "volume", VolumeFactor(Index == 0 ? FirstTrackLevel : OtherTrackLevel), nullptr);
        // Everything is linked while the new elements are still stopped,
        // so a failed link leaves nothing half-running behind.
        GstBin* Bin = GST_BIN(Pipeline.get());
        const std::string Name = ElementName(GST_OBJECT(Chain.Bin.get()));
        gst_bin_add(Bin, Chain.Bin.get());
        TPadPtr ChainIn(gst_element_get_static_pad(Chain.Bin.get(), "sink"));
        // The first sound of a plain file passes the concat element that
        // the next file of an album may join later.
        TElementPtr Joint = Index == 0 && GaplessReady ? MakeJoint(Pad, ChainIn.get()) : nullptr;
        if (!Joint && gst_pad_link(Pad, ChainIn.get()) != GST_PAD_LINK_OK) {
            FailedSteps.push_back("Pad.Link(decodebin," + Name + ")");
            gst_bin_remove(Bin, Chain.Bin.get());
            return;
        }
        if (!AudioAdded) {
            gst_bin_add(Bin, Audio.Bin.get());
            AudioAdded = true;
        }
        TElementPtr Mixer(gst_bin_get_by_name(GST_BIN(Audio.Bin.get()), AudioMixerName));
        TPadPtr MixerPad(Mixer ? gst_element_request_pad_simple(Mixer.get(), "sink_%u") : nullptr);
        TPadPtr ChainOut(gst_element_get_static_pad(Chain.Bin.get(), "src"));
        // The mixer sits inside the output bin: the link gets a ghost pad.
        if (!MixerPad || !gst_pad_link_maybe_ghosting(ChainOut.get(), MixerPad.get())) {
            FailedSteps.push_back("Pad.Link(" + Name + ",audiomixer)");
            if (MixerPad)
                gst_element_release_request_pad(Mixer.get(), MixerPad.get());
            if (Joint) {
                gst_pad_unlink(Pad, CurrentBranch.Joint.get());
                gst_element_release_request_pad(Joint.get(), CurrentBranch.Joint.get());
                CurrentBranch.Joint.reset();
                gst_bin_remove(Bin, Joint.get());
            } else {
                gst_pad_unlink(Pad, ChainIn.get());
            }
            gst_bin_remove(Bin, Chain.Bin.get());
            return;
        }
        // Downstream first: the output runs before data reaches it.
        gst_element_sync_state_with_parent(Audio.Bin.get());
        gst_element_sync_state_with_parent(Chain.Bin.get());
        if (Joint) {
            gst_element_sync_state_with_parent(Joint.get());
            Concat = std::move(Joint);
        }
        AudioChains.push_back(std::move(Chain.Bin));
    }

    // The sample rate and channel count of decoded sound; 0 when unknown.
    static void SoundFormat(const GstCaps* Caps, int& Rate, int& Channels)
    {
        Rate = Channels = 0;
        const GstStructure* S = Caps && gst_caps_get_size(Caps) > 0 ? gst_caps_get_structure(Caps, 0) : nullptr;
        if (S) {
            gst_structure_get_int(S, "rate", &Rate);
            gst_structure_get_int(S, "channels", &Channels);
        }
    }

    // Pad -> concat -> ChainIn, the concat element in the pipeline but not
    // yet started; none (and nothing left behind) when it cannot be made,
    // and the sound then goes straight into its chain. Under Lock.
    TElementPtr MakeJoint(GstPad* Pad, GstPad* ChainIn)
    {
        TElementPtr Joint = MakeElement("concat", "gapless");
        if (!Joint) {
            LogWrite("TGraphHelper:no concat element: every file starts anew");
            return nullptr;
        }
        GstBin* Bin = GST_BIN(Pipeline.get());
        gst_bin_add(Bin, Joint.get());
        TPadPtr In(gst_element_request_pad_simple(Joint.get(), "sink_%u"));
        TPadPtr Out(gst_element_get_static_pad(Joint.get(), "src"));
        if (!In || gst_pad_link(Out.get(), ChainIn) != GST_PAD_LINK_OK
            || gst_pad_link(Pad, In.get()) != GST_PAD_LINK_OK) {
            LogWrite("TGraphHelper:the concat element does not link: every file starts anew");
            if (gst_pad_is_linked(Out.get()))
                gst_pad_unlink(Out.get(), ChainIn);
            if (In)
                gst_element_release_request_pad(Joint.get(), In.get());
            gst_bin_remove(Bin, Joint.get());
            return nullptr;
        }
        g_signal_connect(Joint.get(), "notify::active-pad", G_CALLBACK(&TImpl::OnActivePad), this);
        gst_pad_add_probe(Out.get(), GST_PAD_PROBE_TYPE_BUFFER, &TImpl::WatchJoint, this, nullptr);
        const auto Events = static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH);
        gst_pad_add_probe(Out.get(), Events, &TImpl::WatchJointEnd, this, nullptr);
        CurrentBranch.Joint = std::move(In);
        return Joint;
    }

    // Streaming thread of the file that ended: the concat element went on
    // to the next file's pad. The next buffer out of it is that file's first.
    static void OnActivePad(GObject* Joint, GParamSpec*, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        GstPad* Active = nullptr;
        g_object_get(Joint, "active-pad", &Active, nullptr);
        TPadPtr Held(Active);
        bool Next;
        {
            std::lock_guard Guard(Self->Lock);
            Next = Active && Active == Self->NextBranch.Joint.get();
        }
        if (!Next)
            return;
        Self->SwitchPassing = true;
        Self->PostToMain([Self] { Self->RetireEndedBranch(); });
    }

    // Whether the end of the current file has passed the concat element:
    // a pad requested after that would send sound after the end.
    static GstPadProbeReturn WatchJointEnd(GstPad*, GstPadProbeInfo* Info, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        GstEvent* Event = GST_PAD_PROBE_INFO_EVENT(Info);
        if (Event && GST_EVENT_TYPE(Event) == GST_EVENT_EOS)
            Self->JointEnded = true;
        else if (Event
                 && (GST_EVENT_TYPE(Event) == GST_EVENT_FLUSH_STOP || GST_EVENT_TYPE(Event) == GST_EVENT_STREAM_START))
            Self->JointEnded = false;
        return GST_PAD_PROBE_OK;
    }

    static GstPadProbeReturn WatchJoint(GstPad* Pad, GstPadProbeInfo* Info, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        if (!Self->SwitchPassing.exchange(false))
            return GST_PAD_PROBE_OK;
        GstBuffer* Buffer = GST_PAD_PROBE_INFO_BUFFER(Info);
        TEventPtr Event(gst_pad_get_sticky_event(Pad, GST_EVENT_SEGMENT, 0));
        const GstSegment* Segment = nullptr;
        if (Event)
            gst_event_parse_segment(Event.get(), &Segment);
        const guint64 Start = Segment && Buffer && GST_BUFFER_PTS_IS_VALID(Buffer)
                                  ? gst_segment_to_running_time(Segment, GST_FORMAT_TIME, GST_BUFFER_PTS(Buffer))
                                  : GST_CLOCK_TIME_NONE;
        Self->SwitchRunTime = Start == GST_CLOCK_TIME_NONE ? 0 : static_cast<int64_t>(Start);
        return GST_PAD_PROBE_OK;
    }

    // The probe on what reaches the sound sink: it tells the main thread
    // when the next file's first sound is rendered and, with
    // VALMORA_TRACE_SINK set, logs every buffer.
    void WatchSoundSink()
    {
        if (!Audio.Bin)
            return;
        const char* Trace = std::getenv("VALMORA_TRACE_SINK");
        TraceSink = Trace && *Trace && std::string(Trace) != "0";
        TIteratorPtr Sinks(gst_bin_iterate_sinks(GST_BIN(Audio.Bin.get())));
        GValue Item = G_VALUE_INIT;
        TElementPtr Sink;
        if (gst_iterator_next(Sinks.get(), &Item) == GST_ITERATOR_OK) {
            Sink.reset(GST_ELEMENT(g_value_dup_object(&Item)));
            g_value_unset(&Item);
        }
        TPadPtr In(Sink ? gst_element_get_static_pad(Sink.get(), "sink") : nullptr);
        if (In)
            gst_pad_add_probe(In.get(), GST_PAD_PROBE_TYPE_BUFFER, &TImpl::WatchSink, this, nullptr);
    }

    static GstPadProbeReturn WatchSink(GstPad* Pad, GstPadProbeInfo* Info, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        GstBuffer* Buffer = GST_PAD_PROBE_INFO_BUFFER(Info);
        if (!Buffer)
            return GST_PAD_PROBE_OK;
        if (Self->TraceSink)
            TraceSinkBuffer(Pad, Buffer);
        const int64_t Switch = Self->SwitchRunTime.load();
        if (Switch < 0 || !GST_BUFFER_PTS_IS_VALID(Buffer))
            return GST_PAD_PROBE_OK;
        TEventPtr Event(gst_pad_get_sticky_event(Pad, GST_EVENT_SEGMENT, 0));
        const GstSegment* Segment = nullptr;
        if (Event)
            gst_event_parse_segment(Event.get(), &Segment);
        if (!Segment || Segment->format != GST_FORMAT_TIME)
            return GST_PAD_PROBE_OK;
        const GstClockTime End =
            GST_BUFFER_PTS(Buffer) + (GST_BUFFER_DURATION_IS_VALID(Buffer) ? GST_BUFFER_DURATION(Buffer) : 0);
        const guint64 Running = gst_segment_to_running_time(Segment, GST_FORMAT_TIME, End);
        if (Running == GST_CLOCK_TIME_NONE || static_cast<int64_t>(Running) <= Switch)
            return GST_PAD_PROBE_OK;
        int64_t Expected = Switch;
        if (!Self->SwitchRunTime.compare_exchange_strong(Expected, -1))
            return GST_PAD_PROBE_OK;
        // Where the next file starts, as the output's position counts.
        const guint64 At =
            gst_segment_position_from_running_time(Segment, GST_FORMAT_TIME, static_cast<guint64>(Switch));
        const guint64 Stream = At == GST_CLOCK_TIME_NONE ? 0 : gst_segment_to_stream_time(Segment, GST_FORMAT_TIME, At);
        const int64_t Base = Stream == GST_CLOCK_TIME_NONE ? 0 : static_cast<int64_t>(Stream / 100);
        Self->PostToMain([Self, Base] { Self->NextHeard(Base); });
        return GST_PAD_PROBE_OK;
    }

    // One line per buffer: its time stamp and length (ns), its samples, the
    // first and the last sample of its first channel, the largest step
    // between two samples of that channel within it, and its peak.
    static void TraceSinkBuffer(GstPad* Pad, GstBuffer* Buffer)
    {
        TCapsPtr Caps(gst_pad_get_current_caps(Pad));
        GstAudioInfo Info;
        int64_t Samples = -1;
        double First = 0, Last = 0, Step = 0, Peak = 0;
        GstMapInfo Map;
        if (Caps && gst_audio_info_from_caps(&Info, Caps.get()) && GST_AUDIO_INFO_BPF(&Info) > 0
            && gst_buffer_map(Buffer, &Map, GST_MAP_READ)) {
            const gsize Frame = static_cast<gsize>(GST_AUDIO_INFO_BPF(&Info));
            Samples = static_cast<int64_t>(Map.size / Frame);
            const GstAudioFormat Format = GST_AUDIO_INFO_FORMAT(&Info);
            auto SampleAt = [&](int64_t Index) -> double {
                const guint8* At = Map.data + static_cast<gsize>(Index) * Frame;
                if (Format == GST_AUDIO_FORMAT_F32) {
                    float V;
                    std::memcpy(&V, At, sizeof V);
                    return V;
                }
                if (Format == GST_AUDIO_FORMAT_S16) {
                    int16_t V;
                    std::memcpy(&V, At, sizeof V);
                    return V / 32768.0;
                }
                if (Format == GST_AUDIO_FORMAT_S32) {
                    int32_t V;
                    std::memcpy(&V, At, sizeof V);
                    return V / 2147483648.0;
                }
                return 0;
            };
            if (Samples > 0) {
                First = Last = SampleAt(0);
                Peak = std::abs(First);
                for (int64_t N = 1; N < Samples; ++N) {
                    const double Value = SampleAt(N);
                    Step = std::max(Step, std::abs(Value - Last));
                    Peak = std::max(Peak, std::abs(Value));
                    Last = Value;
                }
            }
            gst_buffer_unmap(Buffer, &Map);
        }
        char Line[240];
        std::snprintf(Line, sizeof Line,
                      "TGraphHelper.Sink:pts=%" PRIu64 " duration=%" PRIu64 " samples=%" PRId64
                      " first=%.6f last=%.6f step=%.6f peak=%.6f",
                      static_cast<uint64_t>(GST_BUFFER_PTS(Buffer)), static_cast<uint64_t>(GST_BUFFER_DURATION(Buffer)),
                      Samples, First, Last, Step, Peak);
        LogWrite(Line);
    }

    // Next branch ---------------------------------------------------------

    // Decoded streams of the next file are kept until its decoder has found
    // them all: only then is it known to be sound alone.
    static void OnNextPad(GstElement* Split, GstPad* Pad, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        TCapsPtr Caps(gst_pad_get_current_caps(Pad));
        if (!Caps)
            Caps.reset(gst_pad_query_caps(Pad, nullptr));
        const GstStructure* S = Caps && !gst_caps_is_empty(Caps.get()) ? gst_caps_get_structure(Caps.get(), 0) : nullptr;
        const std::string Kind = S ? gst_structure_get_name(S) : "";
        std::lock_guard Guard(Self->Lock);
        TBranch& Next = Self->NextBranch;
        if (!Self->Pipeline || Next.Split.get() != Split)
            return;
        int Rate = 0, Channels = 0;
        SoundFormat(Caps.get(), Rate, Channels);
        if (Kind == "audio/x-raw" && Rate == Self->SoundRate && Channels == Self->SoundChannels
            && Next.AudioPads.empty()) {
            Next.AudioPads.emplace_back(GST_PAD(gst_object_ref(Pad)));
        } else {
            LogWrite("TGraphHelper:the next file's stream (" + Kind + ", " + std::to_string(Rate) + " Hz, "
                     + std::to_string(Channels) + " channels) is not played on gaplessly");
            Next.Refused = true;
        }
        // Nothing is linked yet: decodebin sends no data before it has
        // shown every stream. No stream of this file ever goes to a sink of
        // its own: the current file's end waits for every sink's.
    }

    // The pad is requested and linked outside Lock: the concat element
    // tells of its active pad from inside that request when the current
    // file has ended already.
    static void OnNextPadsDone(GstElement* Split, gpointer Data)
    {
        auto* Self = static_cast<TImpl*>(Data);
        TPadPtr Pad;
        TElementPtr Joint;
        {
            std::lock_guard Guard(Self->Lock);
            TBranch& Next = Self->NextBranch;
            if (!Self->Pipeline || Next.Split.get() != Split || !Self->Concat)
                return;
            if (Next.Refused || Next.AudioPads.size() != 1 || Self->JointEnded) {
                Next.Refused = true;
                const std::string Why = Self->JointEnded ? "the current file ended first"
                                                         : "it is not sound alone in the same format";
                Self->PostToMain([Self, Why] { Self->DropNext(Why); });
                return;
            }
            Pad.reset(GST_PAD(gst_object_ref(Next.AudioPads.front().get())));
            Joint.reset(GST_ELEMENT(gst_object_ref(Self->Concat.get())));
        }
        TPadPtr In(gst_element_request_pad_simple(Joint.get(), "sink_%u"));
        const bool Linked = In && gst_pad_link(Pad.get(), In.get()) == GST_PAD_LINK_OK;
        std::string File;
        {
            std::lock_guard Guard(Self->Lock);
            TBranch& Next = Self->NextBranch;
            if (Linked && Next.Split.get() == Split) {
                Next.Joint = std::move(In);
                File = Next.FileName;
            } else if (Next.Split.get() == Split) {
                Next.Refused = true;
            }
        }
        if (In) {
            // Dropped meanwhile, or not linked.
            gst_element_release_request_pad(Joint.get(), In.get());
        }
        if (File.empty()) {
            Self->PostToMain([Self] { Self->DropNext("Pad.Link(decodebin,concat) failed"); });
            return;
        }
        LogWrite("TGraphHelper:the next file waits behind the current one: " + File);
    }

    void LinkVideo(GstPad* Pad)
    {
        GstBin* Bin = GST_BIN(Pipeline.get());
        if (VideoChain || !VideoSink) {
            // One picture is shown; further video streams are dropped.
            LogWrite("TGraphHelper.RenderFile:extra video stream dropped");
            Drain(Pad);
            return;
        }
        TChainBuild Chain = MakeVideoChain(VideoSink.get(), !IsDVD);
        if (!Chain.Bin) {
            FailedSteps.push_back(Chain.FailedStep);
            return;
        }
        gst_bin_add(Bin, Chain.Bin.get());
        TPadPtr In(gst_element_get_static_pad(Chain.Bin.get(), "sink"));
        if (gst_pad_link(Pad, In.get()) != GST_PAD_LINK_OK) {
            FailedSteps.push_back("Pad.Link(decodebin,videorenderer)");
            gst_bin_remove(Bin, Chain.Bin.get());
            return;
        }
        gst_pad_add_probe(In.get(), GST_PAD_PROBE_TYPE_BUFFER, &TImpl::CountBuffer, &VideoBuffers, nullptr);
        DrawSubtitlesIn(Chain.Bin.get());
        gst_element_sync_state_with_parent(Chain.Bin.get());
        VideoChain = std::move(Chain.Bin);
    }

    // Main thread -------------------------------------------------------

    // The next file's source and decoder, into the pipeline and started;
    // its sound joins the concat element once its decoder has shown it all.
    bool AddNextBranch(const std::string& FileName)
    {
        TElementPtr Source = MakeElement("filesrc", ("nextsource" + std::to_string(NextCount)).c_str());
        TElementPtr Split = MakeElement("decodebin", ("nextsplitter" + std::to_string(NextCount)).c_str());
        ++NextCount;
        if (!Source || !Split)
            return false;
        g_object_set(Source.get(), "location", FileName.c_str(), nullptr);
        g_signal_connect(Split.get(), "pad-added", G_CALLBACK(&TImpl::OnNextPad), this);
        g_signal_connect(Split.get(), "no-more-pads", G_CALLBACK(&TImpl::OnNextPadsDone), this);
        {
            std::lock_guard Guard(Lock);
            NextBranch = TBranch();
            NextBranch.Source.reset(GST_ELEMENT(gst_object_ref(Source.get())));
            NextBranch.Split.reset(GST_ELEMENT(gst_object_ref(Split.get())));
            NextBranch.FileName = FileName;
        }
        GstBin* Bin = GST_BIN(Pipeline.get());
        gst_bin_add_many(Bin, Source.get(), Split.get(), nullptr);
        if (!gst_element_link(Source.get(), Split.get())) {
            DropNext("Element.Link(filesrc,decodebin) failed");
            return false;
        }
        gst_element_sync_state_with_parent(Split.get());
        gst_element_sync_state_with_parent(Source.get());
        LogWrite("TGraphHelper:the next file is prepared: " + FileName);
        return true;
    }

    // The branch's pad on the concat element goes first, which ends any
    // wait of its thread there; then its elements stop and leave.
    void RemoveBranch(TBranch& Branch)
    {
        if (Concat && Branch.Joint)
            gst_element_release_request_pad(Concat.get(), Branch.Joint.get());
        Branch.Joint.reset();
        Branch.AudioPads.clear();
        for (TElementPtr* Element : {&Branch.Source, &Branch.Split}) {
            if (!*Element)
                continue;
            gst_element_set_state(Element->get(), GST_STATE_NULL);
            if (Pipeline)
                gst_bin_remove(GST_BIN(Pipeline.get()), Element->get());
            Element->reset();
        }
    }

    void DropNext(const std::string& Why)
    {
        TBranch Next;
        {
            std::lock_guard Guard(Lock);
            if (!NextBranch.Split)
                return;
            Next = std::move(NextBranch);
            NextBranch = TBranch();
        }
        LogWrite("TGraphHelper:the next file loads the ordinary way (" + Why + "): " + Next.FileName);
        RemoveBranch(Next);
        // A branch that failed while it started leaves the pipeline with a
        // state change pending, and a pipeline in that state never tells
        // the end of the current file: it is sent back to where it was.
        GstState Now = GST_STATE_NULL, Pending = GST_STATE_VOID_PENDING;
        if (Pipeline && gst_element_get_state(Pipeline.get(), &Now, &Pending, 0) != GST_STATE_CHANGE_SUCCESS
            && Pending != GST_STATE_VOID_PENDING) {
            LogWrite("TGraphHelper:the pipeline is set to its state again after the next file failed");
            gst_element_set_state(Pipeline.get(), WantPlaying ? GST_STATE_PLAYING : GST_STATE_PAUSED);
        }
    }

    // The concat element went on to the next file: the ended one leaves.
    void RetireEndedBranch()
    {
        TBranch Ended;
        {
            std::lock_guard Guard(Lock);
            if (!NextBranch.Joint)
                return;
            Ended = std::move(CurrentBranch);
            CurrentBranch = std::move(NextBranch);
            NextBranch = TBranch();
        }
        RemoveBranch(Ended);
    }

    // The next file's first sound is rendered: it is the current file now.
    void NextHeard(int64_t Base)
    {
        PositionBase = Base;
        DurationKnown = false;
        std::string File;
        {
            std::lock_guard Guard(Lock);
            File = CurrentBranch.FileName;
        }
        LogWrite("TGraphHelper:gapless switch to " + File);
        if (Owner.OnNextStarted)
            Owner.OnNextStarted(File);
    }

    // An error of the next file's branch, or of one already dropped, is not
    // the current file's: that file plays on and the next loads anew.
    bool FromNextFile(GstObject* Source)
    {
        if (!Source || !Pipeline)
            return false;
        {
            std::lock_guard Guard(Lock);
            for (GstElement* Element : {NextBranch.Source.get(), NextBranch.Split.get()})
                if (Element && (Source == GST_OBJECT(Element) || gst_object_has_as_ancestor(Source, GST_OBJECT(Element))))
                    return true;
        }
        return Source != GST_OBJECT(Pipeline.get()) && !gst_object_has_as_ancestor(Source, GST_OBJECT(Pipeline.get()));
    }
    bool NextFailed = false;

    // Handles one bus message; true for the end of the stream. An error
    // sets Failed and, when asked, its reason and the framework's words.
    bool HandleMessage(GstMessage* Message, bool* Failed = nullptr, std::string* Reason = nullptr,
                       std::string* Words = nullptr)
    {
        switch (GST_MESSAGE_TYPE(Message)) {
        case GST_MESSAGE_EOS:
            LogWrite("TGraphHelper:end of stream");
            return true;
        case GST_MESSAGE_ERROR:
        case GST_MESSAGE_WARNING: {
            GError* Raw = nullptr;
            gchar* Debug = nullptr;
            const bool Error = GST_MESSAGE_TYPE(Message) == GST_MESSAGE_ERROR;
            if (Error)
                gst_message_parse_error(Message, &Raw, &Debug);
            else
                gst_message_parse_warning(Message, &Raw, &Debug);
            TGErrorPtr Failure(Raw);
            TGCharPtr Details(Debug);
            LogWrite(std::string("TGraphHelper:") + (Error ? "error" : "warning") + " from "
                     + ElementName(GST_MESSAGE_SRC(Message)) + ": " + (Failure ? Failure->message : "")
                     + (Details ? " (" + std::string(Details.get()) + ")" : ""));
            if (!Error)
                return false;
            if (!Ticket && FromNextFile(GST_MESSAGE_SRC(Message))) {
                NextFailed = true;
                return false;
            }
            if (Failed)
                *Failed = true;
            const std::string Text = Failure ? Failure->message : "error";
            // Type finding found nothing, or found text: no media at all.
            const bool TypeUnknown = Failure && Failure->domain == GST_STREAM_ERROR
                                     && (Failure->code == GST_STREAM_ERROR_TYPE_NOT_FOUND
                                         || Failure->code == GST_STREAM_ERROR_WRONG_TYPE);
            {
                std::lock_guard Guard(Lock);
                if (LastError.empty())
                    LastError = Text;
                NotMedia = NotMedia || TypeUnknown;
            }
            if (Words && Words->empty())
                *Words = ElementName(GST_MESSAGE_SRC(Message)) + ": " + Text;
            if (Reason && Reason->empty() && Failure) {
                GstObject* Source = GST_MESSAGE_SRC(Message);
                const bool FromSink = Source && GST_IS_ELEMENT(Source)
                                      && GST_OBJECT_FLAG_IS_SET(Source, GST_ELEMENT_FLAG_SINK);
                *Reason = PlayFailureReason(g_quark_to_string(Failure->domain), Failure->code, FromSink);
            }
            return false;
        }
        case GST_MESSAGE_DURATION_CHANGED:
            DurationKnown = false;
            return false;
        case GST_MESSAGE_TAG:
            if (Stream)
                TakeStreamTags(Message);
            return false;
        case GST_MESSAGE_BUFFERING:
            if (Stream) {
                gint Percent = 100;
                gst_message_parse_buffering(Message, &Percent);
                BufferPercent = std::clamp(Percent, 0, 100);
            }
            return false;
        case GST_MESSAGE_ASYNC_DONE:
            // Prerolled again after a stop: back to the chosen speed.
            if (!RateApplied && !Ticket && GST_MESSAGE_SRC(Message) == GST_OBJECT(Pipeline.get())) {
                const auto Flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
                if (!SeekAtRate(Owner.GetPosition(), Flags))
                    LogWrite("TGraphHelper:the rate was not applied");
            }
            return false;
        case GST_MESSAGE_ELEMENT:
            if (gst_is_missing_plugin_message(Message)) {
                TGCharPtr Description(gst_missing_plugin_message_get_description(Message));
                LogWrite(std::string("TGraphHelper:missing plugin: ") + (Description ? Description.get() : ""));
            }
            return false;
        default:
            return false;
        }
    }

    // The title a stream's tags give: "artist - title", the title alone,
    // or the station's name until a title comes.
    void TakeStreamTags(GstMessage* Message)
    {
        GstTagList* Raw = nullptr;
        gst_message_parse_tag(Message, &Raw);
        TTagListPtr Tags(Raw);
        TakeStreamTags(Tags.get());
    }
    // Any thread: the title is kept under the lock; true when it changed.
    bool TakeStreamTags(const GstTagList* Tags)
    {
        gchar *Title = nullptr, *Artist = nullptr, *Station = nullptr;
        gst_tag_list_get_string(Tags, GST_TAG_TITLE, &Title);
        gst_tag_list_get_string(Tags, GST_TAG_ARTIST, &Artist);
        gst_tag_list_get_string(Tags, GST_TAG_ORGANIZATION, &Station);
        TGCharPtr TitleText(Title), ArtistText(Artist), StationText(Station);
        std::string Named;
        bool Real = false;
        if (Title && *Title) {
            Named = Artist && *Artist ? std::string(Artist) + " - " + Title : std::string(Title);
            Real = true;
        } else if (Station && *Station) {
            Named = Station;
        }
        std::lock_guard Guard(Lock);
        if (Named.empty() || Named == StreamTitle || (!Real && StreamTitleNamed))
            return false;
        StreamTitle = Named;
        StreamTitleNamed = StreamTitleNamed || Real;
        TitleChanged = true;
        LogWrite("TGraphHelper:stream title " + Named);
        return true;
    }

    // An internet radio's titles are read where its ICY demuxer finds
    // them, before its sound waits in decodebin's queues: the title shows
    // when the server sends it, and the sound mixer would drop the tags
    // before any sink saw them anyway.
    static void OnStreamElement(GstBin*, GstElement* Element, gpointer Data)
    {
        if (FactoryName(Element) == "icydemux")
            g_signal_connect(Element, "pad-added", G_CALLBACK(&TImpl::OnTitledPad), Data);
    }
    static void OnTitledPad(GstElement*, GstPad* Pad, gpointer Data)
    {
        gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, &TImpl::WatchTitles, Data, nullptr);
    }
    static GstPadProbeReturn WatchTitles(GstPad*, GstPadProbeInfo* Info, gpointer Data)
    {
        GstEvent* Event = GST_PAD_PROBE_INFO_EVENT(Info);
        if (Event && GST_EVENT_TYPE(Event) == GST_EVENT_TAG) {
            GstTagList* Tags = nullptr;
            gst_event_parse_tag(Event, &Tags);
            auto* Self = static_cast<TImpl*>(Data);
            // The main thread hears of it through the bus.
            if (Tags && Self->TakeStreamTags(Tags))
                Self->WakeWaits();
        }
        return GST_PAD_PROBE_OK;
    }

    // A network stream waits paused while its queue fills, and plays on
    // once it is full again, if playing was asked for meanwhile.
    void FollowBuffering()
    {
        if (!Stream || Ticket || BufferPercent == ToldPercent)
            return;
        ToldPercent = BufferPercent;
        LogWrite("TGraphHelper:buffering " + std::to_string(BufferPercent) + "%");
        if (BufferPercent < 100 && !Buffering) {
            Buffering = true;
            if (WantPlaying)
                gst_element_set_state(Pipeline.get(), GST_STATE_PAUSED);
        } else if (BufferPercent >= 100 && Buffering) {
            Buffering = false;
            if (WantPlaying)
                SetState(GST_STATE_PLAYING, "Pipeline.SetState(PLAYING)");
        }
        if (Owner.OnBuffering)
            Owner.OnBuffering(BufferPercent);
    }

    // Every message waiting on the bus, then the completion call once if
    // any of them was the end of the stream.
    void DrainBus()
    {
        BusPending = false;
        if (!Bus)
            return;
        bool Complete = false;
        bool Failed = false;
        std::string Reason, Words;
        while (TMessagePtr Message{gst_bus_pop(Bus.get())})
            Complete = HandleMessage(Message.get(), &Failed, &Reason, &Words) || Complete;
        FollowBuffering();
        std::string Title;
        {
            std::lock_guard Guard(Lock);
            if (std::exchange(TitleChanged, false) && !Ticket)
                Title = StreamTitle;
        }
        if (!Title.empty() && Owner.OnTitle)
            Owner.OnTitle(Title);
        if (std::exchange(NextFailed, false))
            DropNext("it fails");
        // The current file ended before the next one joined it.
        if (Complete)
            DropNext("the current file ended first");
        // Last: the callbacks may close this graph. A graph that failed
        // ends there; its end of stream, if any came too, is not a second end.
        if (Failed) {
            gst_element_set_state(Pipeline.get(), GST_STATE_READY);
            if (Owner.OnError)
                Owner.OnError(Reason, Words);
        } else if (Complete && Owner.OnComplete) {
            Owner.OnComplete();
        }
    }

    void DeliverFrame()
    {
        FramePending = false;
        GstElement* Sink = FrameSink.load();
        if (!Sink)
            return;
        // The preroll first: pulling a sample drops the preroll frame, and
        // a queued sample, when there is one, is newer.
        TSamplePtr Sample;
        if (PrerollPending.exchange(false))
            Sample.reset(gst_app_sink_try_pull_preroll(GST_APP_SINK(Sink), 0));
        if (TSamplePtr Newer{gst_app_sink_try_pull_sample(GST_APP_SINK(Sink), 0)})
            Sample = std::move(Newer);
        if (!Sample)
            return;
        const QImage Image = SampleToImage(Sample.get());
        if (!Image.isNull() && Owner.OnFrame)
            Owner.OnFrame(Image);
    }

    void ExposeVideo()
    {
        if (VideoSink && GST_IS_VIDEO_OVERLAY(VideoSink.get()))
            gst_video_overlay_expose(GST_VIDEO_OVERLAY(VideoSink.get()));
    }

    void MakeWindow()
    {
        if (Window)
            return;
        Window = std::make_unique<TOverlayWindow>();
        Window->setFlags(Qt::FramelessWindowHint | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
        Window->OnExpose = [this] { ExposeVideo(); };
        Window->resize(1, 1);
        Window->create();
        WindowId = static_cast<uintptr_t>(Window->winId());
        // A child window goes with its owner; the owner should have
        // detached the video first (SetOwner(0)), but never free it twice.
        QObject::connect(Window.get(), &QObject::destroyed, Receiver.get(), [this] {
            if (Window.release())
                LogWrite("TGraphHelper:the video window went with its owner");
            WindowId = 0;
        });
    }

    void DetachWindow()
    {
        OwnerWatch.reset();
        Unparent();
    }

    // The video window leaves its owner and waits, hidden, on the root
    // window: the sink may go on drawing into it.
    void Unparent()
    {
        if (!Window)
            return;
        Window->hide();
        Window->setParent(nullptr);
        ForeignOwner.reset();
    }

    // Into the native window Handle, at the video rectangle. The video
    // window is never a child of the toolkit's own window there: those
    // children are destroyed and made anew, under other ids, whenever
    // their parent's native window is, while the sink would go on drawing
    // into the id it was given.
    // Without a video rectangle yet it covers the owner, whose size the
    // toolkit knows when the window is its own (OwnerSize).
    bool AttachTo(uintptr_t Handle, QSize OwnerSize = {})
    {
        Unparent();
        ForeignOwner.reset(QWindow::fromWinId(static_cast<WId>(Handle)));
        if (!ForeignOwner || !Window)
            return false;
        Window->setParent(ForeignOwner.get());
        const QRect Area = VideoRect.isValid() ? VideoRect
                                               : QRect(QPoint(0, 0), OwnerSize.isValid() ? OwnerSize : ForeignOwner->size());
        Window->setGeometry(Area);
        Window->show();
        ExposeVideo();
        return true;
    }

    // The toolkit's window behind Handle, if it is one of this program's.
    QWindow* ToolkitWindowOf(uintptr_t Handle)
    {
        for (QWindow* Candidate : QGuiApplication::allWindows())
            if (Candidate != Window.get() && Candidate != ForeignOwner.get() && Candidate->handle()
                && Candidate->winId() == Handle)
                return Candidate;
        return nullptr;
    }

    // The owner's native window goes when its window closes or its widget
    // moves: the video window steps out first, since X would destroy it
    // with its parent while the sink still draws, and comes back into the
    // native window made next.
    void WatchOwner(QWindow* Owner)
    {
        OwnerWatch = std::make_unique<TSurfaceWatch>(
            Owner,
            [this] {
                LogWrite("TGraphHelper:the video's owner window goes; the video waits outside it");
                Unparent();
            },
            [this] {
                QTimer::singleShot(0, Receiver.get(), [this] {
                    QWindow* Owner = OwnerWatch ? OwnerWatch->Watched() : nullptr;
                    if (Owner && Owner->handle() && Window && !Window->parent()
                        && AttachTo(Owner->winId(), Owner->size()))
                        LogWrite("TGraphHelper:the video is back in its owner window");
                });
            });
    }

    // A sink that scales only through negotiation shows a paused picture
    // at its old size: once the window has its new size, the picture is
    // prerolled again where it stands.
    void RefreshPausedPicture()
    {
        if (RefreshPending)
            return;
        RefreshPending = true;
        QTimer::singleShot(0, Receiver.get(), [this] {
            RefreshPending = false;
            if (!Pipeline || !VideoSink)
                return;
            ExposeVideo();
            if (CurrentState() != GST_STATE_PAUSED)
                return;
            const int64_t Here = Owner.GetPosition();
            const auto Flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
            if (!SeekAtRate(Here, Flags))
                LogWrite("TGraphHelper:the paused picture was not redrawn");
        });
    }

    // The sinks are chosen here, on the main thread, before anything
    // streams: trying a sink opens a device.
    void PrepareSinks()
    {
        Audio = MakeAudioOutput();
        WatchSoundSink();
        if (!Audio.Bin)
            Alert(Audio.FailedStep);
        else if (Audio.Silent)
            LogWrite("TGraphHelper:no audio device could be opened; sound goes to a silent sink on the pipeline clock");
        else
            LogWrite("TGraphHelper.AudioSink=" + Audio.SinkName);

        if (Output == TVideoOutput::Overlay && QGuiApplication::platformName() != QLatin1String("xcb")) {
            LogWrite("TGraphHelper:no native windows on this platform; frames are handed to the window instead");
            Output = TVideoOutput::Frames;
        }
        if (Output == TVideoOutput::Overlay) {
            std::string Name;
            VideoSink = ChooseOverlaySink(Name);
            if (VideoSink) {
                LogWrite("TGraphHelper.VideoSink=" + Name);
                MakeWindow();
                GstVideoOverlay* Overlay = GST_VIDEO_OVERLAY(VideoSink.get());
                // Input belongs to the owner window, not to the sink.
                gst_video_overlay_handle_events(Overlay, FALSE);
                gst_video_overlay_set_window_handle(Overlay, WindowId.load());
                return;
            }
            LogWrite("TGraphHelper:no overlay video sink opens; frames are handed to the window instead");
            Output = TVideoOutput::Frames;
        }
        VideoSink = MakeFrameSink();
        if (!VideoSink) {
            Alert("ElementFactory.Make(appsink)");
            return;
        }
        LogWrite("TGraphHelper.VideoSink=appsink");
        GstAppSinkCallbacks Callbacks{};
        Callbacks.new_sample = &TImpl::OnNewSample;
        Callbacks.new_preroll = &TImpl::OnNewPreroll;
        gst_app_sink_set_callbacks(GST_APP_SINK(VideoSink.get()), &Callbacks, this, nullptr);
        FrameSink = VideoSink.get();
    }

    // Waits, bounded, for the pipeline to preroll, handling the messages
    // it posts meanwhile. False on an error or when the time is up.
    bool WaitForPreroll()
    {
        const GstClockTime Timeout = Stream ? StreamPrerollTimeout : PrerollTimeout;
        const gint64 Deadline = g_get_monotonic_time() + static_cast<gint64>(Timeout / GST_USECOND);
        while (true) {
            const gint64 Left = Deadline - g_get_monotonic_time();
            if (Left <= 0)
                break;
            TMessagePtr Message(gst_bus_timed_pop(Bus.get(), static_cast<GstClockTime>(Left) * GST_USECOND));
            if (Cancelled())
                return false;
            if (!Message)
                break;
            bool Failed = false;
            HandleMessage(Message.get(), &Failed);
            if (Failed)
                return false;
            if (GST_MESSAGE_TYPE(Message.get()) == GST_MESSAGE_ASYNC_DONE
                && GST_MESSAGE_SRC(Message.get()) == GST_OBJECT(Pipeline.get()))
                return true;
        }
        GstState State = GST_STATE_NULL;
        if (gst_element_get_state(Pipeline.get(), &State, nullptr, 0) == GST_STATE_CHANGE_SUCCESS
            && State == GST_STATE_PAUSED)
            return true;
        LogWrite("TGraphHelper.RenderFile:preroll timed out");
        return false;
    }

    // Waits, bounded, until a demuxer built by hand has announced all its
    // streams and the decoders and sinks behind them have prerolled.
    bool WaitForStreams(GstClockTime Timeout = PrerollTimeout)
    {
        const gint64 Deadline = g_get_monotonic_time() + static_cast<gint64>(Timeout / GST_USECOND);
        while (g_get_monotonic_time() < Deadline) {
            if (Cancelled())
                return false;
            if (TMessagePtr Message{gst_bus_timed_pop(Bus.get(), 20 * GST_MSECOND)}) {
                bool Failed = false;
                HandleMessage(Message.get(), &Failed);
                if (Failed)
                    return false;
            }
            GstState State = GST_STATE_NULL, Pending = GST_STATE_NULL;
            if (AllStreamsFound
                && gst_element_get_state(Pipeline.get(), &State, &Pending, 0) == GST_STATE_CHANGE_SUCCESS
                && State == GST_STATE_PAUSED && Pending == GST_STATE_VOID_PENDING)
                return true;
        }
        LogWrite("TGraphHelper.RenderFile:streams not found in time");
        return false;
    }

    // Empties the pipeline: every element out, every chain forgotten.
    void Clear()
    {
        FrameSink = nullptr;
        AllStreamsFound = false;
        VideoBuffers = 0;
        if (Pipeline) {
            gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
            TIteratorPtr Children(gst_bin_iterate_elements(GST_BIN(Pipeline.get())));
            std::vector<TElementPtr> Found;
            GValue Item = G_VALUE_INIT;
            while (gst_iterator_next(Children.get(), &Item) == GST_ITERATOR_OK) {
                Found.emplace_back(GST_ELEMENT(g_value_dup_object(&Item)));
                g_value_reset(&Item);
            }
            g_value_unset(&Item);
            for (TElementPtr& Element : Found)
                gst_bin_remove(GST_BIN(Pipeline.get()), Element.get());
            if (Bus) {
                // Nothing of the old file, an end of stream least of all,
                // may reach the next one.
                gst_bus_set_flushing(Bus.get(), TRUE);
                gst_bus_set_flushing(Bus.get(), FALSE);
            }
        }
        std::lock_guard Guard(Lock);
        Delivered.clear();
        if (Audio.Bin)
            gst_element_set_state(Audio.Bin.get(), GST_STATE_NULL);
        Audio = TAudioOutput();
        AudioAdded = false;
        AudioChains.clear();
        if (VideoSink)
            gst_element_set_state(VideoSink.get(), GST_STATE_NULL);
        VideoSink.reset();
        VideoChain.reset();
        Navigator.reset();
        SubPictures.reset();
        ExtraSinks.clear();
        Unrendered.clear();
        FailedSteps.clear();
        Width = Height = 0;
        Rate = 0;
        HasVideo = HasAudio = false;
        LastPosition = LastDuration = 0;
        DurationKnown = false;
        Stream = false;
        StreamHasLength = StreamSeekable = true;
        StreamTitle.clear();
        StreamTitleNamed = TitleChanged = false;
        BufferPercent = ToldPercent = 100;
        Buffering = false;
        GaplessReady = false;
        Concat.reset();
        CurrentBranch = TBranch();
        NextBranch = TBranch();
        SoundRate = SoundChannels = 0;
        SwitchPassing = false;
        JointEnded = false;
        SwitchRunTime = -1;
        PositionBase = 0;
    }

    // The file source into decodebin, or into the named demuxer with a
    // decodebin per stream; or, with SourceName, the named source element
    // given the file and each of its pads rendered the same way. Every
    // decoded stream gets its renderer chain.
    int32_t Render(const std::string& FileName, const std::string& Demuxer, const std::string& SourceName = {})
    {
        if (!Pipeline)
            return RenderUnreadable;
        Clear();
        Extension = ExtensionOf(FileName);
        if (IsStreamAddress(FileName))
            return RenderStream(FileName);
        if (::access(FileName.c_str(), R_OK) != 0) {
            LogWrite("TGraphHelper.RenderFile:cannot read " + FileName);
            return RenderUnreadable;
        }
        struct stat Info {};
        if (::stat(FileName.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size == 0) {
            LogWrite("TGraphHelper.RenderFile:" + FileName + " is empty");
            std::lock_guard Guard(Lock);
            NotMedia = true;
            return RenderUnreadable;
        }
        PrepareSinks();

        const std::string Splitter = Demuxer.empty() ? std::string("decodebin") : Demuxer;
        if (!SourceName.empty()) {
            if (!AddOwnSource(FileName, Demuxer, SourceName))
                return RenderUnreadable;
        } else {
            TElementPtr Source = MakeElement("filesrc", "source");
            TElementPtr Split = MakeElement(Splitter.c_str(), "splitter");
            if (!Source || !Split) {
                Alert("ElementFactory.Make(" + (Source ? Splitter : std::string("filesrc")) + ")");
                return RenderUnreadable;
            }
            g_object_set(Source.get(), "location", FileName.c_str(), nullptr);
            if (Demuxer.empty()) {
                {
                    std::lock_guard Guard(Lock);
                    GaplessReady = true;
                    CurrentBranch.Source.reset(GST_ELEMENT(gst_object_ref(Source.get())));
                    CurrentBranch.Split.reset(GST_ELEMENT(gst_object_ref(Split.get())));
                    CurrentBranch.FileName = FileName;
                }
                g_signal_connect(Split.get(), "pad-added", G_CALLBACK(&TImpl::OnPadAdded), this);
                g_signal_connect(Split.get(), "unknown-type", G_CALLBACK(&TImpl::OnUnknownType), this);
            } else {
                g_signal_connect(Split.get(), "pad-added", G_CALLBACK(&TImpl::OnDemuxedStream), this);
                g_signal_connect(Split.get(), "no-more-pads", G_CALLBACK(&TImpl::OnAllStreamsFound), this);
            }
            gst_bin_add_many(GST_BIN(Pipeline.get()), Source.get(), Split.get(), nullptr);
            if (!gst_element_link(Source.get(), Split.get())) {
                Alert("Element.Link(filesrc," + Splitter + ")");
                return RenderUnreadable;
            }
        }

        // A file that cannot be played makes the state change fail; that
        // is the answer, not an alert.
        bool Prerolled;
        switch (gst_element_set_state(Pipeline.get(), GST_STATE_PAUSED)) {
        case GST_STATE_CHANGE_FAILURE:
            HandlePending();
            Prerolled = false;
            break;
        case GST_STATE_CHANGE_ASYNC:
            Prerolled = WaitForPreroll();
            break;
        default:
            // A bare demuxer holds no sink: PAUSED comes at once, and the
            // streams, their decoders and sinks only after it.
            Prerolled = Demuxer.empty() || WaitForStreams();
            break;
        }
        // The program's own source ends an empty stream at once, which is
        // no fault; a demuxer's stream without data is.
        if (Prerolled && !Demuxer.empty() && SourceName.empty() && StreamWithoutData())
            Prerolled = false;
        if (Prerolled && SourceName.empty() && EndsAtOnce())
            Prerolled = false;

        const int32_t Result = RenderResult(Prerolled);
        LogResult("TGraphHelper.RenderFile(" + Splitter + ")", Result);
        return Result;
    }

    // What a build came to once its preroll ended: the steps that failed
    // are told, and a graph where nothing plays stops every thread of it.
    int32_t RenderResult(bool Prerolled)
    {
        size_t Rendered, Missing;
        std::vector<std::string> Failed;
        {
            std::lock_guard Guard(Lock);
            Rendered = AudioChains.size() + (VideoChain ? 1 : 0);
            Missing = Unrendered.size();
            Failed.swap(FailedSteps);
        }
        for (const std::string& Step : Failed)
            Alert(Step);
        if (!Prerolled || Rendered == 0) {
            gst_element_set_state(Pipeline.get(), GST_STATE_NULL);
            return Missing > 0 ? RenderNoDecoder : RenderUnreadable;
        }
        return Missing > 0 ? RenderPartial : S_OK;
    }

    // A network address: the source its scheme calls for into decodebin,
    // which finds the format (an HLS playlist, an internet radio's ICY
    // stream, a film) as it does in a file. Its queues behind the demuxer
    // tell how full they are; a radio's titles are read as they arrive,
    // not after a queue's worth of sound. The source gives up on a server
    // that stops answering.
    int32_t RenderStream(const std::string& Address)
    {
        Stream = true;
        Extension.clear();
        PrepareSinks();
        GError* Raw = nullptr;
        GstElement* Made = gst_element_make_from_uri(GST_URI_SRC, Address.c_str(), "source", &Raw);
        TElementPtr Source(Made ? GST_ELEMENT(gst_object_ref_sink(Made)) : nullptr);
        TGErrorPtr Failure(Raw);
        TElementPtr Split = MakeElement("decodebin", "splitter");
        if (!Source || !Split) {
            const std::string Missing = !Source ? "source for " + Address : "decodebin";
            Alert("ElementFactory.Make(" + Missing + ")");
            std::lock_guard Guard(Lock);
            if (LastError.empty() && Failure)
                LastError = Failure->message;
            return RenderUnreadable;
        }
        GObjectClass* Class = G_OBJECT_GET_CLASS(Source.get());
        if (g_object_class_find_property(Class, "timeout"))
            g_object_set(Source.get(), "timeout", StreamReadTimeout, nullptr);
        // A radio sends its titles between the sound only when asked to.
        if (g_object_class_find_property(Class, "iradio-mode"))
            g_object_set(Source.get(), "iradio-mode", TRUE, nullptr);
        // Bounded by bytes too: a fast server must not fill the memory.
        g_object_set(Split.get(), "use-buffering", TRUE, "max-size-time", StreamBufferTime, "max-size-bytes",
                     StreamBufferBytes, "max-size-buffers", 0u, nullptr);
        g_signal_connect(Split.get(), "pad-added", G_CALLBACK(&TImpl::OnPadAdded), this);
        g_signal_connect(Split.get(), "unknown-type", G_CALLBACK(&TImpl::OnUnknownType), this);
        g_signal_connect(Split.get(), "element-added", G_CALLBACK(&TImpl::OnStreamElement), this);
        gst_bin_add_many(GST_BIN(Pipeline.get()), Source.get(), Split.get(), nullptr);
        if (!gst_element_link(Source.get(), Split.get())) {
            Alert("Element.Link(source,decodebin)");
            return RenderUnreadable;
        }
        bool Prerolled = false;
        switch (gst_element_set_state(Pipeline.get(), GST_STATE_PAUSED)) {
        case GST_STATE_CHANGE_FAILURE:
            HandlePending();
            break;
        case GST_STATE_CHANGE_ASYNC:
            Prerolled = WaitForPreroll();
            break;
        default:
            // A live source prerolls nothing: it is there once it plays.
            Prerolled = true;
            break;
        }
        const int32_t Result = RenderResult(Prerolled);
        if (Result >= 0)
            LearnStreamLength();
        LogResult("TGraphHelper.RenderFile(stream)", Result);
        return Result;
    }

    // Once prerolled: whether the stream has a length, and whether the
    // server lets a seek land (ranges over HTTP, a playlist of segments).
    void LearnStreamLength()
    {
        gint64 Length = 0;
        StreamHasLength = gst_element_query_duration(Pipeline.get(), GST_FORMAT_TIME, &Length) && Length > 0;
        StreamSeekable = StreamHasLength && AsksSeekable();
        LogWrite(std::string("TGraphHelper.RenderFile:stream ") + (StreamHasLength ? "of " + std::to_string(Length / GST_MSECOND) + " ms" : "without a length")
                 + (StreamSeekable ? ", seekable" : ", not seekable yet"));
    }

    // Whether a seek in time can land, asked of decodebin's streams: the
    // sinks would pass the question through the sound mixer, which always
    // says no, though seeks reach the demuxer past it.
    bool AsksSeekable()
    {
        TElementPtr Split(gst_bin_get_by_name(GST_BIN(Pipeline.get()), "splitter"));
        if (!Split)
            return false;
        bool Seekable = false;
        TIteratorPtr Pads(gst_element_iterate_src_pads(Split.get()));
        GValue Item = G_VALUE_INIT;
        while (!Seekable && gst_iterator_next(Pads.get(), &Item) == GST_ITERATOR_OK) {
            TQueryPtr Query(gst_query_new_seeking(GST_FORMAT_TIME));
            gboolean Answer = FALSE;
            if (gst_pad_query(GST_PAD(g_value_get_object(&Item)), Query.get()))
                gst_query_parse_seeking(Query.get(), nullptr, &Answer, nullptr, nullptr);
            Seekable = Answer;
            g_value_reset(&Item);
        }
        g_value_unset(&Item);
        return Seekable;
    }

    // A demuxer that ended the picture before giving it one frame, in a
    // file whose header promises seconds of media, has misread it: the
    // sink prerolled on the end of the stream.
    bool EndsAtOnce()
    {
        bool Video;
        {
            std::lock_guard Guard(Lock);
            Video = VideoChain != nullptr;
        }
        gint64 Length = 0;
        if (!Video || VideoBuffers > 0 || !gst_element_query_duration(Pipeline.get(), GST_FORMAT_TIME, &Length)
            || Length <= EndsAtOnceLength)
            return false;
        LogWrite("TGraphHelper.RenderFile:the picture ended before its first frame, in a file of "
                 + std::to_string(Length / GST_MSECOND) + " ms");
        return true;
    }

    int32_t RenderDVD(const std::string& FileName);
    static void OnDvdPad(GstElement*, GstPad* Pad, gpointer Data);
    std::optional<QPoint> DvdPictureAt(QPoint ControlPoint);

    // The source element made by Factory, named Name, loaded with the file
    // through its "location" property; its pads exist once it has the file.
    // False, with the element out of the graph again, when it refuses it.
    bool AddOwnSource(const std::string& FileName, const std::string& Factory, const std::string& Name)
    {
        TElementPtr Source = MakeElement(Factory.c_str(), Name.c_str());
        if (!Source) {
            Alert("ElementFactory.Make(" + Factory + ")");
            return false;
        }
        gst_bin_add(GST_BIN(Pipeline.get()), Source.get());
        g_object_set(Source.get(), "location", FileName.c_str(), nullptr);
        gchar* Loaded = nullptr;
        g_object_get(Source.get(), "location", &Loaded, nullptr);
        const bool Ok = Loaded != nullptr;
        g_free(Loaded);
        if (!Ok) {
            LogWrite("TGraphHelper.RenderFile:" + Name + " refused " + FileName);
            gst_bin_remove(GST_BIN(Pipeline.get()), Source.get());
            return false;
        }
        std::vector<TPadPtr> Pads;
        GstIterator* It = gst_element_iterate_src_pads(Source.get());
        GValue Item = G_VALUE_INIT;
        while (gst_iterator_next(It, &Item) == GST_ITERATOR_OK) {
            Pads.emplace_back(GST_PAD(g_value_dup_object(&Item)));
            g_value_reset(&Item);
        }
        g_value_unset(&Item);
        gst_iterator_free(It);
        for (TPadPtr& Pad : Pads)
            OnDemuxedStream(Source.get(), Pad.get(), this);
        AllStreamsFound = true;
        return true;
    }

    GstElement* AudioChain(int Index)
    {
        std::lock_guard Guard(Lock);
        return Index >= 0 && Index < static_cast<int>(AudioChains.size()) ? AudioChains[Index].get() : nullptr;
    }

    GstElement* InChain(GstElement* Chain, const char* Name)
    {
        if (!Chain)
            return nullptr;
        // The bin holds the element; the lookup's own reference goes back.
        TElementPtr Element(gst_bin_get_by_name(GST_BIN(Chain), Name));
        return Element.get();
    }

    // The bus is read on the main thread whenever messages wait on it.
    void WatchBus()
    {
        if (!Bus || BusNotifier)
            return;
        GPollFD Poll{};
        gst_bus_get_pollfd(Bus.get(), &Poll);
        BusNotifier = std::make_unique<QSocketNotifier>(Poll.fd, QSocketNotifier::Read);
        QObject::connect(BusNotifier.get(), &QSocketNotifier::activated, Receiver.get(), [this] { OnBusReadable(); });
        // Messages that came while the load read the bus itself.
        OnBusReadable();
    }

    // Messages already waiting, handled without waiting for more.
    void HandlePending()
    {
        while (TMessagePtr Message{gst_bus_pop(Bus.get())})
            HandleMessage(Message.get());
    }
};

TGraphHelper::TGraphHelper(TGraphContext Context)
{
    LogWrite("+TGraphHelper.Create");
    InitFramework();
    FImpl = std::make_unique<TImpl>(*this, std::move(Context));
    FImpl->Output = qGuiApp && QGuiApplication::platformName() == QLatin1String("xcb") ? TVideoOutput::Overlay
                                                                                        : TVideoOutput::Frames;
    LogWrite("-TGraphHelper.Create");
}

TGraphHelper::~TGraphHelper()
{
    LogWrite("+TGraphHelper.Destroy");
    // A cancelled load's graph, and this one, stop off the main thread.
    ReleaseGraph();
    FImpl->ReleaseMainThreadSide();
    FImpl.reset();
    LogWrite("-TGraphHelper.Destroy");
}

void TGraphHelper::RetireGraph(bool Wait)
{
    TImpl& I = *FImpl;
    if (FTicket) {
        std::lock_guard Guard(FTicket->Lock);
        FTicket->Cancelled = true;
    }
    I.WakeWaits();
    I.ReleaseMainThreadSide();
    auto Fresh = std::make_unique<TImpl>(*this, I.Context);
    Fresh->Output = I.Output;
    Fresh->IsDVD = I.IsDVD;
    struct TRetired {
        std::mutex Lock;
        std::condition_variable Ended;
        bool Done = false;
    };
    auto Retired = std::make_shared<TRetired>();
    std::thread Reaper([Old = std::move(FImpl), Worker = std::move(FWorker), Retired]() mutable {
        if (Worker.joinable())
            Worker.join();
        Old->Clear();
        if (Old->Bus) {
            gst_bus_set_flushing(Old->Bus.get(), TRUE);
            gst_bus_set_sync_handler(Old->Bus.get(), nullptr, nullptr, nullptr);
        }
        Old->Bus.reset();
        Old->Pipeline.reset();
        // The sink drew into this window until now; it goes on the main thread.
        if (Old->RetiredWindow && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [W = Old->RetiredWindow.release()] { delete W; },
                                      Qt::QueuedConnection);
        Old.reset();
        std::lock_guard Guard(Retired->Lock);
        Retired->Done = true;
        Retired->Ended.notify_all();
    });
    FImpl = std::move(Fresh);
    FTicket.reset();
    std::unique_lock Guard(Retired->Lock);
    if (Retired->Ended.wait_for(Guard, Wait ? RetireWait : std::chrono::milliseconds(0),
                                [&] { return Retired->Done; })) {
        Guard.unlock();
        Reaper.join();
    } else {
        LogWrite("TGraphHelper:a graph that does not stop (a read that does not return) is left to end on its own");
        Reaper.detach();
    }
}

void TGraphHelper::StartLoad(std::function<TLoadOutcome(TGraphBuild&)> Work, std::function<void(TLoadOutcome)> Done)
{
    CancelLoad();
    TImpl& I = *FImpl;
    if (!I.Pipeline)
        BuildGraph();
    // The load reads the bus itself until it is done.
    I.BusNotifier.reset();
    // Windows are made here, on the main thread; the sink gets the window
    // when it asks for one, on the load's thread.
    if (I.Output == TVideoOutput::Overlay && QGuiApplication::platformName() == QLatin1String("xcb"))
        I.MakeWindow();
    I.ForgetLoadWords();
    auto Ticket = std::make_shared<TLoadTicket>();
    FTicket = Ticket;
    I.Ticket = Ticket;
    FWorker = std::thread([Impl = &I, Ticket, Work = std::move(Work), Done = std::move(Done), this]() mutable {
        TGraphBuild Build(*Impl);
        TLoadOutcome Outcome = Work(Build);
        std::lock_guard Guard(Ticket->Lock);
        Ticket->Finished = true;
        Ticket->Ended.notify_all();
        if (Ticket->Cancelled)
            return;
        // The main thread owns this graph again from here on; a cancel
        // that comes before it runs leaves Done uncalled.
        Impl->PostToMain([this, Impl, Ticket, Done = std::move(Done), Outcome = std::move(Outcome)]() mutable {
            if (Ticket->Cancelled || FTicket != Ticket)
                return;
            if (FWorker.joinable())
                FWorker.join();
            FTicket.reset();
            Impl->Ticket.reset();
            Impl->WatchBus();
            Done(std::move(Outcome));
        });
    });
}

void TGraphHelper::CancelLoad(bool Wait)
{
    if (!FTicket)
        return;
    LogWrite("TGraphHelper.CancelLoad");
    RetireGraph(Wait);
}

bool TGraphHelper::LoadRunning() const { return FTicket != nullptr; }

void TGraphHelper::InitFramework()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
}

void TGraphHelper::BuildGraph()
{
    ReleaseGraph();
    GstElement* Pipeline = gst_pipeline_new("graph");
    if (!Pipeline) {
        FImpl->Alert("Pipeline.New");
        return;
    }
    FImpl->Pipeline.reset(GST_ELEMENT(gst_object_ref_sink(Pipeline)));
    FImpl->Bus.reset(gst_pipeline_get_bus(GST_PIPELINE(Pipeline)));
    gst_bus_set_sync_handler(FImpl->Bus.get(), &TImpl::OnBusSync, FImpl.get(), nullptr);
    FImpl->WatchBus();
}

// The sync forms build on the calling thread (tools and tests); the player
// builds through StartLoad.
int32_t TGraphHelper::RenderFile(const std::string& FileName)
{
    if (!FImpl->Pipeline)
        BuildGraph();
    return TGraphBuild(*FImpl).RenderFile(FileName);
}

int32_t TGraphHelper::RenderWithDemuxer(const std::string& FileName, const std::string& DemuxerFactory)
{
    if (!FImpl->Pipeline)
        BuildGraph();
    return TGraphBuild(*FImpl).RenderWithDemuxer(FileName, DemuxerFactory);
}

int32_t TGraphHelper::RenderWithSource(const std::string& FileName, const std::string& SourceFactory,
                                       const std::string& ElementName)
{
    if (!FImpl->Pipeline)
        BuildGraph();
    return TGraphBuild(*FImpl).RenderWithSource(FileName, SourceFactory, ElementName);
}

void TGraphHelper::ClearGraph() { FImpl->Clear(); }

void TGraphHelper::AnalyzeGraph() { TGraphBuild(*FImpl).AnalyzeGraph(); }

int32_t TGraphBuild::RenderFile(const std::string& FileName)
{
    if (!I.Pipeline)
        return RenderUnreadable;
    return I.IsDVD ? I.RenderDVD(FileName) : I.Render(FileName, {});
}

int32_t TGraphBuild::RenderWithDemuxer(const std::string& FileName, const std::string& DemuxerFactory)
{
    return I.Pipeline ? I.Render(FileName, DemuxerFactory) : RenderUnreadable;
}

int32_t TGraphBuild::RenderWithSource(const std::string& FileName, const std::string& SourceFactory,
                                      const std::string& ElementName)
{
    return I.Pipeline ? I.Render(FileName, SourceFactory, ElementName) : RenderUnreadable;
}

void TGraphBuild::ClearGraph() { I.Clear(); }

std::vector<TUnrenderedStream> TGraphBuild::UnrenderedStreams() const
{
    std::lock_guard Guard(I.Lock);
    return I.Unrendered;
}

std::string TGraphBuild::LastError() const
{
    std::lock_guard Guard(I.Lock);
    return I.LastError;
}

bool TGraphBuild::NotMedia() const
{
    std::lock_guard Guard(I.Lock);
    return I.NotMedia;
}

std::vector<std::string> TGraphBuild::FailedSteps() const
{
    std::lock_guard Guard(I.Lock);
    return I.LoadSteps;
}

bool TGraphBuild::Cancelled() const { return I.Cancelled(); }

std::string TGraphBuild::StreamTitle() const
{
    std::lock_guard Guard(I.Lock);
    return I.StreamTitle;
}
bool TGraphBuild::HasVideo() const { return I.HasVideo; }
bool TGraphBuild::HasAudio() const { return I.HasAudio; }
double TGraphBuild::FrameRate() const { return I.Rate; }

void TGraphBuild::AnalyzeGraph()
{
    TGraphHelper::TImpl& I = this->I;
    I.Width = I.Height = 0;
    I.Rate = 0;
    I.HasVideo = false;
    GstElement* Chain;
    {
        std::lock_guard Guard(I.Lock);
        Chain = I.VideoChain.get();
        I.HasAudio = !I.AudioChains.empty();
    }
    // A file without video simply has no size: no alert.
    TPadPtr Pad(Chain ? gst_element_get_static_pad(Chain, "sink") : nullptr);
    TCapsPtr Caps(Pad ? gst_pad_get_current_caps(Pad.get()) : nullptr);
    GstVideoInfo Info;
    if (Caps && gst_video_info_from_caps(&Info, Caps.get()) && Info.width > 0 && Info.height > 0) {
        I.Width = Info.width;
        I.Height = Info.height;
        // Non-square pixels: the size the picture is meant to be seen at.
        if (Info.par_n > 0 && Info.par_d > 0 && Info.par_n != Info.par_d)
            I.Width = static_cast<int>(gst_util_uint64_scale_int_round(Info.width, Info.par_n, Info.par_d));
        I.Rate = Info.fps_d > 0 ? static_cast<double>(Info.fps_n) / Info.fps_d : 0;
        I.HasVideo = true;
    }
    // A picture the chain turns a quarter is shown, and sized, on its end.
    const int Turn = I.HasVideo ? VideoChainTurn(Chain) : 0;
    std::tie(I.Width, I.Height) = TurnedSize(I.Width, I.Height, Turn);
    LogWrite("TGraphHelper.AnalyzeGraph:video " + std::to_string(I.Width) + "x" + std::to_string(I.Height) + " at "
             + std::to_string(I.Rate) + " fps" + (Turn != 0 ? ", turned " + std::to_string(Turn) : std::string())
             + ", audio " + (I.HasAudio ? "yes" : "no"));
}

void TGraphHelper::ReleaseGraph()
{
    if (FImpl->Pipeline || FTicket)
        RetireGraph();
}

void TGraphHelper::Run()
{
    FImpl->WantPlaying = true;
    // A stream still filling its queue starts playing once it is full.
    if (FImpl->Buffering) {
        LogWrite("TGraphHelper.Run:buffering, plays once the queue is full");
        return;
    }
    FImpl->SetState(GST_STATE_PLAYING, "Pipeline.SetState(PLAYING)");
}

void TGraphHelper::Pause()
{
    FImpl->WantPlaying = false;
    FImpl->SetState(GST_STATE_PAUSED, "Pipeline.SetState(PAUSED)");
}

bool TGraphHelper::IsStream() const { return FImpl->Stream; }
bool TGraphHelper::HasLength() const { return !FImpl->Stream || FImpl->StreamHasLength; }
bool TGraphHelper::Seekable()
{
    TImpl& I = *FImpl;
    if (!I.Stream || I.StreamSeekable)
        return true;
    // Asked again while it plays: once yes, it stays yes.
    if (I.Pipeline && I.StreamHasLength && I.AsksSeekable()) {
        I.StreamSeekable = true;
        LogWrite("TGraphHelper:the stream is seekable");
    }
    return I.StreamSeekable;
}

void TGraphHelper::Stop()
{
    FImpl->WantPlaying = false;
    FImpl->DropNext("a stop");
    // Started again from READY, the graph plays at normal speed until the
    // rate is sought again once it has prerolled.
    if (FImpl->SetState(GST_STATE_READY, "Pipeline.SetState(READY)"))
        FImpl->RateApplied = FImpl->PlayRate == 1.0;
}

void TGraphHelper::SetRate(double Rate)
{
    TImpl& I = *FImpl;
    if (Rate <= 0 || I.IsDVD)
        return;
    I.PlayRate = Rate;
    I.RateApplied = false;
    if (Rate != 1.0)
        I.DropNext("another speed");
    const GstState State = I.CurrentState();
    if (!I.Pipeline || (State != GST_STATE_PAUSED && State != GST_STATE_PLAYING))
        return;
    const auto Flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!I.SeekAtRate(GetPosition(), Flags))
        LogWrite("TGraphHelper.SetRate:the rate was not applied");
}

void TGraphHelper::SetStartLevels(int FirstTrack, int OtherTracks)
{
    FImpl->FirstTrackLevel = FirstTrack;
    FImpl->OtherTrackLevel = OtherTracks;
}

void TGraphHelper::SetSubtitles(std::shared_ptr<TSubtitleTracks> Tracks, const TSubtitleLook& Look)
{
    std::lock_guard Guard(FImpl->Lock);
    FImpl->Subtitles = std::move(Tracks);
    FImpl->SubtitleLook = Look;
}

void TGraphHelper::ShowText(const std::string& Text)
{
    if (Text == FImpl->OnScreenText)
        return;
    FImpl->OnScreenText = Text;
    FImpl->DrawOnScreenText();
}

int64_t TGraphHelper::GetPosition()
{
    TImpl& I = *FImpl;
    if (!I.Pipeline)
        return 0;
    if (I.IsDVD)
        return DVDPosition();
    // The picture's position when there is one: after a key-frame seek the
    // sound mixer still counts from the requested time, while the video
    // counts from the key frame it shows.
    GstElement* Sink;
    {
        std::lock_guard Guard(I.Lock);
        Sink = I.VideoChain ? I.VideoSink.get() : nullptr;
    }
    gint64 Position = 0;
    // Between a seek and its preroll the query may fail: the last answer stands.
    if (gst_element_query_position(Sink ? Sink : I.Pipeline.get(), GST_FORMAT_TIME, &Position) && Position >= 0)
        I.LastPosition = std::max<int64_t>(Position / 100 - I.PositionBase, 0);
    return I.LastPosition;
}

int64_t TGraphHelper::GetDuration()
{
    TImpl& I = *FImpl;
    if (!I.Pipeline)
        return 1;
    if (I.IsDVD)
        return DVDDuration();
    if (I.DurationKnown)
        return I.LastDuration;
    gint64 Duration = 0;
    if (gst_element_query_duration(I.Pipeline.get(), GST_FORMAT_TIME, &Duration)) {
        if (Duration < 0)
            return 1;
        I.LastDuration = std::max<int64_t>(Duration / 100, 1);
        I.DurationKnown = true;
    }
    return I.LastDuration;
}

void TGraphHelper::SetPosition(int64_t Time)
{
    TImpl& I = *FImpl;
    if (!I.Pipeline)
        return;
    if (I.IsDVD) {
        DVDSetPosition(Time);
        return;
    }
    Time = std::max<int64_t>(Time, 0);
    const int64_t Duration = GetDuration();
    // An unknown length (1) or a failed query (0) sets no upper bound.
    if (Duration > 1)
        Time = std::min(Time, Duration);
    const bool KeyFrames = I.Context.Settings && I.Context.Settings->ReadString("Video.KeyFrameSeek") == "1";
    const auto Flags = static_cast<GstSeekFlags>(
        GST_SEEK_FLAG_FLUSH | (KeyFrames ? GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE : GST_SEEK_FLAG_ACCURATE));
    const GstState State = I.CurrentState();
    if (State != GST_STATE_PAUSED && State != GST_STATE_PLAYING)
        return;  // nothing to seek before the preroll
    // The seek lands in this file; a next one prepared is prepared anew.
    I.DropNext("a seek");
    if (!I.SeekAtRate(Time, Flags)) {
        I.Alert("Pipeline.Seek");
        return;
    }
    I.LastPosition = Time;
}

bool TGraphHelper::PrepareNext(const std::string& FileName)
{
    TImpl& I = *FImpl;
    if (FTicket || !I.Pipeline || I.IsDVD || I.Stream || I.HasVideo || I.PlayRate != 1.0 || IsStreamAddress(FileName))
        return false;
    {
        std::lock_guard Guard(I.Lock);
        if (!I.GaplessReady || !I.Concat || I.AudioChains.size() != 1 || I.VideoChain || I.NextBranch.Split
            || I.SoundRate <= 0)
            return false;
    }
    if (::access(FileName.c_str(), R_OK) != 0)
        return false;
    const GstState State = I.CurrentState();
    if (State != GST_STATE_PAUSED && State != GST_STATE_PLAYING)
        return false;
    return I.AddNextBranch(FileName);
}

void TGraphHelper::DropNext() { FImpl->DropNext("asked"); }

bool TGraphHelper::NextPrepared() const
{
    std::lock_guard Guard(FImpl->Lock);
    return FImpl->NextBranch.Split != nullptr;
}

void TGraphHelper::FrameStep(int Frames)
{
    TImpl& I = *FImpl;
    if (!I.Pipeline || Frames <= 0)
        return;
    GstElement* Sink;
    {
        std::lock_guard Guard(I.Lock);
        Sink = I.VideoChain ? I.VideoSink.get() : nullptr;
    }
    if (!Sink) {
        LogWrite("TGraphHelper.FrameStep:no video");
        return;
    }
    GstEvent* Step = gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(Frames), 1.0, TRUE, FALSE);
    if (!gst_element_send_event(Sink, Step))
        I.Alert("VideoSink.SendEvent(Step)");
}

void TGraphHelper::SetVideoOutput(TVideoOutput Output) { FImpl->Output = Output; }

TVideoOutput TGraphHelper::VideoOutput() const { return FImpl->Output; }

void TGraphHelper::SetOwner(uintptr_t WindowHandle)
{
    TImpl& I = *FImpl;
    LogWrite("+TDSH.SetOwner(" + std::to_string(WindowHandle) + ")");
    if (!I.HasVideo || !I.Window || !I.VideoSink || !GST_IS_VIDEO_OVERLAY(I.VideoSink.get())) {
        LogWrite("-TDSH.SetOwner(NO_VIDEO)");
        return;
    }
    I.DetachWindow();
    if (WindowHandle != 0) {
        QWindow* Toolkit = I.ToolkitWindowOf(WindowHandle);
        if (!I.AttachTo(WindowHandle, Toolkit ? Toolkit->size() : QSize())) {
            LogWrite("-TDSH.SetOwner(NO_WINDOW)");
            return;
        }
        if (Toolkit)
            I.WatchOwner(Toolkit);
    }
    LogWrite("-TDSH.SetOwner");
}

void TGraphHelper::SetVideoRect(int Left, int Top, int Width, int Height)
{
    TImpl& I = *FImpl;
    const QSize Before = I.VideoRect.size();
    I.VideoRect = QRect(Left, Top, std::max(Width, 1), std::max(Height, 1));
    if (!I.Window || !I.VideoSink || !GST_IS_VIDEO_OVERLAY(I.VideoSink.get()))
        return;
    I.Window->setGeometry(I.VideoRect);
    // The picture fills the child window; sinks that place pictures
    // themselves are told so, the others scale to the window's size.
    const bool Placed = gst_video_overlay_set_render_rectangle(GST_VIDEO_OVERLAY(I.VideoSink.get()), 0, 0,
                                                               I.VideoRect.width(), I.VideoRect.height());
    I.ExposeVideo();
    if (!Placed && Before != I.VideoRect.size())
        I.RefreshPausedPicture();
}

std::vector<TUnrenderedStream> TGraphHelper::UnrenderedStreams() const { return TGraphBuild(*FImpl).UnrenderedStreams(); }

bool TGraphHelper::LoadCodecPlugin(const std::string& Path)
{
    InitFramework();
    GError* Raw = nullptr;
    GstPlugin* Plugin = gst_plugin_load_file(Path.c_str(), &Raw);
    TGErrorPtr Error(Raw);
    if (!Plugin) {
        LogWrite("TGraphHelper.LoadCodecPlugin:" + Path + ": " + (Error ? Error->message : "not loaded"));
        return false;
    }
    gst_object_unref(Plugin);
    return true;
}

int TGraphHelper::VideoWidth() const { return FImpl->Width; }
int TGraphHelper::VideoHeight() const { return FImpl->Height; }
double TGraphHelper::FrameRate() const { return FImpl->Rate; }
bool TGraphHelper::HasVideo() const { return FImpl->HasVideo; }
bool TGraphHelper::HasAudio() const { return FImpl->HasAudio; }

GstElement* TGraphHelper::FindVideoDecoder()
{
    GstElement* Chain;
    {
        std::lock_guard Guard(FImpl->Lock);
        Chain = FImpl->VideoChain.get();
    }
    return DecoderFeeding(Chain);
}

GstElement* TGraphHelper::FindAudioDecoder(int Index) { return DecoderFeeding(FImpl->AudioChain(Index)); }

GstElement* TGraphHelper::FindAudioRenderer(int Index) { return FImpl->AudioChain(Index); }

GstElement* TGraphHelper::VideoBalance()
{
    GstElement* Chain;
    {
        std::lock_guard Guard(FImpl->Lock);
        Chain = FImpl->VideoChain.get();
    }
    return FImpl->InChain(Chain, VideoBalanceName);
}

std::string TGraphHelper::GetFilterClass(GstElement* Element) { return FactoryName(Element); }

void TGraphHelper::ShowPropertyPages(GstElement* Element)
{
    if (!Element)
        return;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        LogWrite("TGraphHelper.ShowPropertyPages:no widget application");
        return;
    }
    // Opened once this call has returned, never inside it: while the dialog
    // is open the file may be closed and this graph freed. The dialog keeps
    // the element it shows.
    const std::shared_ptr<GstElement> Shown(GST_ELEMENT(gst_object_ref(Element)), gst_object_unref);
    QTimer::singleShot(0, QCoreApplication::instance(), [Shown] {
        TPropertyDialog Dialog(Shown.get());
        Dialog.exec();
    });
}

std::vector<GstElement*> TGraphHelper::Elements()
{
    std::vector<GstElement*> Result;
    if (!FImpl->Pipeline)
        return Result;
    TIteratorPtr All(gst_bin_iterate_recurse(GST_BIN(FImpl->Pipeline.get())));
    GValue Item = G_VALUE_INIT;
    while (true) {
        const GstIteratorResult Step = gst_iterator_next(All.get(), &Item);
        if (Step == GST_ITERATOR_RESYNC) {
            Result.clear();
            gst_iterator_resync(All.get());
            continue;
        }
        if (Step != GST_ITERATOR_OK)
            break;
        Result.push_back(GST_ELEMENT(g_value_get_object(&Item)));
        g_value_reset(&Item);
    }
    g_value_unset(&Item);
    return Result;
}

int TGraphHelper::CountAudioRenderers()
{
    std::lock_guard Guard(FImpl->Lock);
    return static_cast<int>(FImpl->AudioChains.size());
}

void TGraphHelper::SetAudioVolume(int Index, int Level)
{
    if (GstElement* Volume = FImpl->InChain(FImpl->AudioChain(Index), AudioVolumeName))
        g_object_set(Volume, "volume", VolumeFactor(Level), nullptr);
}

void TGraphHelper::SetAudioBalance(int Index, int Balance)
{
    if (GstElement* Panorama = FImpl->InChain(FImpl->AudioChain(Index), AudioPanoramaName))
        g_object_set(Panorama, "panorama", static_cast<gfloat>(PanoramaFactor(Balance)), nullptr);
}

void TGraphHelper::ShowAudioDecoderSettings(int Index)
{
    if (GstElement* Decoder = FindAudioDecoder(Index))
        ShowPropertyPages(Decoder);
}

TVideoProcessor TGraphHelper::DetectVideoProcessor()
{
    if (!FImpl->Pipeline)
        return {};
    return ::DetectVideoProcessor(VideoBalance(), FindVideoDecoder());
}

TPictureValues TGraphHelper::GetVideoProperties()
{
    return ReadPicture(DetectVideoProcessor(), [this](const std::string& Step) { FImpl->Alert(Step); });
}

void TGraphHelper::SetVideoProperties(int Brightness, int Contrast, int Saturation)
{
    const TVideoProcessor Processor = DetectVideoProcessor();
    if (Processor.Kind == TVideoProcessorKind::Unknown)
        return;
    WritePicture(Processor, Brightness, Contrast, Saturation, [this](const std::string& Step) { FImpl->Alert(Step); });
    // A paused picture shows the change only when it is prerolled again.
    FImpl->RefreshPausedPicture();
}

void TGraphHelper::ShowVideoDecoderSettings()
{
    if (GstElement* Decoder = FindVideoDecoder())
        ShowPropertyPages(Decoder);
}

// The DVD mode's operations live in their own file; they share this unit's
// graph internals.
#include "GraphHelperDVD.inl"
