#include "BrokenAVI.h"

#include "AVIParser.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

void WriteDWord(const std::string& Path, int64_t At, uint32_t Value)
{
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    const uint8_t Bytes[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
    File.seekp(At);
    File.write(reinterpret_cast<const char*>(Bytes), 4);
}

// Rewrites the offsets of the last third of the Count entries at Entries.
// Chunk ids and lengths stay, so only the offsets lie.
bool LieInLastThird(const std::string& Path, int64_t Entries, uint32_t Count, TAVIBreak Kind)
{
    std::vector<std::array<uint32_t, 4>> Index(Count);
    {
        std::ifstream In(Path, std::ios::binary);
        In.seekg(Entries);
        for (auto& Entry : Index)
            for (uint32_t& Field : Entry) {
                uint8_t B[4] = {};
                In.read(reinterpret_cast<char*>(B), 4);
                Field = GetLE32(B);
            }
        if (!In)
            return false;
    }
    const uint32_t FileSize = static_cast<uint32_t>(std::filesystem::file_size(Path));
    auto StreamOf = [&](uint32_t N) { return Index[N][0] & 0xFFFF; };
    for (uint32_t N = Count - Count / 3; N < Count; ++N) {
        uint32_t Offset = FileSize + 16 * N;
        if (Kind == TAVIBreak::IndexAtOtherStream) {
            // The nearest entry of another stream, looking back first.
            uint32_t Other = N;
            for (uint32_t Step = 1; Other == N && Step < Count; ++Step) {
                if (Step <= N && StreamOf(N - Step) != StreamOf(N))
                    Other = N - Step;
                else if (N + Step < Count && StreamOf(N + Step) != StreamOf(N))
                    Other = N + Step;
            }
            if (Other == N)
                return false;
            Offset = Index[Other][2];
        }
        WriteDWord(Path, Entries + 16 * static_cast<int64_t>(N) + 8, Offset);
    }
    return true;
}

}  // namespace

const char* BreakName(TAVIBreak Kind)
{
    switch (Kind) {
    case TAVIBreak::CutInMovi:
        return "cut in movi";
    case TAVIBreak::GarbageIdx1:
        return "garbage idx1";
    case TAVIBreak::WrongMoviSize:
        return "wrong movi size";
    case TAVIBreak::IndexPastEnd:
        return "index past the end";
    case TAVIBreak::IndexAtOtherStream:
        return "index at the other stream";
    }
    return "?";
}

bool BreakAVI(const std::string& Path, TAVIBreak Kind)
{
    int64_t Movi = -1, Idx1 = -1;
    uint32_t MoviSize = 0, Idx1Size = 0;
    {
        TCachedFile File(Path);
        TAVIParser Parser(File);
        Parser.Parse();
        Movi = Parser.MoviPosition();
        Idx1 = Parser.Idx1Position();
        if (Movi >= 0)
            MoviSize = File.ReadDWord(Movi + 4);
        if (Idx1 >= 0)
            Idx1Size = File.ReadDWord(Idx1 + 4);
    }
    if (Movi < 0)
        return false;
    switch (Kind) {
    case TAVIBreak::CutInMovi:
        std::filesystem::resize_file(Path, static_cast<uintmax_t>(Movi + 8 + MoviSize / 2));
        return true;
    case TAVIBreak::GarbageIdx1: {
        if (Idx1 < 0)
            return false;
        // Offsets from a fixed pseudo-random sequence, anywhere in the file.
        const uint32_t FileSize = static_cast<uint32_t>(std::filesystem::file_size(Path));
        uint32_t Seed = 12345;
        for (uint32_t N = 0; N < Idx1Size / 16; ++N) {
            Seed = Seed * 1103515245u + 12345u;
            WriteDWord(Path, Idx1 + 8 + 16 * N + 8, (Seed >> 8) % FileSize);
        }
        return true;
    }
    case TAVIBreak::WrongMoviSize:
        // Far larger than the file: walking "movi" by its size runs past
        // the end and past "idx1".
        WriteDWord(Path, Movi + 4, 0x7FFFFFF0u);
        return true;
    case TAVIBreak::IndexPastEnd:
    case TAVIBreak::IndexAtOtherStream:
        return Idx1 >= 0 && LieInLastThird(Path, Idx1 + 8, Idx1Size / 16, Kind);
    }
    return false;
}
