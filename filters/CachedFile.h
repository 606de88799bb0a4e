// Random read access to one media file at 64-bit offsets through a few
// read-ahead windows. The AVI parser walks chunk headers with many small
// reads and the AVI source reads each sample once in order; a window that
// starts at the read that missed serves the reads that follow it.
//
// One descriptor is kept open and read with pread: on Linux an open file
// locks nothing, so other readers and writers are not hindered. Every
// operation may be called from several threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TCachedFile {
public:
    explicit TCachedFile(std::string FileName);
    ~TCachedFile();
    TCachedFile(const TCachedFile&) = delete;
    TCachedFile& operator=(const TCachedFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Drops every window and makes Count fresh windows of Size bytes each.
    void RebuidCache(int Count, int Size);

    // Up to Count bytes at Offset; fewer at the end of the file, 0 when the
    // file cannot be read. Reads larger than a window bypass the cache.
    uint32_t Read(void* Destination, uint32_t Count, int64_t Offset);
    // Little-endian values; 0 when fewer bytes than asked could be read.
    uint32_t ReadDWord(int64_t Offset);
    uint16_t ReadWord(int64_t Offset);
    uint8_t ReadByte(int64_t Offset);

    // The file's size; 0 when it cannot be opened or measured.
    int64_t FileSize();
    // Uncached read straight from the file.
    uint32_t DirectRead(void* Destination, uint32_t Count, int64_t Offset);

    // How many times the disk was read (for tests of the window rules).
    uint64_t DiskReads() const { return FDiskReads.load(); }

private:
    struct TCacheBlock {
        uint64_t LastUse = 0;
        int64_t Offset = 0;
        std::unique_ptr<uint8_t[]> Buffer;
        int32_t Valid = 0;
    };

    // The descriptor, opened on first use; -1 when the file cannot be opened
    // (tried again on the next read, as a file may appear later).
    int Handle(const char* Caller);

    const std::string FFileName;
    std::mutex FLock;
    std::vector<TCacheBlock> FBlocks;
    uint64_t FAccessCounter = 0;
    int32_t FBlockSize = 0;

    std::mutex FHandleLock;
    int FHandle = -1;
    std::atomic<uint64_t> FDiskReads{0};
};
