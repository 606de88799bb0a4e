#include "ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
    if (FCreated && !FCommitted)
        ::unlink(FTemp.c_str());
}

bool TReplacingFile::Fail(const char* Step, int Code)
{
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
    if (::fsync(FHandle) != 0)
        return Fail("write", errno);
    const int Handle = FHandle;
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
