#include "CachedFile.h"
#include "MultiLog.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

uint32_t GetLE32ForTest(const std::vector<uint8_t>& Data, size_t At)
{
    return Data[At] | (Data[At + 1] << 8) | (Data[At + 2] << 16) | (uint32_t(Data[At + 3]) << 24);
}

std::vector<uint8_t> Pattern(size_t Size)
{
    std::vector<uint8_t> Bytes(Size);
    for (size_t I = 0; I < Size; ++I)
        Bytes[I] = static_cast<uint8_t>((I * 7 + I / 251) & 0xFF);
    return Bytes;
}

class CachedFileTest : public ::testing::Test {
protected:
    std::vector<uint8_t> Data = Pattern(1 << 20);
    TTempFile File{".bin", Data};
};

TEST_F(CachedFileTest, ZeroByteReadDeliversNothing)
{
    TCachedFile Reader(File.Path());
    uint8_t Byte = 0xAA;
    EXPECT_EQ(Reader.Read(&Byte, 0, 10), 0u);
    EXPECT_EQ(Byte, 0xAA);
}

TEST_F(CachedFileTest, WholeWindowReadIsCachedAndHitAgain)
{
    TCachedFile Reader(File.Path());
    std::vector<uint8_t> Buffer(4096);
    ASSERT_EQ(Reader.Read(Buffer.data(), 4096, 0), 4096u);
    EXPECT_EQ(Reader.DiskReads(), 1u);
    ASSERT_EQ(Reader.Read(Buffer.data(), 4096, 0), 4096u);
    EXPECT_EQ(Reader.DiskReads(), 1u);
    EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.end(), Data.begin()));
    // Small reads inside the window are hits too.
    EXPECT_EQ(Reader.ReadDWord(100), GetLE32ForTest(Data, 100));
    EXPECT_EQ(Reader.DiskReads(), 1u);
}

TEST_F(CachedFileTest, SeventeenthWindowEvictsTheFirstFilled)
{
    TCachedFile Reader(File.Path());
    uint8_t Byte;
    for (int I = 0; I < 16; ++I)
        Reader.Read(&Byte, 1, I * 50000);
    EXPECT_EQ(Reader.DiskReads(), 16u);
    Reader.Read(&Byte, 1, 16 * 50000);
    EXPECT_EQ(Reader.DiskReads(), 17u);
    // The second window filled is still there; the first is gone.
    Reader.Read(&Byte, 1, 1 * 50000);
    EXPECT_EQ(Reader.DiskReads(), 17u);
    Reader.Read(&Byte, 1, 0);
    EXPECT_EQ(Reader.DiskReads(), 18u);
    EXPECT_EQ(Byte, Data[0]);
}

TEST_F(CachedFileTest, ReadPastAWindowsEndLoadsANewWindowAtTheOffset)
{
    TCachedFile Reader(File.Path());
    uint8_t Buffer[16];
    Reader.Read(Buffer, 16, 0);  // window [0, 4096)
    ASSERT_EQ(Reader.Read(Buffer, 16, 4090), 16u);
    EXPECT_EQ(Reader.DiskReads(), 2u);
    EXPECT_TRUE(std::equal(Buffer, Buffer + 16, Data.begin() + 4090));
    // The new window starts at 4090, so 8180 is inside it.
    Reader.Read(Buffer, 16, 8000);
    EXPECT_EQ(Reader.DiskReads(), 2u);
    EXPECT_TRUE(std::equal(Buffer, Buffer + 16, Data.begin() + 8000));
}

TEST_F(CachedFileTest, ReadsAtTheEndDeliverOnlyWhatExists)
{
    TCachedFile Reader(File.Path());
    const int64_t Size = static_cast<int64_t>(Data.size());
    uint8_t Buffer[100];
    EXPECT_EQ(Reader.FileSize(), Size);
    EXPECT_EQ(Reader.Read(Buffer, 100, Size - 10), 10u);
    EXPECT_TRUE(std::equal(Buffer, Buffer + 10, Data.end() - 10));
    EXPECT_EQ(Reader.Read(Buffer, 100, Size), 0u);
    EXPECT_EQ(Reader.Read(Buffer, 100, Size + 100000), 0u);
    EXPECT_EQ(Reader.ReadDWord(Size - 2), 0u);
    EXPECT_EQ(Reader.ReadWord(Size - 2), static_cast<uint16_t>(Data[Size - 2] | (Data[Size - 1] << 8)));
    EXPECT_EQ(Reader.ReadWord(Size - 1), 0u);
    EXPECT_EQ(Reader.ReadByte(Size - 1), Data[Size - 1]);
    EXPECT_EQ(Reader.ReadByte(Size), 0u);
    EXPECT_EQ(Reader.Read(Buffer, 4, -4), 0u);
    EXPECT_EQ(Reader.Read(Buffer, 4, INT64_MAX - 1), 0u);
}

TEST_F(CachedFileTest, LargeReadsBypassTheCache)
{
    TCachedFile Reader(File.Path());
    std::vector<uint8_t> Buffer(5000);
    ASSERT_EQ(Reader.Read(Buffer.data(), 5000, 12345), 5000u);
    ASSERT_EQ(Reader.Read(Buffer.data(), 5000, 12345), 5000u);
    EXPECT_EQ(Reader.DiskReads(), 2u);
    EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.end(), Data.begin() + 12345));

    Reader.RebuidCache(5, 65536);
    Buffer.resize(65536);
    ASSERT_EQ(Reader.Read(Buffer.data(), 65536, 100), 65536u);
    ASSERT_EQ(Reader.Read(Buffer.data(), 65536, 100), 65536u);
    EXPECT_EQ(Reader.DiskReads(), 3u);
    EXPECT_TRUE(std::equal(Buffer.begin(), Buffer.end(), Data.begin() + 100));
}

TEST(CachedFile, MissingFileReadsNothingUntilItAppears)
{
    const std::string Path = "/tmp/valmora-test-missing-" + std::to_string(::getpid());
    TCachedFile Reader(Path);
    uint8_t Buffer[8];
    EXPECT_EQ(Reader.Read(Buffer, 8, 0), 0u);
    EXPECT_EQ(Reader.FileSize(), 0);
    EXPECT_EQ(Reader.ReadDWord(0), 0u);
    {
        std::ofstream Out(Path, std::ios::binary);
        Out << "ABCDEFGH";
    }
    EXPECT_EQ(Reader.FileSize(), 8);
    EXPECT_EQ(Reader.DirectRead(Buffer, 8, 0), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), 8), "ABCDEFGH");
    ::unlink(Path.c_str());
}

TEST_F(CachedFileTest, OthersMayWriteWhileTheReaderHoldsTheFile)
{
    TCachedFile Reader(File.Path());
    uint8_t Byte = 0;
    Reader.Read(&Byte, 1, 10);
    {
        std::fstream Out(File.Path(), std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(Out.good());
        Out.seekp(10);
        Out.put(static_cast<char>(Data[10] ^ 0xFF));
    }
    // A window keeps its old bytes; an uncached read sees the new ones.
    Reader.Read(&Byte, 1, 10);
    EXPECT_EQ(Byte, Data[10]);
    Reader.DirectRead(&Byte, 1, 10);
    EXPECT_EQ(Byte, static_cast<uint8_t>(Data[10] ^ 0xFF));
}

TEST_F(CachedFileTest, ConcurrentRandomReadsDeliverTheFilesBytes)
{
    TCachedFile Reader(File.Path());
    std::atomic<int> Wrong{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 4; ++T) {
        Threads.emplace_back([&, T] {
            std::mt19937 Random(T + 1);
            std::vector<uint8_t> Buffer(6000);
            for (int I = 0; I < 3000; ++I) {
                const uint32_t Count = Random() % 6000;
                const int64_t Offset = Random() % (Data.size() + 100);
                const uint32_t Got = Reader.Read(Buffer.data(), Count, Offset);
                const uint64_t Expected = std::min<uint64_t>(Count, Offset < int64_t(Data.size()) ? Data.size() - Offset : 0);
                if (Got != Expected || !std::equal(Buffer.begin(), Buffer.begin() + Got, Data.begin() + Offset))
                    ++Wrong;
            }
        });
    }
    for (auto& Thread : Threads)
        Thread.join();
    EXPECT_EQ(Wrong.load(), 0);
}

TEST(CachedFile, TracesItsSteps)
{
    TTempFile Log(".log");
    LogStart(Log.Path());
    ASSERT_TRUE(LogEnabled());
    {
        TCachedFile Missing("/tmp/valmora-test-no-such-file");
        uint8_t Buffer[4];
        Missing.Read(Buffer, 4, 0);
        Missing.FileSize();
        Missing.RebuidCache(5, 65536);
    }
    LogShutdown();
    std::ifstream In(Log.Path());
    std::stringstream Text;
    Text << In.rdbuf();
    const std::string Trace = Text.str();
    for (const char* Line : {"TCachedFile.RebuidCache(16,4096)", "+TCachedFile.DirectRead(4096,0)",
                             "TCachedFile.DirectRead:CreateFile Failed", "-TCachedFile.DirectRead(4096,0)",
                             "+TCachedFile.FileSize", "TCachedFile.FileSize:CreateFile Failed",
                             "-TCachedFile.FileSize(0)", "TCachedFile.RebuidCache(5,65536)"})
        EXPECT_NE(Trace.find(Line), std::string::npos) << Line;
}

}  // namespace
