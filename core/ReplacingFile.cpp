/*
 * Writes a file's new contents into a temporary file that mkstemp creates beside the target, then
 * fsyncs, closes and renames it over the target, so the old file is replaced in one step or not at
 * all. Fail keeps only the first error, and Write and Commit do nothing once one is recorded, so
 * the order is: construct, Write any number of times, then Commit once. The destructor deletes the
 * temporary unless Commit succeeded. ReplaceFileContents runs that sequence, and
 * RemoveStaleTemporaries deletes temporaries of the same name pattern left by a killed process.
 */
#include "ReplacingFile.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// mkstemp fills the six X's in place through data(), so "a.ini" gets a temporary such as
// "a.ini.k3Pq9z" in the same folder, which the rename in Commit needs.
TReplacingFile::TReplacingFile(std::string Path) : FPath(std::move(Path)), FTemp(FPath + ".XXXXXX")
{
    FHandle = ::mkstemp(FTemp.data());
    if (FHandle < 0) {
        Fail("create", errno);
        return;
    }
    FCreated = true;
    // A file written again keeps the access rights the user gave it.
    struct stat Old {};
    ::fchmod(FHandle, ::stat(FPath.c_str(), &Old) == 0 ? (Old.st_mode & 07777) : 0644);
}

TReplacingFile::~TReplacingFile()
{
    if (FHandle >= 0)
        ::close(FHandle);
    // After a successful Commit the temporary's name has become the target, so unlinking it would
    // delete the file just saved.
    if (FCreated && !FCommitted)
        ::unlink(FTemp.c_str());
}

bool TReplacingFile::Fail(const char* Step, int Code)
{
    // Later failures keep the first message, which names the step that actually broke.
    if (FError.empty())
        FError = std::string(Step) + " " + FPath + ": " + std::strerror(Code);
    return false;
}

bool TReplacingFile::Write(std::string_view Bytes)
{
    if (Failed() || FHandle < 0)
        return false;
    size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(FHandle, Bytes.data() + Done, Bytes.size() - Done);
        if (N < 0 && errno == EINTR)
            continue;
        // A write that returns 0 sets no errno; it is reported as ENOSPC.
        if (N <= 0)
            return Fail("write", N < 0 ? errno : ENOSPC);
        Done += static_cast<size_t>(N);
    }
    return true;
}

bool TReplacingFile::Commit()
{
    if (Failed() || FHandle < 0)
        return false;
    // Data reaches the disk before the rename, so a crash cannot leave the target name on an
    // incomplete file.
    if (::fsync(FHandle) != 0)
        return Fail("write", errno);
    const int Handle = FHandle;
    // Cleared before close so the destructor never closes the handle a second time, even when
    // close fails.
    FHandle = -1;
    if (::close(Handle) != 0)
        return Fail("write", errno);
    if (std::rename(FTemp.c_str(), FPath.c_str()) != 0)
        return Fail("rename", errno);
    FCommitted = true;
    return true;
}

bool ReplaceFileContents(const std::string& Path, std::string_view Bytes, std::string* Error)
{
    TReplacingFile File(Path);
    const bool Saved = File.Write(Bytes) && File.Commit();
    if (!Saved && Error)
        *Error = File.Error();
    return Saved;
}

bool IsReplacingTemporaryOf(std::string_view Name, std::string_view Target)
{
    // The template's "XXXXXX" filled in by mkstemp.
    constexpr size_t Filled = 6;
    // For Target "a.ini" (5 bytes) only a 12-byte name passes: the target, a dot and six
    // characters.
    if (Target.empty() || Name.size() != Target.size() + 1 + Filled || Name.substr(0, Target.size()) != Target ||
        Name[Target.size()] != '.')
        return false;
    // mkstemp fills the template with letters and digits only.
    for (const char C : Name.substr(Target.size() + 1))
        if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9')))
            return false;
    return true;
}

std::vector<std::string> RemoveStaleTemporaries(const std::string& Path, std::chrono::seconds MinAge)
{
    std::vector<std::string> Removed;
    const size_t Slash = Path.rfind('/');
    const std::string Folder = Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash + 1);
    const std::string Target = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Target.empty())
        return Removed;
    struct TDirCloser {
        void operator()(DIR* Dir) const { ::closedir(Dir); }
    };
    std::unique_ptr<DIR, TDirCloser> Dir(::opendir(Folder.c_str()));
    if (!Dir)
        return Removed;
    // fstatat and unlinkat work through the open folder's handle, so a rename of the folder during
    // the scan cannot redirect them.
    const int Handle = ::dirfd(Dir.get());
    const time_t Now = ::time(nullptr);
    while (const dirent* Item = ::readdir(Dir.get())) {
        const std::string_view Name(Item->d_name);
        if (!IsReplacingTemporaryOf(Name, Target))
            continue;
        // Looked at and removed through the folder already open, never
        // through a link.
        struct stat Info {};
        // Skips links, non-files and other users' files, and files that are too young: with MinAge
        // at 60 s, one written 30 s ago is kept.
        if (::fstatat(Handle, Item->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(Info.st_mode) ||
            Info.st_uid != ::geteuid() || Now - Info.st_mtime < MinAge.count())
            continue;
        // Only names actually removed are returned.
        if (::unlinkat(Handle, Item->d_name, 0) == 0)
            Removed.push_back(Folder + std::string(Name));
    }
    return Removed;
}
