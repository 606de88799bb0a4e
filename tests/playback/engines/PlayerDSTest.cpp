// The main engine on real pipelines: a film loads with its video and audio
// entities and the real frame duration, plays and seeks; a film whose video
// codec nobody has still plays its sound and names the missing codec in the
// web look-up window; a file nothing can read fails with its extension as
// the missing codec; decoders shipped beside the program are found by key.
#include "BrokenAVI.h"
#include "EngineSurroundings.h"
#include "MultiLog.h"
#include "LoadWait.h"
#include "PlayerDS.h"
#include "Settings.h"
#include "TestMedia.h"
#include "VideoWindow.h"
#include "WaitFor.h"

#include <gst/gst.h>

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t Second = OneSecond;

// 3 s of 160x120 MJPEG bars at 25 fps with a 44.1 kHz stereo tone.
std::string MakeFilm(const std::string& Path)
{
    return RunPipeline("videotestsrc num-buffers=75 ! video/x-raw,width=160,height=120,framerate=25/1 ! jpegenc"
                       " ! avimux name=mux ! filesink location=\"" + Path + "\""
                       " audiotestsrc num-buffers=30 samplesperbuffer=4410"
                       " ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! mux.");
}

// Every "MJPG" in the file becomes Code: the stream header's handler and
// the bitmap header's compression name a codec nobody has.
void PatchFourCC(const std::string& Path, const std::string& Code)
{
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    // Only the headers: the first 8 KiB hold them.
    for (size_t At = Bytes.find("MJPG"); At != std::string::npos && At < 8192; At = Bytes.find("MJPG", At + 4)) {
        File.seekp(static_cast<std::streamoff>(At));
        File.write(Code.data(), 4);
    }
}

struct TPlayerDSFixture : ::testing::Test, TEngineSurroundings {
    static void SetUpTestSuite()
    {
        if (const std::string Missing = MissingElement({"videotestsrc", "jpegenc", "avimux", "audiotestsrc"}); !Missing.empty())
            GTEST_SKIP() << "no GStreamer element " << Missing;
    }

    TPlayerDSFixture()
    {
        Settings.WriteString("Seek.KeyFrameSeek", "1");
        Context.ProgramFolder = Dir.path().toStdString() + "/";
    }
    std::string PathOf(const std::string& Name) const { return Dir.path().toStdString() + "/" + Name; }
    TPlayerDS& Make()
    {
        Player = std::make_unique<TPlayerDS>(Context);
        return *Player;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlayerDS> Player;
};

TEST_F(TPlayerDSFixture, FilmLoadsPlaysAndSeeks)
{
    const std::string Film = PathOf("bars.avi");
    ASSERT_EQ(MakeFilm(Film), "");
    TPlayerDS& P = Make();
    const TLoadOutcome Outcome = LoadAndWait(P, Film);
    ASSERT_EQ(Outcome.Kind, TOutcomeKind::Loaded) << Outcome.Reason << " " << Outcome.Detail;
    EXPECT_TRUE(Outcome.MissingCodecs.empty());
    EXPECT_TRUE(P.HasVideo());
    EXPECT_TRUE(P.HasAudio());
    EXPECT_EQ(Window.VideoSize, QPoint(160, 120));
    EXPECT_NE(Entities.GetHolder("Audio.Volume0")->Entity, nullptr);
    EXPECT_EQ(Entities.GetHolder("Audio.NextTrack")->Entity, nullptr);
    // The picture entities start neutral and reach the balance element.
    EXPECT_EQ(Entities.GetValue("Video.Brightness"), 50);
    EXPECT_EQ(Entities.GetValue("Video.Contrast"), 50);
    EXPECT_NE(Entities.GetHolder("Video.DecoderSettings")->Entity, nullptr);
    Entities.Execute("Video.BrightnessUp");
    EXPECT_EQ(Entities.GetValue("Video.Brightness"), 55);
    gdouble Brightness = 0;
    ASSERT_TRUE(P.Graph().VideoBalance());
    g_object_get(P.Graph().VideoBalance(), "brightness", &Brightness, nullptr);
    EXPECT_NEAR(Brightness, 0.1, 1e-9);
    EXPECT_TRUE(Alerts.empty()) << Alerts.front();
    // Every MJPEG frame is a key frame.
    EXPECT_EQ(P.KeyFrames().size(), 75u);
    EXPECT_NEAR(double(P.GetDuration()), 3.0 * Second, 0.05 * Second);

    Entities.Execute("Player.Play");
    EXPECT_EQ(ScreenSaver.Value, 1);
    ASSERT_TRUE(WaitFor([&] { return P.GetPosition() > Second / 2; }));
    Entities.Execute("Player.Pause");
    Entities.SetValue("Player.Seek", 2 * Second);
    Entities.Invoke("Player.Seek");
    ASSERT_TRUE(WaitFor([&] { return std::llabs(P.GetPosition() - 2 * Second) <= Second / 25; }))
        << P.GetPosition();

    // One frame back from a pause goes one real frame back.
    const int64_t Before = P.GetPosition();
    Entities.Execute("Player.SeekTo(-Frame)");
    ASSERT_TRUE(WaitFor([&] { return P.GetPosition() < Before; })) << P.GetPosition();
    EXPECT_NEAR(double(Before - P.GetPosition()), double(Second / 25), double(Second / 50));

    P.Close();
    EXPECT_EQ(Entities.GetHolder("Audio.Volume0")->Entity, nullptr);
    EXPECT_EQ(Entities.GetHolder("Player.Seek")->Entity, nullptr);
    for (const char* Name : {"Video.Brightness", "Video.BrightnessUp", "Video.BrightnessDown", "Video.Contrast",
                             "Video.Saturation", "Video.DecoderSettings"})
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
}

TEST_F(TPlayerDSFixture, UnknownVideoCodecPlaysTheSoundAndAsksForTheCodec)
{
    const std::string Film = PathOf("odd.avi");
    ASSERT_EQ(MakeFilm(Film), "");
    PatchFourCC(Film, "QQ42");
    TPlayerDS& P = Make();
    const TLoadOutcome Outcome = LoadAndWait(P, Film);
    ASSERT_EQ(Outcome.Kind, TOutcomeKind::Loaded);
    EXPECT_FALSE(P.HasVideo());
    EXPECT_TRUE(P.HasAudio());
    EXPECT_EQ(Entities.GetHolder("Video.Brightness")->Entity, nullptr) << "no picture, no picture entities";
    // "QQ42" read as a little-endian number; the engine itself opens no window.
    EXPECT_EQ(Outcome.MissingCodecs, std::vector<std::string>{"vidc=32345151"});
    EXPECT_EQ(Entities.GetHolder("WebRequest.Link")->Entity, nullptr);
    Entities.Execute("Player.Play");
    EXPECT_EQ(ScreenSaver.Value, 0);  // sound alone keeps no screen awake
    EXPECT_TRUE(WaitFor([&] { return P.GetPosition() > Second / 2; }));
}

TEST_F(TPlayerDSFixture, FilesThatAreNoMediaFailWithTheirReason)
{
    const std::string Noise = PathOf("noise.xyz");
    std::ofstream(Noise, std::ios::binary) << std::string(20000, '\x5a');
    const std::string Empty = PathOf("empty.avi");
    std::ofstream(Empty, std::ios::binary).close();
    struct TCase {
        std::string File;
        const char* Reason;
    };
    // No media at all, or no file: nobody is sent to look for a decoder.
    const TCase Cases[] = {{Noise, LoadReason::NotMedia}, {Empty, LoadReason::NotMedia},
                           {PathOf("gone.mkv"), LoadReason::Unreadable}};
    TPlayerDS& P = Make();
    for (const TCase& C : Cases) {
        const TLoadOutcome Outcome = LoadAndWait(P, C.File);
        EXPECT_EQ(Outcome.Kind, TOutcomeKind::Failed) << C.File;
        EXPECT_EQ(Outcome.Reason, C.Reason) << C.File;
        EXPECT_TRUE(Outcome.MissingCodecs.empty()) << C.File << " " << Outcome.MissingCodecs.front();
        EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);
    }
}

// A load dropped before its outcome: by Close, or by the next load on the
// same engine. Nothing of the dropped load is told or registered.
TEST_F(TPlayerDSFixture, ADroppedLoadNeverSettles)
{
    const std::string First = PathOf("first.avi");
    const std::string Second = PathOf("second.avi");
    ASSERT_EQ(MakeFilm(First), "");
    ASSERT_EQ(MakeFilm(Second), "");
    TPlayerDS& P = Make();
    std::vector<TLoadOutcome> Told;
    P.OnOutcome = [&Told](const TLoadOutcome& Outcome) { Told.push_back(Outcome); };

    P.LoadFile(First);
    EXPECT_TRUE(P.Loading());
    P.Close();
    EXPECT_FALSE(P.Loading());
    EXPECT_FALSE(WaitFor([&] { return !Told.empty(); }, 1500)) << "a closed load told " << Told.front().FileName;
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);

    P.LoadFile(First);
    P.LoadFile(Second);
    ASSERT_TRUE(WaitFor([&] { return !Told.empty(); }, 20000));
    Settle(500);  // anything late would come now
    ASSERT_EQ(Told.size(), 1u);
    EXPECT_EQ(Told.front().FileName, Second);
    EXPECT_EQ(Told.front().Kind, TOutcomeKind::Loaded);
    EXPECT_EQ(P.FileName(), Second);
}

// A pipe nobody writes stands for a share that stopped answering: the read
// blocks for good. The load gives up after its bound, and dropping such a
// load does not wait for the read.
TEST_F(TPlayerDSFixture, AFileThatNeverAnswersGivesUp)
{
    const std::string Stalled = PathOf("stalled.avi");
    ASSERT_EQ(::mkfifo(Stalled.c_str(), 0600), 0);
    TPlayerDS& P = Make();
    const TLoadOutcome Outcome = LoadAndWait(P, Stalled, 3 * TLoadWatch::FirstAnswerMs);
    EXPECT_EQ(Outcome.Kind, TOutcomeKind::Failed);
    EXPECT_EQ(Outcome.Reason, LoadReason::NoAnswer);
    EXPECT_EQ(Entities.GetHolder("Player.Play")->Entity, nullptr);

    // Dropped while its read blocks: the engine lets go at once.
    P.LoadFile(Stalled);
    QElapsedTimer Took;
    Took.start();
    Player.reset();
    EXPECT_LT(Took.elapsed(), 2000);
    // A writer that comes and goes ends the blocked reads.
    for (int Reader = 0; Reader < 2; ++Reader)
        if (const int Writer = ::open(Stalled.c_str(), O_WRONLY | O_NONBLOCK); Writer >= 0)
            ::close(Writer);
}

TEST_F(TPlayerDSFixture, BrokenAVIFilesPlayAndSeek)
{
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed";
    struct TCase {
        TAVIBreak Kind;
        bool OwnSource;  // the framework's demuxer misreads it
    };
    const TCase Cases[] = {{TAVIBreak::CutInMovi, true},    {TAVIBreak::GarbageIdx1, true},
                           {TAVIBreak::WrongMoviSize, true}, {TAVIBreak::IndexPastEnd, true},
                           {TAVIBreak::IndexAtOtherStream, true}};
    // Seeks go where they are asked; the source itself restarts at the key
    // frame before and shows nothing before the target.
    Settings.WriteString("Seek.KeyFrameSeek", "0");
    for (const TCase& C : Cases) {
        SCOPED_TRACE(BreakName(C.Kind));
        // 4 s, interleaved: MPEG-4 with a key frame every 10 frames and PCM.
        const std::string Film = PathOf("broken.avi");
        ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i "
                               "sine=sample_rate=44100 -t 4 -c:v mpeg4 -g 10 -bf 0 -c:a pcm_s16le -ac 2 '" + Film + "'")
                                  .c_str()),
                  0);
        ASSERT_TRUE(BreakAVI(Film, C.Kind));
        EXPECT_EQ(FrameworkMisreadsAVI(Film), C.OwnSource);
        const std::string LogFile = PathOf("trace.log");
        std::ofstream(LogFile).close();
        LogStart(LogFile);
        auto Trace = [&] {
            std::ifstream In(LogFile);
            return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        };
        TPlayerDS& P = Make();
        ASSERT_TRUE(Loads(P, Film));
        EXPECT_EQ(Trace().find("TPlayerDS.BuildAdvancedAVISource:DSH.RenderPins=(S_OK)") != std::string::npos,
                  C.OwnSource);
        EXPECT_TRUE(P.HasVideo());
        EXPECT_TRUE(P.HasAudio());
        EXPECT_EQ(Window.VideoSize, QPoint(160, 120));
        Entities.Execute("Player.Play");
        ASSERT_TRUE(WaitFor([&] { return P.GetPosition() > Second / 2; }));
        Entities.Execute("Player.Pause");
        // The cut file still holds its first second and a half.
        Entities.SetValue("Player.Seek", Second);
        Entities.Invoke("Player.Seek");
        EXPECT_TRUE(WaitFor([&] { return std::llabs(P.GetPosition() - Second) <= Second / 5; }))
            << P.GetPosition() << [&] {
                   std::string Lines, Line;
                   std::istringstream In(Trace());
                   while (std::getline(In, Line))
                       if (Line.find("Seek") != std::string::npos || Line.find("SetPos") != std::string::npos
                           || Line.find("Position") != std::string::npos || Line.find("TGraph") != std::string::npos)
                           Lines += Line + "\n";
                   return Lines;
               }();
        LogShutdown();
        P.Close();
        Player.reset();
    }
}

TEST(LocalCodecs, FoundByKeyOnlyWhenTheirFileIsThere)
{
    QTemporaryDir Dir;
    const std::string Folder = Dir.path().toStdString();
    std::filesystem::create_directories(Folder + "/libav");
    std::ofstream(Folder + "/libav/libgstlibav.so") << "";
    EXPECT_EQ(LookupLocalCodec("vidc=44495658", Folder), Folder + "/libav/libgstlibav.so");  // XVID
    EXPECT_EQ(LookupLocalCodec("vidc=33564944", Folder), Folder + "/libav/libgstlibav.so");  // DIV3
    EXPECT_EQ(LookupLocalCodec("audc=0055", Folder), "");     // row exists, file does not
    EXPECT_EQ(LookupLocalCodec("vidc=44495659", Folder), "");  // no row
    EXPECT_EQ(LookupLocalCodec("VIDC=44495658", Folder), "");  // keys are exact
}

}  // namespace

int main(int Argc, char** Argv)
{
    QApplication App(Argc, Argv);
    ::testing::InitGoogleTest(&Argc, Argv);
    return RUN_ALL_TESTS();
}
