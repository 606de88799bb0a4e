/*
 * Decodes MPEG audio frame headers and finds where a run of frames starts in a byte buffer.
 * DecodeMpegAudioHeader turns four header bytes into version, layer, bit rate, sample rate,
 * padding and channels through the two tables, and Valid, SamplesPerFrame and FrameLength work
 * from those fields. FindMpegAudioFrame uses FrameLength to check that a matching header follows a
 * candidate. ReadMpegVbrHeader looks inside a frame for a Xing, Info or VBRI header that gives
 * frame and byte counts.
 */
#include "MediaInfoMpeg.h"

#include <cstring>

namespace {

// Bit rates in kbit/s: [MPEG-1 = 0, MPEG-2 and 2.5 = 1][layer I, II, III][index].
constexpr uint16_t BitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// [version bits][sample-rate index]
constexpr uint32_t SampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};

// Big-endian read; the caller must supply four readable bytes.
uint32_t BE32(const uint8_t* P) { return (uint32_t(P[0]) << 24) | (uint32_t(P[1]) << 16) | (uint32_t(P[2]) << 8) | P[3]; }

// The eleven sync bits are all of byte 0 and the top three bits of byte 1.
bool IsSync(const uint8_t* P) { return P[0] == 0xFF && (P[1] & 0xE0) == 0xE0; }

// A Xing or Info header at Offset with its frame count (and byte count) as
// its flags announce them.
bool ReadXing(const uint8_t* Frame, size_t Size, size_t Offset, TMpegVbrInfo& Info)
{
    // Covers the id, the flags and the frame count; the byte count is checked separately below.
    if (Offset + 12 > Size)
        return false;
    const uint8_t* P = Frame + Offset;
    if (std::memcmp(P, "Xing", 4) != 0 && std::memcmp(P, "Info", 4) != 0)
        return false;
    const uint32_t Flags = BE32(P + 4);
    // Flag bit 0 announces the frame count and bit 1 the byte count. Without a frame count the
    // header counts as absent.
    if ((Flags & 1) == 0)
        return false;
    Info.Frames = BE32(P + 8);
    if ((Flags & 2) && Offset + 16 <= Size)
        Info.Bytes = BE32(P + 12);
    return true;
}

}  // namespace

bool TMpegAudioHeader::Valid() const
{
    // Rejects the reserved version value, layer value 0, bit-rate index 0 or 15 (the table gives 0
    // for both) and sample-rate index 3.
    return VersionBits != 1 && LayerBits != 0 && BitRate != 0 && SampleRate != 0;
}

uint32_t TMpegAudioHeader::SamplesPerFrame() const
{
    // Layer bits count down: 3 is layer I, 2 is layer II and 1 is layer III, which has half the
    // samples outside MPEG-1.
    switch (LayerBits) {
    case 3:
        return 384;
    case 2:
        return 1152;
    case 1:
        return VersionBits == 3 ? 1152 : 576;
    default:
        return 0;
    }
}

uint32_t TMpegAudioHeader::FrameLength() const
{
    if (!Valid())
        return 0;
    const uint32_t Pad = Padding ? 1 : 0;
    if (LayerBits == 3)
        return (12 * BitRate / SampleRate + Pad) * 4;
    // Bytes per frame = samples / 8 x bit rate / sample rate.
    return SamplesPerFrame() / 8 * BitRate / SampleRate + Pad;
}

size_t TMpegAudioHeader::XingOffset() const
{
    // Skips the four header bytes and the side information, whose length depends on version and
    // channel mode.
    const bool Mono = Channels == 1;
    if (VersionBits == 3)
        return Mono ? 4 + 17 : 4 + 32;
    return Mono ? 4 + 9 : 4 + 17;
}

TMpegAudioHeader DecodeMpegAudioHeader(const uint8_t* Bytes)
{
    TMpegAudioHeader H;
    // Version bits: 3 is MPEG-1, 2 is MPEG-2, 0 is MPEG-2.5 and 1 is reserved, matching the
    // SampleRates rows.
    H.VersionBits = (Bytes[1] >> 3) & 3;
    H.LayerBits = (Bytes[1] >> 1) & 3;
    H.BitRateIndex = Bytes[2] >> 4;
    // Keeps the index in range, since layer 0 would give 3 - 0 = 3, past the three layer rows.
    if (H.VersionBits != 1 && H.LayerBits != 0)
        H.BitRate = BitRates[H.VersionBits == 3 ? 0 : 1][3 - H.LayerBits][H.BitRateIndex] * 1000u;
    const int SampleIndex = (Bytes[2] >> 2) & 3;
    H.SampleRate = SampleIndex < 3 ? SampleRates[H.VersionBits][SampleIndex] : 0;
    H.Padding = (Bytes[2] & 0x02) != 0;
    // Channel mode 3 is single channel; every other mode counts as two channels.
    H.Channels = (Bytes[3] & 0xC0) == 0xC0 ? 1 : 2;
    return H;
}

size_t FindMpegAudioFrame(const uint8_t* Data, size_t Size, size_t Limit)
{
    // Limit bounds only where a frame may start; the following header may lie past Limit within
    // Size.
    for (size_t I = 0; I < Limit && I + 4 <= Size; ++I) {
        if (!IsSync(Data + I))
            continue;
        const TMpegAudioHeader First = DecodeMpegAudioHeader(Data + I);
        if (!First.Valid())
            continue;
        // First is valid, so its length is nonzero. A candidate whose successor would run past the
        // buffer is accepted unchecked.
        const size_t Next = I + First.FrameLength();
        // A lone sync pattern in other data is common; a frame that another
        // frame follows is not.
        if (Next + 4 > Size)
            return I;
        if (!IsSync(Data + Next))
            continue;
        const TMpegAudioHeader Second = DecodeMpegAudioHeader(Data + Next);
        // Bit rate may change between frames, so only version, layer and sample rate must agree.
        if (Second.Valid() && Second.VersionBits == First.VersionBits && Second.LayerBits == First.LayerBits
            && Second.SampleRate == First.SampleRate)
            return I;
    }
    // Size signals that no frame was found.
    return Size;
}

TMpegVbrInfo ReadMpegVbrHeader(const uint8_t* Frame, size_t Size, const TMpegAudioHeader& Header)
{
    TMpegVbrInfo Info;
    // Tries the offset after the side information first, then the fixed offset 36.
    if (ReadXing(Frame, Size, Header.XingOffset(), Info) || ReadXing(Frame, Size, 36, Info))
        return Info;
    // VBRI: id, version, delay, quality, then the byte and frame counts.
    if (Size >= 36 + 18 && std::memcmp(Frame + 36, "VBRI", 4) == 0) {
        // Both counts lie inside Frame because at least 54 bytes were required.
        Info.Bytes = BE32(Frame + 36 + 10);
        Info.Frames = BE32(Frame + 36 + 14);
    }
    return Info;
}
