// The video manager header of a DVD folder, as read to learn whether the
// disc has a title menu, and a VOB sector, as read to learn whether it is
// scrambled: any bytes, any length.
#include "DvdDisc.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    DvdManagerHasMenus(Bytes);
    DvdSectorScrambled(Bytes);
    return 0;
}
