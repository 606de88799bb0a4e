// One media graph on GStreamer for one file: builds the pipeline, renders
// every stream of the file into its own chain, runs, pauses and seeks it,
// draws video into a window of the user interface (or hands frames to it
// where no native window exists), and reports the end of the medium and
// errors while playing on the main thread. The engines own one each; nothing
// else touches the pipeline. A load runs on a thread of its own (StartLoad):
// opening a file may block for as long as its disk or share does, and the
// window must go on answering meanwhile.
#pragma once

#include "AudioOutputs.h"
#include "LoadOutcome.h"
#include "VideoAdjustments.h"
#include "VideoProcessing.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef struct _GstElement GstElement;
class TAdvancedINIFile;
class TGraphBuild;
class TSubtitleTracks;
struct TSubtitleLook;
struct TLoadTicket;

// Result codes of RenderFile keep the signs callers test: 0 every stream
// rendered, positive some streams found no decoder, negative nothing plays.
constexpr int32_t RenderPartial = 0x00040237;   // VFW_S_PARTIAL_RENDER
constexpr int32_t RenderNoDecoder = int32_t(0x80040265);  // VFW_E_CANNOT_RENDER
constexpr int32_t RenderUnreadable = int32_t(0x80004005); // E_FAIL

// How decoded video reaches the screen.
enum class TVideoOutput {
    Overlay,  // the sink draws into a native child window (X11)
    Frames,   // frames are handed to the video control, which paints them
};

// A stream of the file that no decoder took: its caps as text and the key
// the local codec table and the codec look-up use ("vidc=" + FOURCC in hex,
// "audc=" + wave format tag in hex, or "ext=" + the file's extension).
struct TUnrenderedStream {
    std::string Caps;
    std::string MissingKey;
};

struct TGraphContext {
    // "E:" + step text for a failing backend step; may be empty.
    std::function<void(const std::string&)> ShowAlert;
    // Read for "Video.KeyFrameSeek"; may be null.
    TAdvancedINIFile* Settings = nullptr;
};

class TGraphHelper : public TAudioOutputs, public TVideoAdjustments {
public:
    explicit TGraphHelper(TGraphContext Context);
    ~TGraphHelper() override;
    TGraphHelper(const TGraphHelper&) = delete;
    TGraphHelper& operator=(const TGraphHelper&) = delete;

    // Initialises GStreamer once per process; cheap after the first call.
    static void InitFramework();

    // Graph lifetime.
    void BuildGraph();
    int32_t RenderFile(const std::string& FileName);
    // The fall-back build for a file the automatic build refuses: the file
    // source straight into the named demuxer ("avidemux"), without type
    // finding, each of its streams rendered as RenderFile does. Same results.
    int32_t RenderWithDemuxer(const std::string& FileName, const std::string& DemuxerFactory);
    // The program's own source element (registered by the caller) under
    // ElementName, given the file through its "location" property, each of
    // its pads rendered as above. RenderUnreadable, with the element removed
    // again, when it refuses the file.
    int32_t RenderWithSource(const std::string& FileName, const std::string& SourceFactory,
                             const std::string& ElementName);
    void ClearGraph();
    void AnalyzeGraph();
    void ReleaseGraph();

    // The last RenderFile played a network address. Such a stream may
    // have no length (a radio: GetDuration is then 1) and may refuse
    // seeks (a server without ranges); a local file always has both.
    bool IsStream() const;
    bool HasLength() const;
    // Asks the graph while the answer is no: a demuxer may find it can
    // seek only once it has read its index.
    bool Seekable();

    // Playback control. Times are 100 ns units.
    void Run();
    void Pause();
    void Stop();
    int64_t GetPosition();
    int64_t GetDuration();  // 1 when unknown, so a slider maximum is never 0
    void SetPosition(int64_t Time);
    void FrameStep(int Frames);
    // Plays at Rate times normal speed (the sound keeps its pitch) from
    // where it stands; every later seek keeps the rate. Not on discs.
    void SetRate(double Rate);

    // The levels (hundredths of a decibel, as SetAudioVolume) each audio
    // chain starts at, the first stream's and the others': set before a
    // load, so that no sample plays louder than the user asked.
    void SetStartLevels(int FirstTrack, int OtherTracks);

    // The subtitle tracks the picture shows text from, shared with the
    // engine: text streams of the file join them while it loads. Set before
    // RenderFile.
    void SetSubtitles(std::shared_ptr<TSubtitleTracks> Tracks, const TSubtitleLook& Look);
    // A short text drawn over the picture's top left; "" removes it. A
    // paused picture is drawn again to show the change.
    void ShowText(const std::string& Text);

    // Video output. Choose before RenderFile; the default follows the
    // platform (Overlay on X11, Frames elsewhere).
    void SetVideoOutput(TVideoOutput Output);
    TVideoOutput VideoOutput() const;
    void SetOwner(uintptr_t WindowHandle);
    void SetVideoRect(int Left, int Top, int Width, int Height);
    // Frames mode: called on the main thread with the newest frame.
    std::function<void(const QImage&)> OnFrame;

    // Called on the main thread, once per end of stream.
    std::function<void()> OnComplete;

    // Gapless play of an album. While a file of sound alone plays, the
    // next file's source and decoder join the same pipeline ahead of its
    // end, and its sound follows the last sample of this one into the same
    // output, which never stops. False, with nothing added, where that
    // cannot be: a picture, a stream, a disc, another speed than 1, a graph
    // not built from one plain file. The next file is dropped again (and
    // loads the ordinary way after the end of stream) when it holds a
    // picture, a sound of another rate or channel count, or fails.
    bool PrepareNext(const std::string& FileName);
    // Drops a prepared next file that has not started; harmless otherwise.
    void DropNext();
    bool NextPrepared() const;
    // The prepared file's first sound reached the output: from here on the
    // graph plays that file, its position counted from its own start. On
    // the main thread.
    std::function<void(const std::string& FileName)> OnNextStarted;
    // A network stream named itself anew (an internet radio's next song);
    // on the main thread.
    std::function<void(const std::string& Title)> OnTitle;
    // How full a network stream's queue is, 0..100, each time it changes
    // while it plays; below 100 it waits paused. On the main thread.
    std::function<void(int Percent)> OnBuffering;
    // Called on the main thread when the graph fails while it plays: a
    // LoadReason key and the framework's own words. Last call: may free this.
    std::function<void(const std::string& Reason, const std::string& Detail)> OnError;

    // Runs Work on a thread of its own, with the build operations, then Done
    // on the main thread with what Work returned. Work must capture nothing
    // that the main thread may free: it may outlive its engine when a read
    // never returns. Until Done, nothing else may touch this graph.
    void StartLoad(std::function<TLoadOutcome(TGraphBuild&)> Work, std::function<void(TLoadOutcome)> Done);
    // Drops the running load: its waits end early and Done is never called.
    // Its graph goes back to NULL and is freed off the main thread; this
    // waits a short while for that (unless told not to: a load known to be
    // stuck in a read), then leaves it to end on its own.
    void CancelLoad(bool Wait = true);
    bool LoadRunning() const;

    // Streams of the last RenderFile that no decoder took (a copy).
    std::vector<TUnrenderedStream> UnrenderedStreams() const;
    // Loads a plugin file (a decoder shipped beside the program) into the
    // registry, so the next RenderFile can use it. False when it fails.
    static bool LoadCodecPlugin(const std::string& Path);

    // Results of AnalyzeGraph.
    int VideoWidth() const;
    int VideoHeight() const;
    double FrameRate() const;  // frames per second; 0 when unknown
    bool HasVideo() const;
    bool HasAudio() const;

    // Elements the settings commands reach (not owned; valid while rendered).
    GstElement* FindVideoDecoder();
    GstElement* FindAudioDecoder(int Index);
    GstElement* FindAudioRenderer(int Index);
    GstElement* VideoBalance();
    std::string GetFilterClass(GstElement* Element);  // the factory name
    // The element's settings dialog, opened at the event loop's next turn.
    void ShowPropertyPages(GstElement* Element);
    // Every element of the pipeline, for a graph listing.
    std::vector<GstElement*> Elements();

    // What adjusts the picture in the graph as it is now: the video
    // chain's balance element, else a video decoder adjusting its output.
    TVideoProcessor DetectVideoProcessor();

    // DVD mode, chosen before BuildGraph: RenderFile takes a disc's
    // VIDEO_TS.IFO (or its folder) and plays it through the DVD navigator
    // with its menus; positions are the navigator's time code in whole
    // seconds, a seek to 0 shows the title menu.
    void SetDVD(bool On);
    bool IsDVD() const;
    // The menu button under a point of the video control: highlighted,
    // or activated. Nothing outside DVD mode or outside the picture.
    void DVDSelectAtPosition(QPoint ControlPoint);
    // True when a menu with buttons took the press.
    bool DVDActivateAtPosition(QPoint ControlPoint);
    // The menu keys ("Up", "Down", "Left", "Right", "Select") move between
    // and activate a DVD menu's buttons; false when no menu with buttons
    // shows.
    bool DVDMenuKey(const std::string& Key);
    // True while the disc shows a menu with buttons to choose from.
    bool DVDInMenu();
    // The title the disc plays, 1 and up; 0 in a menu or when the
    // navigator does not say.
    int DVDTitle();
    // Plays Title from Time in it; false when the navigator did not get
    // there within a few seconds.
    bool DVDPlayTitleAt(int Title, int64_t Time);

    // TAudioOutputs
    int CountAudioRenderers() override;
    void SetAudioVolume(int Index, int Level) override;
    void SetAudioBalance(int Index, int Balance) override;
    void ShowAudioDecoderSettings(int Index) override;

    // TVideoAdjustments. A change while paused redraws the paused picture.
    TPictureValues GetVideoProperties() override;
    void SetVideoProperties(int Brightness, int Contrast, int Saturation) override;
    void ShowVideoDecoderSettings() override;

    struct TImpl;

private:
    friend class TGraphBuild;
    int64_t DVDPosition();
    int64_t DVDDuration();
    void DVDSetPosition(int64_t Time);
    // Hands the graph and the load's thread to a thread that stops and
    // frees them, and starts afresh with an empty graph.
    void RetireGraph(bool Wait = true);

    std::unique_ptr<TImpl> FImpl;
    std::thread FWorker;
    std::shared_ptr<TLoadTicket> FTicket;
};

// The build operations of a graph, for the thread a load runs on.
class TGraphBuild {
public:
    explicit TGraphBuild(TGraphHelper::TImpl& Impl) : I(Impl) {}
    int32_t RenderFile(const std::string& FileName);
    int32_t RenderWithDemuxer(const std::string& FileName, const std::string& DemuxerFactory);
    int32_t RenderWithSource(const std::string& FileName, const std::string& SourceFactory,
                             const std::string& ElementName);
    void ClearGraph();
    void AnalyzeGraph();
    std::vector<TUnrenderedStream> UnrenderedStreams() const;
    // The framework's words for why the last build failed; empty when none.
    std::string LastError() const;
    // The last build found no media in the file at all.
    bool NotMedia() const;
    // Steps that failed during the builds so far ("Pad.Link(...)"), each once.
    std::vector<std::string> FailedSteps() const;
    // The load was dropped: stop building.
    bool Cancelled() const;
    // What a network stream's tags named it so far; empty when nothing.
    std::string StreamTitle() const;
    bool HasVideo() const;
    bool HasAudio() const;
    double FrameRate() const;

private:
    TGraphHelper::TImpl& I;
};

// Volume element factor for a level in hundredths of a decibel:
// 10^(level/2000); -10000 and below is silence (0).
double VolumeFactor(int Level);
// Panorama -1..1 for a balance of -10000..10000 (clamped).
double PanoramaFactor(int Balance);
// What a user is told about a graph that failed while playing: a LoadReason
// key from the error's domain and code (as GLib quarks and numbers) and
// whether the element that failed is an output.
std::string PlayFailureReason(const std::string& Domain, int Code, bool FromSink);
// The missing-codec key of a stream's caps: "vidc=" + the FOURCC as eight
// hex digits (little-endian), "audc=" + the wave format tag as four, or
// "ext=" + Extension (without its dot) for anything else; empty when the
// file has no extension and nothing else applies.
std::string MissingCodecKey(const std::string& CapsText, const std::string& Extension);
