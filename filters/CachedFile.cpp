/*
 * Serves reads of one file from a set of windows, each holding up to FBlockSize bytes copied from
 * where a read missed. Read looks for a window that holds the whole range, else refills the least
 * recently used one, and reads larger than a window go straight to DirectRead. FLock guards the
 * windows and the access counter, while FHandleLock guards only the descriptor, which is opened
 * lazily. When both locks are held, FLock is taken first. The typed readers build little-endian
 * values from Read.
 */
#include "CachedFile.h"

#include "MultiLog.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Log text such as "Name(16,4096)".
std::string Format2(const char* Name, int64_t A, int64_t B)
{
    return std::string(Name) + "(" + std::to_string(A) + "," + std::to_string(B) + ")";
}

}  // namespace

TCachedFile::TCachedFile(std::string FileName) : FFileName(std::move(FileName))
{
    // Sixteen windows of 4096 bytes: reads of up to 4096 bytes can be cached, and larger ones
    // bypass the windows.
    RebuidCache(16, 4096);
}

TCachedFile::~TCachedFile()
{
    // Frees every window under the lock before the descriptor is closed.
    RebuidCache(0, 0);
    if (FHandle >= 0)
        ::close(FHandle);
}

void TCachedFile::RebuidCache(int Count, int Size)
{
    std::lock_guard Guard(FLock);
    if (LogEnabled())
        LogWrite(Format2("TCachedFile.RebuidCache", Count, Size));
    FBlocks.clear();
    // Negative counts and sizes become zero; with no windows, every Read goes to DirectRead.
    FBlockSize = std::max(Size, 0);
    FBlocks.resize(static_cast<size_t>(std::max(Count, 0)));
    for (TCacheBlock& Block : FBlocks)
        Block.Buffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FBlockSize));
}

int TCachedFile::Handle(const char* Caller)
{
    std::lock_guard Guard(FHandleLock);
    // A failed open leaves -1, so the next call tries to open the file again.
    if (FHandle < 0) {
        FHandle = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (FHandle < 0)
            LogLastError(std::string("TCachedFile.") + Caller + ":CreateFile Failed");
    }
    return FHandle;
}

uint32_t TCachedFile::DirectRead(void* Destination, uint32_t Count, int64_t Offset)
{
    const bool Trace = LogEnabled();
    if (Trace)
        LogWrite(Format2("+TCachedFile.DirectRead", Count, Offset));
    FDiskReads.fetch_add(1);
    uint32_t Result = 0;
    const int File = Handle("DirectRead");
    if (File >= 0) {
        // Rejects offsets whose end would overflow 64 bits, returning 0 without reading.
        if (Offset < 0 || Offset > INT64_MAX - static_cast<int64_t>(Count)) {
            if (Trace)
                LogWrite("TCachedFile.DirectRead:SetFilePointer Failed");
        } else {
            auto* Out = static_cast<uint8_t*>(Destination);
            // pread may return fewer bytes than asked, so this loops until Count is reached, the
            // file ends (0) or an error occurs; an interrupted call is retried.
            while (Result < Count) {
                const ssize_t Got = ::pread(File, Out + Result, Count - Result, static_cast<off_t>(Offset + Result));
                if (Got < 0 && errno == EINTR)
                    continue;
                if (Got < 0) {
                    LogLastError("TCachedFile.DirectRead:ReadFile Failed");
                    // An error discards bytes already read, so the caller sees 0 rather than a
                    // partial count.
                    Result = 0;
                    break;
                }
                if (Got == 0)
                    break;
                Result += static_cast<uint32_t>(Got);
            }
        }
    }
    if (Trace)
        LogWrite(Format2("-TCachedFile.DirectRead", Count, Result));
    return Result;
}

uint32_t TCachedFile::Read(void* Destination, uint32_t Count, int64_t Offset)
{
    if (Count == 0)
        return 0;
    std::lock_guard Guard(FLock);
    // Reads longer than one window, or made with no windows, skip the cache.
    if (Count > static_cast<uint32_t>(FBlockSize) || FBlocks.empty() || Offset < 0
        || Offset > INT64_MAX - static_cast<int64_t>(Count))
        return DirectRead(Destination, Count, Offset);

    ++FAccessCounter;
    const int64_t End = Offset + static_cast<int64_t>(Count);
    for (TCacheBlock& Block : FBlocks) {
        // A hit needs the whole range inside one window's valid bytes, so a window with Valid 0
        // never matches. Example: a window at 10000 holding 4096 bytes serves a 4-byte read at
        // 14092 but not at 14094.
        if (Block.Offset <= Offset && Offset < Block.Offset + Block.Valid && End <= Block.Offset + Block.Valid) {
            std::memcpy(Destination, Block.Buffer.get() + (Offset - Block.Offset), Count);
            Block.LastUse = FAccessCounter;
            return Count;
        }
    }

    // The least recently used window is refilled from the missed offset;
    // never-used windows (0) fill in order.
    TCacheBlock* Victim = &FBlocks.front();
    // Strict less-than keeps the first of equal LastUse values, so among ties the earliest window
    // is refilled.
    for (TCacheBlock& Block : FBlocks)
        if (Block.LastUse < Victim->LastUse)
            Victim = &Block;
    Victim->Offset = Offset;
    // Valid is what the disk returned: short near the end of the file and 0 on failure, so the
    // copy below may return fewer bytes than asked.
    Victim->Valid = static_cast<int32_t>(DirectRead(Victim->Buffer.get(), static_cast<uint32_t>(FBlockSize), Offset));
    Victim->LastUse = FAccessCounter;
    const uint32_t Copied = std::min(Count, static_cast<uint32_t>(Victim->Valid));
    std::memcpy(Destination, Victim->Buffer.get(), Copied);
    return Copied;
}

uint32_t TCachedFile::ReadDWord(int64_t Offset)
{
    uint8_t B[4];
    if (Read(B, 4, Offset) < 4)
        return 0;
    // B[3] is widened before the shift so its top bit does not land in an int's sign. A result of
    // 0 can also mean a short read.
    return B[0] | (B[1] << 8) | (B[2] << 16) | (static_cast<uint32_t>(B[3]) << 24);
}

uint16_t TCachedFile::ReadWord(int64_t Offset)
{
    uint8_t B[2];
    if (Read(B, 2, Offset) < 2)
        return 0;
    return static_cast<uint16_t>(B[0] | (B[1] << 8));
}

uint8_t TCachedFile::ReadByte(int64_t Offset)
{
    uint8_t B = 0;
    if (Read(&B, 1, Offset) < 1)
        return 0;
    return B;
}

int64_t TCachedFile::FileSize()
{
    std::lock_guard Guard(FLock);
    const bool Trace = LogEnabled();
    if (Trace)
        LogWrite("+TCachedFile.FileSize");
    int64_t Size = 0;
    const int File = Handle("FileSize");
    if (File >= 0) {
        struct stat Info {};
        // fstat reports the current size, so growth of the file shows on the next call.
        if (::fstat(File, &Info) == 0)
            Size = static_cast<int64_t>(Info.st_size);
        else
            LogLastError("TCachedFile.FileSize:GetFileSize Failed");
    }
    if (Trace)
        LogWrite("-TCachedFile.FileSize(" + std::to_string(Size) + ")");
    return Size;
}
