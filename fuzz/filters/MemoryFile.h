// The fuzz input as a file the readers open by path: an in-memory file
// under /proc/self/fd, closed when this goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class TMemoryFile {
public:
    TMemoryFile(const uint8_t* Data, size_t Size) : FHandle(::memfd_create("avi", MFD_CLOEXEC))
    {
        if (FHandle >= 0 && Size > 0 && ::write(FHandle, Data, Size) != static_cast<ssize_t>(Size)) {
            ::close(FHandle);
            FHandle = -1;
        }
    }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;
    ~TMemoryFile()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    bool Valid() const { return FHandle >= 0; }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(FHandle); }

private:
    int FHandle;
};
