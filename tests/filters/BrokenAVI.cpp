#include "BrokenAVI.h"

#include "AVIParser.h"

#include <filesystem>
#include <fstream>

namespace {

void WriteDWord(const std::string& Path, int64_t At, uint32_t Value)
{
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    const uint8_t Bytes[4] = {uint8_t(Value), uint8_t(Value >> 8), uint8_t(Value >> 16), uint8_t(Value >> 24)};
    File.seekp(At);
    File.write(reinterpret_cast<const char*>(Bytes), 4);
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
    }
    return false;
}
