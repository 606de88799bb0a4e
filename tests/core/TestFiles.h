// Small helpers for tests that touch files: a private temporary folder that
// is removed afterwards, and whole-file reads.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class TTempFolder {
public:
    TTempFolder()
    {
        std::string Pattern = (std::filesystem::temp_directory_path() / "valmora-test-XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside Pattern's own buffer, so on success Pattern names the
        // folder it made; on failure Path stays empty.
        Path = ::mkdtemp(Pattern.data()) ? Pattern : std::string();
    }
    ~TTempFolder()
    {
        std::error_code Error;
        // Owner rights come back first, so a test that took read or write rights away does not
        // stop remove_all; errors land in Error and are ignored, so the destructor never throws.
        std::filesystem::permissions(Path, std::filesystem::perms::owner_all, Error);
        std::filesystem::remove_all(Path, Error);
    }
    std::string File(const std::string& Name) const { return Path + "/" + Name; }
    std::string Path;
};

inline std::string ReadText(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    // rdbuf copies the whole file in one step, and a file that cannot be opened yields an empty
    // string.
    S << In.rdbuf();
    return S.str();
}

inline void WriteText(const std::string& Path, const std::string& Text)
{
    // Binary mode keeps the bytes as given, and the temporary stream is closed at the end of this
    // statement.
    std::ofstream(Path, std::ios::binary) << Text;
}
