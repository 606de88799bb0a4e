// Writes the films the watching test plays, into FOLDER, at WIDTH x HEIGHT
// (the screen's shape, so that full screen fills it without bars):
//   film.avi  30 s of SMPTE colour bars with a running time code (MJPEG,
//             25 fps)
//   drop.avi  30 s of plain green, the file dropped on the picture
// Exits 77 when this system lacks an element the pipelines need.
#include "TestMedia.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Film(const std::string& Path, const std::string& Pattern, int Width, int Height, bool TimeCode)
{
    return RunPipeline("videotestsrc pattern=" + Pattern + " num-buffers=750 ! video/x-raw,width=" + std::to_string(Width) +
                       ",height=" + std::to_string(Height) + ",framerate=25/1" +
                       (TimeCode ? " ! timeoverlay valignment=bottom halignment=center font-desc=\"Sans 14\"" : "") +
                       " ! jpegenc quality=90 ! avimux ! filesink location=\"" + Path + "\"");
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 4) {
        std::fprintf(stderr, "usage: %s FOLDER WIDTH HEIGHT\n", Argv[0]);
        return 2;
    }
    const std::string Folder = Argv[1];
    const int Width = std::atoi(Argv[2]), Height = std::atoi(Argv[3]);
    if (Width < 16 || Height < 16 || Width > 4096 || Height > 4096) {
        std::fprintf(stderr, "bad size %dx%d\n", Width, Height);
        return 2;
    }
    if (const std::string Missing = MissingElement({"videotestsrc", "timeoverlay", "jpegenc", "avimux", "filesink"});
        !Missing.empty()) {
        std::fprintf(stderr, "this system has no GStreamer element %s\n", Missing.c_str());
        return 77;
    }
    if (const std::string Error = Film(Folder + "/film.avi", "smpte", Width, Height, true); !Error.empty()) {
        std::fprintf(stderr, "film.avi: %s\n", Error.c_str());
        return 1;
    }
    if (const std::string Error = Film(Folder + "/drop.avi", "green", Width, Height, false); !Error.empty()) {
        std::fprintf(stderr, "drop.avi: %s\n", Error.c_str());
        return 1;
    }
    return 0;
}
