// The ZIP archive reader behind skin archives: members are found by
// scanning the local headers in archive order, and decoded on request
// (stored, or raw DEFLATE through zlib). Archives come from anywhere, so
// every size read from them is checked before it is believed.
#pragma once

#include "Streams.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One member: its local file header as stored after the 4-byte signature,
// then the reader's own fields.
struct TZIPEntry {
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;  // 0 stored, 8 deflated; others are not decoded
    uint16_t ModTime = 0;
    uint16_t ModDate = 0;
    uint32_t CRC32 = 0;  // kept, not verified
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t ExtraFieldLength = 0;

    std::string FileName;  // the name bytes as stored
    int64_t DataOffset = 0;  // archive offset of the member data
    // The decoded member once extracted; TZIPStrPack hands it on to the
    // stream it returns instead of keeping a second copy here.
    std::vector<uint8_t> Content;
};

// Raw DEFLATE decoding (no zlib or gzip wrapper). Output never exceeds the
// room given; on corrupt or missing input what was decoded so far stays.
class TInflater {
public:
    TInflater();
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Decodes at most InputCount bytes read from Source into Output, at most
    // OutputRoom bytes. Without Output the decoded bytes are only counted
    // (and their CRC-32 taken), up to OutputRoom. Returns 0 when the DEFLATE
    // stream ended, nonzero otherwise (corrupt, cut short, or out of room).
    int Inflate(TStream* Source, int64_t InputCount, uint8_t* Output, int64_t OutputRoom);
    // The same over a buffer.
    int Inflate(const uint8_t* Input, int64_t InputCount, uint8_t* Output, int64_t OutputRoom);

    // Of the last call: input bytes used, bytes decoded, CRC-32 of them when
    // counting.
    int64_t Consumed() const { return FConsumed; }
    int64_t Produced() const { return FProduced; }
    uint32_t CountedCRC() const { return FCRC; }

private:
    struct TState;
    std::unique_ptr<TState> FState;  // zlib's stream; ended by the destructor
    int64_t FConsumed = 0;
    int64_t FProduced = 0;
    uint32_t FCRC = 0;
};

class TPKZIP {
public:
    // No member is decoded to more than this, whatever its header declares.
    static constexpr int64_t MaxMemberSize = 256 << 20;
    // Raw DEFLATE cannot expand by more than 1032 to 1; a member declaring
    // more than its packed bytes can give is cut to that.
    static constexpr int64_t MaxExpansion = 1032;
    static constexpr int64_t ExpansionSlack = 4096;

    TPKZIP() = default;
    TPKZIP(const TPKZIP&) = delete;
    TPKZIP& operator=(const TPKZIP&) = delete;

    // Indexes the archive from the stream's current position (the archive's
    // first byte). False when a signature was cut short by the end of the
    // stream; the members found before stay. Archive is not owned.
    bool Open(TStream* Archive);
    // Decodes member Index into its Content: the decodable prefix, then "?"
    // bytes up to the declared size (capped, see MaxMemberSize).
    void Extract(size_t Index);
    void Clear();

    const std::vector<TZIPEntry>& Entries() const { return FEntries; }
    std::vector<TZIPEntry>& Entries() { return FEntries; }
    TStream* Stream() const { return FStream; }

    // Largest content Extract gives the entry.
    int64_t ContentLimit(const TZIPEntry& Entry) const;

private:
    // A member of the central directory, read only to size members whose
    // local header defers its sizes to a data descriptor.
    struct TCentralRecord {
        std::string FileName;
        uint32_t CRC32;
        uint32_t CompressedSize;
        uint32_t UncompressedSize;
        int64_t HeaderOffset;  // stream position of its local header
        bool Used;
    };
    void LoadCentralDirectory();
    void ResolveDeferredSizes(TZIPEntry& Entry, int64_t HeaderPosition);
    void SkipDataDescriptor(const TZIPEntry& Entry);

    TStream* FStream = nullptr;
    std::vector<TZIPEntry> FEntries;
    int64_t FArchiveStart = 0;
    bool FCentralLoaded = false;
    std::vector<TCentralRecord> FCentral;
    std::unordered_map<int64_t, size_t> FCentralByOffset;
    // Records of one name in directory order; those before Next are used.
    struct TNameSlots {
        std::vector<size_t> Records;
        size_t Next = 0;
    };
    std::unordered_map<std::string, TNameSlots> FCentralByName;
    // Decoding members only to measure them has a budget per archive, so
    // that a hostile one cannot make indexing decode its bytes over and over.
    int64_t FMeasureInput = 0;
    int64_t FMeasureOutput = 0;
};
