// Feeds arbitrary bytes to the container recogniser and the ID3 tag reader,
// once as they are and once behind an ID3 version 2.3 header so that the
// tag frames are reached.
#include "MediaInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    {
        TMemoryStream Stream(std::string_view(reinterpret_cast<const char*>(Data), Size));
        TMediaInformer Informer(Stream);
        Informer.Identify();
    }
    if (Size >= 10) {
        std::string Tagged(reinterpret_cast<const char*>(Data), Size);
        Tagged.replace(0, 4, "ID3\x03", 4);
        TMemoryStream Stream(Tagged);
        TMediaInformer Informer(Stream);
        Informer.Identify();
    }
    return 0;
}
