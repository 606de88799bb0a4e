/*
 * Implements the test helpers declared in TestMedia.h: temporary files, a little-endian RIFF byte
 * builder, AVI header payloads built with it, a whole AVI of uncompressed pictures, and a global
 * allocator that records the largest request. BeginChunk, BeginList and BeginRiff write a zero
 * size and return the header's offset. EndChunk or EndList at that offset later patches the real
 * size, so opens and closes must nest. The allocation probe shares two atomics with the replaced
 * operator new, through which every new in the test program passes.
 */
#include "TestMedia.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

TTempFile::TTempFile(std::string_view Suffix)
{
    // mkstemps replaces the six X's and keeps the last Suffix.size() characters, so the suffix
    // stays at the end of the name.
    std::string Pattern = "/tmp/valmora-test-XXXXXX" + std::string(Suffix);
    const int Handle = ::mkstemps(Pattern.data(), static_cast<int>(Suffix.size()));
    if (Handle < 0)
        throw std::runtime_error("cannot create a temporary file");
    ::close(Handle);
    // The descriptor is closed at once; later calls reopen the file by path, and the file stays on
    // disk until the destructor unlinks it.
    FPath = Pattern;
}

TTempFile::TTempFile(std::string_view Suffix, const std::vector<uint8_t>& Bytes) : TTempFile(Suffix)
{
    Write(Bytes);
}

TTempFile::~TTempFile() { ::unlink(FPath.c_str()); }

void TTempFile::Write(const std::vector<uint8_t>& Bytes) const
{
    // "wb" truncates, so each Write replaces the whole content; an empty vector leaves an empty
    // file.
    FILE* File = std::fopen(FPath.c_str(), "wb");
    if (!File)
        throw std::runtime_error("cannot write " + FPath);
    if (!Bytes.empty())
        std::fwrite(Bytes.data(), 1, Bytes.size(), File);
    std::fclose(File);
}

void TTempFile::Truncate(int64_t Size) const
{
    // truncate can shorten the file or lengthen it with zero bytes.
    if (::truncate(FPath.c_str(), Size) != 0)
        throw std::runtime_error("cannot truncate " + FPath);
}

std::vector<uint8_t> TTempFile::ReadAll() const
{
    std::vector<uint8_t> Bytes;
    FILE* File = std::fopen(FPath.c_str(), "rb");
    // A file that cannot be opened reads as empty instead of throwing.
    if (!File)
        return Bytes;
    uint8_t Buffer[65536];
    size_t Got;
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
        Bytes.insert(Bytes.end(), Buffer, Buffer + Got);
    std::fclose(File);
    return Bytes;
}

TRiffWriter& TRiffWriter::FourCC(std::string_view Text)
{
    for (size_t I = 0; I < 4; ++I)
        Bytes.push_back(I < Text.size() ? static_cast<uint8_t>(Text[I]) : ' ');
    return *this;
}

TRiffWriter& TRiffWriter::DWord(uint32_t Value)
{
    // Little-endian: 0x12345678 appends 78 56 34 12.
    for (int I = 0; I < 4; ++I)
        Bytes.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    return *this;
}

TRiffWriter& TRiffWriter::Word(uint16_t Value)
{
    Bytes.push_back(static_cast<uint8_t>(Value));
    Bytes.push_back(static_cast<uint8_t>(Value >> 8));
    return *this;
}

TRiffWriter& TRiffWriter::Raw(std::string_view Data)
{
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    return *this;
}

TRiffWriter& TRiffWriter::Raw(const std::vector<uint8_t>& Data)
{
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    return *this;
}

TRiffWriter& TRiffWriter::Fill(size_t Count, uint8_t Value)
{
    Bytes.insert(Bytes.end(), Count, Value);
    return *this;
}

size_t TRiffWriter::BeginChunk(std::string_view Id)
{
    const size_t At = Position();
    // The size is zero for now; EndChunk patches it at At + 4.
    FourCC(Id).DWord(0);
    return At;
}

size_t TRiffWriter::BeginTyped(std::string_view Id, std::string_view Type)
{
    const size_t At = BeginChunk(Id);
    FourCC(Type);
    return At;
}

void TRiffWriter::EndChunk(size_t At, bool Pad)
{
    // The size leaves out the 8-byte id and size header but counts a list's 4-byte type. The pad
    // byte is appended after patching: a 3-byte chunk records 3 and takes 12 bytes.
    const uint32_t Size = static_cast<uint32_t>(Position() - At - 8);
    PatchDWord(At + 4, Size);
    if (Pad && (Size & 1))
        Bytes.push_back(0);
}

size_t TRiffWriter::Chunk(std::string_view Id, std::string_view Data)
{
    const size_t At = BeginChunk(Id);
    Raw(Data);
    EndChunk(At);
    return At;
}

size_t TRiffWriter::Chunk(std::string_view Id, const std::vector<uint8_t>& Data)
{
    const size_t At = BeginChunk(Id);
    Raw(Data);
    EndChunk(At);
    return At;
}

void TRiffWriter::PatchDWord(size_t At, uint32_t Value)
{
    // At + 4 must not pass the end of Bytes.
    for (int I = 0; I < 4; ++I)
        Bytes[At + I] = static_cast<uint8_t>(Value >> (8 * I));
}

std::vector<uint8_t> MainHeaderData(uint32_t MicroSecPerFrame, uint32_t TotalFrames, uint32_t Streams,
                                    uint32_t Width, uint32_t Height)
{
    TRiffWriter W;
    // Ten dwords and then 16 zero bytes, 56 bytes in all.
    W.DWord(MicroSecPerFrame).DWord(0).DWord(0).DWord(0x10).DWord(TotalFrames).DWord(0).DWord(Streams)
        .DWord(0).DWord(Width).DWord(Height).Fill(16);
    return W.Bytes;
}

std::vector<uint8_t> StreamHeaderData(std::string_view Type, std::string_view Handler, uint32_t Scale,
                                      uint32_t Rate, uint32_t Length, uint32_t SampleSize)
{
    TRiffWriter W;
    // 56 bytes in all. Rate / Scale is the stream's rate, so the Scale 1 and Rate 10 used by
    // RawPicturesAVI give 10 per second.
    W.FourCC(Type).FourCC(Handler).DWord(0).Word(0).Word(0).DWord(0).DWord(Scale).DWord(Rate).DWord(0)
        .DWord(Length).DWord(0).DWord(0xFFFFFFFF).DWord(SampleSize).Word(0).Word(0).Word(0).Word(0);
    return W.Bytes;
}

std::vector<uint8_t> BitmapInfoData(int32_t Width, int32_t Height, std::string_view Compression)
{
    TRiffWriter W;
    // A negative height keeps its two's-complement bits through the cast. The bit count is fixed
    // at 24, and RawPicturesAVI overwrites it when it needs another depth.
    W.DWord(40).DWord(static_cast<uint32_t>(Width)).DWord(static_cast<uint32_t>(Height)).Word(1).Word(24);
    // An empty compression writes 0, which means uncompressed RGB; any other text writes its
    // four-character code. The result is 40 bytes, matching the first dword.
    if (Compression.empty())
        W.DWord(0);
    else
        W.FourCC(Compression);
    W.DWord(0).DWord(0).DWord(0).DWord(0).DWord(0);
    return W.Bytes;
}

std::vector<uint8_t> WaveFormatData(uint16_t Tag, uint16_t Channels, uint32_t SampleRate, uint32_t AvgBytesPerSec,
                                    uint16_t BlockAlign, uint16_t Bits)
{
    TRiffWriter W;
    W.Word(Tag).Word(Channels).DWord(SampleRate).DWord(AvgBytesPerSec).Word(BlockAlign).Word(Bits);
    return W.Bytes;
}

std::vector<uint8_t> IndexEntry(std::string_view Id, uint32_t Flags, uint32_t Offset, uint32_t Length)
{
    TRiffWriter W;
    W.FourCC(Id).DWord(Flags).DWord(Offset).DWord(Length);
    return W.Bytes;
}

std::vector<uint8_t> RawPicturesAVI(const TRawPictures& P)
{
    // Rows are padded to whole 32-bit words. Width 16 at 24 bits gives (384 + 31) / 32 * 4 = 48
    // bytes; width 6 gives 20.
    const uint32_t Stride = (static_cast<uint32_t>(P.Width) * P.BitCount + 31) / 32 * 4;
    std::vector<uint8_t> Picture(static_cast<size_t>(Stride) * P.Height, 0);
    for (int32_t Row = 0; Row < P.Height; ++Row) {
        // Rows with Row < Height / 2 take Top; with an odd height the middle row goes to Bottom.
        const uint32_t Colour = Row < P.Height / 2 ? P.Top : P.Bottom;
        // Row counts from the top of the picture; bottom-up storage keeps it at Height - 1 - Row.
        const int32_t Stored = P.BottomUp ? P.Height - 1 - Row : Row;
        uint8_t* Line = Picture.data() + static_cast<size_t>(Stored) * Stride;
        for (int32_t X = 0; X < P.Width; ++X) {
            // Only three bytes per pixel are set; the fourth byte of a 32-bit pixel stays zero.
            uint8_t* Pixel = Line + static_cast<size_t>(X) * (P.BitCount / 8);
            Pixel[0] = static_cast<uint8_t>(Colour);  // blue, green, red
            Pixel[1] = static_cast<uint8_t>(Colour >> 8);
            Pixel[2] = static_cast<uint8_t>(Colour >> 16);
        }
    }
    TRiffWriter W;
    const size_t Riff = W.BeginRiff("AVI ");
    const size_t Hdrl = W.BeginList("hdrl");
    W.Chunk("avih", MainHeaderData(100000, static_cast<uint32_t>(P.Frames), 1, P.Width, P.Height));
    const size_t Strl = W.BeginList("strl");
    // The length 4 is given so the handler holds four zero bytes; the bare literal would make an
    // empty view.
    W.Chunk("strh", StreamHeaderData("vids", std::string_view("\0\0\0\0", 4), 1, 10, static_cast<uint32_t>(P.Frames)));
    std::vector<uint8_t> Format = BitmapInfoData(P.Width, P.BottomUp ? P.Height : -P.Height, "");
    // In the 40-byte layout, byte 14 is the low byte of the bit count and bytes 20 to 23 hold the
    // image size.
    Format[14] = static_cast<uint8_t>(P.BitCount);
    const uint32_t ImageSize = static_cast<uint32_t>(Picture.size());
    for (int I = 0; I < 4; ++I)
        Format[20 + I] = static_cast<uint8_t>(ImageSize >> (8 * I));
    W.Chunk("strf", Format);
    if (P.VideoProperties) {
        // Format, standard, refresh rate, total width and height, frame
        // aspect (width : height), frame size, one field: its sizes and
        // offsets.
        const uint32_t W32 = static_cast<uint32_t>(P.Width), H32 = static_cast<uint32_t>(P.Height);
        TRiffWriter V;
        // (W32 << 16) | H32 packs the aspect into two 16-bit halves: 16 by 8 gives 0x00100008.
        V.DWord(0).DWord(0).DWord(10).DWord(W32).DWord(H32).DWord((W32 << 16) | H32).DWord(W32).DWord(H32).DWord(1);
        V.DWord(H32).DWord(W32).DWord(H32).DWord(W32).DWord(0).DWord(0).DWord(0).DWord(0);
        W.Chunk("vprp", V.Bytes);
    }
    // Lists close innermost first, so each size covers the chunks nested in it.
    W.EndList(Strl);
    W.EndList(Hdrl);
    const size_t Movi = W.BeginList("movi");
    std::vector<size_t> Chunks;
    for (int N = 0; N < P.Frames; ++N)
        Chunks.push_back(W.Chunk("00db", Picture));
    W.EndList(Movi);
    const size_t Idx1 = W.BeginChunk("idx1");
    for (size_t At : Chunks)
        W.Raw(IndexEntry("00db", 0x10, static_cast<uint32_t>(At - (Movi + 8)), ImageSize));
    W.EndChunk(Idx1);
    // The RIFF size is patched last, after idx1, and gets no pad byte.
    W.EndChunk(Riff, false);
    return W.Bytes;
}

// The probe replaces the global allocator of the test program: it records
// the largest single request while a probe is alive.
namespace {
// The number of live probes; recording goes on until the last one is destroyed.
std::atomic<int> ProbeDepth{0};
std::atomic<size_t> LargestRequest{0};

void* Allocate(size_t Size)
{
    if (ProbeDepth.load(std::memory_order_relaxed) > 0) {
        size_t Seen = LargestRequest.load(std::memory_order_relaxed);
        // Raises the maximum without losing a larger value stored by another thread. A failed
        // exchange reloads Seen, and the loop retries only while Size is still larger.
        while (Size > Seen && !LargestRequest.compare_exchange_weak(Seen, Size)) {
        }
    }
    // A zero-byte request asks malloc for 1 byte so that a non-null pointer comes back. Failure
    // throws bad_alloc, as operator new must.
    if (void* Block = std::malloc(Size ? Size : 1))
        return Block;
    throw std::bad_alloc();
}
}  // namespace

TAllocationProbe::TAllocationProbe()
{
    // Every new probe resets the maximum, even one nested inside another.
    LargestRequest = 0;
    ++ProbeDepth;
}
TAllocationProbe::~TAllocationProbe() { --ProbeDepth; }
size_t TAllocationProbe::Largest() const { return LargestRequest.load(); }

// Every scalar and array new and delete in the test program passes through here. The sized deletes
// ignore the size because free does not need it.
void* operator new(size_t Size) { return Allocate(Size); }
void* operator new[](size_t Size) { return Allocate(Size); }
void operator delete(void* Block) noexcept { std::free(Block); }
void operator delete[](void* Block) noexcept { std::free(Block); }
void operator delete(void* Block, size_t) noexcept { std::free(Block); }
void operator delete[](void* Block, size_t) noexcept { std::free(Block); }
