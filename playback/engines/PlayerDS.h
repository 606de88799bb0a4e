// The engine for every file that is neither a DVD nor a QuickTime movie.
// Beyond what the graph renders by itself it falls back to the framework's
// AVI demuxer and then to the program's own AVI source, loads decoders
// shipped in the program's "Codecs/" folder, names the missing codecs in its
// outcome, and keeps the key frames of AVI files so that seeks can land on
// them. The load runs on a thread of its own; the engine opens no window.
#pragma once

#include "GraphHelper.h"
#include "GraphVideo.h"
#include "Player.h"

#include <memory>
#include <string>
#include <vector>

class TAudioHelper;
class TSubtitleTracks;
class TVideoHelper;
class TVideoWindow;

// A decoder shipped beside the program for a missing-codec key: the plugin
// file under the codec folder, or empty when no row applies or its file is
// not there.
std::string LookupLocalCodec(const std::string& Key, const std::string& CodecFolder);

// The address the web look-up window opens for a missing codec.
std::string CodecLookupAddress(const std::string& MissingCodec);

// An AVI file the framework's own demuxer reads wrongly while seeming to
// succeed: an "idx1" whose entries point at other chunks (it trusts them and
// shows next to no picture), or a "movi" list claiming more than the file
// holds: a file cut short with its index lost (it drops streams) or a wrong
// list size (it plays but cannot seek). Such files go to the program's own
// AVI source.
bool FrameworkMisreadsAVI(const std::string& FileName);

class TPlayerDS : public TPlayer {
public:
    explicit TPlayerDS(TPlayerContext Context);
    ~TPlayerDS() override;

    void DoStartLoad(const std::string& FileName) override;
    void DoCancelLoad() override;
    void DoClose() override;
    void DoCreateEntities() override;
    void DoDestroyEntities() override;
    void DoPlay() override;
    void DoPause() override;
    void DoStop() override;
    void DoSeek(int64_t Target) override;
    void DoFrameStep() override;
    // One real frame back, never snapped to a key frame a second away.
    void DoFrameBack() override;
    int64_t GetPosition() override;
    int64_t GetDuration() override;
    bool HasLength() override;
    bool CanSeek() override;
    void DoSetRate(double Rate) override;
    void DoShowText(const std::string& Text) override;
    std::string DoNextSubtitle() override;
    int DoSubtitleCount() override;
    void DoSetSubtitleOffset(int64_t Ms) override;
    // Near the end of a file of sound alone, the playlist's next entry is
    // prepared to follow it without a gap.
    void DoTick() override;

    TGraphHelper& Graph() { return *FGraph; }
    const std::vector<int64_t>& KeyFrames() const { return FKeyFrames; }
    int64_t SnapToKeyFrame(int64_t Target);

private:
    TVideoWindow* VideoWindow();
    // The graph the load built becomes this engine's: its streams, its
    // picture in the video window.
    void TakeLoadedGraph(std::vector<int64_t> KeyFrames);
    void PlaceVideo();
    void AttachVideo();

    std::unique_ptr<TGraphHelper> FGraph;
    std::unique_ptr<TVideoHelper> FVideoHelper;
    std::unique_ptr<TAudioHelper> FAudioHelper;
    std::vector<int64_t> FKeyFrames;
    // The medium's subtitles, shared with its graph.
    std::shared_ptr<TSubtitleTracks> FSubtitles;
    TLoadWatch FWatch;
    // The next entry waits in the graph; or it was refused for this file
    // (the graph cannot take it, a seek into its last seconds).
    bool FNextPrepared = false;
    bool FNextRefused = false;
    std::string FNextTitle;
};

// How long before the end of a file the next one is prepared (100 ns).
constexpr int64_t GaplessLead = 2 * OneSecond;
