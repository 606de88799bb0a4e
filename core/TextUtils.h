// Text helpers every layer uses: ASCII letter case (names in skins, link
// keys and file extensions are matched without regard to it) and the time
// text shown for media positions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline char UpperAscii(char C)
{
    return C >= 'a' && C <= 'z' ? static_cast<char>(C - ('a' - 'A')) : C;
}

inline char LowerAscii(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C + ('a' - 'A')) : C;
}

// "%d:%.2d:%.2d" of a media time in 100 ns units: hours unpadded and not
// limited to 24. A negative time is shown with a leading "-".
std::string FormatTime(int64_t Time);
