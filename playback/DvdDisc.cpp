#include "DvdDisc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

constexpr int64_t UnitsPerSecond = 10'000'000;

}  // namespace

TDvdTimeCode DvdTimeCodeAt(int64_t Time)
{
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
    if (Name == "VIDEO_TS")
        Folder = Folder.parent_path();
    return Folder.empty() ? std::string(".") : Folder.string();
}

std::string DvdManagerFile(const std::string& Folder)
{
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
    if (Header.size() < MenuTableAt + 4 || Header.substr(0, 12) != "DVDVIDEO-VMG")
        return false;
    uint32_t Sector = 0;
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
    Header.resize(static_cast<size_t>(std::max<std::streamsize>(File.gcount(), 0)));
    return DvdManagerHasMenus(Header);
}

