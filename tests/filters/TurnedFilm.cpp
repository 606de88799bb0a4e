/*
 * Builds the turned test film in two stages. First a GStreamer pipeline sets a red and a blue
 * 160x180 solid half side by side and encodes them as a 320x180 H.264 MP4. Then the file is read
 * back, and the matrix after the first "tkhd" bytes is overwritten in place with the chosen turn's
 * values. TurnedFilmElements names the factories that pipeline uses, so a test can check them
 * before calling MakeTurnedFilm.
 */
#include "TurnedFilm.h"

#include "TestMedia.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

std::vector<std::string> TurnedFilmElements()
{
    return {"videotestsrc", "compositor", "x264enc", "h264parse", "mp4mux", "filesink"};
}

std::string MakeTurnedFilm(const std::string& Path, const std::string& Orientation, int Frames)
{
    // The track matrix's a, b, c and d (16.16 fixed point) of each turn.
    struct TTurn {
        const char* Name;
        uint32_t A, B, C, D;
    };
    // MinusOne is -1.0 in 16.16, written as an unsigned two's-complement value.
    constexpr uint32_t One = 0x10000, MinusOne = 0xFFFF0000;
    const TTurn Turns[] = {{"rotate-90", 0, One, MinusOne, 0},
                           {"rotate-180", MinusOne, 0, 0, MinusOne},
                           {"rotate-270", 0, MinusOne, One, 0}};
    const TTurn* Turn = nullptr;
    for (const TTurn& T : Turns)
        if (Orientation == T.Name)
            Turn = &T;
    if (!Turn)
        return "no matrix for " + Orientation;
    // Each videotestsrc feeds compositor c through these caps; the second source lands on sink_1,
    // which is placed at x = 160 to fill the right half.
    const std::string Half = "video/x-raw,width=160,height=180,framerate=25/1 ! c. ";
    const std::string Error = RunPipeline(
        "compositor name=c sink_1::xpos=160 ! video/x-raw,width=320,height=180,framerate=25/1,format=I420"
        " ! x264enc tune=zerolatency key-int-max=25 ! h264parse ! mp4mux ! filesink location=\"" + Path + "\" "
        "videotestsrc pattern=solid-color foreground-color=0xffff0000 num-buffers=" + std::to_string(Frames) + " ! "
        + Half + "videotestsrc pattern=solid-color foreground-color=0xff0000ff num-buffers=" + std::to_string(Frames)
        + " ! " + Half);
    if (!Error.empty())
        return Error;
    std::fstream File(Path, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    const std::string Tkhd = "tkhd";
    // The first occurrence of the bytes "tkhd" is taken as the track header's box type.
    const auto At = std::search(Bytes.begin(), Bytes.end(), Tkhd.begin(), Tkhd.end());
    if (At == Bytes.end())
        return "no track header in " + Path;
    // After the box type: version and flags, the times and the track id
    // (20 bytes, 32 in version 1), 8 reserved, layer, group, volume and 2
    // reserved bytes: then the matrix.
    const size_t Version = static_cast<uint8_t>(*(At + 4));
    // Version 0 example: with the type at T, the matrix starts at T + 4 + 4 + 20 + 8 + 8 = T + 44.
    const size_t Matrix = static_cast<size_t>(At - Bytes.begin()) + 4 + 4 + (Version == 1 ? 32 : 20) + 8 + 8;
    // The matrix is nine 4-byte values, 36 bytes.
    if (Matrix + 36 > Bytes.size())
        return "a short track header in " + Path;
    // The order is a, b, u, c, d, v, x, y, w. u, v and the translation stay 0, and w = 0x40000000
    // is 1.0 in 2.30 fixed point.
    const uint32_t Values[9] = {Turn->A, Turn->B, 0, Turn->C, Turn->D, 0, 0, 0, 0x40000000};
    for (int I = 0; I < 9; ++I)
        for (int Byte = 0; Byte < 4; ++Byte)
            Bytes[Matrix + 4 * I + Byte] = static_cast<char>(Values[I] >> (24 - 8 * Byte));
    // Reading to the end set the eof flag; clear() lets seekp and write work again.
    File.clear();
    File.seekp(0);
    // The whole file is rewritten at its old length, with only the 36 matrix bytes changed.
    File.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    return File ? std::string() : "cannot write " + Path;
}
