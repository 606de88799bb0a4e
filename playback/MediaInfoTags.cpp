#include "MediaInfoTags.h"

#include "MultiLog.h"
#include "TextStream.h"
#include "TextUtils.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

enum class TField { None, Artist, Band, Title, Album, Track, Year, RecordingTime };

struct TFrameField {
    const char* Id;
    TField Field;
};

// Version 2.2 uses three-letter ids; 2.3 and 2.4 the four-letter ones.
constexpr TFrameField V22Fields[] = {
    {"TP1", TField::Artist}, {"TP2", TField::Band}, {"TT2", TField::Title},
    {"TAL", TField::Album},  {"TRK", TField::Track}, {"TYE", TField::Year},
};
constexpr TFrameField V23Fields[] = {
    {"TPE1", TField::Artist}, {"TPE2", TField::Band},  {"TIT2", TField::Title}, {"TALB", TField::Album},
    {"TRCK", TField::Track},  {"TYER", TField::Year},  {"TDRC", TField::RecordingTime},
};

TField FieldOf(const uint8_t* Id, int Major)
{
    if (Major == 2) {
        for (const TFrameField& F : V22Fields)
            if (std::memcmp(Id, F.Id, 3) == 0)
                return F.Field;
        return TField::None;
    }
    for (const TFrameField& F : V23Fields)
        if (std::memcmp(Id, F.Id, 4) == 0)
            return F.Field;
    return TField::None;
}

uint32_t BE32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }

uint32_t Synchsafe32(const uint8_t* P)
{
    return (uint32_t(P[0] & 0x7F) << 21) | (uint32_t(P[1] & 0x7F) << 14) | (uint32_t(P[2] & 0x7F) << 7) | (P[3] & 0x7F);
}

bool IsSynchsafe(const uint8_t* P) { return ((P[0] | P[1] | P[2] | P[3]) & 0x80) == 0; }

bool IsFrameIdChar(uint8_t C) { return (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9'); }

// UTF-16 text up to the first zero unit; a byte-order mark decides the
// order, big-endian without one unless told otherwise.
std::string UTF16Text(const uint8_t* Data, size_t Size, bool BigEndian)
{
    size_t I = 0;
    if (Size >= 2 && ((Data[0] == 0xFF && Data[1] == 0xFE) || (Data[0] == 0xFE && Data[1] == 0xFF))) {
        BigEndian = Data[0] == 0xFE;
        I = 2;
    }
    std::string Out;
    auto Unit = [&](size_t At) -> uint32_t {
        return BigEndian ? (Data[At] << 8) | Data[At + 1] : Data[At] | (Data[At + 1] << 8);
    };
    while (I + 1 < Size) {
        uint32_t Code = Unit(I);
        I += 2;
        if (Code == 0)
            break;
        if (Code >= 0xD800 && Code <= 0xDBFF && I + 1 < Size) {
            const uint32_t Low = Unit(I);
            if (Low >= 0xDC00 && Low <= 0xDFFF) {
                Code = 0x10000 + ((Code - 0xD800) << 10) + (Low - 0xDC00);
                I += 2;
            } else {
                Code = 0xFFFD;
            }
        } else if (Code >= 0xD800 && Code <= 0xDFFF) {
            Code = 0xFFFD;
        }
        AppendUtf8(Out, Code);
    }
    return TrimText(Out);
}

// The body of a tag: a window on the source, or the decoded bytes of a tag
// unsynchronised as a whole.
class TTagBody {
public:
    TTagBody(TByteSource& Source, int64_t Base, int64_t Size) : FSource(&Source), FBase(Base), FSize(Size) {}
    explicit TTagBody(std::vector<uint8_t> Decoded)
        : FDecoded(std::move(Decoded)), FSize(static_cast<int64_t>(FDecoded.size()))
    {
    }

    int64_t Size() const { return FSize; }
    // Exactly Count bytes at Pos inside the body, or false.
    bool Read(int64_t Pos, uint8_t* Buffer, size_t Count) const
    {
        if (Pos < 0 || Pos > FSize || static_cast<int64_t>(Count) > FSize - Pos)
            return false;
        if (Count == 0)
            return true;
        if (!FSource) {
            std::memcpy(Buffer, FDecoded.data() + Pos, Count);
            return true;
        }
        return FSource->ReadAt(FBase + Pos, Buffer, Count) == Count;
    }

private:
    TByteSource* FSource = nullptr;
    std::vector<uint8_t> FDecoded;
    int64_t FBase = 0;
    int64_t FSize = 0;
};

// Where a version 2.4 frame of the header at Pos ends: its size is
// synchsafe, but some writers stored a plain number there. The plain reading
// is taken when the bytes cannot be synchsafe, or when only it lands on the
// next frame, padding or the end of the tag.
uint32_t V24FrameSize(const TTagBody& Body, int64_t Pos, const uint8_t* Header)
{
    const uint32_t Plain = BE32(Header + 4);
    if (!IsSynchsafe(Header + 4))
        return Plain;
    const uint32_t Safe = Synchsafe32(Header + 4);
    if (Plain == Safe)
        return Safe;
    auto LandsWell = [&](uint32_t Size) {
        const int64_t Next = Pos + 10 + static_cast<int64_t>(Size);
        if (Next == Body.Size())
            return true;
        uint8_t Id[4];
        if (!Body.Read(Next, Id, 4))
            return false;
        return Id[0] == 0 || (IsFrameIdChar(Id[0]) && IsFrameIdChar(Id[1]) && IsFrameIdChar(Id[2]) && IsFrameIdChar(Id[3]));
    };
    if (!LandsWell(Safe) && LandsWell(Plain))
        return Plain;
    return Safe;
}

// The frame's text after its flags have been honoured; false for frames
// that are compressed or encrypted (nothing is inflated or decrypted).
bool FramePayload(int Major, const uint8_t* Flags, std::vector<uint8_t>& Data, bool TagUnsynchronised)
{
    size_t Skip = 0;
    if (Major == 3) {
        if (Flags[1] & 0xC0)  // compression, encryption
            return false;
        if (Flags[1] & 0x20)  // grouping identity
            Skip = 1;
    } else if (Major == 4) {
        if (Flags[1] & 0x0C)  // compression, encryption
            return false;
        if (Flags[1] & 0x40)  // grouping identity
            Skip += 1;
        if (Flags[1] & 0x01)  // data length indicator
            Skip += 4;
    }
    if (Skip > Data.size())
        return false;
    Data.erase(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(Skip));
    // In 2.4 each frame is unsynchronised on its own, after the bytes its
    // flags add.
    if (Major == 4 && ((Flags[1] & 0x02) || TagUnsynchronised))
        Data = ID3Resynchronise(Data.data(), Data.size());
    return true;
}

}  // namespace

void TMediaTags::FillFrom(const TMediaTags& Other)
{
    for (auto Field : {&TMediaTags::Artist, &TMediaTags::Title, &TMediaTags::Album, &TMediaTags::Track, &TMediaTags::Date})
        if ((this->*Field).empty())
            this->*Field = Other.*Field;
}

size_t TMemoryByteSource::ReadAt(int64_t Offset, uint8_t* Buffer, size_t Size)
{
    if (Offset < 0 || static_cast<uint64_t>(Offset) >= FSize || Size == 0)
        return 0;
    const size_t Count = std::min(Size, FSize - static_cast<size_t>(Offset));
    std::memcpy(Buffer, FData + Offset, Count);
    return Count;
}

std::string TagText(const uint8_t* Data, size_t Size)
{
    const auto* End = static_cast<const uint8_t*>(std::memchr(Data, 0, Size));
    const std::string_view Raw(reinterpret_cast<const char*>(Data), End ? static_cast<size_t>(End - Data) : Size);
    if (IsValidUtf8(Raw))
        return TrimText(Raw);
    std::string Out;
    for (const char C : Raw)
        AppendUtf8(Out, static_cast<unsigned char>(C));
    return TrimText(Out);
}

std::string ID3FrameText(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return {};
    switch (Data[0]) {
    case 1:
        return UTF16Text(Data + 1, Size - 1, false);
    case 2:
        return UTF16Text(Data + 1, Size - 1, true);
    default:
        // Latin-1 by the letter, but many writers put UTF-8 there: valid
        // UTF-8 is taken as such.
        return TagText(Data + 1, Size - 1);
    }
}

std::vector<uint8_t> ID3Resynchronise(const uint8_t* Data, size_t Size)
{
    std::vector<uint8_t> Out;
    Out.reserve(Size);
    for (size_t I = 0; I < Size; ++I) {
        Out.push_back(Data[I]);
        if (Data[I] == 0xFF && I + 1 < Size && Data[I + 1] == 0x00)
            ++I;
    }
    return Out;
}

bool ParseID3v2Header(const uint8_t* Data, size_t Size, TID3v2Header& Header)
{
    if (Size < 10 || Data[0] != 'I' || Data[1] != 'D' || Data[2] != '3')
        return false;
    if (Data[3] < 2 || Data[3] > 4 || Data[4] == 0xFF || !IsSynchsafe(Data + 6))
        return false;
    Header.Major = Data[3];
    Header.Flags = Data[5];
    Header.BodySize = Synchsafe32(Data + 6);
    return true;
}

bool ReadID3v2(TByteSource& Source, int64_t Offset, TMediaTags& Tags)
{
    uint8_t Head[10];
    TID3v2Header Header;
    if (Source.ReadAt(Offset, Head, 10) != 10 || !ParseID3v2Header(Head, 10, Header))
        return false;
    if (Source.Size() - Offset < 10 + Header.BodySize)
        return false;
    // A compressed version 2.2 tag has no scheme to decompress it by.
    if (Header.Major == 2 && (Header.Flags & 0x40))
        return true;
    const bool Unsynchronised = (Header.Flags & 0x80) != 0;

    // Before 2.4, unsynchronisation covers the whole tag and frame sizes count
    // the decoded bytes, so the tag is decoded first (up to a bound: text
    // frames come first in practice, pictures after them).
    std::unique_ptr<TTagBody> Body;
    if (Unsynchronised && Header.Major < 4) {
        const size_t Count = static_cast<size_t>(std::min<int64_t>(Header.BodySize, ID3MaxUnsyncTag));
        std::vector<uint8_t> Raw(Count);
        Raw.resize(Source.ReadAt(Offset + 10, Raw.data(), Count));
        Body = std::make_unique<TTagBody>(ID3Resynchronise(Raw.data(), Raw.size()));
    } else {
        Body = std::make_unique<TTagBody>(Source, Offset + 10, Header.BodySize);
    }

    int64_t Pos = 0;
    if (Header.Major >= 3 && (Header.Flags & 0x40)) {
        uint8_t Size[4];
        if (!Body->Read(0, Size, 4))
            return true;
        // 2.3 counts the extended header without its size field, 2.4 with it.
        Pos = Header.Major == 3 ? 4 + static_cast<int64_t>(BE32(Size)) : Synchsafe32(Size);
    }

    TMediaTags Found;
    std::string Band, Year, RecordingTime;
    const int HeaderSize = Header.Major == 2 ? 6 : 10;
    int Frames = 0;
    for (; Frames < ID3MaxFrames; ++Frames) {
        uint8_t FrameHeader[10];
        if (!Body->Read(Pos, FrameHeader, HeaderSize))
            break;
        // Padding, or no frame at all: the frames are over.
        if (FrameHeader[0] < 'A' || FrameHeader[0] > 'Z')
            break;
        uint32_t Size = 0;
        if (Header.Major == 2)
            Size = (uint32_t(FrameHeader[3]) << 16) | (FrameHeader[4] << 8) | FrameHeader[5];
        else if (Header.Major == 3)
            Size = BE32(FrameHeader + 4);
        else
            Size = V24FrameSize(*Body, Pos, FrameHeader);
        if (static_cast<int64_t>(Size) > Body->Size() - Pos - HeaderSize)
            break;
        const TField Field = FieldOf(FrameHeader, Header.Major);
        if (Field != TField::None && Size <= ID3MaxTextFrame) {
            std::vector<uint8_t> Data(Size);
            if (Body->Read(Pos + HeaderSize, Data.data(), Size)
                && (Header.Major == 2 || FramePayload(Header.Major, FrameHeader + 8, Data, Unsynchronised))) {
                std::string Text = ID3FrameText(Data.data(), Data.size());
                if (!Text.empty()) {
                    switch (Field) {
                    case TField::Artist: Found.Artist = std::move(Text); break;
                    case TField::Band: Band = std::move(Text); break;
                    case TField::Title: Found.Title = std::move(Text); break;
                    case TField::Album: Found.Album = std::move(Text); break;
                    case TField::Track: Found.Track = std::move(Text); break;
                    case TField::Year: Year = std::move(Text); break;
                    case TField::RecordingTime: RecordingTime = std::move(Text); break;
                    case TField::None: break;
                    }
                }
            }
        }
        Pos += HeaderSize + static_cast<int64_t>(Size);
    }
    if (Frames == ID3MaxFrames)
        LogWrite("ReadID3v2: the frames after the first " + std::to_string(ID3MaxFrames) + " are skipped");
    // The band stands in for a missing lead artist (it names the album's
    // artist in most collections).
    if (Found.Artist.empty())
        Found.Artist = std::move(Band);
    Found.Date = !RecordingTime.empty() ? std::move(RecordingTime) : std::move(Year);
    for (auto Field : {&TMediaTags::Artist, &TMediaTags::Title, &TMediaTags::Album, &TMediaTags::Track, &TMediaTags::Date})
        if (!(Found.*Field).empty())
            Tags.*Field = std::move(Found.*Field);
    return true;
}

bool ParseID3v1(const uint8_t* Tag, size_t Size, TMediaTags& Tags)
{
    if (Size < 128 || std::memcmp(Tag, "TAG", 3) != 0)
        return false;
    Tags.Title = TagText(Tag + 3, 30);
    Tags.Artist = TagText(Tag + 33, 30);
    Tags.Album = TagText(Tag + 63, 30);
    Tags.Date = TagText(Tag + 93, 4);
    // Version 1.1 keeps the track number in the comment's last byte, after a zero.
    Tags.Track = Tag[125] == 0 && Tag[126] != 0 ? std::to_string(Tag[126]) : std::string();
    return true;
}

bool ReadID3v1(TByteSource& Source, TMediaTags& Tags)
{
    const int64_t Size = Source.Size();
    if (Size < 129)
        return false;
    std::array<uint8_t, 128> Tag{};
    if (Source.ReadAt(Size - 128, Tag.data(), Tag.size()) != Tag.size())
        return false;
    return ParseID3v1(Tag.data(), Tag.size(), Tags);
}
