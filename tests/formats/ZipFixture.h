// Byte-level ZIP archives for tests, including the malformed kinds a real
// writer never makes: lying sizes, odd methods, data descriptors, archives
// without a central directory, stray bytes.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One member of a test archive. BuildZip writes it as a local header, its data, an optional data
// descriptor and a central directory record. Packed and DeclaredSize replace what would be derived
// from Content, so a test can make the headers disagree with the data.
struct TFixtureMember {
    std::string Name;
    std::string Content;
    uint16_t Method = 0;  // 8 deflates Content; any other value stores it raw
    // Flag bit 3: zero CRC and sizes in the local header, a data descriptor
    // after the data.
    bool Descriptor = false;
    // Read only when Descriptor is set; false writes the descriptor as the bare CRC and two sizes,
    // without its leading signature.
    bool DescriptorSignature = true;
    std::optional<std::string> Packed;  // member data instead of the encoded Content
    // BuildZip writes this value everywhere an uncompressed size appears: in the local header, in
    // the data descriptor and in the central directory record.
    std::optional<uint32_t> DeclaredSize;  // uncompressed size in the local header
    std::string Extra;  // extra field
};

// Negative window bits give a raw deflate stream with no zlib header or trailer, which is the form
// ZIP method 8 stores. The buffer is sized by deflateBound, so a single Z_FINISH call ends the
// stream, and the output is then cut to total_out. Level 0 emits stored blocks.
inline std::string RawDeflate(const std::string& Content, int Level = Z_DEFAULT_COMPRESSION)
{
    z_stream Z{};
    deflateInit2(&Z, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string Out(deflateBound(&Z, Content.size()), '\0');
    Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Content.data()));
    Z.avail_in = static_cast<uInt>(Content.size());
    Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    Z.avail_out = static_cast<uInt>(Out.size());
    deflate(&Z, Z_FINISH);
    Out.resize(Z.total_out);
    deflateEnd(&Z);
    return Out;
}

// Appends the low 16 bits low byte first, the little-endian order ZIP uses: 0x0201 gives bytes 01
// 02.
inline void Put16(std::string& Out, uint32_t V)
{
    Out.push_back(static_cast<char>(V & 0xFF));
    Out.push_back(static_cast<char>((V >> 8) & 0xFF));
}

// Writes the low half first, so the local header signature 0x04034B50 becomes the bytes 50 4B 03
// 04.
inline void Put32(std::string& Out, uint32_t V)
{
    Put16(Out, V & 0xFFFF);
    Put16(Out, V >> 16);
}

struct TFixtureOptions {
    // When false, BuildZip returns right after the last member and its Between bytes, with no
    // directory and no end record.
    bool CentralDirectory = true;
    std::string Prefix;  // stray bytes before the first member
    // This is also written after the last member, so the central directory starts after it.
    std::string Between;  // stray bytes after every member
};

inline std::string BuildZip(const std::vector<TFixtureMember>& Members, const TFixtureOptions& Options = {})
{
    // The prefix is part of Out, so every member Offset and the DirectoryOffset count it.
    std::string Out = Options.Prefix;
    std::string Directory;
    for (const TFixtureMember& M : Members) {
        // A Packed override wins. Otherwise method 8 deflates Content, and any other method stores
        // Content unchanged, even one that claims compression.
        const std::string Packed = M.Packed ? *M.Packed : M.Method == 8 ? RawDeflate(M.Content) : M.Content;
        // The CRC is always taken over Content, not over the bytes written, so with a Packed
        // override the CRC describes Content.
        const auto CRC = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(M.Content.data()), static_cast<uInt>(M.Content.size())));
        const uint32_t Size = M.DeclaredSize ? *M.DeclaredSize : static_cast<uint32_t>(M.Content.size());
        // Taken before the header is written, so the central record points at this member's
        // signature.
        const auto Offset = static_cast<uint32_t>(Out.size());
        const uint16_t Flags = M.Descriptor ? 8 : 0;
        Put32(Out, 0x04034B50);
        Put16(Out, 20);
        Put16(Out, Flags);
        Put16(Out, M.Method);
        Put16(Out, 0);
        Put16(Out, 0x21);
        // With flag bit 3 the CRC and both sizes are zero here; only the descriptor and the
        // central directory carry the real values.
        Put32(Out, M.Descriptor ? 0 : CRC);
        Put32(Out, M.Descriptor ? 0 : static_cast<uint32_t>(Packed.size()));
        Put32(Out, M.Descriptor ? 0 : Size);
        Put16(Out, static_cast<uint32_t>(M.Name.size()));
        Put16(Out, static_cast<uint32_t>(M.Extra.size()));
        Out += M.Name + M.Extra + Packed;
        if (M.Descriptor) {
            if (M.DescriptorSignature)
                Put32(Out, 0x08074B50);
            Put32(Out, CRC);
            Put32(Out, static_cast<uint32_t>(Packed.size()));
            Put32(Out, Size);
        }
        Out += Options.Between;

        // The central record repeats the flags, method, time and date, but always holds the real
        // CRC and sizes, even for descriptor members. Its extra and comment lengths, disk and
        // attributes are zero, so a local extra field is never copied here.
        Put32(Directory, 0x02014B50);
        Put16(Directory, 20);
        Put16(Directory, 20);
        Put16(Directory, Flags);
        Put16(Directory, M.Method);
        Put16(Directory, 0);
        Put16(Directory, 0x21);
        Put32(Directory, CRC);
        Put32(Directory, static_cast<uint32_t>(Packed.size()));
        Put32(Directory, Size);
        Put16(Directory, static_cast<uint32_t>(M.Name.size()));
        Put16(Directory, 0);
        Put16(Directory, 0);
        Put16(Directory, 0);
        Put16(Directory, 0);
        Put32(Directory, 0);
        Put32(Directory, Offset);
        Directory += M.Name;
    }
    if (!Options.CentralDirectory)
        return Out;
    // The records begin after the last member's Between bytes.
    const auto DirectoryOffset = static_cast<uint32_t>(Out.size());
    Out += Directory;
    // The end record has a fixed 22 bytes and no comment: the entry counts for this disk and in
    // total, then the directory size and offset.
    Put32(Out, 0x06054B50);
    Put16(Out, 0);
    Put16(Out, 0);
    Put16(Out, static_cast<uint32_t>(Members.size()));
    Put16(Out, static_cast<uint32_t>(Members.size()));
    Put32(Out, static_cast<uint32_t>(Directory.size()));
    Put32(Out, DirectoryOffset);
    Put16(Out, 0);
    return Out;
}
