/*
 * Writes a ZIP archive front to back into a stream. Each AddMember call computes the CRC, may
 * deflate, writes the local header and data, and records a TMember. Finish then writes one central
 * directory entry per recorded member, followed by the end record. FWritten is the offset counted
 * from the archive's first byte; it becomes each HeaderOffset and the directory offset. FFailed
 * latches the first write failure and FFinished blocks further members, so members must come
 * before one Finish call.
 */
#include "ZipWriter.h"

#include <zlib.h>

#include <limits>

namespace {

// Members carry a fixed time stamp (1980-01-01 00:00) so that packing the
// same files twice gives the same archive.
constexpr uint16_t DosTime = 0;
// DOS date layout: years since 1980 in bits 9 to 15, month in bits 5 to 8, day in bits 0 to 4, so
// 1980-01-01 is 0x21.
constexpr uint16_t DosDate = (0 << 9) | (1 << 5) | 1;
// ZIP version 2.0, the level that covers deflate; it is written both as made-by and as needed.
constexpr uint16_t VersionNeeded = 20;
// Offsets and sizes are compared with >= against this, so they must stay strictly below 0xFFFFFFFF
// to fit the 32-bit fields.
constexpr int64_t Max32 = std::numeric_limits<uint32_t>::max();

// Little-endian, low byte first: 0x1234 becomes 34 12.
void Add16(std::vector<uint8_t>& Out, uint16_t V)
{
    Out.push_back(static_cast<uint8_t>(V));
    Out.push_back(static_cast<uint8_t>(V >> 8));
}

void Add32(std::vector<uint8_t>& Out, uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        Out.push_back(static_cast<uint8_t>(V >> (8 * I)));
}

// Raw DEFLATE of the whole content at the best compression; empty on failure.
bool Deflate(std::string_view Content, std::vector<uint8_t>& Packed)
{
    z_stream Z{};
    // Negative window bits give raw deflate with no zlib header or checksum, which is the form ZIP
    // member data takes.
    if (deflateInit2(&Z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound is the worst case, so the single Z_FINISH call has room to finish; the vector
    // is trimmed to total_out afterwards.
    Packed.resize(deflateBound(&Z, static_cast<uLong>(Content.size())));
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Content.data()));
    Z.avail_in = static_cast<uInt>(Content.size());
    Z.next_out = Packed.data();
    Z.avail_out = static_cast<uInt>(Packed.size());
    const int Result = deflate(&Z, Z_FINISH);
    Packed.resize(Z.total_out);
    deflateEnd(&Z);
    // Only Z_STREAM_END means all input was consumed and the stream was closed.
    return Result == Z_STREAM_END;
}

}  // namespace

// A null target starts in the failed state, so every later call returns false.
TZipWriter::TZipWriter(TStream* Target) : FTarget(Target), FFailed(!Target) {}

bool TZipWriter::Put(const std::vector<uint8_t>& Bytes)
{
    if (FFailed)
        return false;
    const auto Count = static_cast<int64_t>(Bytes.size());
    // A short write latches FFailed, after which Put, AddMember and Finish all return false.
    if (FTarget->Write(Bytes.data(), Count) != Count)
        FFailed = true;
    FWritten += Count;
    return !FFailed;
}

bool TZipWriter::AddMember(std::string_view Name, std::string_view Content, TZipMethod Method)
{
    // The name length and the member count must fit the 16-bit header and end-record fields, and
    // the content size and start offset must fit the 32-bit ones.
    if (FFailed || FFinished || Name.size() > 0xFFFF || static_cast<int64_t>(Content.size()) >= Max32 ||
        FWritten >= Max32 || FMembers.size() >= 0xFFFF)
        return false;
    // HeaderOffset is the current FWritten, where this member's local header will begin.
    TMember Member{std::string(Name), static_cast<uint16_t>(Method), 0, 0, static_cast<uint32_t>(Content.size()),
                   static_cast<uint32_t>(FWritten)};
    // The CRC is taken over the uncompressed content, starting from zlib's initial value.
    Member.CRC32 = static_cast<uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(Content.data()), static_cast<uInt>(Content.size())));
    std::vector<uint8_t> Packed;
    if (Method == TZipMethod::Deflated) {
        if (!Deflate(Content, Packed))
            return false;
        // No saving means storing: a 10-byte content that deflates to 12 bytes, or to 10, is
        // written stored.
        if (Packed.size() >= Content.size()) {
            Member.Method = static_cast<uint16_t>(TZipMethod::Stored);
            Packed.clear();
        }
    }
    const bool Stored = Member.Method == static_cast<uint16_t>(TZipMethod::Stored);
    Member.CompressedSize = static_cast<uint32_t>(Stored ? Content.size() : Packed.size());
    // 30 is the fixed local header length before the name (4+2+2+2+2+2+4+4+4+2+2). The member's
    // end must stay below the limit so that later offsets still fit.
    if (FWritten + 30 + static_cast<int64_t>(Name.size()) + Member.CompressedSize >= Max32)
        return false;

    std::vector<uint8_t> Header;
    Add32(Header, 0x04034B50);
    Add16(Header, VersionNeeded);
    Add16(Header, 0);  // flags
    Add16(Header, Member.Method);
    Add16(Header, DosTime);
    Add16(Header, DosDate);
    Add32(Header, Member.CRC32);
    Add32(Header, Member.CompressedSize);
    Add32(Header, Member.UncompressedSize);
    Add16(Header, static_cast<uint16_t>(Name.size()));
    Add16(Header, 0);  // extra field
    Header.insert(Header.end(), Name.begin(), Name.end());
    if (Stored)
        Packed.assign(Content.begin(), Content.end());
    // The member is recorded only after both writes succeed, so the directory never lists a partly
    // written member.
    if (!Put(Header) || !Put(Packed))
        return false;
    FMembers.push_back(std::move(Member));
    return true;
}

bool TZipWriter::Finish()
{
    if (FFailed || FFinished)
        return false;
    // Set first so that a second Finish, or a later AddMember, is refused even if this one fails.
    FFinished = true;
    const int64_t DirectoryOffset = FWritten;
    std::vector<uint8_t> Directory;
    for (const TMember& M : FMembers) {
        Add32(Directory, 0x02014B50);
        Add16(Directory, VersionNeeded);  // made by: MS-DOS attributes
        Add16(Directory, VersionNeeded);
        Add16(Directory, 0);
        Add16(Directory, M.Method);
        Add16(Directory, DosTime);
        Add16(Directory, DosDate);
        Add32(Directory, M.CRC32);
        Add32(Directory, M.CompressedSize);
        Add32(Directory, M.UncompressedSize);
        Add16(Directory, static_cast<uint16_t>(M.Name.size()));
        Add16(Directory, 0);  // extra field
        Add16(Directory, 0);  // comment
        Add16(Directory, 0);  // disk
        Add16(Directory, 0);  // internal attributes
        Add32(Directory, 0);  // external attributes
        Add32(Directory, M.HeaderOffset);
        Directory.insert(Directory.end(), M.Name.begin(), M.Name.end());
    }
    // The directory's end must fit below the limit, like every member.
    if (DirectoryOffset + static_cast<int64_t>(Directory.size()) >= Max32) {
        FFailed = true;
        return false;
    }
    // Captured before the end record is appended, so the size covers only the directory entries.
    const auto DirectorySize = static_cast<uint32_t>(Directory.size());
    Add32(Directory, 0x06054B50);
    Add16(Directory, 0);  // this disk
    Add16(Directory, 0);  // disk of the directory
    // Both counts (this disk and total) are the same on a single disk, and they fit 16 bits
    // because AddMember stops at 0xFFFF members.
    Add16(Directory, static_cast<uint16_t>(FMembers.size()));
    Add16(Directory, static_cast<uint16_t>(FMembers.size()));
    Add32(Directory, DirectorySize);
    Add32(Directory, static_cast<uint32_t>(DirectoryOffset));
    Add16(Directory, 0);  // comment
    return Put(Directory);
}
