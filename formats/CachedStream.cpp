#include "CachedStream.h"

#include <algorithm>
#include <cstring>

TCachedStream::TCachedStream(TStream* Source, int64_t BlockSize, int BlockCount)
    : FSource(Source),
      FBlockSize(std::max<int64_t>(BlockSize, 1)),
      FBlocks(static_cast<size_t>(std::max(BlockCount, 1)))
{
    for (TBlock& Block : FBlocks)
        Block.Data.resize(static_cast<size_t>(FBlockSize));
    FSize = FSource ? FSource->Size() : 0;
}

int64_t TCachedStream::Read(void* Buffer, int64_t Count)
{
    if (Count <= 0 || !FSource)
        return 0;
    if (Count > FBlockSize) {
        FSource->Seek(FPosition, TSeekOrigin::Begin);
        const int64_t Done = FSource->Read(Buffer, Count);
        FPosition = FSource->Position();
        return std::max<int64_t>(Done, 0);
    }
    ++FCounter;
    for (TBlock& Block : FBlocks) {
        if (Block.Start <= FPosition && FPosition + Count <= Block.Start + Block.Valid) {
            std::memcpy(Buffer, Block.Data.data() + (FPosition - Block.Start), static_cast<size_t>(Count));
            Block.LastUse = FCounter;
            FPosition += Count;
            return Count;
        }
    }
    // The first of the least recently used blocks is reloaded at the read
    // position, also when the range merely crosses the end of a cached block.
    TBlock* Victim = &FBlocks[0];
    for (TBlock& Block : FBlocks)
        if (Block.LastUse < Victim->LastUse)
            Victim = &Block;
    Victim->Start = FPosition;
    FSource->Seek(FPosition, TSeekOrigin::Begin);
    Victim->Valid = std::max<int64_t>(FSource->Read(Victim->Data.data(), FBlockSize), 0);
    Victim->LastUse = FCounter;
    const int64_t Done = std::min(Count, Victim->Valid);
    std::memcpy(Buffer, Victim->Data.data(), static_cast<size_t>(Done));
    FPosition += Done;
    return Done;
}

int64_t TCachedStream::Write(const void*, int64_t)
{
    return 0;
}

int64_t TCachedStream::Seek(int64_t Offset, TSeekOrigin Origin)
{
    int64_t Target = Offset;
    bool Overflow = false;
    // From the end the offset is added, as for every other stream, so code
    // written against TStream lands where it means to on a cached stream too.
    if (Origin == TSeekOrigin::Current)
        Overflow = __builtin_add_overflow(FPosition, Offset, &Target);
    else if (Origin == TSeekOrigin::End)
        Overflow = __builtin_add_overflow(FSize, Offset, &Target);
    // An offset too large to add lands on the nearer end.
    if (Overflow)
        Target = Offset > 0 ? FSize : 0;
    FPosition = std::clamp<int64_t>(Target, 0, FSize);
    return FPosition;
}
