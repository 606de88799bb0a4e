// Byte builders for the media information tests: ID3 tags of every version,
// frame by frame, and MPEG audio frames to put behind them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<uint8_t> Bytes(std::initializer_list<int> List)
{
    std::vector<uint8_t> Result;
    for (int B : List)
        Result.push_back(static_cast<uint8_t>(B));
    return Result;
}

inline std::vector<uint8_t> Text(std::string_view S) { return {S.begin(), S.end()}; }
// Literals keep their embedded zero bytes.
template <size_t N>
std::vector<uint8_t> Text(const char (&S)[N])
{
    return {S, S + N - 1};
}

inline std::vector<uint8_t> Concat(std::vector<uint8_t> A, const std::vector<uint8_t>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

inline std::vector<uint8_t> Synchsafe(uint32_t Size)
{
    return Bytes({int(Size >> 21) & 0x7F, int(Size >> 14) & 0x7F, int(Size >> 7) & 0x7F, int(Size) & 0x7F});
}

inline std::vector<uint8_t> BigEndian32(uint32_t Value)
{
    return Bytes({int(Value >> 24) & 0xFF, int(Value >> 16) & 0xFF, int(Value >> 8) & 0xFF, int(Value) & 0xFF});
}

// One frame of a tag of the given major version: three-letter ids and
// three-byte sizes in 2.2, plain sizes in 2.3, synchsafe ones in 2.4 unless
// PlainSize asks for the mistake some writers make.
inline std::vector<uint8_t> ID3Frame(int Major, std::string_view Id, const std::vector<uint8_t>& Payload,
                                     uint8_t StatusFlags = 0, uint8_t FormatFlags = 0, bool PlainSize = false)
{
    std::vector<uint8_t> Frame = Text(Id);
    const auto Size = static_cast<uint32_t>(Payload.size());
    if (Major == 2) {
        Frame = Concat(Frame, Bytes({int(Size >> 16) & 0xFF, int(Size >> 8) & 0xFF, int(Size) & 0xFF}));
    } else {
        Frame = Concat(Frame, Major == 4 && !PlainSize ? Synchsafe(Size) : BigEndian32(Size));
        Frame.push_back(StatusFlags);
        Frame.push_back(FormatFlags);
    }
    return Concat(Frame, Payload);
}

// A version 2.3 frame, as most files carry them.
inline std::vector<uint8_t> ID3v2Frame(std::string_view Id, const std::vector<uint8_t>& Payload)
{
    return ID3Frame(3, Id, Payload);
}

// Header, body and zero padding.
inline std::vector<uint8_t> ID3v2(int Major, const std::vector<uint8_t>& Body, size_t Padding = 20, uint8_t Flags = 0)
{
    const auto Size = static_cast<uint32_t>(Body.size() + Padding);
    std::vector<uint8_t> Tag = Concat(Bytes({'I', 'D', '3', Major, 0, Flags}), Synchsafe(Size));
    Tag = Concat(Tag, Body);
    Tag.resize(Tag.size() + Padding, 0);
    return Tag;
}

// A zero byte after every 0xFF, as an unsynchronised tag stores its bytes.
inline std::vector<uint8_t> Unsynchronised(const std::vector<uint8_t>& Data)
{
    std::vector<uint8_t> Out;
    for (uint8_t B : Data) {
        Out.push_back(B);
        if (B == 0xFF)
            Out.push_back(0);
    }
    return Out;
}

// Text frame payloads: the encoding byte and the text.
inline std::vector<uint8_t> Latin1(std::string_view S) { return Concat(Bytes({0}), Text(S)); }
inline std::vector<uint8_t> Utf8(std::string_view S) { return Concat(Bytes({3}), Text(S)); }
// UTF-16 of plain ASCII text, with or without a byte-order mark.
inline std::vector<uint8_t> Utf16(std::string_view S, bool BigEndian, bool WithBOM)
{
    std::vector<uint8_t> Out = Bytes({WithBOM ? 1 : 2});
    if (WithBOM)
        Out = Concat(Out, BigEndian ? Bytes({0xFE, 0xFF}) : Bytes({0xFF, 0xFE}));
    for (char C : S)
        Out = Concat(Out, BigEndian ? Bytes({0, C}) : Bytes({C, 0}));
    return Concat(Out, Bytes({0, 0}));
}

// An ID3 version 1.1 tag (track 0 writes plain version 1).
inline std::vector<uint8_t> ID3v1(std::string_view Title, std::string_view Artist, std::string_view Album = "",
                                  std::string_view Year = "", int Track = 0)
{
    std::vector<uint8_t> Tag(128, 0);
    std::copy_n("TAG", 3, Tag.begin());
    std::copy(Title.begin(), Title.end(), Tag.begin() + 3);
    std::copy(Artist.begin(), Artist.end(), Tag.begin() + 33);
    std::copy(Album.begin(), Album.end(), Tag.begin() + 63);
    std::copy(Year.begin(), Year.end(), Tag.begin() + 93);
    Tag[126] = static_cast<uint8_t>(Track);
    return Tag;
}

// Count MPEG audio frames of the header given, each its full length with
// 0x55 filler: a stream the sync search accepts.
inline std::vector<uint8_t> MpegFrames(const std::vector<uint8_t>& Header, size_t Length, int Count)
{
    std::vector<uint8_t> Out;
    for (int I = 0; I < Count; ++I) {
        std::vector<uint8_t> Frame(Length, 0x55);
        std::copy(Header.begin(), Header.end(), Frame.begin());
        Out = Concat(Out, Frame);
    }
    return Out;
}
