/*
 * Table-driven tests of three raw video helpers. PixelAspectIsAbsurd judges a pixel aspect ratio.
 * DibRows derives the row stride, row count and row order from bitmap header fields, or gives
 * nothing when the picture is not plain rows. FlipDibRows reverses the rows of a buffer in place.
 * Each table row carries its own expected result, and the case name or ratio is streamed into the
 * failure message, so a failing row can be told apart from its neighbours.
 */
#include "AVIParser.h"
#include "RawVideo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

TEST(RawVideo, AbsurdPixelAspectRatios)
{
    // In these cases a ratio passes only when both terms are positive and neither is more than 100
    // times the other. Equal large terms such as 2147483647/2147483647 still pass.
    const struct {
        int64_t N, D;
        bool Absurd;
    } Cases[] = {
        {1, 1, false},
        {16, 11, false},
        {10, 11, false},
        {100, 1, false},  // the widest pixel still taken as it is
        {1, 100, false},
        {101, 1, true},
        {1, 101, true},
        {4294967295, 1, true},  // a negative height read as unsigned
        {-1, 1, true},
        {1, -1, true},
        {-4, -3, true},
        {0, 1, true},
        {1, 0, true},
        {0, 0, true},
        {2147483647, 2147483647, false},
        {2147483647, 1, true},
        {1, 2147483647, true},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(PixelAspectIsAbsurd(C.N, C.D), C.Absurd) << C.N << "/" << C.D;
}

TEST(RawVideo, BitmapRowsFromTheHeader)
{
    // Stride is one row's byte length rounded up to a multiple of 4. For example, 6 pixels at 24
    // bits is 18 bytes, giving 20, and 33 pixels at 1 bit is 5 bytes, giving 8. A negative height
    // gives the same row count with BottomUp false.
    const struct {
        const char* Name;
        uint32_t Compression;
        int32_t Width, Height;
        uint16_t Bits;
        bool Plain;  // the other fields count only then
        uint32_t Stride, Rows;
        bool BottomUp;
    } Cases[] = {
        {"24-bit, positive height", 0, 160, 120, 24, true, 480, 120, true},
        {"24-bit, negative height", 0, 160, -120, 24, true, 480, 120, false},
        {"24-bit rows padded to 4 bytes", 0, 6, 4, 24, true, 20, 4, true},
        {"32-bit", 0, 7, -3, 32, true, 28, 3, false},
        {"8-bit palette, padded", 0, 5, 2, 8, true, 8, 2, true},
        {"1-bit", 0, 33, 1, 1, true, 8, 1, true},
        {"RGB code", MakeFourCC("RGB "), 2, 2, 24, true, 8, 2, true},
        {"DIB code", MakeFourCC("DIB "), 2, 2, 24, true, 8, 2, true},
        {"RAW code", MakeFourCC("RAW "), 2, -2, 32, true, 8, 2, false},
        {"YUY2 is always top down", MakeFourCC("YUY2"), 16, 16, 16, false, 0, 0, false},
        {"compressed", MakeFourCC("MJPG"), 16, 16, 24, false, 0, 0, false},
        {"bit fields", 3, 16, 16, 16, false, 0, 0, false},
        {"no width", 0, 0, 16, 24, false, 0, 0, false},
        {"negative width", 0, -16, 16, 24, false, 0, 0, false},
        {"no height", 0, 16, 0, 24, false, 0, 0, false},
        {"no bits", 0, 16, 16, 0, false, 0, 0, false},
        {"too many bits", 0, 16, 16, 48, false, 0, 0, false},
        {"larger than 2 GB", 0, 65536, 65536, 32, false, 0, 0, false},
        {"the most negative height", 0, 1, INT32_MIN, 8, false, 0, 0, false},
    };
    for (const auto& C : Cases) {
        const std::optional<TDibRows> Rows = DibRows(C.Compression, C.Width, C.Height, C.Bits);
        // ASSERT ends the whole test at the first case whose verdict differs, since its stride and
        // row fields would then mean nothing.
        ASSERT_EQ(Rows.has_value(), C.Plain) << C.Name;
        if (!Rows)
            continue;
        EXPECT_EQ(Rows->Stride, C.Stride) << C.Name;
        EXPECT_EQ(Rows->Count, C.Rows) << C.Name;
        EXPECT_EQ(Rows->BottomUp, C.BottomUp) << C.Name;
    }
}

TEST(RawVideo, FlippingTurnsTheRowsOverAndNothingElse)
{
    const struct {
        const char* Name;
        size_t Size;
        // Braced as stride, row count, bottom-up: {2, 3, true} is three rows of two bytes.
        TDibRows Rows;
        bool Flipped;
        std::vector<uint8_t> After;  // of the bytes 0, 1, 2, ...
    } Cases[] = {
        {"three rows of two", 6, {2, 3, true}, true, {4, 5, 2, 3, 0, 1}},
        {"four rows of one", 4, {1, 4, true}, true, {3, 2, 1, 0}},
        {"one row", 3, {3, 1, true}, true, {0, 1, 2}},
        // Bytes after the picture stay where they are.
        {"picture and a tail", 7, {3, 2, true}, true, {3, 4, 5, 0, 1, 2, 6}},
        {"one byte short", 5, {2, 3, true}, false, {0, 1, 2, 3, 4}},
        {"no rows", 4, {2, 0, true}, false, {0, 1, 2, 3}},
        {"no stride", 4, {0, 2, true}, false, {0, 1, 2, 3}},
    };
    // When Stride * Count exceeds Size, as in "one byte short" (2 * 3 = 6 > 5), or either term is
    // zero, FlipDibRows returns false and leaves every byte as it was. A single row returns true
    // although nothing moves.
    for (const auto& C : Cases) {
        std::vector<uint8_t> Data(C.Size);
        // Each byte starts as its own index, so After shows where every original byte ended up.
        std::iota(Data.begin(), Data.end(), uint8_t{0});
        EXPECT_EQ(FlipDibRows(Data.data(), Data.size(), C.Rows), C.Flipped) << C.Name;
        EXPECT_EQ(Data, C.After) << C.Name;
    }
}
