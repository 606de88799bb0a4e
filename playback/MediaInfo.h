// Identifying a media file without playing it. TMediaInformer recognises the
// container from the first bytes of any stream and reads the artist and
// title tags of MPEG audio (the player's title). TMediaInfo reads through a
// TCachedFile and gathers format, size, duration, tags and the video and
// audio streams, with placeholders ("%Duration%", ...) that turn it into
// report text. Files that neither AVI nor MPEG audio describe are handed to
// a media detector supplied by the caller, which also names their container
// and codecs and gives their tags.
#pragma once

#include "CachedFile.h"
#include "MediaInfoTags.h"
#include "Streams.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMediaInformer {
public:
    explicit TMediaInformer(TStream& Stream) : FStream(Stream) {}
    // Format := the container name (empty when nothing matched); MPEG audio
    // also gets Artist and Title from its ID3 tags.
    void Identify();

    std::string Format;
    std::string Artist;
    std::string Title;

private:
    void ReadTags();
    TStream& FStream;
};

// The recognition table over the first bytes of a file (bytes past Size
// read as 0). "ID3" at 0 counts as MPEG audio only when AllowID3 is set.
// Empty when nothing matched.
std::string RecognizeContainer(const uint8_t* Head, size_t Size, bool AllowID3);

struct TVideoStreamInfo {
    int64_t Duration = 0;  // 100-ns units
    int32_t Width = 0;
    int32_t Height = 0;
    double FrameRate = 0;
    uint32_t Compression = 0;  // FOURCC
    // The codec's name when the media detector knows it ("H.264"); the
    // FOURCC names the codec otherwise.
    std::string Codec;
};

struct TAudioStreamInfo {
    int64_t Duration = 0;
    uint32_t SampleRate = 0;
    uint32_t Channels = 0;
    uint32_t BitRate = 0;  // bits per second
    uint16_t FormatTag = 0;
    // The codec's name when the media detector knows it ("AAC"); the format
    // tag names the codec otherwise (AVI and WAV streams).
    std::string Codec;
};

struct TOtherStreamInfo {
    int64_t Duration = 0;
    std::string TypeName;
};

struct TDetectedStreams {
    std::vector<TVideoStreamInfo> Video;
    std::vector<TAudioStreamInfo> Audio;
    std::vector<TOtherStreamInfo> Other;
    // The container's name ("MP4", "Matroska", "FLAC"); empty when unknown.
    std::string Container;
    TMediaTags Tags;
};

// The system's media detector: describes the streams of files the program
// does not read itself (MP4, Matroska, Ogg, FLAC, ...).
class TMediaDetector {
public:
    virtual ~TMediaDetector() = default;
    // False when the file could not be examined.
    virtual bool Detect(const std::string& FileName, TDetectedStreams& Streams) = 0;
};

// Looks up a language text ("Info.Hz", ...).
using TTranslateFunc = std::function<std::string(std::string_view Key)>;
// The "Info." keys the placeholders use.
extern const std::string_view InfoWordKeys[8];
// A translator that answers those keys from a copy taken now, so that it can
// be used on another thread than the language table's.
TTranslateFunc FrozenTranslator(const TTranslateFunc& Translate);

// How placeholder values are written: as they are, or escaped for HTML so
// that a tag holding "<" or "&" cannot break the page.
enum class TTemplateKind { Text, HTML };

class TMediaInfo {
public:
    explicit TMediaInfo(TCachedFile& File);
    ~TMediaInfo();
    TMediaInfo(const TMediaInfo&) = delete;
    TMediaInfo& operator=(const TMediaInfo&) = delete;

    // Optional collaborators; without a detector other formats get no
    // streams, without a translator a key shows as "<Key>".
    void SetMediaDetector(TMediaDetector* Detector) { FDetector = Detector; }
    void SetTranslator(TTranslateFunc Translate) { FTranslate = std::move(Translate); }

    void RetreiveInfo();
    // The recognition table without the ID3 rule; "Unknown" when nothing
    // matched. When nothing matched and a version 2 ID3 tag opens the file,
    // MPEG audio frames are looked for behind it: "MPEG1.Audio" when found.
    std::string DetectFormat();
    // Every placeholder of Template replaced, without regard to case. The
    // text is scanned once, so values that look like placeholders stay.
    // Besides the per-field ones there are "%Album%", "%Track%", "%Date%",
    // and "%Video%" and "%Audio%": a stream's codec, size or format and rate
    // in one text, "-" for a file without such a stream. A bit rate nobody
    // knows prints nothing.
    std::string ReplaceTAGs(std::string_view Template, TTemplateKind Kind = TTemplateKind::Text) const;
    // True when some audio or video stream was described: the file is media
    // this program can read.
    bool HasMedia() const;

    std::string FileName;
    std::string FileFormat = "N/A";
    int64_t FileSize = 0;
    int64_t Duration = 0;  // 100-ns units
    std::string Artist;
    std::string Title;
    std::string Album;
    std::string Track;
    std::string Date;
    std::vector<TVideoStreamInfo> VideoStreams;
    std::vector<TAudioStreamInfo> AudioStreams;
    std::vector<TOtherStreamInfo> OtherStreams;
    // An AVI file shorter than its header says.
    bool Broken = false;

private:
    bool ReadAVI();
    void ReadMPEGAudio();
    void UseMediaDet();
    // The tag's fields over what the file name gave.
    void TakeTags(const TMediaTags& Tags);
    std::string Translate(std::string_view Key) const;

    const std::string FSourceName;
    TCachedFile& FFile;
    // Where the first MPEG audio frame starts: 0, or behind a leading tag.
    int64_t FFirstFrame = 0;
    TMediaDetector* FDetector = nullptr;
    TTranslateFunc FTranslate;
};

// The name of a wave format tag; "Unknown" for tags not listed.
std::string FormatTagName(uint16_t Tag);
// Bytes in groups of three digits separated by blanks; empty for 0.
std::string FormatSizeBytes(int64_t Size);
// Width and height reduced by their common factors up to 1023, "W:H";
// "N/A" when either is 0.
std::string FormatAspectRatio(int64_t Width, int64_t Height);
// Every occurrence of Name, compared without regard to ASCII case, replaced
// by Value in one pass (for the report's own placeholders).
std::string ReplaceTextNoCase(std::string_view Text, std::string_view Name, std::string_view Value);
// "&", "<", ">", '"' and "'" as HTML character references.
std::string EscapeHTML(std::string_view Text);
