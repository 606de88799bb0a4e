#include "PlayerDS.h"

#include "AVIParser.h"
#include "AudioHelper.h"
#include "AviSrc.h"
#include "CachedFile.h"
#include "GraphVideo.h"
#include "KeyFrames.h"
#include "MultiLog.h"
#include "Paths.h"
#include "ResultCodes.h"
#include "Settings.h"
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

std::string ExtensionOf(const std::string& FileName)
{
    const std::string Ext = UpperFileExt(FileName);
    // UpperFileExt keeps the dot; the key wants the extension as written.
    const std::string_view Name = ExtractFileName(FileName);
    return Ext.size() > 1 ? std::string(Name.substr(Name.size() - (Ext.size() - 1))) : std::string();
}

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

bool TPlayerDS::DoLoadFile(const std::string& FileName)
{
    FMissingCodec.clear();
    FGraph->BuildGraph();
    FGraph->OnComplete = [this] { OnComplete(); };
    const int32_t Result = FGraph->RenderFile(FileName);
    LogResult("TPlayerDS.DoLoadFile:DSH.RenderFile=", Result);
    FRendered = Result >= 0;
    FAllRendered = Result == 0;
    FMisreadAVI = FrameworkMisreadsAVI(FileName);
    if (FRendered && FMisreadAVI) {
        // It seemed to play, but without most of the file.
        LogWrite("TPlayerDS.DoLoadFile:the framework's demuxer misreads this AVI file");
        FRendered = FAllRendered = false;
    }
    if (!FRendered) {
        FGraph->ClearGraph();
        if (!BuildCustom(FileName)) {
            // A file that is gone or cannot be read wants no codec: only
            // the load failure is shown for it.
            const std::string Ext = ExtensionOf(FileName);
            if (!Ext.empty() && FileReadable(FileName))
                NoteMissingCodec("ext=" + Ext);
        }
    }
    if (!FAllRendered)
        RenderRemainingPins(FileName);
    if (!FAllRendered)
        ReportMissingCodec();
    if (!FRendered)
        return false;

    FGraph->AnalyzeGraph();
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
    FKeyFrames.clear();
    if (Setting("Seek.KeyFrameSeek") == "1")
        FKeyFrames = LoadAVIKeyFrames(FileName);
    return true;
}

bool TPlayerDS::BuildCustom(const std::string& FileName)
{
    TCachedFile File(FileName);
    char Head[12] = {};
    const bool IsAVI = File.Read(Head, sizeof Head, 0) == sizeof Head && std::string_view(Head, 4) == "RIFF" &&
                       std::string_view(Head + 8, 4) == "AVI ";
    if (!IsAVI) {
        // A local file always gets the generic file source, so there is no
        // dedicated source to fall back to.
        return false;
    }
    // The framework's own AVI demuxer, without type finding in front,
    // unless it is known to misread the file.
    if (!FMisreadAVI) {
        const int32_t Result = FGraph->RenderWithDemuxer(FileName, "avidemux");
        LogResult("TPlayerDS.CreateAVISplitter:DSH.ConnectFilters=", Result);
        if (Result >= 0) {
            FRendered = true;
            FAllRendered = Result == 0;
            return true;
        }
    }
    return BuildAdvancedAVISource(FileName);
}

bool TPlayerDS::BuildAdvancedAVISource(const std::string& FileName)
{
    FGraph->ClearGraph();
    if (!RegisterAVISource()) {
        LogResult("TPlayerDS.BuildAdvancedAVISource:Graph.AddFilter", E_FAIL);
        return false;
    }
    // The element refusing the file and nothing of it rendering both leave
    // the graph without it.
    const int32_t Result = FGraph->RenderWithSource(FileName, AVISourceFactory, "Advanced AVI Source");
    LogResult("TPlayerDS.BuildAdvancedAVISource:DSH.RenderPins=", Result);
    if (Result < 0) {
        FGraph->ClearGraph();
        LogResult("TPlayerDS.BuildAdvancedAVISource:AviSrc.Load", Result);
        return false;
    }
    FRendered = true;
    FAllRendered = Result == 0;
    return true;
}

void TPlayerDS::RenderRemainingPins(const std::string& FileName)
{
    // Decoders loaded from the codec folder join the registry; the graph is
    // then built again so the streams that lacked them find them.
    bool Loaded = false;
    const std::string CodecFolder = FContext.ProgramFolder + "Codecs";
    for (const TUnrenderedStream& Stream : FGraph->UnrenderedStreams()) {
        const std::string Path = LookupLocalCodec(Stream.MissingKey, CodecFolder);
        if (Path.empty()) {
            NoteMissingCodec(Stream.MissingKey);
            continue;
        }
        const bool Ok = TGraphHelper::LoadCodecPlugin(Path);
        LogWrite("TPlayerDS.RenderPin:LoadCodecPlugin(" + Path + ")=" + (Ok ? "1" : "0"));
        if (Ok)
            Loaded = true;
        else
            NoteMissingCodec(Stream.MissingKey);
    }
    if (Loaded) {
        FGraph->ReleaseGraph();
        FGraph->BuildGraph();
        const int32_t Result = FGraph->RenderFile(FileName);
        LogResult("TPlayerDS.RenderPin:DSH.RenderFile=", Result);
        if (Result >= 0)
            FRendered = true;
        if (Result == 0) {
            FAllRendered = true;
            FMissingCodec.clear();
            return;
        }
    }
    FAllRendered = FRendered && FGraph->UnrenderedStreams().empty() && FMissingCodec.empty();
}

void TPlayerDS::NoteMissingCodec(const std::string& Key)
{
    if (FMissingCodec.empty())
        FMissingCodec = Key;
}

void TPlayerDS::ReportMissingCodec()
{
    if (FMissingCodec.empty())
        return;
    LogWrite("TPlayerDS.ReportMissingCodec(" + FMissingCodec + ")");
    Entities().SetEntity("WebRequest.Link", std::make_unique<TStringEntity>(CodecLookupAddress(FMissingCodec)));
    if (FContext.ShowModalById)
        FContext.ShowModalById("WebRequest");
    Entities().DeleteEntity("WebRequest.Link");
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
    FGraph->SetPosition(Target);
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
