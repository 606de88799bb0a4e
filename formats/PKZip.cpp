#include "PKZip.h"

#include "MultiLog.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034B50;
constexpr uint32_t CentralHeaderSignature = 0x02014B50;
constexpr uint32_t EndOfCentralSignature = 0x06054B50;
constexpr uint32_t DataDescriptorSignature = 0x08074B50;
constexpr uint16_t SizesInDescriptor = 0x0008;  // general purpose flag bit 3
constexpr int64_t LocalHeaderSize = 26;  // after the signature
constexpr int64_t CentralHeaderSize = 46;  // with the signature
constexpr int64_t EndOfCentralSize = 22;  // with the signature
constexpr int64_t ChunkSize = 65536;

uint16_t Get16(const uint8_t* P)
{
    return static_cast<uint16_t>(P[0] | P[1] << 8);
}

uint32_t Get32(const uint8_t* P)
{
    return static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 | static_cast<uint32_t>(P[2]) << 16 |
           static_cast<uint32_t>(P[3]) << 24;
}

}  // namespace

// ---------------------------------------------------------------- TInflater

struct TInflater::TState {
    z_stream Z{};
    bool Ready = false;
};

TInflater::TInflater() : FState(std::make_unique<TState>())
{
    // Negative window bits: raw DEFLATE, as ZIP members hold it.
    FState->Ready = inflateInit2(&FState->Z, -MAX_WBITS) == Z_OK;
}

TInflater::~TInflater()
{
    if (FState->Ready)
        inflateEnd(&FState->Z);
}

int TInflater::Inflate(const uint8_t* Input, int64_t InputCount, uint8_t* Output, int64_t OutputRoom)
{
    TMemoryStream Source(std::string_view(reinterpret_cast<const char*>(Input), static_cast<size_t>(std::max<int64_t>(InputCount, 0))));
    return Inflate(&Source, InputCount, Output, OutputRoom);
}

int TInflater::Inflate(TStream* Source, int64_t InputCount, uint8_t* Output, int64_t OutputRoom)
{
    FConsumed = 0;
    FProduced = 0;
    FCRC = 0;
    if (!FState->Ready || inflateReset(&FState->Z) != Z_OK)
        return Z_STREAM_ERROR;
    z_stream& Z = FState->Z;
    std::vector<uint8_t> In(static_cast<size_t>(std::clamp<int64_t>(InputCount, 1, ChunkSize)));
    std::vector<uint8_t> Scratch(Output ? 0 : static_cast<size_t>(ChunkSize));
    const bool Counting = !Output;
    OutputRoom = std::max<int64_t>(OutputRoom, 0);
    int64_t InputLeft = std::max<int64_t>(InputCount, 0);
    int64_t RoomLeft = OutputRoom;  // not yet handed to zlib
    uLong CRC = crc32(0, nullptr, 0);
    auto GiveRoom = [&] {
        const int64_t Piece = Counting ? std::min(RoomLeft, ChunkSize)
                                       : std::min<int64_t>(RoomLeft, std::numeric_limits<uInt>::max());
        Z.next_out = Counting ? Scratch.data() : Output + (OutputRoom - RoomLeft);
        Z.avail_out = static_cast<uInt>(Piece);
        RoomLeft -= Piece;
    };
    auto Count = [&] {
        if (Counting && Z.next_out > Scratch.data())
            CRC = crc32(CRC, Scratch.data(), static_cast<uInt>(Z.next_out - Scratch.data()));
    };
    Z.next_in = In.data();
    Z.avail_in = 0;
    GiveRoom();
    int Status = Z_BUF_ERROR;
    for (;;) {
        if (Z.avail_in == 0 && InputLeft > 0) {
            const int64_t Got = Source->Read(In.data(), std::min<int64_t>(InputLeft, static_cast<int64_t>(In.size())));
            InputLeft = Got > 0 ? InputLeft - Got : 0;
            Z.next_in = In.data();
            Z.avail_in = static_cast<uInt>(std::max<int64_t>(Got, 0));
        }
        if (Z.avail_out == 0) {
            Count();
            if (RoomLeft == 0)
                break;  // out of room: the rest would exceed the declared size
            GiveRoom();
        }
        if (Z.avail_in == 0)
            break;  // input cut short: what was decoded stays
        const int Result = inflate(&Z, Z_NO_FLUSH);
        if (Result == Z_STREAM_END) {
            Status = Z_OK;
            break;
        }
        if (Result != Z_OK && Result != Z_BUF_ERROR) {
            Status = Result;
            break;
        }
        if (Result == Z_BUF_ERROR && Z.avail_in != 0 && Z.avail_out != 0)
            break;  // no progress possible
    }
    Count();
    FConsumed = static_cast<int64_t>(Z.total_in);
    FProduced = static_cast<int64_t>(Z.total_out);
    FCRC = static_cast<uint32_t>(CRC);
    return Status;
}

// ------------------------------------------------------------------- TPKZIP

void TPKZIP::Clear()
{
    FStream = nullptr;
    FEntries.clear();
    FCentral.clear();
    FCentralByOffset.clear();
    FCentralByName.clear();
    FCentralLoaded = false;
    FArchiveStart = 0;
}

bool TPKZIP::Open(TStream* Archive)
{
    Clear();
    if (!Archive)
        return false;
    FStream = Archive;
    FArchiveStart = Archive->Position();
    const int64_t Size = Archive->Size();
    // Every byte of an archive is measured once when its members follow one
    // another; twice that leaves room for the odd failed attempt.
    FMeasureInput = 2 * Size + (1 << 20);
    FMeasureOutput = 4 * MaxMemberSize;
    // No seek to the start: the archive begins at the current position.
    while (Archive->Position() != Size) {
        const int64_t HeaderPosition = Archive->Position();
        uint8_t Signature[4];
        if (!Archive->ReadExact(Signature, 4))
            return false;
        const uint32_t Value = Get32(Signature);
        if (Value == CentralHeaderSignature || Value == EndOfCentralSignature)
            break;
        if (Value != LocalHeaderSignature)
            continue;  // stray bytes are skipped in 4-byte steps
        uint8_t Header[LocalHeaderSize];
        if (!Archive->ReadExact(Header, LocalHeaderSize))
            break;
        TZIPEntry Entry;
        Entry.VersionNeeded = Get16(Header + 0);
        Entry.Flags = Get16(Header + 2);
        Entry.Method = Get16(Header + 4);
        Entry.ModTime = Get16(Header + 6);
        Entry.ModDate = Get16(Header + 8);
        Entry.CRC32 = Get32(Header + 10);
        Entry.CompressedSize = Get32(Header + 14);
        Entry.UncompressedSize = Get32(Header + 18);
        Entry.FileNameLength = Get16(Header + 22);
        Entry.ExtraFieldLength = Get16(Header + 24);
        Entry.FileName.resize(Entry.FileNameLength);
        if (!Archive->ReadExact(Entry.FileName.data(), Entry.FileNameLength))
            break;
        Archive->Seek(Entry.ExtraFieldLength, TSeekOrigin::Current);
        Entry.DataOffset = Archive->Position();
        if (Entry.Flags & SizesInDescriptor)
            ResolveDeferredSizes(Entry, HeaderPosition);
        Archive->Seek(Entry.CompressedSize, TSeekOrigin::Current);
        if (Entry.Flags & SizesInDescriptor)
            SkipDataDescriptor(Entry);
        FEntries.push_back(std::move(Entry));
    }
    return true;
}

// Many tools stream members out and write their sizes after the data (flag
// bit 3, zeros in the local header). The central directory holds the real
// sizes; without one, the DEFLATE data itself tells where it ends.
void TPKZIP::ResolveDeferredSizes(TZIPEntry& Entry, int64_t HeaderPosition)
{
    if (!FCentralLoaded)
        LoadCentralDirectory();
    TCentralRecord* Found = nullptr;
    if (auto At = FCentralByOffset.find(HeaderPosition); At != FCentralByOffset.end() && !FCentral[At->second].Used)
        Found = &FCentral[At->second];
    if (!Found) {  // offsets written against another base: match the name
        if (auto At = FCentralByName.find(Entry.FileName); At != FCentralByName.end()) {
            TNameSlots& Slots = At->second;
            while (Slots.Next < Slots.Records.size() && FCentral[Slots.Records[Slots.Next]].Used)
                ++Slots.Next;
            if (Slots.Next < Slots.Records.size())
                Found = &FCentral[Slots.Records[Slots.Next]];
        }
    }
    // 0xFFFFFFFF announces ZIP64 sizes, which skins never need.
    if (Found && Found->CompressedSize != 0xFFFFFFFF && Found->UncompressedSize != 0xFFFFFFFF) {
        Found->Used = true;
        Entry.CRC32 = Found->CRC32;
        Entry.CompressedSize = Found->CompressedSize;
        Entry.UncompressedSize = Found->UncompressedSize;
        return;
    }
    if (Entry.CompressedSize != 0 || Entry.Method != 8)
        return;  // sizes given after all, or nothing to measure them by
    const int64_t InputBudget = std::min(FStream->Size() - Entry.DataOffset, FMeasureInput);
    const int64_t OutputBudget = std::min(MaxMemberSize + 1, FMeasureOutput);
    if (InputBudget <= 0 || OutputBudget <= 0)
        return;
    TInflater Inflater;
    FStream->Seek(Entry.DataOffset, TSeekOrigin::Begin);
    const int Status = Inflater.Inflate(FStream, InputBudget, nullptr, OutputBudget);
    FMeasureInput -= Inflater.Consumed();
    FMeasureOutput -= Inflater.Produced();
    if (Status == 0 && Inflater.Produced() <= MaxMemberSize) {
        Entry.CompressedSize = static_cast<uint32_t>(Inflater.Consumed());
        Entry.UncompressedSize = static_cast<uint32_t>(Inflater.Produced());
        Entry.CRC32 = Inflater.CountedCRC();
    } else if (Inflater.Produced() > MaxMemberSize) {
        LogWrite("TPKZIP.Open! " + Entry.FileName + ": decodes to more than " + std::to_string(MaxMemberSize) +
                 " bytes, size not taken");
    }
    FStream->Seek(Entry.DataOffset, TSeekOrigin::Begin);
}

// The descriptor after the data (CRC-32 and both sizes, with or without its
// own signature) is stepped over, so that none of its values can pass for a
// signature in the scan that follows.
void TPKZIP::SkipDataDescriptor(const TZIPEntry& Entry)
{
    if (Entry.CompressedSize == 0 && Entry.UncompressedSize == 0)
        return;  // sizes unknown: the scan walks on from the data
    const int64_t Here = FStream->Position();
    uint8_t Bytes[4];
    if (FStream->ReadExact(Bytes, 4)) {
        const uint32_t Value = Get32(Bytes);
        if (Value == DataDescriptorSignature) {
            FStream->Seek(12, TSeekOrigin::Current);
            return;
        }
        if (Value == Entry.CRC32 && Value != LocalHeaderSignature && Value != CentralHeaderSignature) {
            FStream->Seek(8, TSeekOrigin::Current);
            return;
        }
    }
    FStream->Seek(Here, TSeekOrigin::Begin);
}

void TPKZIP::LoadCentralDirectory()
{
    FCentralLoaded = true;
    const int64_t Saved = FStream->Position();
    const int64_t Size = FStream->Size();
    // The end record sits in the last 22 bytes plus at most a 65535-byte
    // comment.
    const int64_t TailLength = std::min<int64_t>(Size - FArchiveStart, EndOfCentralSize + 65535);
    if (TailLength < EndOfCentralSize) {
        FStream->Seek(Saved, TSeekOrigin::Begin);
        return;
    }
    std::vector<uint8_t> Tail(static_cast<size_t>(TailLength));
    const int64_t TailStart = Size - TailLength;
    FStream->Seek(TailStart, TSeekOrigin::Begin);
    if (!FStream->ReadExact(Tail.data(), TailLength)) {
        FStream->Seek(Saved, TSeekOrigin::Begin);
        return;
    }
    for (int64_t I = TailLength - EndOfCentralSize; I >= 0; --I) {
        const uint8_t* End = Tail.data() + I;
        if (Get32(End) != EndOfCentralSignature)
            continue;
        const int64_t EndPosition = TailStart + I;
        const int64_t DirectorySize = Get32(End + 12);
        const int64_t DirectoryOffset = Get32(End + 16);
        const int64_t CommentLength = Get16(End + 20);
        if (I + EndOfCentralSize + CommentLength > TailLength || DirectorySize > EndPosition - FArchiveStart)
            continue;
        // Where the directory really is; its stated offset may be counted
        // from another start (an archive behind a prefix).
        const int64_t DirectoryStart = EndPosition - DirectorySize;
        const int64_t Base = DirectoryStart - DirectoryOffset;
        std::vector<uint8_t> Directory(static_cast<size_t>(DirectorySize));
        FStream->Seek(DirectoryStart, TSeekOrigin::Begin);
        if (!FStream->ReadExact(Directory.data(), DirectorySize))
            break;
        int64_t At = 0;
        while (At + CentralHeaderSize <= DirectorySize && Get32(&Directory[At]) == CentralHeaderSignature) {
            const uint8_t* H = &Directory[At];
            const int64_t NameLength = Get16(H + 28);
            const int64_t Skip = CentralHeaderSize + NameLength + Get16(H + 30) + Get16(H + 32);
            if (At + CentralHeaderSize + NameLength > DirectorySize)
                break;
            FCentral.push_back({std::string(reinterpret_cast<const char*>(H + CentralHeaderSize), static_cast<size_t>(NameLength)),
                                Get32(H + 16), Get32(H + 20), Get32(H + 24), Base + Get32(H + 42), false});
            FCentralByOffset.emplace(FCentral.back().HeaderOffset, FCentral.size() - 1);
            FCentralByName[FCentral.back().FileName].Records.push_back(FCentral.size() - 1);
            At += Skip;
        }
        break;
    }
    FStream->Seek(Saved, TSeekOrigin::Begin);
}

int64_t TPKZIP::ContentLimit(const TZIPEntry& Entry) const
{
    const int64_t Available = FStream ? std::max<int64_t>(FStream->Size() - Entry.DataOffset, 0) : 0;
    const int64_t Packed = std::min<int64_t>(Entry.CompressedSize, Available);
    return std::min(MaxMemberSize, Packed * MaxExpansion + ExpansionSlack);
}

void TPKZIP::Extract(size_t Index)
{
    if (Index >= FEntries.size() || !FStream)
        return;
    TZIPEntry& Entry = FEntries[Index];
    int64_t Length = Entry.UncompressedSize;
    const int64_t Limit = ContentLimit(Entry);
    if (Length > Limit) {
        LogWrite("TPKZIP.Extract! " + Entry.FileName + ": declared size " + std::to_string(Length) +
                 " refused, content cut to " + std::to_string(Limit) + " bytes");
        Length = Limit;
    }
    Entry.Content.assign(static_cast<size_t>(Length), '?');
    FStream->Seek(Entry.DataOffset, TSeekOrigin::Begin);
    uint8_t* Out = Entry.Content.data();
    if (Entry.Method == 0) {
        const int64_t Got = FStream->Read(Out, Length);
        (void)Got;  // a short read leaves "?" bytes
    } else if (Entry.Method == 8) {
        const int64_t Available = std::max<int64_t>(FStream->Size() - Entry.DataOffset, 0);
        TInflater Inflater;
        // The status does not matter: a corrupt member keeps its decodable
        // prefix and the "?" bytes after it.
        Inflater.Inflate(FStream, std::min<int64_t>(Entry.CompressedSize, Available), Out, Length);
    }
}
