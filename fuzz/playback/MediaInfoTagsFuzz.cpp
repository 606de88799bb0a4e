// Feeds arbitrary bytes to the tag reader: behind a well-formed ID3 version 2
// header whose version (2.2, 2.3, 2.4) and flags (unsynchronisation,
// extended header, footer) the first two bytes choose, so that every frame
// path is reached; as they are; and as a version 1 tag. The MPEG frame
// helpers the media information uses behind a tag get the same bytes.
#include "MediaInfoMpeg.h"
#include "MediaInfoTags.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size >= 2) {
        const uint8_t Major = 2 + Data[0] % 3;
        const uint8_t Flags = Data[1] & 0xF0;
        const size_t Body = Size - 2;
        // The size field is synchsafe: 28 bits.
        if (Body < (1u << 28)) {
            std::vector<uint8_t> Tag = {'I', 'D', '3', Major, 0, Flags,
                                        static_cast<uint8_t>((Body >> 21) & 0x7F), static_cast<uint8_t>((Body >> 14) & 0x7F),
                                        static_cast<uint8_t>((Body >> 7) & 0x7F), static_cast<uint8_t>(Body & 0x7F)};
            Tag.insert(Tag.end(), Data + 2, Data + Size);
            TMemoryByteSource Source(Tag.data(), Tag.size());
            TMediaTags Tags;
            ReadID3v2(Source, 0, Tags);
            ReadID3v1(Source, Tags);
        }
    }
    TMemoryByteSource Raw(Data, Size);
    TMediaTags Tags;
    ReadID3v2(Raw, 0, Tags);
    ParseID3v1(Data, Size, Tags);
    ID3FrameText(Data, Size);

    const size_t At = FindMpegAudioFrame(Data, Size, Size);
    if (At < Size) {
        const TMpegAudioHeader Header = DecodeMpegAudioHeader(Data + At);
        ReadMpegVbrHeader(Data + At, Size - At, Header);
    }
    return 0;
}
