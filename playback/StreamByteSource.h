// The tag reader's bytes taken from one of the program's streams, for the
// media information and the desktop's view of the playing file alike.
#pragma once

#include "MediaInfoTags.h"
#include "Streams.h"

#include <algorithm>

// Reads through a stream that outlives it; a failed read gives 0 bytes.
class TStreamByteSource : public TByteSource {
public:
    explicit TStreamByteSource(TStream& Stream) : FStream(Stream) {}
    size_t ReadAt(int64_t Offset, uint8_t* Buffer, size_t Size) override
    {
        FStream.SetPosition(Offset);
        return static_cast<size_t>(std::max<int64_t>(0, FStream.Read(Buffer, static_cast<int64_t>(Size))));
    }
    int64_t Size() override { return FStream.Size(); }

private:
    TStream& FStream;
};
