// MPEG audio frames as the media information reads them: the fields of a
// frame header, the first frame behind a tag (found by a bounded search that
// wants a second frame to follow the first), and the frame count a Xing,
// Info or VBRI header in the first frame gives variable-rate files. Pure
// functions over bytes, so tests and the fuzzer call them directly.
#pragma once

#include <cstddef>
#include <cstdint>

struct TMpegAudioHeader {
    int VersionBits = 1;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5, 1: reserved
    int LayerBits = 0;    // 3: layer I, 2: layer II, 1: layer III, 0: reserved
    int BitRateIndex = 0;
    uint32_t BitRate = 0;     // bits per second; 0 for the free format and index 15
    uint32_t SampleRate = 0;  // 0 for the reserved index
    uint32_t Channels = 2;
    bool Padding = false;

    // Sync, version, layer, bit rate and sample rate all usable.
    bool Valid() const;
    // 384 for layer I, 1152 for layer II and MPEG-1 layer III, 576 for
    // layer III of MPEG-2 and 2.5; 0 for a reserved layer.
    uint32_t SamplesPerFrame() const;
    // Bytes from this header to the next; 0 unless Valid.
    uint32_t FrameLength() const;
    // Where a Xing or Info header stands in the frame: after the header and
    // the side information, whose size depends on version and channels.
    size_t XingOffset() const;
};

// The fields of the four header bytes at Bytes, decoded by the standard
// tables whatever they hold (reserved values give 0).
TMpegAudioHeader DecodeMpegAudioHeader(const uint8_t* Bytes);

// How far behind a tag the first frame is looked for.
constexpr size_t MpegSyncSearchWindow = 64 * 1024;
// A frame is at most this long (layer II at 8 kHz, 160 kbit/s, padded).
constexpr size_t MpegMaxFrameLength = 2881;

// The first offset below Limit at which a valid header stands and, if Data
// reaches that far, a valid header of the same version, layer and sample
// rate follows right after its frame. Size past the end of Data is returned
// when there is none.
size_t FindMpegAudioFrame(const uint8_t* Data, size_t Size, size_t Limit);

struct TMpegVbrInfo {
    uint32_t Frames = 0;  // 0 when no header gives a count
    uint32_t Bytes = 0;   // 0 when the header gives no byte count
};

// The Xing or Info header at the frame's own offset, or at byte 36 where
// MPEG-1 stereo frames keep it, with its frame-count flag set; else the VBRI
// header at byte 36. Frame holds Size bytes from the frame header on.
TMpegVbrInfo ReadMpegVbrHeader(const uint8_t* Frame, size_t Size, const TMpegAudioHeader& Header);
