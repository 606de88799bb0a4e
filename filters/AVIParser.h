// The structure of an AVI file (RIFF form "AVI "): main header, one stream
// record per stream list with its header and format block, INFO tags, the
// "movi" list and the "idx1" index, which is loaded, rebuilt by scanning
// "movi" when missing or lying, and split per stream. Only the first RIFF
// chunk is walked. Reads only, through a TCachedFile.
//
// Sizes in the file are never trusted for memory: every buffer is bounded
// by what the file still holds from its position on.
#pragma once

#include "CachedFile.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr uint32_t MakeFourCC(const char (&Text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(Text[0]))
        | (static_cast<uint32_t>(static_cast<uint8_t>(Text[1])) << 8)
        | (static_cast<uint32_t>(static_cast<uint8_t>(Text[2])) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(Text[3])) << 24);
}

// The four characters of a FOURCC as they stand in the file.
std::string FourCCText(uint32_t Code);

inline uint32_t GetLE32(const uint8_t* P)
{
    return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24);
}
inline uint16_t GetLE16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

// The 64 bytes from the start of the "avih" chunk, its id and size included.
struct TAVIMainHeader {
    std::array<uint8_t, 64> Raw{};
    uint32_t MicroSecPerFrame() const { return GetLE32(&Raw[8]); }
    uint32_t MaxBytesPerSec() const { return GetLE32(&Raw[12]); }
    uint32_t Flags() const { return GetLE32(&Raw[20]); }
    uint32_t TotalFrames() const { return GetLE32(&Raw[24]); }
    uint32_t InitialFrames() const { return GetLE32(&Raw[28]); }
    uint32_t Streams() const { return GetLE32(&Raw[32]); }
    uint32_t SuggestedBufferSize() const { return GetLE32(&Raw[36]); }
    uint32_t Width() const { return GetLE32(&Raw[40]); }
    uint32_t Height() const { return GetLE32(&Raw[44]); }
};

// The 64 bytes from the start of a "strh" chunk; zero until one is read.
struct TAVIStreamHeader {
    std::array<uint8_t, 64> Raw{};
    uint32_t Type() const { return GetLE32(&Raw[8]); }
    uint32_t Handler() const { return GetLE32(&Raw[12]); }
    uint32_t Flags() const { return GetLE32(&Raw[16]); }
    uint16_t Priority() const { return GetLE16(&Raw[20]); }
    uint16_t Language() const { return GetLE16(&Raw[22]); }
    uint32_t InitialFrames() const { return GetLE32(&Raw[24]); }
    uint32_t Scale() const { return GetLE32(&Raw[28]); }
    uint32_t Rate() const { return GetLE32(&Raw[32]); }
    uint32_t Start() const { return GetLE32(&Raw[36]); }
    uint32_t Length() const { return GetLE32(&Raw[40]); }
    uint32_t SuggestedBufferSize() const { return GetLE32(&Raw[44]); }
    uint32_t Quality() const { return GetLE32(&Raw[48]); }
    uint32_t SampleSize() const { return GetLE32(&Raw[52]); }
    int16_t FrameRect(int I) const { return static_cast<int16_t>(GetLE16(&Raw[56 + 2 * (I & 3)])); }
};

// One 16-byte entry of the "idx1" layout; rebuilt entries use it too.
struct TAVIIndexEntry {
    uint32_t ChunkId = 0;
    uint32_t Flags = 0;
    uint32_t Offset = 0;  // of the chunk header, from the "movi" list type
    uint32_t Length = 0;  // of the chunk data
    static constexpr uint32_t KeyFrame = 0x10;
    bool IsKeyFrame() const { return (Flags & KeyFrame) != 0; }
};
static_assert(sizeof(TAVIIndexEntry) == 16);

// Whether a video chunk starts a key frame, told from its first bytes for
// codecs whose own headers say so (MPEG-4 part 2 VOPs, H.264 NAL units);
// nothing for other codecs or when the bytes do not tell. An empty chunk
// (a dropped frame) is no key frame.
std::optional<bool> VideoChunkIsKeyFrame(uint32_t Compression, const uint8_t* Data, size_t Size);

struct TAVIStream {
    TAVIStreamHeader Header;
    // The whole "strf" chunk as read: the 8-byte chunk header, then the
    // bytes of its data that the file actually held. Empty when none.
    std::vector<uint8_t> Format;
    std::vector<TAVIIndexEntry> Index;

    // The format data (a bitmap information header for video, a wave format
    // for audio) and little-endian fields in it; 0 past what was read.
    size_t FormatDataSize() const { return Format.size() > 8 ? Format.size() - 8 : 0; }
    const uint8_t* FormatData() const { return Format.size() > 8 ? Format.data() + 8 : nullptr; }
    uint32_t FormatDWord(size_t Offset) const;
    uint16_t FormatWord(size_t Offset) const;
};

struct TInfoTag {
    uint32_t Tag = 0;           // the sub-chunk id, "INAM", "IART", ...
    std::vector<uint8_t> Data;  // its bytes as stored (bounded by the file)
    std::string TagName() const { return FourCCText(Tag); }
};

class TAVIParser {
public:
    explicit TAVIParser(TCachedFile& File);
    TAVIParser(const TAVIParser&) = delete;
    TAVIParser& operator=(const TAVIParser&) = delete;

    bool IsAVI();
    // An AVI file shorter than its RIFF header says.
    bool IsBroken();
    void Parse();
    void LoadIndex(bool Rebuild);

    // The n-th entry of a stream's index; all zero when out of range.
    TAVIIndexEntry GetChunkIdx(int Stream, int64_t N);
    // Reads the n-th data chunk of a stream, without its 8-byte header, into
    // Destination, which must hold the entry's length; returns the bytes read.
    uint32_t ReadDataChunk(int Stream, int64_t N, void* Destination);
    // The same into a buffer sized to what the file can deliver.
    uint32_t ReadDataChunk(int Stream, int64_t N, std::vector<uint8_t>& Destination);

    bool IsVideo(int Stream) const;
    bool IsAudio(int Stream) const;
    // rate / scale; 0 for a stream out of range or with a zero scale or rate.
    double GetFrameRate(int Stream) const;
    // In 100-ns units, rounded half to even; 0 as above.
    int64_t GetStreamDuration(int Stream) const;
    // Microseconds per frame x 10 x total frames, in 100-ns units.
    int64_t GetDuration() const;

    TCachedFile& File() { return FFile; }
    // The last LoadIndex found an "idx1" that lies and set it aside: an
    // entry of a stream points outside "movi" or past its end, or one of
    // the entries checked finds a chunk of another stream there, or one
    // shorter than the entry says. Such an index reads wrong bytes in any
    // demuxer that trusts it; LoadIndex(true) rebuilds it from "movi".
    bool IndexDropped() const { return FIndexDropped; }
    // The "movi" list claims more bytes than the file holds from it on: the
    // file is cut or the list's size is wrong.
    bool MoviPastEnd() const { return FMoviPastEnd; }
    int64_t MoviPosition() const { return FMoviPosition; }
    int64_t Idx1Position() const { return FIdx1Position; }
    const TAVIMainHeader& MainHeader() const { return FMainHeader; }
    const std::vector<TAVIStream>& Streams() const { return FStreams; }
    int StreamCount() const { return static_cast<int>(FStreams.size()); }
    const std::vector<TAVIIndexEntry>& Index() const { return FIndex; }
    const std::vector<TInfoTag>& Info() const { return FInfo; }

private:
    void ParseHeader(int64_t ListPosition);
    void ParseStreamList(int64_t ListPosition);
    void ParseInfo(int64_t ListPosition);
    void FindIdx1AfterLongMovi();
    void BuildIndex();
    void MakeOffsetsRelative();
    // Whether the index can be trusted: every entry of a stream names a
    // chunk inside "movi", and a spread of them name chunks of their own
    // stream that hold what the entry says.
    bool IndexPointsAtChunks();
    // Where the chunks of "movi" end: its size, bounded by the file and by
    // an "idx1" that the list's size claims to hold.
    int64_t MoviDataEnd();
    void SplitIndex();
    void MarkRebuiltKeyFrames();
    // Bytes the file holds from Position on (0 past its end), at most Wanted.
    uint32_t Available(int64_t Position, uint64_t Wanted);

    TCachedFile& FFile;
    int64_t FMoviPosition = -1;
    int64_t FIdx1Position = -1;
    TAVIMainHeader FMainHeader;
    std::vector<TAVIStream> FStreams;
    std::vector<TAVIIndexEntry> FIndex;
    std::vector<TInfoTag> FInfo;
    int64_t FFileSize = -1;  // measured once per Parse or LoadIndex
    bool FTrace = false;
    bool FIndexDropped = false;
    bool FMoviPastEnd = false;
};
