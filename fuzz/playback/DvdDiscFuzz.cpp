// The video manager header of a DVD folder, as read to learn whether the
// disc has a title menu: any bytes, any length.
#include "DvdDisc.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    DvdManagerHasMenus(std::string_view(reinterpret_cast<const char*>(Data), Size));
    return 0;
}
