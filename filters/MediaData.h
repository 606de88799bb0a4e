// The sample table of one stream of a media file and the position rules the
// AVI source follows: when each chunk plays, which chunks may be decoded on
// their own, where pushing restarts after a seek. Knows no media framework,
// so the timing and seeking rules are tested without a pipeline.
#pragma once

#include "AVIParser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One sample: times in 100-ns units, media positions in stream units
// (frames or blocks, or bytes / sample size for constant-rate audio).
struct TSampleInfo {
    int64_t Start = 0;
    int64_t Stop = 0;
    int64_t MediaStart = 0;
    int64_t MediaStop = 0;
    int32_t Size = 0;
    bool KeyFrame = false;
};

// Times of a stream whose header has rate / scale = FramesPerSecond.
// Constant-rate audio (SampleSize not 0): positions counted in bytes divided
// by SampleSize; variable-rate audio (SampleSize 0, MP3 for one) and
// everything else: one sample per chunk, each lasting 1 / FramesPerSecond. A rate that is not a positive
// finite number is taken as FallbackRate, so every time stays finite.
std::vector<TSampleInfo> BuildSampleTable(const std::vector<TAVIIndexEntry>& Index, bool Audio,
                                          double FramesPerSecond, uint32_t SampleSize, double FallbackRate = 25.0);

// The sample pushing restarts from for a seek to Time: the last key frame
// starting at or before Time among the samples up to the one holding Time;
// 0 when there is none.
int64_t RestartSample(const std::vector<TSampleInfo>& Samples, int64_t Time);

// The provider of one stream's samples; the source pad knows nothing of AVI.
class TMediaData {
public:
    virtual ~TMediaData() = default;

    // In 100-ns units; the largest value when the length is not known.
    virtual int64_t GetDuration() const;
    // Largest sample of the table, at least 1.
    int32_t GetMaxSampleSize() const;
    int64_t GetSampleCount() const { return static_cast<int64_t>(FSamples.size()); }
    // All zero when Index is out of range.
    TSampleInfo GetSample(int64_t Index) const;
    // Reads sample Index into Destination, which holds Room bytes; returns
    // the bytes read, fewer than the sample's size when the file ends first.
    virtual uint32_t FillSample(int64_t Index, void* Destination, uint32_t Room);
    virtual std::string GetName() const;
    const std::vector<TSampleInfo>& Samples() const { return FSamples; }

protected:
    std::vector<TSampleInfo> FSamples;
};

// One stream of an AVI file; the parser is shared by every stream and must
// outlive this object.
class TAVIData : public TMediaData {
public:
    TAVIData(TAVIParser& Parser, int Stream);

    int64_t GetDuration() const override;
    uint32_t FillSample(int64_t Index, void* Destination, uint32_t Room) override;
    // "Stream 01 (auds:0055)": number, stream type and codec.
    std::string GetName() const override;
    int Stream() const { return FStream; }

private:
    TAVIParser& FParser;
    int FStream;
};

// What the pad delivers next: the sample, its number and how it is marked.
struct TDelivery {
    int64_t Index = 0;
    TSampleInfo Info;
    bool Discontinuity = false;
    // Decoded but not shown: it ends before the position sought.
    bool Preroll = false;
};

// The delivery position of one pad: the next sample, whether it follows a
// jump, and the position the last seek asked for. Samples keep their own
// times; those ending before the position are preroll.
class TSampleCursor {
public:
    explicit TSampleCursor(const TMediaData& Data) : FData(Data) {}

    // Moves to the key frame before Time; the next sample is a discontinuity.
    void SetPos(int64_t Time);
    // The next sample, none after the last.
    std::optional<TDelivery> Next();

    int64_t Counter() const { return FCounter; }
    int64_t SeekTime() const { return FSeekTime; }

private:
    const TMediaData& FData;
    int64_t FCounter = 0;
    bool FDiscontinuity = true;
    int64_t FSeekTime = 0;
};
