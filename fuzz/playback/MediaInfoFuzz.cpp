// Feeds arbitrary bytes as a media file to the media information: the
// bytes as they are (any container, AVI included), with an MPEG audio
// frame sync forced at the start, and behind an ID3 version 2 header (the
// search for frames behind a tag), then fills every placeholder.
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
    "%VideoDuration%|%VideoFPS%|%AudioDuration%|%AudioFormat%|%AudioCodec%|%AudioBitRate%|"
    "%Album%|%Track%|%Date%|%Video%|%Audio%";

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
        Info.ReplaceTAGs(Template, TTemplateKind::HTML);
        Info.HasMedia();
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
        // A tag whose size the first byte gives, with the rest behind it.
        std::vector<uint8_t> Tagged = {'I', 'D', '3', static_cast<uint8_t>(2 + Data[1] % 3), 0, 0, 0, 0, 0,
                                       static_cast<uint8_t>(Data[0] & 0x7F)};
        Tagged.insert(Tagged.end(), Data + 2, Data + Size);
        Examine(Tagged.data(), Tagged.size());
    }
    return 0;
}
