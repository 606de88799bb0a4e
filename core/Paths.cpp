/*
 * Finds where the executable, its folder, the temp folder, a per-user runtime folder and the
 * settings file live, using the process environment and file system. Other helpers split, rebuild
 * and normalise path strings as text, correct a name's letter case against its folder listing, and
 * recognise and shorten http(s) stream addresses. Some derive a DVD title from a disc path,
 * preferring the label of the volume mounted there. Failures mostly yield an empty string or an
 * unchanged input; only RuntimeFolderFor, and UserRuntimeFolder through it, return an error
 * message.
 */
#include "Paths.h"

#include "TextUtils.h"

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string CurrentDirectory()
{
    std::vector<char> Buffer(4096);
    // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles from 4096. Past
    // 1 MiB (at 2 MiB), or on any other error, the result is empty, and ExpandFileName then
    // resolves relative paths from the root.
    while (::getcwd(Buffer.data(), Buffer.size()) == nullptr) {
        if (errno != ERANGE || Buffer.size() > (1u << 20))
            return {};
        Buffer.resize(Buffer.size() * 2);
    }
    return Buffer.data();
}

struct TDirCloser {
    void operator()(DIR* Dir) const { ::closedir(Dir); }
};

}  // namespace

std::string ExecutablePath()
{
    std::error_code Error;
    // If the link cannot be read, the result is "valmora" with no folder, and ProgramFolder then
    // gives "./".
    const fs::path Exe = fs::read_symlink("/proc/self/exe", Error);
    return Error ? std::string("valmora") : Exe.string();
}

std::string ProgramFolder()
{
    const std::string Exe = ExecutablePath();
    const size_t Slash = Exe.find_last_of('/');
    // The folder keeps its trailing slash: "/opt/v/valmora" gives "/opt/v/".
    return Slash == std::string::npos ? std::string("./") : Exe.substr(0, Slash + 1);
}

std::string TempFolder()
{
    const char* Tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; a trailing slash is always added so that callers can append
    // a name directly.
    std::string Folder = Tmp && *Tmp ? Tmp : "/tmp";
    if (Folder.back() != '/')
        Folder += '/';
    return Folder;
}

namespace {

// A folder owned by Uid in which no one else may create or replace names.
bool PrivateFolder(const struct stat& Info, unsigned Uid)
{
    // 022 masks the group-write and other-write bits; read and search rights for them are allowed.
    return S_ISDIR(Info.st_mode) && Info.st_uid == Uid && (Info.st_mode & 022) == 0;
}

}  // namespace

TRuntimeFolder RuntimeFolderFor(const char* XdgRuntimeDir, unsigned Uid, const std::string& FallbackParent)
{
    struct stat Info {};
    // XDG_RUNTIME_DIR is used only when it is absolute, exists, is a folder, is owned by Uid and
    // cannot be written by others; otherwise a folder is made under FallbackParent.
    if (XdgRuntimeDir && XdgRuntimeDir[0] == '/' && ::stat(XdgRuntimeDir, &Info) == 0 && PrivateFolder(Info, Uid)) {
        std::string Path = XdgRuntimeDir;
        if (Path.back() != '/')
            Path += '/';
        // Success returns the folder with a trailing slash and an empty message; every failure
        // below returns an empty folder and "folder: reason".
        return {Path, {}};
    }
    std::string Folder = FallbackParent;
    while (Folder.size() > 1 && Folder.back() == '/')
        Folder.pop_back();
    // FallbackParent "/tmp/" and Uid 1000 give "/tmp/valmora-1000".
    Folder += "/valmora-" + std::to_string(Uid);
    // EEXIST is accepted: a folder from an earlier run, or one someone else made, is judged by the
    // lstat checks below.
    if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, Folder + ": " + std::strerror(errno)};
    // Not followed: a link planted under that name by someone else must not
    // lead the lock and the socket elsewhere.
    if (::lstat(Folder.c_str(), &Info) != 0)
        return {{}, Folder + ": " + std::strerror(errno)};
    if (S_ISLNK(Info.st_mode) || !S_ISDIR(Info.st_mode))
        return {{}, Folder + ": not a folder"};
    if (Info.st_uid != Uid)
        return {{}, Folder + ": belongs to another user"};
    // Any group or other bit, even read-only, is removed here, which is stricter than the 022 test
    // for the XDG folder; a failing chmod fails the call.
    if ((Info.st_mode & 077) != 0 && ::chmod(Folder.c_str(), 0700) != 0)
        return {{}, Folder + ": " + std::strerror(errno)};
    return {Folder + "/", {}};
}

TRuntimeFolder UserRuntimeFolder()
{
    return RuntimeFolderFor(std::getenv("XDG_RUNTIME_DIR"), static_cast<unsigned>(::geteuid()), "/tmp");
}

std::string UserDataPath(std::string_view Ext)
{
    const std::string Beside = ChangeFileExt(ExecutablePath(), Ext);
    // Settings sit beside the executable when its folder is writable. Otherwise they go in a
    // "valmora" folder under XDG_CONFIG_HOME, then ~/.config, then the temp folder. For an
    // executable named valmora and Ext ".ini", that gives ~/.config/valmora/valmora.ini.
    if (::access(ProgramFolder().c_str(), W_OK) == 0)
        return Beside;
    const char* Xdg = std::getenv("XDG_CONFIG_HOME");
    const char* Home = std::getenv("HOME");
    std::string Config = Xdg && *Xdg ? Xdg : (Home && *Home ? std::string(Home) + "/.config" : TempFolder());
    Config += "/valmora";
    std::error_code Error;
    // A failure to create the folder is ignored; the path is returned regardless.
    fs::create_directories(Config, Error);
    return Config + "/" + fs::path(Beside).filename().string();
}

bool FileExists(const std::string& Path)
{
    struct stat Info {};
    // Anything but a folder counts, devices and pipes included; a dangling link fails the stat.
    return ::stat(Path.c_str(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

bool FileReadable(const std::string& Path)
{
    // access checks the process's real user and group, not the effective ones.
    return FileExists(Path) && ::access(Path.c_str(), R_OK) == 0;
}

bool DirectoryExists(const std::string& Path)
{
    struct stat Info {};
    return ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::string ChangeFileExt(const std::string& Path, std::string_view NewExt)
{
    const size_t Dot = Path.find_last_of('.');
    const size_t Slash = Path.find_last_of('/');
    // A dot counts only after the last slash: "/a.b/c" gives "/a.b/c.log" and "x.tar.gz" gives
    // "x.tar.log"; NewExt carries its own dot.
    if (Dot == std::string::npos || (Slash != std::string::npos && Slash > Dot))
        return Path + std::string(NewExt);
    return Path.substr(0, Dot) + std::string(NewExt);
}

std::string ExpandFileName(std::string_view Path)
{
    if (Path.empty())
        return {};
    std::string Full;
    if (Path.front() != '/') {
        Full = CurrentDirectory();
        Full += '/';
    }
    Full += Path;

    // Normalisation is pure text: links are not resolved and ".." at the root is dropped. With the
    // current folder "/home/u", "a/../b/./c/" gives "/home/u/b/c/". A trailing slash is kept, and
    // a path of only dots and slashes gives "/".
    std::vector<std::string_view> Parts;
    const std::string_view Text(Full);
    size_t Start = 0;
    // The "<=" lets the part after the last slash be read even when it is empty.
    while (Start <= Text.size()) {
        size_t End = Text.find('/', Start);
        if (End == std::string_view::npos)
            End = Text.size();
        const std::string_view Part = Text.substr(Start, End - Start);
        if (Part == "..") {
            if (!Parts.empty())
                Parts.pop_back();
        } else if (!Part.empty() && Part != ".") {
            Parts.push_back(Part);
        }
        Start = End + 1;
    }
    std::string Result;
    Result.reserve(Full.size());
    for (const std::string_view Part : Parts) {
        Result += '/';
        Result += Part;
    }
    if (Result.empty() || Full.back() == '/')
        Result += '/';
    return Result;
}

std::string GetLongName(const std::string& Path)
{
    std::string Full = ExpandFileName(Path);
    struct stat Info {};
    // Only the last component is corrected; a path that does not exist comes back normalised with
    // its case unchanged.
    if (Full.empty() || ::stat(Full.c_str(), &Info) != 0)
        return Full;
    const bool Trailing = Full.size() > 1 && Full.back() == '/';
    const std::string Bare = Trailing ? Full.substr(0, Full.size() - 1) : Full;
    const size_t Slash = Bare.rfind('/');
    if (Slash == std::string::npos || Slash + 1 >= Bare.size())
        return Full;  // the root folder
    const std::string Folder = Bare.substr(0, Slash + 1);
    const std::string Name = Bare.substr(Slash + 1);
    std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Folder.c_str()));
    if (!Dir)
        return Full;
    // On a case-sensitive file system the given name is the stored one; a
    // different spelling can only be found on a case-insensitive mount.
    std::string Stored;
    while (const dirent* Item = ::readdir(Dir.get())) {
        const std::string_view Candidate(Item->d_name);
        // An exact spelling anywhere in the listing wins over a case-insensitive one seen earlier.
        if (Candidate == Name)
            return Full;
        // The first case-insensitive match is kept; UpperAscii folds only ASCII letters, so names
        // differing in any other letter never match.
        if (Stored.empty() && Candidate.size() == Name.size()) {
            bool Same = true;
            for (size_t I = 0; I < Name.size() && Same; ++I)
                Same = UpperAscii(Candidate[I]) == UpperAscii(Name[I]);
            if (Same)
                Stored = Candidate;
        }
    }
    if (Stored.empty())
        return Full;
    return Folder + Stored + (Trailing ? "/" : "");
}

std::string_view ExtractFileName(std::string_view Path)
{
    // Splits at either "/" or "\", while ExtractFilePath splits at "/" only.
    const size_t Slash = Path.find_last_of("/\\");
    return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

bool IsStreamAddress(std::string_view Name)
{
    for (const std::string_view Scheme : {std::string_view("http://"), std::string_view("https://")})
        if (Name.size() > Scheme.size() && SameText(Name.substr(0, Scheme.size()), Scheme))
            // A host must follow: "http:///x" names nothing to connect to.
            return Name[Scheme.size()] != '/' && Name.find('\0') == std::string_view::npos;
    return false;
}

std::string StreamDisplayName(std::string_view Address)
{
    const size_t Scheme = Address.find("://");
    std::string_view Rest = Scheme == std::string_view::npos ? Address : Address.substr(Scheme + 3);
    Rest = Rest.substr(0, Rest.find_first_of("?#"));
    const size_t Slash = Rest.find('/');
    const std::string_view Host = Rest.substr(0, Slash);
    std::string_view Path = Slash == std::string_view::npos ? std::string_view() : Rest.substr(Slash);
    while (!Path.empty() && Path.back() == '/')
        Path.remove_suffix(1);
    // With an empty path, rfind gives npos and npos + 1 wraps to 0, so Last is empty and the host
    // is used.
    const std::string_view Last = Path.substr(Path.rfind('/') + 1);
    return std::string(Last.empty() ? Host : Last);
}

std::string ExtractFilePath(std::string_view Path)
{
    const size_t Slash = Path.rfind('/');
    // Keeps the trailing slash; a name without a slash gives an empty folder.
    return Slash == std::string_view::npos ? std::string() : std::string(Path.substr(0, Slash + 1));
}

std::string UpperFileExt(std::string_view Path)
{
    const std::string_view Name = ExtractFileName(Path);
    // Only the name is searched, so a dot in a folder is ignored: "/a.b/movie.Mkv" gives ".MKV"
    // and "README" gives "".
    const size_t Dot = Name.rfind('.');
    if (Dot == std::string_view::npos)
        return {};
    std::string Ext(Name.substr(Dot));
    for (char& C : Ext)
        C = UpperAscii(C);
    return Ext;
}

std::string_view WithoutTrailingSlashes(std::string_view Path)
{
    // Stops at one character, so "/" stays "/".
    while (Path.size() > 1 && (Path.back() == '/' || Path.back() == '\\'))
        Path.remove_suffix(1);
    return Path;
}

namespace {

// The path up to its last separator ("/" for a name right under the root).
std::string_view ParentOf(std::string_view Path)
{
    const size_t Slash = Path.find_last_of("/\\");
    if (Slash == std::string_view::npos)
        return {};
    return Slash == 0 ? Path.substr(0, 1) : Path.substr(0, Slash);
}

}  // namespace

std::string DiscRootOf(std::string_view EntryPath)
{
    std::string_view Path = WithoutTrailingSlashes(EntryPath);
    // An .IFO file is replaced by its folder and a VIDEO_TS folder by its parent. Both
    // "/media/d/VIDEO_TS/VIDEO_TS.IFO" and "/media/d/VIDEO_TS/" give "/media/d"; other paths only
    // lose trailing separators.
    if (UpperFileExt(ExtractFileName(Path)) == ".IFO")
        Path = WithoutTrailingSlashes(ParentOf(Path));
    if (SameText(ExtractFileName(Path), "VIDEO_TS"))
        Path = WithoutTrailingSlashes(ParentOf(Path));
    return std::string(Path);
}

std::string DiscTitle(std::string_view EntryPath, std::string_view VolumeLabel)
{
    // All bytes up to space, control characters included, are trimmed from both ends.
    while (!VolumeLabel.empty() && static_cast<unsigned char>(VolumeLabel.back()) <= ' ')
        VolumeLabel.remove_suffix(1);
    while (!VolumeLabel.empty() && static_cast<unsigned char>(VolumeLabel.front()) <= ' ')
        VolumeLabel.remove_prefix(1);
    // A copied disc may be labelled after its folder: no name at all.
    if (!VolumeLabel.empty() && !SameText(VolumeLabel, "VIDEO_TS"))
        return std::string(VolumeLabel);
    // With no usable label, "/media/MyFilm/VIDEO_TS/VIDEO_TS.IFO" gives "MyFilm".
    const std::string Root = DiscRootOf(EntryPath);
    const std::string_view Name = ExtractFileName(Root);
    // A disc folder at the root, or an entry with no folder at all.
    if (Name.empty() || Name == "." || Name == ".." || SameText(Name, "VIDEO_TS"))
        return "DVD";
    return std::string(Name);
}

std::string DecodeLabelName(std::string_view Name)
{
    std::string Text;
    Text.reserve(Name.size());
    for (size_t I = 0; I < Name.size(); ++I) {
        // Each "\x" followed by two hex digits becomes that byte, so "My\x20Disc" gives "My Disc";
        // a malformed escape is copied as typed.
        if (Name[I] == '\\' && I + 3 < Name.size() && Name[I + 1] == 'x') {
            const int High = HexDigitValue(Name[I + 2]), Low = HexDigitValue(Name[I + 3]);
            if (High >= 0 && Low >= 0) {
                Text += static_cast<char>(High * 16 + Low);
                I += 3;
                continue;
            }
        }
        Text += Name[I];
    }
    return Text;
}

std::string MountedVolumeLabel(const std::string& Folder, const std::string& LabelsFolder)
{
    struct stat Here {}, Above {};
    // Folder must be an existing folder whose ".." can also be stat'ed. For the root, ".." is the
    // same inode, so the mount test below lets it through.
    if (Folder.empty() || ::stat(Folder.c_str(), &Here) != 0 || !S_ISDIR(Here.st_mode)
        || ::stat((Folder + "/..").c_str(), &Above) != 0)
        return {};
    // A mount point is on another device than its parent (or is the root).
    if (Here.st_dev == Above.st_dev && Here.st_ino != Above.st_ino)
        return {};
    std::unique_ptr<DIR, TDirCloser> Labels(::opendir(LabelsFolder.c_str()));
    if (!Labels)
        return {};
    while (const dirent* Entry = ::readdir(Labels.get())) {
        const std::string_view Name = Entry->d_name;
        if (Name == "." || Name == "..")
            continue;
        struct stat Device {};
        // Each entry is stat'ed through its link; the first block device whose device number
        // equals the folder's device gives the label.
        if (::stat((LabelsFolder + "/" + std::string(Name)).c_str(), &Device) != 0 || !S_ISBLK(Device.st_mode)
            || Device.st_rdev != Here.st_dev)
            continue;
        std::string Label = DecodeLabelName(Name);
        // A label that is not valid UTF-8 is taken as Cp1251 bytes and converted.
        return IsValidUtf8(Label) ? Label : Cp1251ToUtf8(Label);
    }
    return {};
}

std::string DiscTitleOf(std::string_view EntryPath)
{
    // MountedVolumeLabel runs on the disc root with its default second argument; a root that is
    // not a mount point yields no label, and the folder name decides.
    return DiscTitle(EntryPath, MountedVolumeLabel(DiscRootOf(EntryPath)));
}
