// The graph helper on real pipelines: files of every common kind made at
// test time are loaded, played, paused, sought and run to their end; broken
// and partly undecodable files give the documented result codes; frames and
// the overlay window show the colour bars the files were made of; the
// picture adjustments reach the balance element, or a decoder adjusting its
// own picture.
#include "GraphElements.h"
#include "GraphHelper.h"
#include "GstHandles.h"
#include "MultiLog.h"
#include "PropertyDialog.h"
#include "RendererChains.h"
#include "Settings.h"
#include "TestMedia.h"
#include "TurnedFilm.h"
#include "WaitFor.h"

#include <gst/gst.h>
#include <gst/video/colorbalance.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

namespace {

// Engine time runs at 10,000,000 units per second, so one unit is 100 ns; every position, duration
// and seek target the helper takes or returns is compared in these units.
constexpr int64_t Second = 10'000'000;
// 400,000 units, or 40 ms. Seek, pause and frame-step checks use it as their tolerance, and frame
// steps are measured in it.
constexpr int64_t Frame = Second / 25;  // the test videos run at 25 frames per second

// Media of each kind: colour bars at 160x120 and 25 frames per second,
// H.264 with a key frame every second, tones in 0.1 s buffers.
std::string BarsOf(double Seconds)
{
    // The frame count is the length times 25, truncated, so 2.0 s gives 50 frames and 1.0 s gives
    // 25. The caps fix size and rate, which the loaded graph must report back as 160x120 at 25.0.
    return "videotestsrc num-buffers=" + std::to_string(static_cast<int>(Seconds * 25))
        + " ! video/x-raw,width=160,height=120,framerate=25/1";
}

// key-int-max=25 with scene-cut detection off puts a key frame exactly every 25 frames, one per
// second, which the key-frame seek cases rely on. With no B-frames, no frame is reordered.
const char* const H264 = " ! x264enc speed-preset=ultrafast bframes=0 key-int-max=25 option-string=scenecut=0 ! h264parse";

std::string AudioOf(double Seconds, int Rate, int Channels, int Freq = 440)
{
    // Each buffer holds a tenth of a second, so 44,100 Hz gives 4,410 samples per buffer.
    const int Samples = Rate / 10;
    // The buffer count is the length times ten, so 2.0 s is 20 buffers of 0.1 s. The sample format
    // is pinned to S16LE, and Freq lets two tracks of one file carry different tones.
    return "audiotestsrc freq=" + std::to_string(Freq) + " num-buffers=" + std::to_string(static_cast<int>(Seconds * 10))
        + " samplesperbuffer=" + std::to_string(Samples) + " ! audio/x-raw,format=S16LE,rate=" + std::to_string(Rate)
        + ",channels=" + std::to_string(Channels);
}

// The six containers made at test time. Each value picks a pipeline in Describe, a set of needed
// factories in ElementsOf and a file extension in ExtensionOf.
enum class TKind { Wav, Mp3, Ogg, Avi, Mkv, Mp4 };

// One parameter row: whether the file has a picture, and how many audio renderers a full load must
// build.
struct TMediaCase {
    TKind Kind;
    const char* Name;
    bool Video;
    int AudioTracks;
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const TMediaCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Builds a launch description that writes a file of the kind to Path. The muxed kinds name their
// muxer "mux", and each source branch ends in "mux." to ask it for a new pad.
std::string Describe(TKind Kind, const std::string& Path, double Seconds)
{
    // Every description ends in a filesink, either after the encoder or after the muxer.
    const std::string Sink = " ! filesink location=" + Path;
    switch (Kind) {
    case TKind::Wav:
        // Uncompressed stereo PCM at 44.1 kHz, so the playing graph needs only the WAV parser and
        // no decoder.
        return AudioOf(Seconds, 44100, 2) + " ! wavenc" + Sink;
    case TKind::Mp3:
        // With the header an encoder writes, so the length is known at once.
        return AudioOf(Seconds, 44100, 2) + " ! lamemp3enc ! xingmux ! id3v2mux" + Sink;
    case TKind::Ogg:
        // audioconvert turns the S16LE tone into a format the Vorbis encoder accepts.
        return AudioOf(Seconds, 44100, 2) + " ! audioconvert ! vorbisenc ! oggmux" + Sink;
    case TKind::Avi:
        // MJPEG pictures and one mono PCM track. The muxer and its filesink come first, and the
        // two branches link to it by name.
        return "avimux name=mux" + Sink + " " + BarsOf(Seconds) + " ! jpegenc ! mux. " + AudioOf(Seconds, 44100, 1)
            + " ! mux.";
    case TKind::Mkv:
        // Two PCM tracks at different rates, channel counts and tones, which is why the Mkv case
        // expects two audio renderers.
        return "matroskamux name=mux" + Sink + " " + BarsOf(Seconds) + H264 + " ! mux. "
            + AudioOf(Seconds, 48000, 2, 440) + " ! mux. " + AudioOf(Seconds, 44100, 1, 880) + " ! mux.";
    case TKind::Mp4:
        // H.264 pictures with one stereo AAC track, so playing it needs both a video and an audio
        // decoder.
        return "mp4mux name=mux" + Sink + " " + BarsOf(Seconds) + H264 + " ! mux. " + AudioOf(Seconds, 44100, 2)
            + " ! voaacenc ! aacparse ! mux.";
    }
    // Reached only with a value outside the enum; the resulting empty description makes
    // RunPipeline fail.
    return {};
}

// Lists the factories needed both to make the file and to play it back, decoders included. Make
// skips the kind when any of them is missing.
std::vector<std::string> ElementsOf(TKind Kind)
{
    switch (Kind) {
    case TKind::Wav:
        return {"audiotestsrc", "wavenc", "wavparse"};
    case TKind::Mp3:
        return {"audiotestsrc", "lamemp3enc", "xingmux", "id3v2mux", "mpg123audiodec"};
    case TKind::Ogg:
        return {"audiotestsrc", "vorbisenc", "oggmux", "vorbisdec"};
    case TKind::Avi:
        return {"videotestsrc", "jpegenc", "avimux", "jpegdec", "audiotestsrc"};
    case TKind::Mkv:
        return {"videotestsrc", "x264enc", "h264parse", "matroskamux", "avdec_h264", "audiotestsrc"};
    case TKind::Mp4:
        return {"videotestsrc", "x264enc", "h264parse", "mp4mux", "avdec_h264", "voaacenc", "aacparse"};
    }
    // Reached only with a value outside the enum; an empty list is never missing anything.
    return {};
}

// Gives the file name's extension, so each kind is written as clip.wav, clip.mkv and so on.
const char* ExtensionOf(TKind Kind)
{
    switch (Kind) {
    case TKind::Wav:
        return ".wav";
    case TKind::Mp3:
        return ".mp3";
    case TKind::Ogg:
        return ".ogg";
    case TKind::Avi:
        return ".avi";
    case TKind::Mkv:
        return ".mkv";
    case TKind::Mp4:
        return ".mp4";
    }
    // Reached only with a value outside the enum.
    return "";
}

// A graph helper with its callbacks counted and its alerts kept.
class TGraphFixture : public ::testing::Test {
protected:
    // Per-test folder; every made file lives here and goes when the fixture is destroyed.
    QTemporaryDir Folder;
    // Settings handed to each helper MakeGraph builds; a test writes keys such as
    // Video.KeyFrameSeek before loading.
    TAdvancedINIFile Settings;
    // Every text passed to ShowAlert. TearDown requires it to be empty, so a test that expects an
    // alert clears it itself.
    std::vector<std::string> Alerts;
    // Counts OnComplete calls; the end-of-stream test expects one per end.
    int Completions = 0;
    // Sticky: set once any completion arrives on a thread other than the application's, and never
    // cleared.
    bool CompletedOffMainThread = false;
    // Counts delivered frames across a test, unless a test resets it.
    int Frames = 0;
    // Sticky, like CompletedOffMainThread, for frames.
    bool FramesOffMainThread = false;
    // The most recent frame, sampled by the colour-bar and luminance checks.
    QImage LastFrame;
    // The helper under test; MakeGraph replaces it.
    std::unique_ptr<TGraphHelper> Graph;

    void SetUp() override
    {
        // A failed assertion in SetUp ends the test before its body runs.
        ASSERT_TRUE(Folder.isValid());
        // Each test starts with a fresh helper wired to this fixture's counters.
        MakeGraph();
    }

    void MakeGraph()
    {
        // The old helper is destroyed before the new one is made, so two helpers never exist at
        // once.
        Graph.reset();
        // Only ShowAlert and Settings are filled; the rest of the context keeps its defaults.
        TGraphContext Context;
        // Alerts are kept, not shown, so that TearDown can check them.
        Context.ShowAlert = [this](const std::string& Text) { Alerts.push_back(Text); };
        Context.Settings = &Settings;
        Graph = std::make_unique<TGraphHelper>(Context);
        // Counts ends of stream. Any call off the main thread is recorded so tests can require
        // delivery through the main loop.
        Graph->OnComplete = [this] {
            ++Completions;
            // qApp->thread() is the thread that owns the application object, which is main's.
            CompletedOffMainThread |= QThread::currentThread() != qApp->thread();
        };
        // Frames mode delivers each picture here; the thread check works as it does for
        // completions.
        Graph->OnFrame = [this](const QImage& Image) {
            ++Frames;
            FramesOffMainThread |= QThread::currentThread() != qApp->thread();
            LastFrame = Image;
        };
    }

    // The helper is destroyed before the check, so an alert raised while it shuts down is still
    // caught.
    void TearDown() override
    {
        Graph.reset();
        // The streamed message is built only when the check fails, so front() is reached only when
        // Alerts has an entry.
        EXPECT_TRUE(Alerts.empty()) << Alerts.front();
    }

    // Joins Name onto the temporary folder's path.
    std::string PathOf(const std::string& Name) const { return Folder.filePath(QString::fromStdString(Name)).toStdString(); }

    // Makes a file of the kind; empty when an element is missing.
    std::string Make(TKind Kind, double Seconds)
    {
        // A non-empty answer names a factory this system lacks; no file is made and the caller
        // skips.
        if (!MissingElement(ElementsOf(Kind)).empty())
            return {};
        // Every kind is written as "clip" plus its extension, so a second Make of the same kind in
        // one test overwrites the first file.
        const std::string Path = PathOf(std::string("clip") + ExtensionOf(Kind));
        // RunPipeline returns an empty string on success and a failure text otherwise.
        const std::string Failure = RunPipeline(Describe(Kind, Path, Seconds));
        // A failed pipeline is recorded as a test failure, and Make still returns, with an empty
        // path.
        EXPECT_EQ(Failure, "") << Describe(Kind, Path, Seconds);
        return Failure.empty() ? Path : std::string();
    }

    // The same three steps the player takes: build, render, analyse. The result is RenderFile's.
    int32_t Load(const std::string& Path)
    {
        Graph->BuildGraph();
        // 0 means every stream was rendered, RenderPartial (positive) means some were not, and a
        // negative value means the load failed, as the tests below expect.
        const int32_t Result = Graph->RenderFile(Path);
        // Runs even after a failed render, so HasAudio, HasVideo and the renderer count describe
        // whatever graph is left; the unreadable-file test reads them.
        Graph->AnalyzeGraph();
        return Result;
    }

    // Plays until the position passes Time.
    bool PlayPast(int64_t Time, int Milliseconds = 6000)
    {
        // Starts playback; the position is then polled from this thread.
        Graph->Run();
        // Passing means strictly greater than Time. The default budget of 6 s covers starting the
        // graph.
        return WaitFor([&] { return Graph->GetPosition() > Time; }, Milliseconds);
    }

    // Seeks while paused and waits for the new position to settle.
    int64_t SeekAndSettle(int64_t Target)
    {
        // The seek is issued without starting playback; the tests call this while the graph is
        // paused after loading.
        Graph->SetPosition(Target);
        // -1 can never be a position, so the first poll never counts as settled.
        int64_t Last = -1;
        // Settled means two polls in a row read the same position. A timeout is ignored: after 3 s
        // the position is read anyway and compared by the caller.
        WaitFor(
            [&] {
                const int64_t Now = Graph->GetPosition();
                const bool Same = Now == Last;
                Last = Now;
                return Same;
            },
            3000);
        // A short extra wait, in case the position is read once more after the seek finishes.
        Settle(100);
        return Graph->GetPosition();
    }
};

// Formulas ------------------------------------------------------------------

TEST(GraphFormulas, VolumeFactorFollowsHundredthsOfADecibel)
{
    // Level is in hundredths of a decibel and the factor is 10^(Level/2000): -2000 is -20 dB, or
    // 0.1, and -600 is 0.501187. -10000 and below are silence, and positive levels are capped at
    // 1.
    const struct {
        int Level;
        double Factor;
    } Cases[] = {
        {0, 1.0},          {-2000, 0.1},      {-4000, 0.01},   {-600, 0.501187}, {-9999, 1.0011e-5},
        {-10000, 0.0},     {-20000, 0.0},     {500, 1.0},
    };
    // Relative tolerance of 1e-4; the added 1e-12 lets the zero rows pass, where a relative bound
    // alone would be zero.
    for (const auto& Case : Cases)
        EXPECT_NEAR(VolumeFactor(Case.Level), Case.Factor, Case.Factor * 1e-4 + 1e-12) << Case.Level;
}

TEST(GraphFormulas, PanoramaFactorSpansLeftToRight)
{
    // Panorama is Balance/10000, clamped to -1..1: -5000 gives -0.5, 1000 gives 0.1 and 20000
    // gives 1.
    const struct {
        int Balance;
        double Panorama;
    } Cases[] = {{-10000, -1.0}, {-5000, -0.5}, {0, 0.0}, {1000, 0.1}, {10000, 1.0}, {20000, 1.0}, {-30000, -1.0}};
    for (const auto& Case : Cases)
        EXPECT_DOUBLE_EQ(PanoramaFactor(Case.Balance), Case.Panorama) << Case.Balance;
}

TEST(GraphFormulas, MissingCodecKeys)
{
    // Each row gives a stream's caps text, the file's extension and the key that names the missing
    // codec.
    const struct {
        const char* Caps;
        const char* Extension;
        const char* Key;
    } Cases[] = {
        // The AVI demuxer's unknown video: the FOURCC's bytes read as a
        // little-endian number (DIV3 = 0x33564944).
        {"video/x-avi-unknown, fourcc=(int)861292868", "avi", "vidc=33564944"},
        {"video/x-avi-unknown, fourcc=(int)810372182", "avi", "vidc=304d4c56"},
        {"video/x-avi-unknown, fourcc=(uint)810372182", "avi", "vidc=304d4c56"},
        {"audio/x-avi-unknown, codec_id=(int)117", "avi", "audc=0075"},
        {"audio/x-avi-unknown, codec_id=(int)8192", "avi", "audc=2000"},
        // Formats the demuxer knows but nothing here decodes.
        {"audio/mpeg, mpegversion=(int)1, layer=(int)3", "avi", "audc=0055"},
        // As the AVI demuxer names a Voxware stream (wave format 0x0075).
        {"audio/x-voxware, voxwaretype=(int)117, rate=(int)44100, channels=(int)2", "avi", "audc=0075"},
        {"video/x-h264, stream-format=(string)avc", "mkv", "vidc=34363248"},
        {"video/x-xvid", "avi", "vidc=44495658"},
        // Anything else names the file's extension.
        {"application/x-unheard-of", "xyz", "ext=xyz"},
        {"video/x-unheard-of", ".xyz", "ext=xyz"},
        {"text/x-raw", "mkv", "ext=mkv"},
        {"not caps at all ,,,", "bin", "ext=bin"},
        {"application/x-unheard-of", "", ""},
    };
    // Worked examples: the caps value 0x33564944 is the key vidc=33564944; an audio codec id of
    // 117 is 0x75, padded to four hex digits as audc=0075; a leading dot on the extension is
    // dropped; and an empty extension gives an empty key.
    for (const auto& Case : Cases)
        EXPECT_EQ(MissingCodecKey(Case.Caps, Case.Extension), Case.Key) << Case.Caps;
}

TEST(GraphFormulas, AudioIsMixedInTheFirstStreamsFormat)
{
    // The framework must be started before caps can be parsed from text.
    TGraphHelper::InitFramework();
    // The mix is always 32-bit float in the machine's own byte order, whatever the first stream
    // carries.
    const char* const Float = G_BYTE_ORDER == G_LITTLE_ENDIAN ? "F32LE" : "F32BE";
    const struct {
        const char* FirstStream;  // nullptr: not known
        int Rate;
        int Channels;
        guint64 Mask;  // 0: none in the mix format
    } Cases[] = {
        {"audio/x-raw, format=S16LE, rate=44100, channels=1", 44100, 1, 0},
        {"audio/x-raw, format=S16LE, rate=22050, channels=2, channel-mask=(bitmask)0x3", 22050, 2, 0},
        {"audio/x-raw, format=F32LE, rate=48000, channels=6, channel-mask=(bitmask)0x3f", 48000, 6, 0x3f},
        // Many channels with no positions: stereo.
        {"audio/x-raw, format=S16LE, rate=48000, channels=6", 48000, 2, 0},
        // A stream whose format is still open: 48 kHz stereo.
        {"audio/x-raw, rate=[ 8000, 96000 ], channels=[ 1, 2 ]", 48000, 2, 0},
        {nullptr, 48000, 2, 0},
    };
    for (const auto& Case : Cases) {
        // The first stream's caps are parsed from the row, or left null when the row has none.
        TCapsPtr First(Case.FirstStream ? gst_caps_from_string(Case.FirstStream) : nullptr);
        // MixFormatFor returns caps that this pointer owns and frees.
        TCapsPtr Mix(MixFormatFor(First.get()));
        // Fixed caps have one value for every field, so rate and channels can be read as plain
        // integers below.
        ASSERT_TRUE(Mix && gst_caps_is_fixed(Mix.get())) << (Case.FirstStream ? Case.FirstStream : "none");
        const GstStructure* S = gst_caps_get_structure(Mix.get(), 0);
        int Rate = 0, Channels = 0;
        guint64 Mask = 0;
        EXPECT_TRUE(gst_structure_get_int(S, "rate", &Rate) && gst_structure_get_int(S, "channels", &Channels));
        // When the mix has no channel mask, gst_structure_get leaves Mask at 0, which matches the
        // rows expecting none.
        gst_structure_get(S, "channel-mask", GST_TYPE_BITMASK, &Mask, nullptr);
        EXPECT_EQ(Rate, Case.Rate);
        EXPECT_EQ(Channels, Case.Channels);
        EXPECT_EQ(Mask, Case.Mask);
        EXPECT_STREQ(gst_structure_get_string(S, "format"), Float);
    }
}

// The settings dialog -------------------------------------------------------

TEST(GraphPropertyDialog, EditsAndAppliesProperties)
{
    // Elements are created directly, with no graph; the dialog works on any element's properties.
    TGraphHelper::InitFramework();
    // The names "vol" and "pan" let the dialog's name editor be checked.
    GstElement* Volume = gst_element_factory_make("volume", "vol");
    GstElement* Panorama = gst_element_factory_make("audiopanorama", "pan");
    ASSERT_TRUE(Volume && Panorama);
    // Sinking the floating references leaves one plain reference owned here, dropped at the end of
    // the test.
    gst_object_ref_sink(Volume);
    gst_object_ref_sink(Panorama);
    {
        TPropertyDialog Dialog(Volume);
        // The title is fixed and does not depend on the element.
        EXPECT_EQ(Dialog.windowTitle(), "DS Filter");
        // Editor returns the widget for one property, by name. The widget type follows the
        // property type: a double gets a spin box, a boolean a check box, and a string a line
        // edit.
        auto* Level = qobject_cast<QDoubleSpinBox*>(Dialog.Editor("volume"));
        auto* Mute = qobject_cast<QCheckBox*>(Dialog.Editor("mute"));
        auto* Name = qobject_cast<QLineEdit*>(Dialog.Editor("name"));
        ASSERT_TRUE(Level && Mute && Name);
        EXPECT_DOUBLE_EQ(Level->value(), 1.0);
        EXPECT_EQ(Name->text(), "vol");
        Level->setValue(0.25);
        Mute->setChecked(true);
        // Edits made before reject stay in the widgets, so the accept that follows on the same
        // dialog writes 0.25 and mute.
        Dialog.reject();  // cancel writes nothing
        gdouble Value = 0;
        gboolean Muted = TRUE;
        g_object_get(Volume, "volume", &Value, "mute", &Muted, nullptr);
        EXPECT_DOUBLE_EQ(Value, 1.0);
        EXPECT_FALSE(Muted);
        Dialog.accept();
        g_object_get(Volume, "volume", &Value, "mute", &Muted, nullptr);
        EXPECT_DOUBLE_EQ(Value, 0.25);
        EXPECT_TRUE(Muted);
    }
    {
        TPropertyDialog Dialog(Panorama);
        auto* Method = qobject_cast<QComboBox*>(Dialog.Editor("method"));
        ASSERT_TRUE(Method);
        // An enum property is edited by a combo box of value names; "simple" is picked by its
        // text.
        Method->setCurrentIndex(Method->findText("simple"));
        Dialog.accept();
        gchar* Text = nullptr;
        GValue Value = G_VALUE_INIT;
        // The GValue has to carry the property's own type before the property can be read into it.
        g_value_init(&Value, G_PARAM_SPEC_VALUE_TYPE(g_object_class_find_property(G_OBJECT_GET_CLASS(Panorama), "method")));
        g_object_get_property(G_OBJECT(Panorama), "method", &Value);
        // Serialising the enum value gives the name that the combo box listed.
        Text = gst_value_serialize(&Value);
        EXPECT_STREQ(Text, "simple");
        g_free(Text);
        g_value_unset(&Value);
    }
    // Drops the references taken above; the dialogs have already gone out of scope.
    gst_object_unref(Volume);
    gst_object_unref(Panorama);
}

// Every kind of file --------------------------------------------------------

class GraphHelperKinds : public TGraphFixture, public ::testing::WithParamInterface<TMediaCase> {};

TEST_P(GraphHelperKinds, LoadsPlaysAndPauses)
{
    // One row of the instantiation below.
    const TMediaCase& Case = GetParam();
    // Two seconds of media; Path is empty when an element is missing or the pipeline failed.
    const std::string Path = Make(Case.Kind, 2.0);
    if (Path.empty())
        GTEST_SKIP() << "cannot make " << Case.Name;
    ASSERT_EQ(Load(Path), 0);
    // Empty means every stream in the file reached a renderer.
    EXPECT_TRUE(Graph->UnrenderedStreams().empty());
    EXPECT_TRUE(Graph->HasAudio());
    // One renderer per audio track, so Mkv expects two.
    EXPECT_EQ(Graph->CountAudioRenderers(), Case.AudioTracks);
    EXPECT_EQ(Graph->HasVideo(), Case.Video);
    if (Case.Video) {
        EXPECT_EQ(Graph->VideoWidth(), 160);
        EXPECT_EQ(Graph->VideoHeight(), 120);
        EXPECT_DOUBLE_EQ(Graph->FrameRate(), 25.0);
    } else {
        EXPECT_EQ(Graph->VideoWidth(), 0);
    }
    // The container's duration may differ slightly from the 2 s made, so 0.15 s either way is
    // accepted.
    EXPECT_NEAR(static_cast<double>(Graph->GetDuration()) / Second, 2.0, 0.15);
    // Before Run the position is exactly 0.
    EXPECT_EQ(Graph->GetPosition(), 0);

    // Plays past half a second, with the default budget of 6 s.
    ASSERT_TRUE(PlayPast(Second / 2)) << "position " << Graph->GetPosition();
    Graph->Pause();
    Settle(200);
    // Read 200 ms after pausing, once the pause has taken hold.
    const int64_t Held = Graph->GetPosition();
    Settle(400);
    // Over a further 400 ms the paused position moves by at most one frame.
    EXPECT_NEAR(Graph->GetPosition(), Held, Frame);
    // Being under 2 s shows the pause arrived before the end of the file.
    EXPECT_LT(Held, 2 * Second);
    // Pausing before the end must not count as an end of stream.
    EXPECT_EQ(Completions, 0);
}

// The fourth field is the expected renderer count; the name generator turns each Name into the
// test's suffix.
INSTANTIATE_TEST_SUITE_P(Files, GraphHelperKinds,
                         ::testing::Values(TMediaCase{TKind::Wav, "Wav", false, 1}, TMediaCase{TKind::Mp3, "Mp3", false, 1},
                                           TMediaCase{TKind::Ogg, "Ogg", false, 1}, TMediaCase{TKind::Avi, "Avi", true, 1},
                                           TMediaCase{TKind::Mkv, "Mkv", true, 2}, TMediaCase{TKind::Mp4, "Mp4", true, 1}),
                         [](const ::testing::TestParamInfo<TMediaCase>& Info) { return std::string(Info.param.Name); });

// Seeking -------------------------------------------------------------------

class GraphHelperSeek : public TGraphFixture, public ::testing::WithParamInterface<TMediaCase> {};

TEST_P(GraphHelperSeek, AccurateSeeksLandWithinAFrame)
{
    // Three seconds, so every target below lies inside the file.
    const std::string Path = Make(GetParam().Kind, 3.0);
    if (Path.empty())
        GTEST_SKIP();
    ASSERT_EQ(Load(Path), 0);
    // Targets of 1.3 s, 2.7 s and 0.2 s, none on a key frame, each expected within one frame.
    for (const int64_t Target : {13 * Second / 10, 27 * Second / 10, Second / 5})
        EXPECT_NEAR(SeekAndSettle(Target), Target, Frame) << Target;
    // Out of range: clamped to the file.
    EXPECT_EQ(SeekAndSettle(-5 * Second), 0);
    // A target past the end lands within a frame of the reported duration.
    EXPECT_NEAR(SeekAndSettle(60 * Second), Graph->GetDuration(), Frame);
}

TEST_P(GraphHelperSeek, KeyFrameSeeksLandOnTheKeyFrameBefore)
{
    const std::string Path = Make(GetParam().Kind, 3.0);
    if (Path.empty())
        GTEST_SKIP();
    // Written before the load, so the new helper's seeks go to key frames.
    Settings.WriteString("Video.KeyFrameSeek", "1");
    ASSERT_EQ(Load(Path), 0);
    // A key frame every second.
    const struct {
        int64_t Target;
        int64_t KeyFrame;
    } Cases[] = {{13 * Second / 10, Second}, {19 * Second / 10, Second}, {22 * Second / 10, 2 * Second}, {Second / 2, 0}};
    // Half a frame of tolerance, because a key frame is an exact whole second.
    for (const auto& Case : Cases)
        EXPECT_NEAR(SeekAndSettle(Case.Target), Case.KeyFrame, Frame / 2) << Case.Target;
}

TEST_P(GraphHelperSeek, FrameStepAdvancesOneFrame)
{
    const std::string Path = Make(GetParam().Kind, 3.0);
    if (Path.empty())
        GTEST_SKIP();
    ASSERT_EQ(Load(Path), 0);
    // The start is the settled position after a seek to 1 s, not 1 s itself.
    const int64_t Start = SeekAndSettle(Second);
    Graph->FrameStep(1);
    Settle(300);
    // One step moves 400,000 units; a quarter frame of tolerance tells it from zero or two steps.
    EXPECT_NEAR(Graph->GetPosition(), Start + Frame, Frame / 4);
    Graph->FrameStep(3);
    Settle(300);
    // The three-frame step adds to the first: four frames from Start.
    EXPECT_NEAR(Graph->GetPosition(), Start + 4 * Frame, Frame / 4);
}

// Only the H.264 kinds are sought: their key frames fall exactly on whole seconds.
INSTANTIATE_TEST_SUITE_P(Files, GraphHelperSeek,
                         ::testing::Values(TMediaCase{TKind::Mkv, "Mkv", true, 2}, TMediaCase{TKind::Mp4, "Mp4", true, 1}),
                         [](const ::testing::TestParamInfo<TMediaCase>& Info) { return std::string(Info.param.Name); });

// End of stream, failures, partial files -------------------------------------

using GraphHelper = TGraphFixture;

TEST_F(GraphHelper, EndOfStreamCompletesOnceOnTheMainThread)
{
    // One second keeps the wait for the end short.
    const std::string Path = Make(TKind::Avi, 1.0);
    if (Path.empty())
        GTEST_SKIP();
    ASSERT_EQ(Load(Path), 0);
    Graph->Run();
    // Up to 8 s for a 1 s file to reach its end.
    ASSERT_TRUE(WaitFor([&] { return Completions > 0; }, 8000));
    // Waits long enough that a second, duplicate call would have arrived.
    Settle(500);
    EXPECT_EQ(Completions, 1);
    EXPECT_FALSE(CompletedOffMainThread);
    // Played again from the start, it ends again: one call per end.
    Graph->SetPosition(Second / 2);
    // The second end must arrive within its own 8 s.
    ASSERT_TRUE(WaitFor([&] { return Completions > 1; }, 8000));
    Settle(300);
    EXPECT_EQ(Completions, 2);
}

// An element that fails while the graph plays (a decoder meeting broken
// data, an output losing its device): the graph stops, the engine hears it
// once on the main thread with the reason, and no end of stream follows.
TEST_F(GraphHelper, AnErrorWhilePlayingIsToldOnceWithItsReason)
{
    // Three seconds, so the file is still playing when the error is posted.
    const std::string Path = Make(TKind::Avi, 3.0);
    if (Path.empty())
        GTEST_SKIP();
    // Each reason and its detail, in the order received.
    std::vector<std::pair<std::string, std::string>> Errors;
    bool ErrorOffMainThread = false;
    // Attached after MakeGraph ran in SetUp, so it replaces nothing the fixture needs.
    Graph->OnError = [&](const std::string& Reason, const std::string& Detail) {
        Errors.emplace_back(Reason, Detail);
        ErrorOffMainThread |= QThread::currentThread() != qApp->thread();
    };
    ASSERT_EQ(Load(Path), 0);
    Graph->Run();
    // Past half a second: the graph is really playing when the error is posted.
    ASSERT_TRUE(WaitFor([&] { return Graph->GetPosition() > Second / 2; }));
    // In an AVI of MJPEG pictures, this is the JPEG decoder.
    GstElement* Decoder = Graph->FindVideoDecoder();
    ASSERT_NE(Decoder, nullptr);
    // A decode error in the stream domain, posted as the decoder would post it.
    GError* Failure = g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "broken frame");
    gst_element_post_message(Decoder, gst_message_new_error(GST_OBJECT(Decoder), Failure, "test"));
    g_error_free(Failure);
    ASSERT_TRUE(WaitFor([&] { return !Errors.empty(); }, 2000));
    // Read once the error has been heard; the graph is then expected to stay where it is.
    const int64_t Stopped = Graph->GetPosition();
    // 1.5 s gives a second error report, or a late end of stream, time to arrive.
    Settle(1500);
    ASSERT_EQ(Errors.size(), 1u);
    // A decode error in the stream domain maps to PlayDecoder, as in PlayFailureReasons.
    EXPECT_EQ(Errors.front().first, LoadReason::PlayDecoder);
    EXPECT_NE(Errors.front().second.find("broken frame"), std::string::npos) << Errors.front().second;
    EXPECT_FALSE(ErrorOffMainThread);
    EXPECT_EQ(Completions, 0) << "a failed graph does not also end";
    // A graph still playing would advance about 1.5 s; at most 0.2 s is allowed.
    EXPECT_LE(Graph->GetPosition() - Stopped, Second / 5) << "the graph went on playing";
}

TEST(GraphFormulas, PlayFailureReasons)
{
    // Each row gives an error domain by name, a code in that domain, and whether a sink raised it.
    const struct {
        const char* Domain;
        int Code;
        bool FromSink;
        const char* Reason;
    } Cases[] = {
        {"gst-stream-error-quark", GST_STREAM_ERROR_DECODE, false, LoadReason::PlayDecoder},
        {"gst-stream-error-quark", GST_STREAM_ERROR_DEMUX, false, LoadReason::PlayDecoder},
        {"gst-resource-error-quark", GST_RESOURCE_ERROR_READ, false, LoadReason::PlayRead},
        {"gst-resource-error-quark", GST_RESOURCE_ERROR_NOT_FOUND, false, LoadReason::PlayRead},
        {"gst-resource-error-quark", GST_RESOURCE_ERROR_OPEN_WRITE, false, LoadReason::PlayOutput},
        // Whatever an output reports, the output failed.
        {"gst-resource-error-quark", GST_RESOURCE_ERROR_READ, true, LoadReason::PlayOutput},
        {"gst-stream-error-quark", GST_STREAM_ERROR_FORMAT, true, LoadReason::PlayOutput},
        {"gst-core-error-quark", GST_CORE_ERROR_PAD, false, LoadReason::PlayFailed},
        {"some-other-quark", 1, false, LoadReason::PlayFailed},
    };
    // A sink's error maps to PlayOutput whatever its domain or code; codes outside the named cases
    // map to PlayFailed.
    for (const auto& C : Cases)
        EXPECT_EQ(PlayFailureReason(C.Domain, C.Code, C.FromSink), C.Reason) << C.Domain << " " << C.Code;
}

// The video stream's FOURCC of an MJPEG AVI, in its stream header and its
// format block, becomes one that nothing decodes. Returns how many were
// replaced.
int PatchVideoFourCC(const std::string& Path, const char* FourCC)
{
    // The whole file is read into memory, patched and written back.
    std::string Bytes;
    {
        std::ifstream In(Path, std::ios::binary);
        Bytes.assign(std::istreambuf_iterator<char>(In), {});
    }
    // Only occurrences before the first "movi" are replaced, so the headers change and the frame
    // data does not. With no "movi", Movie is npos and every occurrence is replaced.
    const size_t Movie = Bytes.find("movi");
    // Counts replacements. An MJPEG AVI carries the tag in both its stream header and its format
    // block, so the caller asks for at least one.
    int Patched = 0;
    // The search resumes just past the replaced four bytes, so each tag is replaced once.
    for (size_t At = Bytes.find("MJPG"); At != std::string::npos && At < Movie; At = Bytes.find("MJPG", At + 4)) {
        // The replacement has the same length, so no offset in the file moves.
        Bytes.replace(At, 4, FourCC);
        ++Patched;
    }
    // Truncating then rewriting leaves the file the same size as before.
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
    return Patched;
}

// The picture stream becomes unknown and the sound must still play.
TEST_F(GraphHelper, UnknownVideoCodecRendersTheSoundOnly)
{
    const std::string Path = Make(TKind::Avi, 2.0);
    if (Path.empty())
        GTEST_SKIP();
    // Worked example: V, L, M and 0 are the bytes 0x56, 0x4c, 0x4d and 0x30; read little-endian
    // they give the key vidc=304d4c56 checked below.
    ASSERT_GE(PatchVideoFourCC(Path, "VLM0"), 1);

    // Automatic building, then the demuxer built by hand: the same answer.
    for (const bool ByHand : {false, true}) {
        // Each pass rebuilds the graph, so the second pass does not see the first pass's elements.
        Graph->BuildGraph();
        const int32_t Result = ByHand ? Graph->RenderWithDemuxer(Path, "avidemux") : Graph->RenderFile(Path);
        Graph->AnalyzeGraph();
        EXPECT_GT(Result, 0) << ByHand;
        // A partial render is positive: neither success (0) nor failure (negative).
        EXPECT_EQ(Result, RenderPartial) << ByHand;
        ASSERT_EQ(Graph->UnrenderedStreams().size(), 1u) << ByHand;
        // The unrendered stream's key and caps say which codec is missing.
        EXPECT_EQ(Graph->UnrenderedStreams()[0].MissingKey, "vidc=304d4c56");
        EXPECT_NE(Graph->UnrenderedStreams()[0].Caps.find("video/x-avi-unknown"), std::string::npos);
        EXPECT_FALSE(Graph->HasVideo());
        EXPECT_TRUE(Graph->HasAudio());
        EXPECT_EQ(Graph->CountAudioRenderers(), 1);
        // Sound alone still moves the position.
        EXPECT_TRUE(PlayPast(Second / 2)) << ByHand;
    }
}

TEST_F(GraphHelper, DemuxerBuiltByHandRendersEveryStream)
{
    // A good AVI; here nothing is patched.
    const std::string Path = Make(TKind::Avi, 2.0);
    if (Path.empty())
        GTEST_SKIP();
    Graph->BuildGraph();
    // With the demuxer named, every stream is still found and rendered: the result is 0.
    ASSERT_EQ(Graph->RenderWithDemuxer(Path, "avidemux"), 0);
    Graph->AnalyzeGraph();
    EXPECT_TRUE(Graph->HasVideo());
    EXPECT_TRUE(Graph->HasAudio());
    EXPECT_EQ(Graph->VideoWidth(), 160);
    EXPECT_NEAR(static_cast<double>(Graph->GetDuration()) / Second, 2.0, 0.15);
    EXPECT_TRUE(PlayPast(Second / 2));

    // A demuxer this system lacks is a failing step.
    Graph->BuildGraph();
    // An unknown factory makes the render fail with a negative result.
    EXPECT_LT(Graph->RenderWithDemuxer(Path, "nosuchdemux"), 0);
    // The failing step is told through ShowAlert, with the element's name in the text.
    EXPECT_EQ(Alerts, std::vector<std::string>{"E:ElementFactory.Make(nosuchdemux)"});
    // Cleared, because TearDown requires no alerts.
    Alerts.clear();
}

TEST_F(GraphHelper, UnreadableFilesFailCleanly)
{
    // A fixed seed gives the same noise on every run.
    std::mt19937 Random(20240611);
    // 64 KiB of random bytes behind an .avi name.
    std::string Noise(64 * 1024, '\0');
    for (char& Byte : Noise)
        Byte = static_cast<char>(Random());
    const std::string NoisePath = PathOf("noise.avi");
    std::ofstream(NoisePath, std::ios::binary) << Noise;
    const std::string EmptyPath = PathOf("empty.mkv");
    // A file of zero bytes.
    std::ofstream(EmptyPath, std::ios::binary).flush();

    // Noise, an empty file and a path that never existed: all three must fail.
    for (const std::string& Path : {NoisePath, EmptyPath, PathOf("absent.wav")}) {
        const int32_t Result = Load(Path);
        EXPECT_LT(Result, 0) << Path;
        EXPECT_FALSE(Graph->HasAudio()) << Path;
        EXPECT_FALSE(Graph->HasVideo()) << Path;
        EXPECT_EQ(Graph->CountAudioRenderers(), 0) << Path;
        // A failed load leaves the position at 0.
        EXPECT_EQ(Graph->GetPosition(), 0) << Path;
    }
    // The same helper still plays a good file afterwards.
    const std::string Good = Make(TKind::Wav, 1.0);
    // With WAV elements missing, this last part is left out and the test still passes.
    if (!Good.empty()) {
        EXPECT_EQ(Load(Good), 0);
        EXPECT_TRUE(PlayPast(Second / 4));
    }
}

TEST_F(GraphHelper, BeforeLoadingNothingHappens)
{
    // Before any load, the duration reads 1 and the position 0.
    EXPECT_EQ(Graph->GetDuration(), 1);
    EXPECT_EQ(Graph->GetPosition(), 0);
    // Each of these calls is made with no graph; the test only needs them to return.
    Graph->SetPosition(Second);
    Graph->FrameStep(1);
    Graph->Run();
    Graph->Pause();
    EXPECT_EQ(Graph->CountAudioRenderers(), 0);
    EXPECT_EQ(Graph->FindAudioRenderer(0), nullptr);
    EXPECT_EQ(Graph->FindVideoDecoder(), nullptr);
    EXPECT_TRUE(Graph->Elements().empty());
    // A path that does not exist loads no plugin.
    EXPECT_FALSE(TGraphHelper::LoadCodecPlugin(PathOf("no-such-plugin.so")));
}

// Streams and the elements behind them ---------------------------------------

TEST_F(GraphHelper, EveryAudioTrackHasItsOwnRenderer)
{
    const std::string Path = Make(TKind::Mkv, 2.0);
    if (Path.empty())
        GTEST_SKIP();
    ASSERT_EQ(Load(Path), 0);
    ASSERT_EQ(Graph->CountAudioRenderers(), 2);
    // Renderers are indexed from 0 in track order.
    GstElement* First = Graph->FindAudioRenderer(0);
    GstElement* Second_ = Graph->FindAudioRenderer(1);
    ASSERT_TRUE(First && Second_);
    EXPECT_NE(First, Second_);
    // An index past the last track, or a negative one, finds nothing.
    EXPECT_EQ(Graph->FindAudioRenderer(2), nullptr);
    EXPECT_EQ(Graph->FindAudioRenderer(-1), nullptr);

    // Track 1 at -10000 is silent (factor 0); track 0 at -2000 gets 0.1; a balance of -10000 is
    // full left, -1.
    Graph->SetAudioVolume(1, -10000);
    Graph->SetAudioVolume(0, -2000);
    Graph->SetAudioBalance(0, -10000);
    Graph->SetAudioBalance(7, 0);  // no such track: nothing
    // Reads a property of a named element inside a renderer chain. volume is a double and panorama
    // a float, hence the two branches.
    auto Property = [](GstElement* Chain, const char* Element, const char* Name) {
        GstElement* Inner = gst_bin_get_by_name(GST_BIN(Chain), Element);
        EXPECT_TRUE(Inner);
        gdouble Double = 0;
        gfloat Float = 0;
        if (std::string(Name) == "volume") {
            g_object_get(Inner, Name, &Double, nullptr);
        } else {
            g_object_get(Inner, Name, &Float, nullptr);
            Double = Float;
        }
        // gst_bin_get_by_name returns a reference, which is dropped once the value is read.
        gst_object_unref(Inner);
        return Double;
    };
    EXPECT_NEAR(Property(First, "volume", "volume"), 0.1, 1e-6);
    EXPECT_DOUBLE_EQ(Property(Second_, "volume", "volume"), 0.0);
    EXPECT_DOUBLE_EQ(Property(First, "panorama", "panorama"), -1.0);
    // The second track's balance was never set, so it is still centred.
    EXPECT_DOUBLE_EQ(Property(Second_, "panorama", "panorama"), 0.0);

    // Raw sound in the file needs no decoder; the picture needs one.
    EXPECT_EQ(Graph->FindAudioDecoder(0), nullptr);
    GstElement* Video = Graph->FindVideoDecoder();
    ASSERT_TRUE(Video);
    // GetFilterClass gives the factory name of an element.
    EXPECT_EQ(Graph->GetFilterClass(Video), "avdec_h264");
    // Even a graph loaded for the overlay has a videobalance element in its video path.
    ASSERT_TRUE(Graph->VideoBalance());
    EXPECT_EQ(Graph->GetFilterClass(Graph->VideoBalance()), "videobalance");

    // The full list holds the video decoder and each renderer chain.
    const std::vector<GstElement*> All = Graph->Elements();
    EXPECT_NE(std::find(All.begin(), All.end(), Video), All.end());
    EXPECT_NE(std::find(All.begin(), All.end(), First), All.end());
    EXPECT_TRUE(PlayPast(Second / 2));
}

// The window of the playing graph's elements lists them by name and finds
// them again by name when a settings dialog is asked for.
TEST_F(GraphHelper, ElementsAreListedAndFoundAgainByName)
{
    const std::string Path = Make(TKind::Mkv, 1.0);
    if (Path.empty())
        GTEST_SKIP();
    ASSERT_EQ(Load(Path), 0);
    // One row per element, with its name and its factory.
    const std::vector<TGraphElementInfo> Rows = DescribeGraphElements(*Graph);
    ASSERT_FALSE(Rows.empty());
    std::set<std::string> Names, Factories;
    for (const TGraphElementInfo& Row : Rows) {
        EXPECT_FALSE(Row.Name.empty());
        Names.insert(Row.Name);
        Factories.insert(Row.Factory);
    }
    // Equal counts mean no two rows share a name, so a name finds one element.
    EXPECT_EQ(Names.size(), Rows.size()) << "names tell the elements apart";
    EXPECT_TRUE(Factories.count("avdec_h264"));
    EXPECT_TRUE(Factories.count("videobalance"));

    // The dialog of a listed element opens once the graph's call has
    // returned, never inside it (closed again at once here).
    std::string Shown;
    // Polls every 10 ms; when a modal dialog is up, it records the element's name shown there and
    // closes the dialog.
    QTimer Closer;
    QObject::connect(&Closer, &QTimer::timeout, [&] {
        if (QWidget* Dialog = QApplication::activeModalWidget()) {
            if (auto* Props = dynamic_cast<TPropertyDialog*>(Dialog))
                if (auto* Name = qobject_cast<QLineEdit*>(Props->Editor("name")))
                    Shown = ":" + Name->text().toStdString();
            Dialog->close();
        }
    });
    // The row is found by factory, so its Name is the string the listing gave that element.
    const std::string Decoder = Graph->GetFilterClass(Graph->FindVideoDecoder());
    const auto It = std::find_if(Rows.begin(), Rows.end(), [&](const TGraphElementInfo& R) { return R.Factory == Decoder; });
    ASSERT_NE(It, Rows.end());
    // True means an element was found; the dialog itself opens only on a later turn of the event
    // loop.
    EXPECT_TRUE(ShowGraphElementSettings(*Graph, It->Name));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the dialog opened inside the graph's call";
    // The timer starts only now, so the check above ran while the dialog was still unopened.
    Closer.start(10);
    ASSERT_TRUE(WaitFor([&] { return !Shown.empty(); }, 5000)) << "the dialog did not open";
    Closer.stop();
    // The listed name has to end with ":" followed by the name the dialog shows.
    EXPECT_TRUE(It->Name.size() > Shown.size() && It->Name.substr(It->Name.size() - Shown.size()) == Shown)
        << "the dialog is the element's at " << It->Name << ", not " << Shown;
    EXPECT_FALSE(ShowGraphElementSettings(*Graph, "no-such-element"));

    // A listing older than the graph reaches nothing.
    Graph->ReleaseGraph();
    // After ReleaseGraph there is nothing left to list.
    EXPECT_TRUE(DescribeGraphElements(*Graph).empty());
    // A name from before the release reaches nothing.
    EXPECT_FALSE(ShowGraphElementSettings(*Graph, It->Name));
}

TEST_F(GraphHelper, NonSquarePixelsGiveTheSizeThePictureIsSeenAt)
{
    // Needs only JPEG pictures in Matroska, with no sound.
    if (!MissingElement({"videotestsrc", "jpegenc", "matroskamux", "jpegdec"}).empty())
        GTEST_SKIP();
    const std::string Path = PathOf("wide.mkv");
    // Pixels twice as wide as tall: 160 stored columns are seen as 320.
    ASSERT_EQ(RunPipeline("videotestsrc num-buffers=10 ! video/x-raw,width=160,height=120,framerate=25/1,"
                          "pixel-aspect-ratio=2/1 ! jpegenc ! matroskamux ! filesink location=" + Path),
              "");
    ASSERT_EQ(Load(Path), 0);
    EXPECT_TRUE(Graph->HasVideo());
    EXPECT_FALSE(Graph->HasAudio());
    // Only the width is scaled by the pixel aspect: 160 x 2 = 320, while the height stays 120.
    EXPECT_EQ(Graph->VideoWidth(), 320);
    EXPECT_EQ(Graph->VideoHeight(), 120);
}

TEST_F(GraphHelper, AudioDecoderOfACompressedTrack)
{
    // The MP4 carries AAC, which needs a decoder, unlike the PCM tracks in the Mkv case.
    const std::string Path = Make(TKind::Mp4, 1.0);
    if (Path.empty())
        GTEST_SKIP();
    ASSERT_EQ(Load(Path), 0);
    GstElement* Decoder = Graph->FindAudioDecoder(0);
    ASSERT_TRUE(Decoder);
    // The decoder is recognised by its class metadata, not by its factory name.
    const std::string Klass = gst_element_get_metadata(Decoder, GST_ELEMENT_METADATA_KLASS);
    EXPECT_NE(Klass.find("Decoder/Audio"), std::string::npos) << Klass;
    // The file has a single audio track, so track 1 has no decoder.
    EXPECT_EQ(Graph->FindAudioDecoder(1), nullptr);
}

TEST_F(GraphHelper, TraceNamesTheSoundOutputAndTheMissingVideo)
{
    // The log is started before MakeGraph, so the helper's creation is traced.
    const std::string LogPath = PathOf("trace.log");
    std::ofstream(LogPath).flush();
    LogStart(LogPath);
    MakeGraph();
    const std::string Path = Make(TKind::Wav, 1.0);
    if (!Path.empty()) {
        ASSERT_EQ(Load(Path), 0);
        // The number given to SetOwner comes back in the log line checked below; a file with no
        // picture is then logged as NO_VIDEO.
        Graph->SetOwner(4660);
        EXPECT_TRUE(PlayPast(Second / 4));
    }
    // The log is shut down on every path, the skip included, so that the next test starts without
    // it.
    LogShutdown();
    if (Path.empty())
        GTEST_SKIP();
    std::stringstream Text;
    Text << std::ifstream(LogPath).rdbuf();
    const std::string Log = Text.str();
    EXPECT_NE(Log.find("+TGraphHelper.Create"), std::string::npos);
    EXPECT_NE(Log.find("+TDSH.SetOwner(4660)"), std::string::npos);
    EXPECT_NE(Log.find("-TDSH.SetOwner(NO_VIDEO)"), std::string::npos);
    // Either a device played the sound or the silent sink kept the time.
    EXPECT_TRUE(Log.find("TGraphHelper.AudioSink=") != std::string::npos
                || Log.find("no audio device could be opened") != std::string::npos);
}

// Frames and the overlay window show the colour bars ------------------------

// The seven bars of the test pattern's upper part: which of red, green and
// blue each one shows.
struct TBar {
    // Whether the bar's red, green and blue are lit.
    bool R, G, B;
};
// In order: white, yellow, cyan, green, magenta, red and blue.
constexpr TBar BarColours[7] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};

// Checks the bars of Image inside Area (the picture's place in the image).
void ExpectBars(const QImage& Image, QRect Area)
{
    // A null image fails here and skips the pixel checks.
    ASSERT_FALSE(Image.isNull());
    for (int Bar = 0; Bar < 7; ++Bar) {
        // Samples the middle of each bar: bar b spans a seventh of the width, so its middle is
        // (2b+1)/14 across. In 160 columns, bar 0 is sampled at x = 11 and bar 6 at x = 148.
        const int X = Area.left() + (2 * Bar + 1) * Area.width() / 14;
        // A third of the way down lies in the bars of the pattern's upper part.
        const int Y = Area.top() + Area.height() / 3;
        const QColor Pixel = Image.pixelColor(X, Y);
        const TBar Want = BarColours[Bar];
        // Lit is above 140 and unlit below 70; a value in between fails either way, so a blurred
        // or blended sample is caught.
        auto On = [](int Channel, bool Lit) { return Lit ? Channel > 140 : Channel < 70; };
        EXPECT_TRUE(On(Pixel.red(), Want.R) && On(Pixel.green(), Want.G) && On(Pixel.blue(), Want.B))
            << "bar " << Bar << " at " << X << "," << Y << " is " << Pixel.red() << "," << Pixel.green() << ","
            << Pixel.blue();
    }
}

TEST_F(GraphHelper, FramesModeDeliversTheColourBars)
{
    const std::string Path = Make(TKind::Avi, 2.0);
    if (Path.empty())
        GTEST_SKIP();
    // The mode is chosen before the load, so the graph is built to deliver frames.
    Graph->SetVideoOutput(TVideoOutput::Frames);
    ASSERT_EQ(Load(Path), 0);
    // The prerolled picture arrives while paused.
    ASSERT_TRUE(WaitFor([&] { return Frames > 0; }));
    // Frames arrive at the stored size of the test video.
    EXPECT_EQ(LastFrame.size(), QSize(160, 120));
    ExpectBars(LastFrame, QRect(0, 0, 160, 120));
    // Frames seen while paused: the prerolled picture.
    const int Paused = Frames;
    ASSERT_TRUE(PlayPast(Second));
    // Half a second of playing at 25 frames per second gives far more than 5 new frames.
    EXPECT_GT(Frames, Paused + 5);
    EXPECT_FALSE(FramesOffMainThread);
    ExpectBars(LastFrame, QRect(0, 0, 160, 120));
    // Paused and sought, the picture at the new place arrives.
    Graph->Pause();
    Settle(200);
    const int Before = Frames;
    Graph->SetPosition(Second / 2);
    // A seek while paused produces at least one new frame.
    EXPECT_TRUE(WaitFor([&] { return Frames > Before; }));
    // SetOwner has no window to attach in this mode.
    Graph->SetOwner(1);
}

// A film stored on its side with an orientation tag, as a phone writes it,
// is shown upright in the frames and sized upright for the window.
TEST_F(GraphHelper, TurnedFilmsAreShownAndSizedUpright)
{
    // TurnedFilmElements lists what making the film needs, and avdec_h264 is added to play it.
    std::vector<std::string> Needed = TurnedFilmElements();
    Needed.push_back("avdec_h264");
    if (!MissingElement(Needed).empty())
        GTEST_SKIP();
    struct TCase {
        const char* Orientation;
        QSize Size;
        // Where the stored picture's left (red) and right (blue) halves end up.
        QPoint Red, Blue;
    };
    // The upright sizes: a quarter turn either way swaps width and height, and a half turn keeps
    // 320x180. In every case the red and blue points sit on opposite halves.
    const TCase Cases[] = {
        {"rotate-90", QSize(180, 320), QPoint(90, 60), QPoint(90, 260)},
        {"rotate-270", QSize(180, 320), QPoint(90, 260), QPoint(90, 60)},
        {"rotate-180", QSize(320, 180), QPoint(260, 90), QPoint(60, 90)},
    };
    // Strict thresholds, so a sample on the wrong half, or at the seam, fails.
    auto IsRed = [](QColor C) { return C.red() > 180 && C.green() < 80 && C.blue() < 80; };
    auto IsBlue = [](QColor C) { return C.blue() > 180 && C.red() < 80 && C.green() < 80; };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Orientation);
        const std::string Path = PathOf(std::string(C.Orientation) + ".mp4");
        ASSERT_EQ(MakeTurnedFilm(Path, C.Orientation, 10), "");
        // A fresh helper per orientation. Frames is reset so the wait sees this film's frame.
        MakeGraph();
        Graph->SetVideoOutput(TVideoOutput::Frames);
        Frames = 0;
        ASSERT_EQ(Load(Path), 0);
        // The size is already upright when read from the loaded graph, before any frame arrives.
        EXPECT_EQ(QSize(Graph->VideoWidth(), Graph->VideoHeight()), C.Size);
        ASSERT_TRUE(WaitFor([&] { return Frames > 0; }));
        ASSERT_EQ(LastFrame.size(), C.Size);
        EXPECT_TRUE(IsRed(LastFrame.pixelColor(C.Red))) << LastFrame.pixelColor(C.Red).name().toStdString();
        EXPECT_TRUE(IsBlue(LastFrame.pixelColor(C.Blue))) << LastFrame.pixelColor(C.Blue).name().toStdString();
    }
}

// Picture adjustments ---------------------------------------------------------

double MeanLuminance(const QImage& Image)
{
    // Luma weighted 0.299, 0.587 and 0.114, averaged over every pixel; a null image gives 0.
    double Sum = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor C = Image.pixelColor(X, Y);
            Sum += 0.299 * C.red() + 0.587 * C.green() + 0.114 * C.blue();
        }
    return Image.isNull() ? 0 : Sum / (double(Image.width()) * Image.height());
}

double BalanceProperty(GstElement* Balance, const char* Name)
{
    // -99 is outside every balance range, so it shows when nothing was read.
    gdouble Value = -99;
    g_object_get(Balance, Name, &Value, nullptr);
    return Value;
}

TEST_F(GraphHelper, PictureAdjustmentsGoToTheBalanceElementEvenWhilePaused)
{
    // Nothing loaded: nothing adjusts, the values are neutral.
    EXPECT_EQ(Graph->DetectVideoProcessor().Kind, TVideoProcessorKind::Unknown);
    // With nothing loaded, every value reads back as neutral, 50.
    const TPictureValues Idle = Graph->GetVideoProperties();
    EXPECT_EQ(std::vector<int>({Idle.Brightness, Idle.Contrast, Idle.Saturation}), std::vector<int>({50, 50, 50}));
    // The call has nothing to adjust; the check after loading shows the 80s were not kept.
    Graph->SetVideoProperties(80, 80, 80);

    const std::string Path = Make(TKind::Avi, 2.0);
    if (Path.empty())
        GTEST_SKIP();
    Graph->SetVideoOutput(TVideoOutput::Frames);
    ASSERT_EQ(Load(Path), 0);
    ASSERT_TRUE(WaitFor([&] { return Frames > 0; }));
    // The luminance of the first frame, before any adjustment.
    const double Before = MeanLuminance(LastFrame);

    const TVideoProcessor Processor = Graph->DetectVideoProcessor();
    // The balance element is found first and becomes the processor's component.
    EXPECT_EQ(Processor.Kind, TVideoProcessorKind::VideoProc);
    GstElement* Balance = Graph->VideoBalance();
    ASSERT_TRUE(Balance);
    EXPECT_EQ(Processor.Component, Balance);
    TPictureValues Now = Graph->GetVideoProperties();
    // A fresh load starts at neutral again.
    EXPECT_EQ(std::vector<int>({Now.Brightness, Now.Contrast, Now.Saturation}), std::vector<int>({50, 50, 50}));

    // Brightness 75 is 0.5 on the element's -1..1; the others stay.
    const int Seen = Frames;
    // -1 leaves a value as it is. Brightness maps as (value - 50) / 50: 75 gives 0.5 and 49 gives
    // -0.02.
    Graph->SetVideoProperties(75, -1, -1);
    EXPECT_DOUBLE_EQ(BalanceProperty(Balance, "brightness"), 0.5);
    EXPECT_DOUBLE_EQ(BalanceProperty(Balance, "contrast"), 1.0);
    EXPECT_DOUBLE_EQ(BalanceProperty(Balance, "saturation"), 1.0);
    Now = Graph->GetVideoProperties();
    EXPECT_EQ(std::vector<int>({Now.Brightness, Now.Contrast, Now.Saturation}), std::vector<int>({75, 50, 50}));
    // The paused picture is drawn again, brighter.
    ASSERT_TRUE(WaitFor([&] { return Frames > Seen; }));
    // +40 on the 0..255 scale is the least the brighter picture must show.
    EXPECT_GT(MeanLuminance(LastFrame), Before + 40);

    // Contrast and saturation run 0..2; above 100 counts as 100.
    Graph->SetVideoProperties(-1, 0, 150);
    EXPECT_DOUBLE_EQ(BalanceProperty(Balance, "brightness"), 0.5);
    EXPECT_DOUBLE_EQ(BalanceProperty(Balance, "contrast"), 0.0);
    EXPECT_DOUBLE_EQ(BalanceProperty(Balance, "saturation"), 2.0);
    // 49 rather than 50 shows the step is a fiftieth: -0.02.
    Graph->SetVideoProperties(49, 50, 50);
    EXPECT_NEAR(BalanceProperty(Balance, "brightness"), -0.02, 1e-9);
    Now = Graph->GetVideoProperties();
    EXPECT_EQ(std::vector<int>({Now.Brightness, Now.Contrast, Now.Saturation}), std::vector<int>({49, 50, 50}));
    // The graph still plays after the adjustments.
    EXPECT_TRUE(PlayPast(Second / 2));
}

// A decoder that adjusts its own picture through the colour-balance
// interface, with the channels and ranges a test gives it.
struct TestAdjustingDecoder {
    // The GObject instance must begin with its parent's instance.
    GstElement Parent;
    // The channel objects, owned here and freed in finalize.
    GList* Channels;
    // One value per channel, by the channel's position in Channels.
    int Values[4];
};
struct TestAdjustingDecoderClass {
    GstElementClass Parent;
};

// The interface is called on the instance, so the pointer can be taken as the decoder itself.
const GList* AdjustingChannels(GstColorBalance* Balance)
{
    return reinterpret_cast<TestAdjustingDecoder*>(Balance)->Channels;
}

// g_list_index returns -1 for a channel that is not in the list.
int ChannelIndex(TestAdjustingDecoder* Self, GstColorBalanceChannel* Channel)
{
    return g_list_index(Self->Channels, Channel);
}

void AdjustingSetValue(GstColorBalance* Balance, GstColorBalanceChannel* Channel, gint Value)
{
    auto* Self = reinterpret_cast<TestAdjustingDecoder*>(Balance);
    // A channel outside the list, or past the fourth slot, is ignored.
    if (const int Index = ChannelIndex(Self, Channel); Index >= 0 && Index < 4)
        Self->Values[Index] = Value;
}

gint AdjustingGetValue(GstColorBalance* Balance, GstColorBalanceChannel* Channel)
{
    auto* Self = reinterpret_cast<TestAdjustingDecoder*>(Balance);
    const int Index = ChannelIndex(Self, Channel);
    // An unknown channel reads as 0.
    return Index >= 0 && Index < 4 ? Self->Values[Index] : 0;
}

// Always reports a software balance.
GstColorBalanceType AdjustingBalanceType(GstColorBalance*) { return GST_COLOR_BALANCE_SOFTWARE; }

// Wires the four interface calls to the functions above.
void test_adjusting_decoder_balance_init(GstColorBalanceInterface* Interface)
{
    Interface->list_channels = AdjustingChannels;
    Interface->set_value = AdjustingSetValue;
    Interface->get_value = AdjustingGetValue;
    Interface->get_balance_type = AdjustingBalanceType;
}

// Registers the type with the colour-balance interface. The macro declares
// test_adjusting_decoder_get_type and the parent-class pointer used in finalize.
G_DEFINE_TYPE_WITH_CODE(TestAdjustingDecoder, test_adjusting_decoder, GST_TYPE_ELEMENT,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_COLOR_BALANCE, test_adjusting_decoder_balance_init))

void test_adjusting_decoder_finalize(GObject* Object)
{
    // Frees the list and drops each channel's reference, then chains up to the parent's finalize.
    g_list_free_full(reinterpret_cast<TestAdjustingDecoder*>(Object)->Channels, g_object_unref);
    G_OBJECT_CLASS(test_adjusting_decoder_parent_class)->finalize(Object);
}

void test_adjusting_decoder_class_init(TestAdjustingDecoderClass* Class)
{
    // Only finalize is overridden; the class has no pads and no other behaviour.
    G_OBJECT_CLASS(Class)->finalize = test_adjusting_decoder_finalize;
}

void test_adjusting_decoder_init(TestAdjustingDecoder* Self)
{
    // A new decoder starts with no channels and all four values at 0.
    Self->Channels = nullptr;
    for (int& Value : Self->Values)
        Value = 0;
}

// A channel's label, its range and its starting value.
struct TChannelSpec {
    const char* Label;
    int Min, Max, Value;
};

// An adjusting decoder with the given channels; the caller owns it.
TElementPtr AdjustingDecoder(std::initializer_list<TChannelSpec> Specs)
{
    // The new element starts with a floating reference.
    auto* Self = static_cast<TestAdjustingDecoder*>(g_object_new(test_adjusting_decoder_get_type(), nullptr));
    // Sinking it leaves one plain reference, which the returned pointer owns.
    gst_object_ref_sink(Self);
    int Index = 0;
    for (const TChannelSpec& Spec : Specs) {
        // Each channel gets the given label and range.
        auto* Channel = static_cast<GstColorBalanceChannel*>(g_object_new(GST_TYPE_COLOR_BALANCE_CHANNEL, nullptr));
        Channel->label = g_strdup(Spec.Label);
        Channel->min_value = Spec.Min;
        Channel->max_value = Spec.Max;
        Self->Channels = g_list_append(Self->Channels, Channel);
        // Values are filled in the order channels are appended, so a channel's list index is its
        // slot.
        Self->Values[Index++] = Spec.Value;
    }
    return TElementPtr(GST_ELEMENT(Self));
}

TEST(VideoProcessing, DecodersAdjustingTheirPictureInEitherLayout)
{
    TGraphHelper::InitFramework();
    // A real balance element, used to show it wins over a decoder.
    TElementPtr Balance = MakeElement("videobalance");
    std::vector<std::string> Failed;
    // Collects the names of steps that failed, in order, across all cases below.
    auto Note = [&](const std::string& Step) { Failed.push_back(Step); };
    auto Values = [](const TPictureValues& V) { return std::vector<int>{V.Brightness, V.Contrast, V.Saturation}; };

    // Brightness counted from 0: the "DivX 5" layout.
    TElementPtr Five = AdjustingDecoder({{"BRIGHTNESS", 0, 255, 153}, {"CONTRAST", -127, 128, 0}, {"SATURATION", -127, 128, 128}});
    // Gives the test direct access to the stored channel values.
    auto* FiveSelf = reinterpret_cast<TestAdjustingDecoder*>(Five.get());
    // No balance element is given, so the decoder's own channels are used.
    TVideoProcessor Processor = DetectVideoProcessor(nullptr, Five.get());
    EXPECT_EQ(Processor.Kind, TVideoProcessorKind::DivX5);
    EXPECT_EQ(Processor.Component, Five.get());
    // The starting values 153, 0 and 128 read as 60, 49 and 100.
    EXPECT_EQ(Values(ReadPicture(Processor, Note)), std::vector<int>({60, 49, 100}));
    // Writing 60 back gives 153 again; -1 skips contrast; saturation 40 is stored as -25.
    WritePicture(Processor, 60, -1, 40, Note);
    EXPECT_EQ(FiveSelf->Values[0], 153) << "153 is -103 as a signed byte, and the channel counts from 0";
    EXPECT_EQ(FiveSelf->Values[1], 0) << "left as it was";
    EXPECT_EQ(FiveSelf->Values[2], -25);
    // Brightness 40 is stored as 102 and contrast 49 as -3.
    WritePicture(Processor, 40, 49, -1, Note);
    EXPECT_EQ(FiveSelf->Values[0], 102);
    EXPECT_EQ(FiveSelf->Values[1], -3);

    // Every value centred on 0: the "DivX 4" layout; a missing channel is
    // a failing step, and the other steps still run.
    TElementPtr Four = AdjustingDecoder({{"XV_BRIGHTNESS", -127, 128, 0}, {"Contrast", -127, 128, -127}});
    auto* FourSelf = reinterpret_cast<TestAdjustingDecoder*>(Four.get());
    // These channel labels give the DivX 4 layout.
    Processor = DetectVideoProcessor(nullptr, Four.get());
    EXPECT_EQ(Processor.Kind, TVideoProcessorKind::DivX4);
    // Brightness 0 reads 49 and contrast -127 reads 0; saturation has no channel, reads 50, and
    // its step is noted as failed.
    EXPECT_EQ(Values(ReadPicture(Processor, Note)), std::vector<int>({49, 0, 50}));
    EXPECT_EQ(Failed, std::vector<std::string>{"DivX4.GetSaturation"});
    // 49 is stored as -3, the same as the DivX 5 contrast, and 100 as the channel's maximum, 128;
    // the saturation write fails again.
    WritePicture(Processor, 49, 100, 10, Note);
    EXPECT_EQ(FourSelf->Values[0], -3);
    EXPECT_EQ(FourSelf->Values[1], 128);
    EXPECT_EQ(Failed, (std::vector<std::string>{"DivX4.GetSaturation", "DivX4.SetSaturation"}));

    // The balance element comes first; elements without the interface and
    // none at all adjust nothing.
    ASSERT_TRUE(Balance);
    // A balance element, when present, is chosen even over an adjusting decoder.
    EXPECT_EQ(DetectVideoProcessor(Balance.get(), Five.get()).Kind, TVideoProcessorKind::VideoProc);
    TElementPtr Plain = MakeElement("identity");
    // identity has no colour-balance interface.
    EXPECT_EQ(DetectVideoProcessor(nullptr, Plain.get()).Kind, TVideoProcessorKind::Unknown);
    Processor = DetectVideoProcessor(nullptr, nullptr);
    EXPECT_EQ(Processor.Kind, TVideoProcessorKind::Unknown);
    // With no processor, reads give neutral 50s.
    EXPECT_EQ(Values(ReadPicture(Processor, Note)), std::vector<int>({50, 50, 50}));
    WritePicture(Processor, 10, 10, 10, Note);
    // Writing to no processor adds no failing step: still the two from DivX 4.
    EXPECT_EQ(Failed.size(), 2u);
}

using GraphHelperOverlay = TGraphFixture;

TEST_F(GraphHelperOverlay, DrawsIntoTheOwnersWindowAtTheVideoRectangle)
{
    // The overlay draws into an X window, so this needs the xcb platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (runs as gst.overlay_under_xvfb)";
    // Four seconds, long enough for all three rectangles.
    const std::string Path = Make(TKind::Avi, 4.0);
    if (Path.empty())
        GTEST_SKIP();
    // As in the player: a form, and inside it a native child window the
    // video goes into.
    QWidget Owner;
    // A black background everywhere, so anything outside the video rectangle reads dark.
    Owner.setAutoFillBackground(true);
    QPalette Black = Owner.palette();
    Black.setColor(QPalette::Window, Qt::black);
    Owner.setPalette(Black);
    Owner.resize(320, 240);
    QWidget Surface(&Owner);
    // A native child window gets its own window id, which SetOwner hands to the video sink.
    Surface.setAttribute(Qt::WA_NativeWindow);
    Surface.setAutoFillBackground(true);
    Surface.setPalette(Black);
    Surface.setGeometry(0, 0, 320, 240);
    Owner.show();
    // Gives the windows time to appear before the video is attached.
    Settle(300);

    // Overlay is the output a new helper uses.
    EXPECT_EQ(Graph->VideoOutput(), TVideoOutput::Overlay);
    ASSERT_EQ(Load(Path), 0);
    ASSERT_TRUE(Graph->HasVideo());
    // The owner is set after the load, once the graph has a video path.
    Graph->SetOwner(Surface.winId());
    // 160x120 at (80, 60): the picture at its own size, centred in 320x240.
    Graph->SetVideoRect(80, 60, 160, 120);
    ASSERT_TRUE(PlayPast(Second / 2));
    Settle(300);
    // Grabbing the parent also captures the child window's contents at their place.
    QImage Shot = Owner.screen()->grabWindow(Owner.winId()).toImage();
    ExpectBars(Shot, QRect(80, 60, 160, 120));
    // (20, 20) lies outside the rectangle and must stay near black, below 60 summed.
    const QColor Border = Shot.pixelColor(20, 20);
    EXPECT_LT(Border.red() + Border.green() + Border.blue(), 60) << "outside the video rectangle";

    // A new rectangle: the picture follows and is scaled to it.
    Graph->SetVideoRect(0, 0, 320, 240);
    // Gives the sink time to move the picture and redraw it.
    Settle(800);
    Shot = Owner.screen()->grabWindow(Owner.winId()).toImage();
    ExpectBars(Shot, QRect(0, 0, 320, 240));

    // Paused, the picture still follows a new rectangle.
    Graph->Pause();
    Settle(300);
    // 240x180 at (40, 30): the picture scaled by 1.5, still centred.
    Graph->SetVideoRect(40, 30, 240, 180);
    Settle(800);
    Shot = Owner.screen()->grabWindow(Owner.winId()).toImage();
    ExpectBars(Shot, QRect(40, 30, 240, 180));

    // 0 detaches the picture from the window.
    Graph->SetOwner(0);
    // In overlay mode no frame is delivered through OnFrame.
    EXPECT_EQ(Frames, 0);  // nothing goes through frames in this mode
}

}  // namespace

// The application object lives on main's stack, before and after every test.
int main(int Argc, char** Argv)
{
    // The last argument, 0, keeps a platform already set in the environment (an X server's, for
    // the overlay test); otherwise Qt runs offscreen.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The application object is created before gtest reads the arguments. It supplies qApp for the
    // thread checks and the event loop that WaitFor and the dialogs use.
    QApplication App(Argc, Argv);
    ::testing::InitGoogleTest(&Argc, Argv);
    // Every test runs with the application object alive; it is destroyed after they all finish.
    return RUN_ALL_TESTS();
}
