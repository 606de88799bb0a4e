/*
 * Implements the byte streams: a memory stream that owns a growable vector, a read-only view over
 * bytes it does not own, and a file stream over a POSIX descriptor, plus a whole-file reader built
 * on the file stream. Both memory streams share ReadBytes and SeekBytes, which work on a size and
 * a position that the caller holds. File reads and writes loop over the system call, retrying
 * after a signal interrupts it, until Count bytes have moved or the call reports end of file or an
 * error.
 */
#include "Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Seeks to the end and back, so the position is unchanged: a 10-byte stream at position 4 returns
// 10 and stays at 4.
int64_t TStream::Size()
{
    const int64_t Saved = Position();
    const int64_t End = Seek(0, TSeekOrigin::End);
    Seek(Saved, TSeekOrigin::Begin);
    return End;
}

bool TStream::WriteText(std::string_view Text)
{
    return Write(Text.data(), static_cast<int64_t>(Text.size())) == static_cast<int64_t>(Text.size());
}

namespace {

// Reading and moving through bytes in memory, owned or viewed alike. The
// position may stand past the end (a write there grows an owned stream),
// never before the start.
int64_t ReadBytes(const uint8_t* Data, int64_t Size, int64_t& Position, void* Buffer, int64_t Count)
{
    // Nothing is copied when the position is at or past the end, or when Count is negative: at
    // position 8 of 10 bytes, a request for 5 copies 2.
    const int64_t N = std::clamp<int64_t>(Count, 0, std::max<int64_t>(Size - Position, 0));
    if (N > 0) {
        std::memcpy(Buffer, Data + Position, static_cast<size_t>(N));
        Position += N;
    }
    return N;
}

int64_t SeekBytes(int64_t Size, int64_t& Position, int64_t Offset, TSeekOrigin Origin)
{
    const int64_t Base = Origin == TSeekOrigin::Current ? Position : Origin == TSeekOrigin::End ? Size : 0;
    // A seek before the start stops at 0; a seek past the end is kept, and Read then returns 0.
    Position = std::max<int64_t>(Base + Offset, 0);
    return Position;
}

}  // namespace

int64_t TMemoryStream::Read(void* Buffer, int64_t Count)
{
    return ReadBytes(FData.data(), Size(), FPosition, Buffer, Count);
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count)
{
    if (Count <= 0)
        return 0;
    // A write past the end first grows the vector to the new end, and resize fills the gap with
    // zero bytes.
    const auto End = static_cast<size_t>(FPosition + Count);
    if (End > FData.size())
        FData.resize(End);
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    return SeekBytes(Size(), FPosition, Offset, Origin);
}

int64_t TMemoryViewStream::Read(void* Buffer, int64_t Count)
{
    return ReadBytes(reinterpret_cast<const uint8_t*>(FBytes.data()), Size(), FPosition, Buffer, Count);
}

int64_t TMemoryViewStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    return SeekBytes(Size(), FPosition, Offset, Origin);
}

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& Path, TFileMode Mode)
{
    int Flags = O_CLOEXEC;
    switch (Mode) {
    case TFileMode::Read: Flags |= O_RDONLY; break;
    case TFileMode::Create: Flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case TFileMode::ReadWrite: Flags |= O_RDWR; break;
    }
    // The mode 0644 only applies when Create makes a new file.
    const int Handle = ::open(Path.c_str(), Flags, 0644);
    if (Handle < 0)
        return nullptr;
    struct stat Info {};
    // A folder can be opened for reading on POSIX, so it is refused here and errno is set to
    // EISDIR.
    if (::fstat(Handle, &Info) != 0 || S_ISDIR(Info.st_mode)) {
        ::close(Handle);
        errno = EISDIR;
        return nullptr;
    }
    return std::unique_ptr<TFileStream>(new TFileStream(Handle));
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count)
{
    int64_t Done = 0;
    auto* Bytes = static_cast<uint8_t*>(Buffer);
    while (Done < Count) {
        const ssize_t N = ::read(FHandle, Bytes + Done, static_cast<size_t>(Count - Done));
        // An interrupted call is retried; end of file or any other error ends the loop with the
        // count moved so far.
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += N;
    }
    return Done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count)
{
    int64_t Done = 0;
    const auto* Bytes = static_cast<const uint8_t*>(Buffer);
    while (Done < Count) {
        const ssize_t N = ::write(FHandle, Bytes + Done, static_cast<size_t>(Count - Done));
        if (N < 0 && errno == EINTR)
            continue;
        if (N <= 0)
            break;
        Done += N;
    }
    return Done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    const int Whence = Origin == TSeekOrigin::Begin ? SEEK_SET : Origin == TSeekOrigin::Current ? SEEK_CUR : SEEK_END;
    const off_t Result = ::lseek(FHandle, static_cast<off_t>(Offset), Whence);
    // A failed seek leaves the descriptor where it was, and that position is returned instead of
    // an error.
    return Result < 0 ? ::lseek(FHandle, 0, SEEK_CUR) : Result;
}

int64_t TFileStream::Size()
{
    struct stat Info {};
    return ::fstat(FHandle, &Info) == 0 ? static_cast<int64_t>(Info.st_size) : 0;
}

bool TFileStream::Truncate(int64_t NewSize)
{
    return ::ftruncate(FHandle, static_cast<off_t>(NewSize)) == 0;
}

bool ReadWholeFile(const std::string& Path, std::vector<uint8_t>& Bytes)
{
    auto File = TFileStream::Open(Path, TFileMode::Read);
    if (!File)
        return false;
    Bytes.clear();
    // Bytes is cleared only after the open succeeds, so a failed open leaves it untouched; the
    // file is then taken in 64 KiB chunks until Read returns 0.
    uint8_t Chunk[65536];
    for (;;) {
        const int64_t N = File->Read(Chunk, sizeof Chunk);
        if (N <= 0)
            break;
        Bytes.insert(Bytes.end(), Chunk, Chunk + N);
    }
    return true;
}
