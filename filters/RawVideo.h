// Uncompressed pictures in AVI files: how a device-independent bitmap lays
// out its rows, which of them are stored bottom up, and which pixel shapes
// no real picture has. Knows no media framework, so the AVI source and the
// video chain share the same rules and tests check them without a pipeline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Whether a pixel aspect ratio N/D describes no real pixel: undefined
// (D = 0), zero, negative, or more than 100 times wider than high or the
// other way round. Such ratios come from misread headers (the framework's
// AVI demuxer works out -1/1, 4294967295/1 when read unsigned, from the
// frame shape of a bitmap stored top down, with its negative height) and
// are shown as square pixels.
bool PixelAspectIsAbsurd(int64_t N, int64_t D);

// The rows of an uncompressed bitmap: bytes per row (each row padded to a
// multiple of 4 bytes), how many rows, and whether the last row of the
// picture comes first in the data (a positive height in the bitmap header).
struct TDibRows {
    uint32_t Stride = 0;
    uint32_t Count = 0;
    bool BottomUp = false;
};

// The rows of a bitmap of that header, for the codes that store plain RGB
// rows (0 = BI_RGB, "RGB ", "DIB ", "RAW "); nothing for any other code
// (YUV and compressed pictures are always stored top down), a size that is
// not positive or a picture larger than 2^31 bytes.
std::optional<TDibRows> DibRows(uint32_t Compression, int32_t Width, int32_t Height, uint16_t BitCount);

// Turns the first Rows.Count rows of Data upside down in place; false and
// nothing changed when Data holds fewer than Stride x Count bytes.
bool FlipDibRows(uint8_t* Data, size_t Size, const TDibRows& Rows);
