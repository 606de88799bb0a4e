// Writes the QuickTime movies the movie test plays, into the folder given as
// the only argument:
//   bars.mov  3 s of 320x240 SMPTE colour bars (H.264, 25 fps) with a running
//             time code in the bottom band, and an AAC tone
//   next.mov  2 s of the same, the playlist's second entry
// Exits 77 when this system lacks an element the pipelines need.
#include "MovieMedia.h"

#include <cstdio>
#include <string>
#include <utility>

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    const std::string Folder = Argv[1];
    if (const std::string Missing = MissingMovieElement(); !Missing.empty()) {
        std::fprintf(stderr, "this system has no GStreamer element %s\n", Missing.c_str());
        return 77;
    }
    for (const auto& [Name, Frames] : {std::pair{"bars.mov", 75}, std::pair{"next.mov", 50}})
        if (const std::string Error = MakeMovie(Folder + "/" + Name, Frames); !Error.empty()) {
            std::fprintf(stderr, "%s: %s\n", Name, Error.c_str());
            return 1;
        }
    return 0;
}
