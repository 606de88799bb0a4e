// Feeds arbitrary bytes as a media file to the media information: the
// bytes as they are (any container, AVI included) and with an MPEG audio
// frame sync forced at the start, then fills every placeholder.
#include "MediaInfo.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Template =
    "%FileName%|%SizeMb%|%SizeKb%|%SizeB%|%Artist%|%Title%|%DurationText%|%Duration%|%FileFormat%|"
    "%VideoWidth%|%VideoHeight%|%VideoAspectRatio%|%VideoCodec%|%VideoBitRate%|%VideoQuality%|"
    "%VideoDuration%|%VideoFPS%|%AudioDuration%|%AudioFormat%|%AudioCodec%|%AudioBitRate%";

void Examine(const uint8_t* Data, size_t Size)
{
    const int Handle = ::memfd_create("media", MFD_CLOEXEC);
    if (Handle < 0)
        return;
    if (Size == 0 || ::write(Handle, Data, Size) == static_cast<ssize_t>(Size)) {
        TCachedFile Reader("/proc/self/fd/" + std::to_string(Handle));
        TMediaInfo Info(Reader);
        Info.RetreiveInfo();
        Info.ReplaceTAGs(Template);
    }
    ::close(Handle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Examine(Data, Size);
    if (Size >= 4) {
        std::vector<uint8_t> Synced(Data, Data + Size);
        Synced[0] = 0xFF;
        Synced[1] |= 0xE0;
        Examine(Synced.data(), Synced.size());
    }
    return 0;
}
