#include "MediaData.h"

#include "MultiLog.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double UnitsPerSecond = 10000000.0;

// Chunks from this size on bypass the file's read-ahead windows.
constexpr uint32_t DirectReadSize = 8192;

// Nearest integer, ties to even, held inside the 64-bit range.
int64_t RoundTime(double Value)
{
    if (!std::isfinite(Value))
        return Value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (Value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (Value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    // nearbyint rounds in the current mode, which is to nearest, ties to even.
    return static_cast<int64_t>(std::nearbyint(Value));
}

}  // namespace

std::vector<TSampleInfo> BuildSampleTable(const std::vector<TAVIIndexEntry>& Index, bool Audio,
                                          double FramesPerSecond, uint32_t SampleSize, double FallbackRate)
{
    const double Fps = std::isfinite(FramesPerSecond) && FramesPerSecond > 0 ? FramesPerSecond
                       : FallbackRate > 0 && std::isfinite(FallbackRate) ? FallbackRate
                                                                         : 25.0;
    std::vector<TSampleInfo> Samples;
    Samples.reserve(Index.size());
    int64_t Bytes = 0;
    for (size_t I = 0; I < Index.size(); ++I) {
        const TAVIIndexEntry& Entry = Index[I];
        TSampleInfo S;
        // Sizes are stored as 32-bit signed values; larger ones never fit a
        // buffer and end the stream when they are read.
        S.Size = static_cast<int32_t>(std::min<uint32_t>(Entry.Length, std::numeric_limits<int32_t>::max()));
        S.KeyFrame = Entry.IsKeyFrame();
        if (Audio && SampleSize != 0) {
            // Constant-rate sound: the chunk holds Length / SampleSize samples.
            S.MediaStart = Bytes / SampleSize;
            S.MediaStop = (Bytes + Entry.Length) / SampleSize;
            S.Start = RoundTime(static_cast<double>(S.MediaStart) / Fps * UnitsPerSecond);
            S.Stop = RoundTime(static_cast<double>(S.MediaStop) / Fps * UnitsPerSecond);
        } else {
            // A picture, or one block of variable-rate sound (an MP3 frame):
            // each chunk lasts scale / rate, whatever its size.
            S.MediaStart = static_cast<int64_t>(I);
            S.MediaStop = static_cast<int64_t>(I) + 1;
            S.Start = RoundTime(UnitsPerSecond / Fps * static_cast<double>(I));
            S.Stop = RoundTime(UnitsPerSecond / Fps * static_cast<double>(I + 1));
        }
        Bytes += Entry.Length;
        Samples.push_back(S);
    }
    return Samples;
}

int64_t RestartSample(const std::vector<TSampleInfo>& Samples, int64_t Time)
{
    int64_t Counter = 0;
    for (size_t I = 0; I < Samples.size(); ++I) {
        const TSampleInfo& S = Samples[I];
        if (S.KeyFrame && S.Start <= Time)
            Counter = static_cast<int64_t>(I);
        if (Time < S.Stop)
            break;
    }
    return Counter;
}

int64_t TMediaData::GetDuration() const { return std::numeric_limits<int64_t>::max(); }

int32_t TMediaData::GetMaxSampleSize() const
{
    int32_t Largest = 1;
    for (const TSampleInfo& S : FSamples)
        Largest = std::max(Largest, S.Size);
    return Largest;
}

TSampleInfo TMediaData::GetSample(int64_t Index) const
{
    if (Index < 0 || Index >= GetSampleCount())
        return {};
    return FSamples[static_cast<size_t>(Index)];
}

uint32_t TMediaData::FillSample(int64_t, void*, uint32_t) { return 0; }

std::string TMediaData::GetName() const { return "Dummy"; }

TAVIData::TAVIData(TAVIParser& Parser, int Stream) : FParser(Parser), FStream(Stream)
{
    if (Stream < 0 || Stream >= Parser.StreamCount())
        return;
    const TAVIStream& S = Parser.Streams()[Stream];
    const bool Audio = Parser.IsAudio(Stream);
    // A header without a usable rate: audio falls back on the bytes per
    // second of its format, video on the main header's frame time.
    double Fallback = 25.0;
    if (Audio) {
        const double BytesPerSecond = S.FormatDWord(8);
        const uint32_t SampleSize = S.Header.SampleSize();
        // Variable-rate blocks: as many a second as the stream's mean
        // block goes into its bytes per second.
        uint64_t Bytes = 0;
        for (const TAVIIndexEntry& Entry : S.Index)
            Bytes += Entry.Length;
        const double MeanBlock = S.Index.empty() ? 0.0 : static_cast<double>(Bytes) / S.Index.size();
        if (BytesPerSecond > 0 && SampleSize != 0)
            Fallback = BytesPerSecond / SampleSize;
        else if (BytesPerSecond > 0 && MeanBlock > 0)
            Fallback = BytesPerSecond / MeanBlock;
    } else if (Parser.MainHeader().MicroSecPerFrame() != 0) {
        Fallback = 1000000.0 / Parser.MainHeader().MicroSecPerFrame();
    }
    FSamples = BuildSampleTable(S.Index, Audio, Parser.GetFrameRate(Stream), S.Header.SampleSize(), Fallback);
}

int64_t TAVIData::GetDuration() const { return FParser.GetStreamDuration(FStream); }

uint32_t TAVIData::FillSample(int64_t Index, void* Destination, uint32_t Room)
{
    const TAVIIndexEntry Entry = FParser.GetChunkIdx(FStream, Index);
    // A chunk larger than the buffer is larger than the file can hold: the
    // read stops short and the stream ends there.
    if (Entry.Length > Room)
        return 0;
    // A large chunk is read once, in order: straight from the file into the
    // buffer; through a read-ahead window it would only be copied once more.
    if (Entry.Length >= DirectReadSize && FParser.MoviPosition() >= 0)
        return FParser.File().DirectRead(Destination, Entry.Length,
                                         FParser.MoviPosition() + 16 + static_cast<int64_t>(Entry.Offset));
    return FParser.ReadDataChunk(FStream, Index, Destination);
}

std::string TAVIData::GetName() const
{
    std::string Type = "????";
    std::string Codec = "????";
    if (FStream >= 0 && FStream < FParser.StreamCount()) {
        const TAVIStream& S = FParser.Streams()[FStream];
        Type = FourCCText(S.Header.Type());
        if (!S.Format.empty() && FParser.IsVideo(FStream)) {
            Codec = FourCCText(S.FormatDWord(16));
        } else if (!S.Format.empty() && FParser.IsAudio(FStream)) {
            char Tag[8];
            std::snprintf(Tag, sizeof Tag, "%.4x", static_cast<unsigned>(S.FormatWord(0)));
            Codec = Tag;
        }
    }
    char Name[64];
    std::snprintf(Name, sizeof Name, "Stream %.2d (%s:%s)", FStream, Type.c_str(), Codec.c_str());
    return Name;
}

void TSampleCursor::SetPos(int64_t Time)
{
    const bool Trace = LogEnabled();
    if (Trace)
        LogWrite("+TMediaStream.SetPos(" + std::to_string(Time) + ")");
    FCounter = RestartSample(FData.Samples(), Time);
    FSeekTime = Time;
    FDiscontinuity = true;
    if (Trace) {
        LogWrite("TMediaStream.SetPos:Counter=" + std::to_string(FCounter) + ", TimeOfs=" + std::to_string(Time));
        LogWrite("-TMediaStream.SetPos");
    }
}

std::optional<TDelivery> TSampleCursor::Next()
{
    if (FCounter >= FData.GetSampleCount())
        return std::nullopt;
    TDelivery D;
    D.Index = FCounter;
    D.Info = FData.GetSample(FCounter);
    D.Discontinuity = FDiscontinuity;
    D.Preroll = D.Info.Stop < FSeekTime;
    ++FCounter;
    FDiscontinuity = false;
    return D;
}
