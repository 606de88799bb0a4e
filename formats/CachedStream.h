// A read-only stream that keeps a few blocks of its source in memory, so
// that byte-wise readers (the skin description) and the many small reads of
// the archive scan become block reads of the source.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <vector>

class TCachedStream : public TStream {
public:
    // Source is not owned and must outlive this stream; its size is taken
    // now and must not change while it is wrapped.
    TCachedStream(TStream* Source, int64_t BlockSize, int BlockCount);

    // Reads larger than one block go straight to the source; others are
    // served from a cached block holding the whole range, or from the least
    // recently used block reloaded at the current position.
    int64_t Read(void* Buffer, int64_t Count) override;
    // Read-only: writes nothing.
    int64_t Write(const void* Buffer, int64_t Count) override;
    // Moves within 0..Size only and never touches the source. From the end,
    // Clamped to 0 .. Size; never touches the source.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t Size() override { return FSize; }

    struct TBlock {
        int64_t LastUse = 0;
        int64_t Start = 0;  // source position of the first byte
        int64_t Valid = 0;  // bytes read into Data
        std::vector<uint8_t> Data;
    };
    // Cache state, for tests of the replacement rule.
    const std::vector<TBlock>& Blocks() const { return FBlocks; }
    int64_t BlockSize() const { return FBlockSize; }

private:
    TStream* FSource;
    int64_t FBlockSize;
    std::vector<TBlock> FBlocks;
    int64_t FCounter = 0;
    int64_t FPosition = 0;
    int64_t FSize = 0;
};
