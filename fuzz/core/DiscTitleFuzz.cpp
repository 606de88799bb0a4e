// Reads arbitrary bytes as a volume label's link name and as a playlist
// entry of a disc: the label decodes without fault and never grows, and
// the title of any entry is never empty and never "VIDEO_TS".
#include "Paths.h"
#include "TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    const std::string Label = DecodeLabelName(Bytes);
    if (Label.size() > Bytes.size())
        std::abort();
    for (const std::string& Title : {DiscTitle(Bytes), DiscTitle(Bytes, Label)})
        if (Title.empty() || SameText(Title, "VIDEO_TS"))
            std::abort();
    return 0;
}
