// Writes the films the playback test plays, into the folder given as the
// only argument:
//   bars.avi  5 s of 320x240 SMPTE colour bars (MJPEG, 25 fps) with a running
//             time code in the bottom band, and a 44.1 kHz stereo tone (PCM)
//   next.avi  2 s of the same, the playlist's second entry
// Exits 77 when this system lacks an element the pipelines need.
#include "TestMedia.h"

#include <cstdio>
#include <string>

namespace {

std::string Film(const std::string& Path, int Frames)
{
    return RunPipeline("videotestsrc pattern=smpte num-buffers=" + std::to_string(Frames) +
                       " ! video/x-raw,width=320,height=240,framerate=25/1"
                       " ! timeoverlay valignment=bottom halignment=center font-desc=\"Sans 18\""
                       " ! jpegenc quality=95 ! avimux name=mux ! filesink location=\"" + Path + "\""
                       // One buffer of 1764 samples is one frame's time at 44.1 kHz.
                       " audiotestsrc num-buffers=" + std::to_string(Frames) +
                       " samplesperbuffer=1764 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! mux.");
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    const std::string Folder = Argv[1];
    if (const std::string Missing =
            MissingElement({"videotestsrc", "timeoverlay", "jpegenc", "audiotestsrc", "avimux", "filesink"});
        !Missing.empty()) {
        std::fprintf(stderr, "this system has no GStreamer element %s\n", Missing.c_str());
        return 77;
    }
    for (const auto& [Name, Frames] : {std::pair{"bars.avi", 125}, std::pair{"next.avi", 50}})
        if (const std::string Error = Film(Folder + "/" + Name, Frames); !Error.empty()) {
            std::fprintf(stderr, "%s: %s\n", Name, Error.c_str());
            return 1;
        }
    return 0;
}
