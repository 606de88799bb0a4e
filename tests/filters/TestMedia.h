// Test helpers shared by the filter and playback tests: temporary files,
// a RIFF writer for AVI files built byte by byte, media made by GStreamer
// pipelines at test time, and a probe of the largest single allocation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file under the temp folder, removed when the object goes.
class TTempFile {
public:
    explicit TTempFile(std::string_view Suffix = "");
    TTempFile(std::string_view Suffix, const std::vector<uint8_t>& Bytes);
    ~TTempFile();
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;
    const std::string& Path() const { return FPath; }
    void Write(const std::vector<uint8_t>& Bytes) const;
    void Truncate(int64_t Size) const;
    std::vector<uint8_t> ReadAll() const;

private:
    std::string FPath;
};

// Builds RIFF data: chunks and lists are opened, filled and closed; sizes
// are patched when they close and odd chunks get their pad byte.
class TRiffWriter {
public:
    std::vector<uint8_t> Bytes;

    size_t Position() const { return Bytes.size(); }
    TRiffWriter& FourCC(std::string_view Text);
    TRiffWriter& DWord(uint32_t Value);
    TRiffWriter& Word(uint16_t Value);
    TRiffWriter& Raw(std::string_view Data);
    TRiffWriter& Raw(const std::vector<uint8_t>& Data);
    TRiffWriter& Fill(size_t Count, uint8_t Value = 0);

    // Returns the position of the chunk header.
    size_t BeginChunk(std::string_view Id);
    void EndChunk(size_t At, bool Pad = true);
    size_t BeginList(std::string_view Type) { return BeginTyped("LIST", Type); }
    size_t BeginRiff(std::string_view Form) { return BeginTyped("RIFF", Form); }
    void EndList(size_t At) { EndChunk(At, false); }
    // A whole chunk with the given data.
    size_t Chunk(std::string_view Id, std::string_view Data);
    size_t Chunk(std::string_view Id, const std::vector<uint8_t>& Data);
    void PatchDWord(size_t At, uint32_t Value);

private:
    size_t BeginTyped(std::string_view Id, std::string_view Type);
};

// Data of the AVI header chunks.
std::vector<uint8_t> MainHeaderData(uint32_t MicroSecPerFrame, uint32_t TotalFrames, uint32_t Streams,
                                    uint32_t Width, uint32_t Height);
std::vector<uint8_t> StreamHeaderData(std::string_view Type, std::string_view Handler, uint32_t Scale,
                                      uint32_t Rate, uint32_t Length, uint32_t SampleSize = 0);
std::vector<uint8_t> BitmapInfoData(int32_t Width, int32_t Height, std::string_view Compression);
std::vector<uint8_t> WaveFormatData(uint16_t Tag, uint16_t Channels, uint32_t SampleRate, uint32_t AvgBytesPerSec,
                                    uint16_t BlockAlign, uint16_t Bits);
// One 16-byte idx1 entry.
std::vector<uint8_t> IndexEntry(std::string_view Id, uint32_t Flags, uint32_t Offset, uint32_t Length);

// An AVI of uncompressed RGB pictures at 10 per second with an index: each
// picture's top half is Top, the rest Bottom (0xRRGGBB), 24 or 32 bits per
// pixel, rows stored bottom up (a positive height, as most writers do) or
// top down (a negative height, as ffmpeg does); with VideoProperties a
// "vprp" chunk gives the frame's shape, as ffmpeg writes it.
struct TRawPictures {
    int32_t Width = 16;
    int32_t Height = 8;
    uint16_t BitCount = 24;
    bool BottomUp = true;
    uint32_t Top = 0xFF0000;
    uint32_t Bottom = 0x0000FF;
    int Frames = 5;
    bool VideoProperties = false;
};
std::vector<uint8_t> RawPicturesAVI(const TRawPictures& P);

// Runs a gst-launch style pipeline description to its end. Returns an
// empty string on success, otherwise why it failed. Elements is the list
// of factory names the description needs; MissingElement tells the first
// one this system lacks (empty when all exist). MediaPipeline.cpp runs them
// in this process; SpawnedPipeline.cpp hands them to the helper program
// test_media_pipeline, so that tests of GStreamer-free code never link
// GStreamer (it throws std::runtime_error when the helper cannot run).
std::string MissingElement(const std::vector<std::string>& Elements);
std::string RunPipeline(const std::string& Description);

// In a GoogleTest test: skips it when this system lacks one of the named
// GStreamer elements.
#define REQUIRE_ELEMENTS(...)                                                        \
    do {                                                                             \
        const std::string Missing = MissingElement({__VA_ARGS__});                  \
        if (!Missing.empty())                                                        \
            GTEST_SKIP() << "GStreamer element " << Missing << " is not installed"; \
    } while (0)

// The largest single allocation made while a probe is alive.
class TAllocationProbe {
public:
    TAllocationProbe();
    ~TAllocationProbe();
    size_t Largest() const;
};
