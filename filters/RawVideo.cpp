/*
 * Implements the raw-picture rules: an aspect sanity test, the padded row layout of plain RGB
 * bitmaps, and an in-place row flip driven by that layout.
 */
#include "RawVideo.h"

#include "AVIParser.h"

#include <algorithm>
#include <limits>

bool PixelAspectIsAbsurd(int64_t N, int64_t D)
{
    if (N <= 0 || D <= 0)
        return true;
    // N and D come from 32-bit fields: the products cannot overflow.
    return N > 100 * D || D > 100 * N;
}

std::optional<TDibRows> DibRows(uint32_t Compression, int32_t Width, int32_t Height, uint16_t BitCount)
{
    const bool PlainRows = Compression == 0 || Compression == MakeFourCC("RGB ") || Compression == MakeFourCC("DIB ")
                           || Compression == MakeFourCC("RAW ");
    if (!PlainRows || Width <= 0 || Height == 0 || BitCount == 0 || BitCount > 32)
        return std::nullopt;
    // Widened before negating, so a height of INT32_MIN cannot overflow; the sign only sets
    // BottomUp.
    const int64_t Rows = Height < 0 ? -static_cast<int64_t>(Height) : Height;
    // Bits per row rounded up to 32: width 3 at 24 bits gives 72 bits, so (72 + 31) / 32 * 4 = 12
    // bytes.
    const int64_t Stride = (static_cast<int64_t>(Width) * BitCount + 31) / 32 * 4;
    if (Stride * Rows > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return TDibRows{static_cast<uint32_t>(Stride), static_cast<uint32_t>(Rows), Height > 0};
}

bool FlipDibRows(uint8_t* Data, size_t Size, const TDibRows& Rows)
{
    const size_t Stride = Rows.Stride;
    // Dividing rather than multiplying cannot overflow.
    if (Stride == 0 || Rows.Count == 0 || Size / Stride < Rows.Count)
        return false;
    // Swaps outer pairs inward; an odd count leaves the middle row in place.
    for (size_t Top = 0, Bottom = Rows.Count - 1; Top < Bottom; ++Top, --Bottom)
        std::swap_ranges(Data + Top * Stride, Data + (Top + 1) * Stride, Data + Bottom * Stride);
    return true;
}
