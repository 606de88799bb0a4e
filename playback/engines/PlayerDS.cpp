#include "PlayerDS.h"

#include "AVIParser.h"
#include "AudioHelper.h"
#include "BuilderChain.h"
#include "AviSrc.h"
#include "CachedFile.h"
#include "GraphVideo.h"
#include "KeyFrames.h"
#include "MultiLog.h"
#include "Paths.h"
#include "ResultCodes.h"
#include "Settings.h"
#include "SubtitleTracks.h"
#include "Subtitles.h"
#include "TextUtils.h"
#include "VideoHelper.h"
#include "VideoWindow.h"

#include <array>
#include <filesystem>

namespace {

// Decoders the program may ship beside itself, by missing-codec key. A row
// applies only when its file is there; the last matching row wins.
struct TLocalCodec {
    const char* Key;
    const char* File;
};
constexpr std::array<TLocalCodec, 7> LocalCodecs{{
    {"vidc=33564944", "libav/libgstlibav.so"},  // DIV3
    {"vidc=30355844", "libav/libgstlibav.so"},  // DX50
    {"vidc=58564944", "libav/libgstlibav.so"},  // DIVX
    {"vidc=44495658", "libav/libgstlibav.so"},  // XVID
    {"audc=0055", "mpg123/libgstmpg123.so"},
    {"audc=0075", "voxware/libgstvoxware.so"},
    {"audc=2000", "a52dec/libgsta52dec.so"},
}};

}  // namespace

std::string LookupLocalCodec(const std::string& Key, const std::string& CodecFolder)
{
    std::string Path;
    for (const TLocalCodec& Row : LocalCodecs)
        if (Key == Row.Key)
            Path = CodecFolder + "/" + Row.File;
    std::error_code Error;
    if (!Path.empty() && !std::filesystem::is_regular_file(Path, Error))
        Path.clear();
    return Path;
}

bool FrameworkMisreadsAVI(const std::string& FileName)
{
    TCachedFile File(FileName);
    TAVIParser Parser(File);
    if (!Parser.IsAVI())
        return false;
    Parser.Parse();
    Parser.LoadIndex(false);
    return Parser.IndexDropped() || Parser.MoviPastEnd();
}

std::string CodecLookupAddress(const std::string& MissingCodec)
{
    return "https://example.org/valmora/codec/?" + MissingCodec;
}

TPlayerDS::TPlayerDS(TPlayerContext Context) : TPlayer(Context)
{
    FGraph = MakeGraphHelper(Context);
}

TPlayerDS::~TPlayerDS()
{
    // Closed here, while the graph still exists.
    Close();
    FGraph.reset();
}

TVideoWindow* TPlayerDS::VideoWindow()
{
    return FindVideoWindow(Entities());
}

namespace {

// What a file's load hands back beside its outcome; written by the load's
// thread, read on the main thread once the load is done.
struct TFileLoadResult {
    std::vector<int64_t> KeyFrames;
};

// The first read of the file: a file on a stalled share or a pipe nobody
// writes blocks here, where the load's watch sees it.
bool StartsAsAVI(const std::string& FileName)
{
    TCachedFile File(FileName);
    char Head[12] = {};
    const size_t Got = File.Read(Head, sizeof Head, 0);
    return Got == sizeof Head && std::string_view(Head, 4) == "RIFF" && std::string_view(Head + 8, 4) == "AVI ";
}

// Decoders shipped in the codec folder for the keys; true when any loaded.
bool LoadShippedDecoders(const std::vector<std::string>& Keys, const std::string& CodecFolder)
{
    bool Loaded = false;
    for (const std::string& Key : Keys) {
        const std::string Path = LookupLocalCodec(Key, CodecFolder);
        if (Path.empty())
            continue;
        const bool Ok = TGraphHelper::LoadCodecPlugin(Path);
        LogWrite("TPlayerDS.RenderPin:LoadCodecPlugin(" + Path + ")=" + (Ok ? "1" : "0"));
        Loaded = Loaded || Ok;
    }
    return Loaded;
}

std::string JoinLines(const std::vector<std::string>& Lines)
{
    std::string Text;
    for (const std::string& Line : Lines)
        Text += (Text.empty() ? "" : "\n") + Line;
    return Text;
}

// The whole load of a file, on the load's thread: the framework's own build,
// its AVI demuxer, the program's AVI source, each tried in turn, all of them
// again once decoders from the codec folder were loaded. Takes only copies.
TLoadOutcome LoadFileGraph(TGraphBuild& Graph, const std::string& FileName, const std::string& CodecFolder,
                           bool KeyFrameSeek, std::atomic<bool>& Answered, TFileLoadResult& Result,
                           TSubtitleTracks& Subtitles, TSubtitleReading Reading)
{
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::Failed;
    const bool Readable = FileReadable(FileName);
    const bool IsAVI = Readable && StartsAsAVI(FileName);
    Answered = true;
    if (!Readable) {
        // A file that is gone or cannot be read wants no codec.
        Outcome.Reason = LoadReason::Unreadable;
        return Outcome;
    }
    const bool Misread = IsAVI && FrameworkMisreadsAVI(FileName);
    if (Misread)
        LogWrite("TPlayerDS.DoLoadFile:the framework's demuxer misreads this AVI file");

    TBuilderChainSteps Steps;
    if (!Misread)
        Steps.Builders.push_back({"TPlayerDS.DoLoadFile:DSH.RenderFile=", [&] { return Graph.RenderFile(FileName); }});
    if (IsAVI && !Misread)
        Steps.Builders.push_back({"TPlayerDS.CreateAVISplitter:DSH.ConnectFilters=", [&] { return Graph.RenderWithDemuxer(FileName, "avidemux"); }});
    if (IsAVI)
        Steps.Builders.push_back({"TPlayerDS.BuildAdvancedAVISource:DSH.RenderPins=", [&] {
            if (!RegisterAVISource()) {
                LogResult("TPlayerDS.BuildAdvancedAVISource:Graph.AddFilter", E_FAIL);
                return int32_t(E_FAIL);
            }
            // The element refusing the file leaves the graph without it.
            const int32_t Result = Graph.RenderWithSource(FileName, AVISourceFactory, "Advanced AVI Source");
            if (Result < 0)
                LogResult("TPlayerDS.BuildAdvancedAVISource:AviSrc.Load", Result);
            return Result;
        }});
    Steps.TakeMissing = [&] {
        std::vector<std::string> Keys;
        for (const TUnrenderedStream& Stream : Graph.UnrenderedStreams())
            Keys.push_back(Stream.MissingKey);
        return Keys;
    };
    Steps.Clear = [&] { Graph.ClearGraph(); };
    Steps.LoadDecoders = [&](const std::vector<std::string>& Keys) { return LoadShippedDecoders(Keys, CodecFolder); };
    Steps.Cancelled = [&] { return Graph.Cancelled(); };
    const TBuilderChainResult Chain = RunBuilderChain(Steps);
    if (Chain.Cancelled)
        return Outcome;
    Outcome.MissingCodecs = Chain.Missing;
    if (Chain.Builder < 0) {
        std::vector<std::string> Detail = Graph.FailedSteps();
        if (const std::string Said = Graph.LastError(); !Said.empty())
            Detail.insert(Detail.begin(), Said);
        Outcome.Detail = JoinLines(Detail);
        Outcome.Reason = !Chain.Missing.empty() ? LoadReason::MissingDecoder
                         : Graph.NotMedia()     ? LoadReason::NotMedia
                                                : LoadReason::Failed;
        return Outcome;
    }
    Graph.AnalyzeGraph();
    if (KeyFrameSeek)
        Result.KeyFrames = LoadAVIKeyFrames(FileName);
    if (Graph.HasVideo()) {
        Reading.Timing.FilmFps = Graph.FrameRate();
        Subtitles.AddFiles(FindSubtitleFiles(FileName), Reading);
    }
    Outcome.Title = ReadMediaTitle(FileName);
    Outcome.Kind = TOutcomeKind::Loaded;
    return Outcome;
}

// The load of a network stream. Nothing is read here: the graph's source
// connects, under its own time limit, and the graph's preroll wait bounds
// the rest. The title is the stream's own once its tags name it.
TLoadOutcome LoadStreamGraph(TGraphBuild& Graph, const std::string& Address, std::atomic<bool>& Answered)
{
    TLoadOutcome Outcome;
    Outcome.Kind = TOutcomeKind::Failed;
    Answered = true;
    const int32_t Result = Graph.RenderFile(Address);
    LogResult("TPlayerDS.DoLoadFile:DSH.RenderFile", Result);
    if (Graph.Cancelled())
        return Outcome;
    for (const TUnrenderedStream& Stream : Graph.UnrenderedStreams())
        if (!Stream.MissingKey.empty())
            Outcome.MissingCodecs.push_back(Stream.MissingKey);
    if (Result < 0) {
        std::vector<std::string> Detail = Graph.FailedSteps();
        if (const std::string Said = Graph.LastError(); !Said.empty())
            Detail.insert(Detail.begin(), Said);
        Outcome.Detail = JoinLines(Detail);
        Outcome.Reason = !Outcome.MissingCodecs.empty() ? LoadReason::MissingDecoder
                         : Graph.NotMedia()              ? LoadReason::NotMedia
                                                         : LoadReason::NoConnection;
        return Outcome;
    }
    Graph.AnalyzeGraph();
    const std::string Named = Graph.StreamTitle();
    Outcome.Title = Named.empty() ? StreamDisplayName(Address) : Named;
    Outcome.Kind = TOutcomeKind::Loaded;
    return Outcome;
}

}  // namespace

void TPlayerDS::DoStartLoad(const std::string& FileName)
{
    FGraph->OnComplete = [this] {
        // A radio has no end: when its server closes the stream, the
        // connection is what ended.
        if (FGraph->IsStream() && !FGraph->HasLength())
            PlaybackFailed(LoadReason::StreamLost, "the server closed the stream");
        else
            OnComplete();
    };
    FGraph->OnError = [this](const std::string& Reason, const std::string& Detail) {
        // A stream whose source can no longer read has lost its connection.
        const bool Lost = FGraph->IsStream() && (Reason == LoadReason::PlayRead || Detail.rfind("source:", 0) == 0);
        PlaybackFailed(Lost ? LoadReason::StreamLost : Reason, Detail);
    };
    FGraph->OnTitle = [this](const std::string& Title) {
        if (!FFileName.empty())
            Entities().SetText("Player.Title", Title);
    };
    FGraph->OnBuffering = [this](int Percent) { ShowBuffering(Percent); };
    FGraph->OnNextStarted = [this](const std::string& File) {
        LogWrite("TPlayerDS:plays on into " + File);
        FFileName = File;
        FNextPrepared = FNextRefused = false;
        Entities().SetText("Player.Title", FNextTitle);
        if (FContext.PlayedOn)
            FContext.PlayedOn(File);
    };
    FNextPrepared = FNextRefused = false;
    auto Answered = FWatch.Start([this, FileName] {
        // Stuck in a read: nothing is waited for.
        FGraph->CancelLoad(false);
        SettleLoad(NoAnswerOutcome(FileName));
    });
    // The first stream at the program's volume, the others silent, as the
    // audio helper will keep them once the medium has loaded.
    const int64_t Volume = Entities().GetHolder("Audio.Volume")->Entity ? Entities().GetValue("Audio.Volume") : 100;
    const bool Mute = Entities().GetValue("Audio.Mute") > 0;
    FGraph->SetStartLevels(TrackVolumeLevel(100, Volume, Mute, false), TrackVolumeLevel(0, Volume, Mute, false));
    if (IsStreamAddress(FileName)) {
        FSubtitles = std::make_shared<TSubtitleTracks>();
        FGraph->StartLoad([FileName, Answered](TGraphBuild& Graph) { return LoadStreamGraph(Graph, FileName, *Answered); },
                          [this](TLoadOutcome Outcome) {
                              FWatch.Stop();
                              if (Outcome.Kind == TOutcomeKind::Loaded)
                                  TakeLoadedGraph({});
                              SettleLoad(std::move(Outcome));
                          });
        return;
    }
    auto Result = std::make_shared<TFileLoadResult>();
    // Each medium starts with subtitles of its own; the graph adds the
    // file's text streams while it loads.
    FSubtitles = std::make_shared<TSubtitleTracks>();
    FGraph->SetSubtitles(FSubtitles, SubtitleLookFrom(Setting("Subtitles.Font"),
                                                      static_cast<int>(DecimalFromText(Setting("Subtitles.Size"), 16)),
                                                      static_cast<uint32_t>(DecimalFromText(Setting("Subtitles.Color"), 65535))));
    FGraph->StartLoad(
        [FileName, CodecFolder = FContext.ProgramFolder + "Codecs", KeyFrameSeek = Setting("Seek.KeyFrameSeek") == "1",
         Answered, Result, Subtitles = FSubtitles, Reading = SubtitleReadingFrom(FContext.Settings)](TGraphBuild& Graph) {
            return LoadFileGraph(Graph, FileName, CodecFolder, KeyFrameSeek, *Answered, *Result, *Subtitles, Reading);
        },
        [this, Result](TLoadOutcome Outcome) {
            FWatch.Stop();
            if (Outcome.Kind == TOutcomeKind::Loaded)
                TakeLoadedGraph(std::move(Result->KeyFrames));
            SettleLoad(std::move(Outcome));
        });
}

void TPlayerDS::DoCancelLoad()
{
    FWatch.Stop();
    FGraph->CancelLoad();
}

void TPlayerDS::TakeLoadedGraph(std::vector<int64_t> KeyFrames)
{
    FHasVideo = FGraph->HasVideo();
    FHasAudio = FGraph->HasAudio();
    // A frame step back goes back one real frame of the video.
    const double Rate = FGraph->FrameRate();
    FFrameDuration = Rate > 0 ? int64_t(OneSecond / Rate + 0.5) : 0;
    if (FHasVideo) {
        AttachVideo();
        if (TVideoWindow* Window = VideoWindow())
            Window->ShowLogo(false);
    }
    FKeyFrames = std::move(KeyFrames);
    FSubtitles->SetOffsetMs(SubtitleOffsetMs(FContext.Settings));
    FSubtitles->ShowFirst();
    if (FSubtitles->Count() > 0)
        LogWrite("TPlayerDS:subtitles: " + FSubtitles->Shown());
}

void TPlayerDS::AttachVideo()
{
    AttachGraphVideo(*FGraph, VideoWindow());
}

void TPlayerDS::PlaceVideo()
{
    TVideoWindow* Window = VideoWindow();
    if (!Window || !FHasVideo)
        return;
    // The placement rule with the aspect chosen for the file.
    const QRect Rect = Window->VideoRectFor(QPoint(FGraph->VideoWidth(), FGraph->VideoHeight()));
    if (!Rect.isEmpty())
        FGraph->SetVideoRect(Rect.left(), Rect.top(), Rect.width(), Rect.height());
}

void TPlayerDS::DoClose()
{
    CloseGraphVideo(*FGraph, FHasVideo, Entities());
}

void TPlayerDS::DoCreateEntities()
{
    if (FHasVideo) {
        if (TVideoWindow* Window = VideoWindow())
            HookGraphVideo(*Window, *FGraph, [this] { PlaceVideo(); }, [this] { AttachVideo(); });
        FVideoHelper = std::make_unique<TVideoHelper>(&Entities(), FGraph.get());
    }
    if (FHasAudio)
        FAudioHelper = std::make_unique<TAudioHelper>(&Entities(), FGraph.get());
}

void TPlayerDS::DoDestroyEntities()
{
    FVideoHelper.reset();
    if (FHasVideo)
        UnhookGraphVideo(*FGraph, Entities());
    FAudioHelper.reset();
}

void TPlayerDS::DoPlay()
{
    FGraph->Run();
}

void TPlayerDS::DoPause()
{
    FGraph->Pause();
}

void TPlayerDS::DoStop()
{
    FGraph->Stop();
}

int64_t TPlayerDS::SnapToKeyFrame(int64_t Target)
{
    return ::SnapToKeyFrame(FKeyFrames, GetPosition(), Target);
}

void TPlayerDS::DoSeek(int64_t Target)
{
    LogWrite("TPlayerDS.DoSeek(" + FormatTime(Target) + ")");
    if (Setting("Seek.KeyFrameSeek") == "1")
        Target = SnapToKeyFrame(Target);
    // The seek drops a prepared next file; one into the last seconds leaves
    // the next file to the ordinary load after the end.
    FNextPrepared = false;
    FNextRefused = Target > GetDuration() - GaplessLead;
    FGraph->SetPosition(Target);
}

void TPlayerDS::DoTick()
{
    if (FNextPrepared || FNextRefused || !Playing() || FHasVideo || !FHasAudio || !FContext.NextFile
        || FGraph->IsStream())
        return;
    const int64_t Duration = GetDuration();
    if (Duration <= 1 || Duration - GetPosition() > GaplessLead)
        return;
    const std::string Next = FContext.NextFile();
    if (Next.empty())
        return;
    FNextTitle = ReadMediaTitle(Next);
    FNextPrepared = FGraph->PrepareNext(Next);
    FNextRefused = !FNextPrepared;
}

void TPlayerDS::DoFrameStep()
{
    if (FHasVideo)
        FGraph->FrameStep(1);
}

void TPlayerDS::DoFrameBack()
{
    if (FHasVideo && FFrameDuration > 0)
        FGraph->SetPosition(GetPosition() - FFrameDuration);
}

int64_t TPlayerDS::GetPosition()
{
    return FGraph->GetPosition();
}

int64_t TPlayerDS::GetDuration()
{
    return FGraph->GetDuration();
}

bool TPlayerDS::HasLength()
{
    return FGraph->HasLength();
}

bool TPlayerDS::CanSeek()
{
    return FGraph->Seekable();
}

void TPlayerDS::DoSetRate(double Rate)
{
    FGraph->SetRate(Rate);
}

void TPlayerDS::DoShowText(const std::string& Text)
{
    if (FHasVideo)
        FGraph->ShowText(Text);
}

std::string TPlayerDS::DoNextSubtitle()
{
    return FSubtitles ? FSubtitles->Next() : std::string();
}

int TPlayerDS::DoSubtitleCount()
{
    return FSubtitles ? FSubtitles->Count() : 0;
}

void TPlayerDS::DoSetSubtitleOffset(int64_t Ms)
{
    if (FSubtitles)
        FSubtitles->SetOffsetMs(Ms);
}
