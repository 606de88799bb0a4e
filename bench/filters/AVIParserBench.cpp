// Parsing and index loading on a large AVI: a 1 GiB file with a full idx1
// and the same file without it (the index is rebuilt by walking "movi").
// The files are generated under /tmp on first use (sparse: the parser reads
// only chunk headers and the index) and removed when the program ends.
//
//   build/bench/filters/bench_avi_parser
#include "AVIParser.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 40 minutes at 25 fps: 60 000 video chunks of about 17.5 KiB and one audio
// chunk per second, 62 400 chunks in all, below the rebuilt index's limit.
constexpr int64_t TargetSize = int64_t(1) << 30;
constexpr uint32_t VideoFrames = 60000;
constexpr uint32_t FramesPerAudioChunk = 25;
constexpr uint32_t AudioChunkSize = 16000;  // 128 kbit/s MP3, one second

// Appends little-endian values to a byte buffer; Patch overwrites a size field later, once the
// length after it is known.
class TWriter {
public:
    std::vector<uint8_t> Bytes;
    void FourCC(const char* Text) { Bytes.insert(Bytes.end(), Text, Text + 4); }
    void DWord(uint32_t Value)
    {
        for (int I = 0; I < 4; ++I)
            Bytes.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    }
    void Word(uint16_t Value)
    {
        Bytes.push_back(static_cast<uint8_t>(Value));
        Bytes.push_back(static_cast<uint8_t>(Value >> 8));
    }
    void Zero(size_t Count) { Bytes.insert(Bytes.end(), Count, 0); }
    void Patch(size_t At, uint32_t Value)
    {
        for (int I = 0; I < 4; ++I)
            Bytes[At + I] = static_cast<uint8_t>(Value >> (8 * I));
    }
};

void PutAt(int Handle, const std::vector<uint8_t>& Bytes, int64_t Offset)
{
    // A short or failed write throws, and the benchmark file is not made.
    if (::pwrite(Handle, Bytes.data(), Bytes.size(), Offset) != static_cast<ssize_t>(Bytes.size()))
        throw std::runtime_error("cannot write the benchmark file");
}

// Writes the AVI; without the index it is the same bytes cut before idx1,
// with the RIFF size matching.
void MakeAVI(const std::string& Path, bool WithIndex)
{
    const int Handle = ::open(Path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (Handle < 0)
        throw std::runtime_error("cannot create " + Path);
    TWriter H;
    H.FourCC("RIFF");
    // The RIFF size stays 0 until the end of the file is known; it is patched at the end.
    H.DWord(0);
    H.FourCC("AVI ");
    H.FourCC("LIST");
    // Records where the hdrl LIST's size field sits, so it can be patched after the stream lists.
    const size_t HdrlSize = H.Bytes.size();
    H.DWord(0);
    H.FourCC("hdrl");
    H.FourCC("avih");
    H.DWord(56);
    H.DWord(40000);
    H.Zero(8);
    H.DWord(0x10);
    H.DWord(VideoFrames);
    H.DWord(0);
    H.DWord(2);
    H.DWord(0);
    H.DWord(720);
    H.DWord(576);
    H.Zero(16);
    for (int S = 0; S < 2; ++S) {
        H.FourCC("LIST");
        const size_t StrlSize = H.Bytes.size();
        H.DWord(0);
        H.FourCC("strl");
        H.FourCC("strh");
        H.DWord(56);
        H.FourCC(S == 0 ? "vids" : "auds");
        H.FourCC(S == 0 ? "XVID" : "\0\0\0\0");
        H.Zero(12);
        H.DWord(S == 0 ? 1 : 1);
        H.DWord(S == 0 ? 25 : AudioChunkSize);
        H.DWord(0);
        H.DWord(S == 0 ? VideoFrames : VideoFrames / FramesPerAudioChunk * AudioChunkSize);
        H.Zero(20);
        H.FourCC("strf");
        if (S == 0) {
            H.DWord(40);
            H.DWord(40);
            H.DWord(720);
            H.DWord(576);
            H.Word(1);
            H.Word(24);
            H.FourCC("XVID");
            H.Zero(20);
        } else {
            H.DWord(16);
            H.Word(0x55);
            H.Word(2);
            H.DWord(44100);
            H.DWord(AudioChunkSize);
            H.Word(1);
            H.Word(0);
        }
        // A LIST size counts the bytes after its own size field: the total length minus the
        // field's offset minus 4.
        H.Patch(StrlSize, static_cast<uint32_t>(H.Bytes.size() - StrlSize - 4));
    }
    H.Patch(HdrlSize, static_cast<uint32_t>(H.Bytes.size() - HdrlSize - 4));
    // Movi is the offset of the movi LIST; the chunks start 12 bytes later.
    const int64_t Movi = static_cast<int64_t>(H.Bytes.size());
    H.FourCC("LIST");
    H.DWord(0);
    H.FourCC("movi");

    const uint32_t AudioChunks = VideoFrames / FramesPerAudioChunk;
    // Room is what is left for video payloads after the movi LIST header (12), the idx1 header
    // (8), 16 index bytes per chunk, the 2400 audio chunks with their 8-byte headers, and the
    // 60,000 video chunk headers.
    const int64_t Room = TargetSize - Movi - 12 - 8 - 16 * int64_t(VideoFrames + AudioChunks)
        - int64_t(AudioChunks) * (8 + AudioChunkSize) - 8 * int64_t(VideoFrames);
    // Each video chunk gets an even share of Room, so chunk offsets stay word aligned; with these
    // headers the share comes to 17,230 bytes.
    const uint32_t VideoChunkSize = static_cast<uint32_t>(Room / VideoFrames) & ~1u;

    TWriter Index;
    Index.FourCC("idx1");
    Index.DWord(0);
    int64_t Position = Movi + 12;
    // Writes only the 8-byte chunk header into the file and skips the payload, so the payload
    // areas are left unwritten and the file stays sparse.
    auto AddChunk = [&](const char* Id, uint32_t Size, uint32_t Flags) {
        TWriter Chunk;
        Chunk.FourCC(Id);
        Chunk.DWord(Size);
        PutAt(Handle, Chunk.Bytes, Position);
        Index.FourCC(Id);
        Index.DWord(Flags);
        // Index offsets count from the "movi" FourCC at Movi+8, so the first chunk, at Movi+12, is
        // stored as 4.
        Index.DWord(static_cast<uint32_t>(Position - (Movi + 8)));
        Index.DWord(Size);
        Position += 8 + Size;
    };
    for (uint32_t Frame = 0; Frame < VideoFrames; ++Frame) {
        // An audio chunk goes before every 25th frame, 2400 in all, interleaved with the video
        // chunks.
        if (Frame % FramesPerAudioChunk == 0)
            AddChunk("01wb", AudioChunkSize, 0x10);
        // A key frame every 250 frames, slightly varying sizes.
        AddChunk("00dc", VideoChunkSize - 2 * (Frame % 7), Frame % 250 == 0 ? 0x10 : 0);
    }
    H.Patch(static_cast<size_t>(Movi + 4), static_cast<uint32_t>(Position - Movi - 8));
    // The idx1 size leaves out its 8-byte header: 62,400 entries of 16 bytes make 998,400.
    Index.Patch(4, static_cast<uint32_t>(Index.Bytes.size() - 8));
    if (WithIndex) {
        PutAt(Handle, Index.Bytes, Position);
        Position += static_cast<int64_t>(Index.Bytes.size());
    }
    // The RIFF size is the file length minus its own 8-byte header, so the file without idx1 also
    // has a matching size.
    H.Patch(4, static_cast<uint32_t>(Position - 8));
    // The header buffer is written last, after every size in it has been patched.
    PutAt(Handle, H.Bytes, 0);
    // Sets the length, so the file also runs to the end of the last chunk's unwritten payload.
    if (::ftruncate(Handle, Position) != 0)
        throw std::runtime_error("cannot size " + Path);
    ::close(Handle);
}

struct TBenchFiles {
    // The process id in the names keeps runs that happen at the same time apart.
    std::string Indexed = "/tmp/valmora-bench-" + std::to_string(::getpid()) + "-indexed.avi";
    std::string Unindexed = "/tmp/valmora-bench-" + std::to_string(::getpid()) + "-noidx1.avi";
    TBenchFiles()
    {
        MakeAVI(Indexed, true);
        MakeAVI(Unindexed, false);
    }
    ~TBenchFiles()
    {
        ::unlink(Indexed.c_str());
        ::unlink(Unindexed.c_str());
    }
};

TBenchFiles& Files()
{
    // Built on the first call, so the two files are made once, and removed by the destructor when
    // the program ends.
    static TBenchFiles Instance;
    return Instance;
}

void ParseAndIndex(benchmark::State& State, bool Rebuild, bool SourceGeometry)
{
    const std::string& Path = Rebuild ? Files().Unindexed : Files().Indexed;
    size_t Entries = 0;
    for (auto _ : State) {
        // Each pass opens a new reader, so no cache carries over from one pass to the next.
        TCachedFile Reader(Path);
        // The variant with SourceGeometry rebuilds the reader's cache with these arguments before
        // parsing.
        if (SourceGeometry)
            Reader.RebuidCache(5, 65536);
        TAVIParser Parser(Reader);
        Parser.Parse();
        // Rebuild is true only for the file without idx1, so the index there comes from walking
        // movi.
        Parser.LoadIndex(Rebuild);
        Entries = Parser.Index().size();
        benchmark::DoNotOptimize(Entries);
    }
    State.counters["entries"] = static_cast<double>(Entries);
    // Reports the file's size in MiB, about 1024 for the file with the index.
    State.counters["file_MiB"] = static_cast<double>(TCachedFile(Path).FileSize()) / (1 << 20);
}

// What the media information does with an AVI file: the walk without the index.
void ParseOnly(benchmark::State& State, bool Unindexed)
{
    const std::string& Path = Unindexed ? Files().Unindexed : Files().Indexed;
    for (auto _ : State) {
        TCachedFile Reader(Path);
        TAVIParser Parser(Reader);
        Parser.Parse();
        benchmark::DoNotOptimize(Parser.StreamCount());
    }
}

void BM_ParseOnly(benchmark::State& State) { ParseOnly(State, false); }
void BM_ParseOnlyNoIdx1(benchmark::State& State) { ParseOnly(State, true); }
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseOnlyNoIdx1)->Unit(benchmark::kMicrosecond);

// Three variants: the file's own index, the index rebuilt from movi, and the rebuild with the
// changed cache.
void BM_ParseFullIndex(benchmark::State& State) { ParseAndIndex(State, false, false); }
void BM_ParseRebuildIndex(benchmark::State& State) { ParseAndIndex(State, true, false); }
void BM_ParseRebuildIndexSourceCache(benchmark::State& State) { ParseAndIndex(State, true, true); }

BENCHMARK(BM_ParseFullIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRebuildIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRebuildIndexSourceCache)->Unit(benchmark::kMillisecond);

}  // namespace
