// Reads arbitrary bytes as the address a media-control client asks the
// player to open: what is accepted must be an absolute local path without
// a zero byte, and every such path must come back unchanged from the
// file:// address the player publishes for it.
#include "MprisMapping.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Uri(reinterpret_cast<const char*>(Data), Size);
    if (const std::optional<std::string> Path = LocalPathFromUri(Uri))
        if (Path->empty() || Path->front() != '/' || Path->find('\0') != std::string::npos)
            std::abort();
    // What is played is a local path or a stream's address, never with a
    // zero byte in it.
    if (const std::optional<std::string> Playable = PlayableFromUri(Uri))
        if (Playable->empty() || Playable->find('\0') != std::string::npos
            || (Playable->front() != '/' && Playable->find("://") == std::string::npos))
            std::abort();
    if (!Uri.empty() && Uri.front() == '/' && Uri.find('\0') == std::string_view::npos) {
        const std::string Published = FileUriFromPath(Uri);
        if (LocalPathFromUri(Published) != std::string(Uri))
            std::abort();
    }
    return 0;
}
