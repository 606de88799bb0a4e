#include "Paths.h"

#include "MultiLog.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string ExecutablePath()
{
    std::error_code Error;
    const fs::path Exe = fs::read_symlink("/proc/self/exe", Error);
    return Error ? std::string("valmora") : Exe.string();
}

std::string ProgramFolder()
{
    const std::string Exe = ExecutablePath();
    const size_t Slash = Exe.find_last_of('/');
    return Slash == std::string::npos ? std::string("./") : Exe.substr(0, Slash + 1);
}

std::string TempFolder()
{
    const char* Tmp = std::getenv("TMPDIR");
    std::string Folder = Tmp && *Tmp ? Tmp : "/tmp";
    if (Folder.back() != '/')
        Folder += '/';
    return Folder;
}

std::string UserDataPath(std::string_view Ext)
{
    const std::string Beside = ChangeFileExt(ExecutablePath(), Ext);
    if (::access(ProgramFolder().c_str(), W_OK) == 0)
        return Beside;
    const char* Xdg = std::getenv("XDG_CONFIG_HOME");
    const char* Home = std::getenv("HOME");
    std::string Config = Xdg && *Xdg ? Xdg : (Home && *Home ? std::string(Home) + "/.config" : TempFolder());
    Config += "/valmora";
    std::error_code Error;
    fs::create_directories(Config, Error);
    return Config + "/" + fs::path(Beside).filename().string();
}

bool FileExists(const std::string& Path)
{
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool DirectoryExists(const std::string& Path)
{
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}
