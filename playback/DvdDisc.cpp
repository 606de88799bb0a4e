/*
 * Reads DVD-Video folders from disk. It finds the disc folder for a file and locates the video
 * manager's IFO file. From that file's header it tells whether the disc has a menu table. It
 * decides whether the title sets are scrambled by scanning the MPEG-2 pack headers of their first
 * sectors. It also converts between 100-nanosecond times and whole-second DVD time codes.
 * Filesystem calls use error-code overloads, so missing or unreadable paths give empty or false
 * results rather than exceptions.
 */
#include "DvdDisc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int64_t UnitsPerSecond = 10'000'000;

}  // namespace

TDvdTimeCode DvdTimeCodeAt(int64_t Time)
{
    // Negative times count as zero, and fractions of a second are dropped. Example: 37,230,000,000
    // units give 3723 s, which is 1:02:03. Frames is always set to 1.
    const int64_t Whole = std::max<int64_t>(Time, 0) / UnitsPerSecond;
    TDvdTimeCode Code;
    Code.Hours = static_cast<int>(Whole / 3600);
    Code.Minutes = static_cast<int>((Whole / 60) % 60);
    Code.Seconds = static_cast<int>(Whole % 60);
    Code.Frames = 1;
    return Code;
}

int64_t DvdTimeCodeToTime(const TDvdTimeCode& Code)
{
    // Frames is ignored, so converting a time code and back yields whole seconds.
    return (int64_t(Code.Hours) * 3600 + int64_t(Code.Minutes) * 60 + Code.Seconds) * UnitsPerSecond;
}

std::string DvdFolderOf(const std::string& FileName)
{
    namespace fs = std::filesystem;
    std::error_code Error;
    fs::path Path(FileName);
    if (fs::is_directory(Path, Error))
        return Path.string();
    fs::path Folder = Path.parent_path();
    std::string Name = Folder.filename().string();
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::toupper(C); });
    // The comparison ignores case. A file such as "/disc/video_ts/VTS_01_1.VOB" gives "/disc", and
    // a bare file name with no folder gives ".".
    if (Name == "VIDEO_TS")
        Folder = Folder.parent_path();
    return Folder.empty() ? std::string(".") : Folder.string();
}

std::string DvdManagerFile(const std::string& Folder)
{
    // Only the all-upper and all-lower spellings are tried; mixed case is not.
    for (const char* Name : {"VIDEO_TS/VIDEO_TS.IFO", "video_ts/video_ts.ifo"}) {
        std::error_code Error;
        const std::filesystem::path Ifo = std::filesystem::path(Folder) / Name;
        if (std::filesystem::is_regular_file(Ifo, Error))
            return Ifo.string();
    }
    return {};
}

bool DvdFolderReadable(const std::string& Folder)
{
    return !DvdManagerFile(Folder).empty();
}

bool DvdManagerHasMenus(std::string_view Header)
{
    // The video manager's header: its identifier, and at 0xC8 the sector of
    // its menu table, 0 when it has no menus.
    constexpr size_t MenuTableAt = 0xC8;
    // At least 0xCC bytes are needed to read the four bytes at 0xC8.
    if (Header.size() < MenuTableAt + 4 || Header.substr(0, 12) != "DVDVIDEO-VMG")
        return false;
    uint32_t Sector = 0;
    // The sector number is stored big-endian.
    for (size_t I = 0; I < 4; ++I)
        Sector = (Sector << 8) | static_cast<unsigned char>(Header[MenuTableAt + I]);
    return Sector != 0;
}

bool DvdHasTitleMenu(const std::string& Folder)
{
    const std::string Path = DvdManagerFile(Folder);
    if (Path.empty())
        return false;
    std::ifstream File(Path, std::ios::binary);
    std::string Header(0x100, '\0');
    File.read(Header.data(), static_cast<std::streamsize>(Header.size()));
    // A short file, or one that could not be opened, leaves only what was read. Less than 0xCC
    // bytes then gives false.
    Header.resize(static_cast<size_t>(std::max<std::streamsize>(File.gcount(), 0)));
    return DvdManagerHasMenus(Header);
}


bool DvdSectorScrambled(std::string_view Sector)
{
    const auto Byte = [&](size_t At) { return At < Sector.size() ? static_cast<unsigned char>(Sector[At]) : 0u; };
    const auto StartCode = [&](size_t At) { return At + 4 <= Sector.size() && Byte(At) == 0 && Byte(At + 1) == 0 && Byte(At + 2) == 1; };
    // An MPEG-2 pack header: 14 bytes and its stuffing.
    if (Sector.size() < 14 || !StartCode(0) || Byte(3) != 0xBA || (Byte(4) & 0xC0) != 0x40)
        return false;
    // The low three bits of byte 13 give the stuffing length of the pack header.
    size_t At = 14 + (Byte(13) & 7);
    // Past a system header, to the first packet of the pack.
    for (int Packet = 0; Packet < 4 && StartCode(At) && At + 7 <= Sector.size(); ++Packet) {
        const unsigned Stream = Byte(At + 3);
        // These stream ids are private stream 1 (0xBD) and the MPEG audio and video streams.
        const bool Media = Stream == 0xBD || (Stream >= 0xC0 && Stream <= 0xEF);
        if (Media)
            return (Byte(At + 6) & 0xC0) == 0x80 && (Byte(At + 6) & 0x30) != 0;
        // Any other packet, such as a system header or padding, is skipped by its 16-bit length
        // plus the six bytes before it.
        At += 6 + (size_t(Byte(At + 4)) << 8 | Byte(At + 5));
    }
    return false;
}

bool DvdScrambled(const std::string& Folder)
{
    namespace fs = std::filesystem;
    const std::string Manager = DvdManagerFile(Folder);
    if (Manager.empty())
        return false;
    // Each title set's first title file: VTS_nn_1.VOB, in either case.
    std::vector<fs::path> Titles;
    std::error_code Error;
    for (fs::directory_iterator It(fs::path(Manager).parent_path(), Error), End; !Error && It != End; It.increment(Error)) {
        std::string Name = It->path().filename().string();
        std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char C) { return std::toupper(C); });
        // Matches twelve-character names such as "VTS_01_1.VOB", the first file of each title set.
        if (Name.size() == 12 && Name.rfind("VTS_", 0) == 0 && Name.substr(6) == "_1.VOB")
            Titles.push_back(It->path());
    }
    std::sort(Titles.begin(), Titles.end());
    // Menus and the first moments of a title may be left clear; a few
    // hundred sectors reach into the scrambled part of a title.
    constexpr size_t SectorSize = 2048, SectorsLooked = 256, TitlesLooked = 16;
    std::string Sector(SectorSize, '\0');
    for (size_t T = 0; T < Titles.size() && T < TitlesLooked; ++T) {
        std::ifstream File(Titles[T], std::ios::binary);
        // The loop stops at a short final read as well as at end of file. A file under one full
        // sector is therefore never checked.
        for (size_t N = 0; N < SectorsLooked && File.read(Sector.data(), SectorSize); ++N)
            if (DvdSectorScrambled(Sector))
                return true;
    }
    return false;
}
