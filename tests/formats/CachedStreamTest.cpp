/*
 * Tests TCachedStream, a block cache over another TStream. The source is a memory stream wrapped
 * so that every read reaching it is logged with its position and count. The tests check which
 * block is reloaded when the cache is full, and how reads that cross a block end or exceed a block
 * reach the source. They also cover short reads and a refused write at the end, and seek clamping
 * for each origin. A last test checks that byte-by-byte reading returns the source unchanged for
 * several block sizes. Blocks() exposes each block's Start and Valid count.
 */
#include "CachedStream.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// A memory stream that records every read made of it.
class TRecordingStream : public TMemoryStream {
public:
    explicit TRecordingStream(std::string_view Bytes) : TMemoryStream(Bytes) {}
    int64_t Read(void* Buffer, int64_t Count) override
    {
        // Position() is taken before the read, so each entry records where the read began.
        Reads.push_back({Position(), Count});
        return TMemoryStream::Read(Buffer, Count);
    }
    std::vector<std::pair<int64_t, int64_t>> Reads;  // position, count
};

std::string Digits(size_t Length)
{
    std::string Text(Length, '0');
    for (size_t I = 0; I < Length; ++I)
        Text[I] = static_cast<char>('0' + I % 10);
    return Text;
}

std::string ReadText(TStream& Stream, int64_t Count)
{
    std::string Text(static_cast<size_t>(Count), '\0');
    // Cut to the count actually read, so a short read at the end gives a shorter string.
    Text.resize(static_cast<size_t>(Stream.Read(Text.data(), Count)));
    return Text;
}

TEST(CachedStream, LeastRecentlyUsedBlockIsReloaded)
{
    TRecordingStream Source(Digits(64));
    // Blocks of 4 bytes, two of them; in these tests a miss loads a block starting at the read
    // position.
    TCachedStream Cached(&Source, 4, 2);
    // Equal stamps at the start: the lowest index goes first.
    EXPECT_EQ(ReadText(Cached, 2), "01");
    EXPECT_EQ(Cached.Blocks()[0].Start, 0);
    Cached.Seek(8, TSeekOrigin::Begin);
    EXPECT_EQ(ReadText(Cached, 2), "89");
    EXPECT_EQ(Cached.Blocks()[1].Start, 8);
    // A hit on block 0 makes block 1 the least recently used.
    Cached.Seek(1, TSeekOrigin::Begin);
    EXPECT_EQ(ReadText(Cached, 3), "123");
    // Still two source reads: bytes 1 to 3 came from block 0, which holds 0 to 3.
    EXPECT_EQ(Source.Reads.size(), 2u);
    Cached.Seek(20, TSeekOrigin::Begin);
    EXPECT_EQ(ReadText(Cached, 1), "0");
    // Block 0, the more recently used, stays, and block 1 is replaced by the load at 20.
    EXPECT_EQ(Cached.Blocks()[0].Start, 0);
    EXPECT_EQ(Cached.Blocks()[1].Start, 20);
    EXPECT_EQ(Source.Reads.back(), (std::pair<int64_t, int64_t>{20, 4}));
}

TEST(CachedStream, ReadCrossingABlockEndReloadsAtThePosition)
{
    TRecordingStream Source(Digits(64));
    TCachedStream Cached(&Source, 4, 2);
    ReadText(Cached, 1);  // block 0 holds 0..3
    Cached.Seek(2, TSeekOrigin::Begin);
    // Bytes 2 to 5 cross the end of block 0, so a new block loads at 2 into the free slot 1.
    EXPECT_EQ(ReadText(Cached, 4), "2345");
    EXPECT_EQ(Cached.Blocks()[1].Start, 2);
    EXPECT_EQ(Cached.Position(), 6);
}

TEST(CachedStream, ReadsLargerThanABlockBypassTheCache)
{
    TRecordingStream Source(Digits(64));
    TCachedStream Cached(&Source, 4, 2);
    Cached.Seek(10, TSeekOrigin::Begin);
    // Five bytes exceed the block size of four, so they are read straight from the source at 10
    // and no block is filled.
    EXPECT_EQ(ReadText(Cached, 5), "01234");
    EXPECT_EQ(Cached.Position(), 15);
    ASSERT_EQ(Source.Reads.size(), 1u);
    EXPECT_EQ(Source.Reads[0], (std::pair<int64_t, int64_t>{10, 5}));
    for (const auto& Block : Cached.Blocks())
        EXPECT_EQ(Block.Valid, 0);
    // A bypass read at the end returns what is there.
    Cached.Seek(60, TSeekOrigin::Begin);
    // From 60 only 4 of the 64 bytes remain.
    EXPECT_EQ(ReadText(Cached, 10), "0123");
    EXPECT_EQ(Cached.Position(), 64);
}

TEST(CachedStream, ShortReadsAtTheEnd)
{
    TRecordingStream Source(Digits(10));
    TCachedStream Cached(&Source, 4, 2);
    Cached.Seek(8, TSeekOrigin::Begin);
    // From 8 only 2 of the 10 bytes remain; the next read gives nothing and the position stays at
    // the end.
    EXPECT_EQ(ReadText(Cached, 4), "89");
    EXPECT_EQ(ReadText(Cached, 1), "");
    EXPECT_EQ(Cached.Position(), 10);
    EXPECT_EQ(Cached.Write("x", 1), 0);
    // The write returned 0 and the source kept its size.
    EXPECT_EQ(Source.Data().size(), 10u);
}

struct TSeekCase {
    int64_t Start;
    int64_t Offset;
    TSeekOrigin Origin;
    int64_t Expected;
};

// GoogleTest finds this through argument-dependent lookup and uses it to print the parameter in
// failure messages.
void PrintTo(const TSeekCase& Case, std::ostream* Out)
{
    *Out << "from " << Case.Start << " seek " << Case.Offset << " origin " << static_cast<int>(Case.Origin);
}

class CachedStreamSeek : public ::testing::TestWithParam<TSeekCase> {};

TEST_P(CachedStreamSeek, ClampsToTheStream)
{
    TMemoryStream Source(Digits(100));
    TCachedStream Cached(&Source, 16, 2);
    Cached.Seek(GetParam().Start, TSeekOrigin::Begin);
    // Seek returns the clamped position, and the test expects it to match Position().
    EXPECT_EQ(Cached.Seek(GetParam().Offset, GetParam().Origin), GetParam().Expected);
    EXPECT_EQ(Cached.Position(), GetParam().Expected);
    // A seek moves only the cache's position; with no read, the source stays at 0.
    EXPECT_EQ(Source.Position(), 0);  // the source is not touched
}

// Huge and -Huge - 1 check that adding an offset to the current position or the end clamps instead
// of overflowing: 50 + Huge gives 100.
constexpr int64_t Huge = std::numeric_limits<int64_t>::max();

INSTANTIATE_TEST_SUITE_P(Origins, CachedStreamSeek, ::testing::Values(
    TSeekCase{0, 40, TSeekOrigin::Begin, 40},
    TSeekCase{0, 140, TSeekOrigin::Begin, 100},
    TSeekCase{0, -5, TSeekOrigin::Begin, 0},
    TSeekCase{50, 10, TSeekOrigin::Current, 60},
    TSeekCase{50, -60, TSeekOrigin::Current, 0},
    TSeekCase{50, 60, TSeekOrigin::Current, 100},
    TSeekCase{50, Huge, TSeekOrigin::Current, 100},
    TSeekCase{50, -Huge - 1, TSeekOrigin::Current, 0},
    TSeekCase{0, -30, TSeekOrigin::End, 70},  // negative offsets count back from the end
    TSeekCase{0, 30, TSeekOrigin::End, 100},
    TSeekCase{0, -130, TSeekOrigin::End, 0},
    TSeekCase{0, -Huge - 1, TSeekOrigin::End, 0},
    TSeekCase{0, Huge, TSeekOrigin::End, 100}));

TEST(CachedStream, ByteWiseReadingGivesTheSourceBytes)
{
    std::string Bytes(10000, '\0');
    std::iota(Bytes.begin(), Bytes.end(), 0);
    // Sizes 1 and 7 force many reloads on odd boundaries; 16384 exceeds the whole 10000-byte
    // source.
    for (int64_t BlockSize : {1, 7, 4096, 16384}) {
        TMemoryStream Source{std::string_view(Bytes)};
        TCachedStream Cached(&Source, BlockSize, 3);
        std::string Copy;
        char C;
        // Reads one byte at a time until Read gives anything other than 1, which ends the copy at
        // the source's end.
        while (Cached.Read(&C, 1) == 1)
            Copy.push_back(C);
        EXPECT_EQ(Copy, Bytes) << BlockSize;
    }
}

}  // namespace
