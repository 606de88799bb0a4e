// Writes a plain ZIP archive: local headers with the real sizes, the
// member data, a central directory and the end record. Enough to pack the
// built-in skin at build time; no ZIP64, no encryption, no data descriptors.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TZipMethod : uint16_t { Stored = 0, Deflated = 8 };

class TZipWriter {
public:
    // Target is not owned; the archive starts at its current position.
    explicit TZipWriter(TStream* Target);
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Appends a member. A deflated member that would come out larger than
    // its content is stored instead. False on a write failure, after
    // Finish, or when the member or archive outgrows the 32-bit format.
    bool AddMember(std::string_view Name, std::string_view Content, TZipMethod Method);
    // Writes the central directory and the end record; false on failure.
    bool Finish();

private:
    struct TMember {
        std::string Name;
        uint16_t Method;
        uint32_t CRC32;
        uint32_t CompressedSize;
        uint32_t UncompressedSize;
        uint32_t HeaderOffset;
    };
    bool Put(const std::vector<uint8_t>& Bytes);

    TStream* FTarget;
    int64_t FWritten = 0;  // offsets count from the archive's first byte
    bool FFailed;
    bool FFinished = false;
    std::vector<TMember> FMembers;
};
