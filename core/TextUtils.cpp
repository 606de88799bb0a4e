#include "TextUtils.h"

#include <cstdio>

std::string FormatTime(int64_t Time)
{
    // Unsigned magnitude: the most negative time has no positive counterpart.
    const bool Negative = Time < 0;
    const uint64_t Magnitude = Negative ? 0 - static_cast<uint64_t>(Time) : static_cast<uint64_t>(Time);
    const uint64_t Seconds = Magnitude / 10000000u;
    char Text[64];
    std::snprintf(Text, sizeof Text, "%s%llu:%.2llu:%.2llu", Negative && Seconds > 0 ? "-" : "",
                  static_cast<unsigned long long>(Seconds / 3600),
                  static_cast<unsigned long long>(Seconds % 3600 / 60),
                  static_cast<unsigned long long>(Seconds % 60));
    return Text;
}
