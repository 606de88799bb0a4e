// Feeds arbitrary bytes as an AVI file: parse, load the index with and
// without rebuilding it, and read every chunk of every stream. The bytes
// go to an in-memory file that the cached reader opens by path.
#include "AVIParser.h"
#include "MemoryFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void ReadEveryChunk(TAVIParser& Parser)
{
    std::vector<uint8_t> Data;
    for (int S = 0; S < Parser.StreamCount(); ++S) {
        Parser.IsVideo(S);
        Parser.IsAudio(S);
        Parser.GetFrameRate(S);
        Parser.GetStreamDuration(S);
        const auto& Index = Parser.Streams()[S].Index;
        for (size_t N = 0; N < Index.size(); ++N) {
            Parser.ReadDataChunk(S, static_cast<int64_t>(N), Data);
            // The raw form needs a buffer of the entry's full length.
            if (Index[N].Length <= 1 << 16) {
                std::vector<uint8_t> Buffer(Index[N].Length);
                Parser.ReadDataChunk(S, static_cast<int64_t>(N), Buffer.data());
            }
        }
    }
    Parser.GetChunkIdx(-1, 0);
    Parser.GetChunkIdx(0, -1);
    Parser.GetDuration();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryFile File(Data, Size);
    if (!File.Valid())
        return 0;
    TCachedFile Reader(File.Path());
    // The source filter's geometry on every other input.
    if (Size > 0 && (Data[Size - 1] & 1))
        Reader.RebuidCache(5, 65536);
    {
        TAVIParser Parser(Reader);
        Parser.IsBroken();
        Parser.Parse();
        Parser.LoadIndex(false);
        ReadEveryChunk(Parser);
    }
    {
        TAVIParser Parser(Reader);
        Parser.Parse();
        Parser.LoadIndex(true);
        ReadEveryChunk(Parser);
        Parser.LoadIndex(true);
    }
    return 0;
}
