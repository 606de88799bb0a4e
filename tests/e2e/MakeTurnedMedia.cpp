// Writes the films the turned-picture test plays, into the folder given as
// the only argument: 2 s of a wide 320x180 picture, left half red, right
// half blue, stored with a quarter turn clockwise (rotate-90) as a phone
// writes an upright film:
//   turned.mp4  for the main engine
//   turned.mov  the same film for the movie library's engine
// Shown upright it is 180x320, red on top. Exits 77 when this system lacks
// an element the pipeline needs.
#include "TestMedia.h"
#include "TurnedFilm.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    const std::string Folder = Argv[1];
    if (const std::string Missing = MissingElement(TurnedFilmElements()); !Missing.empty()) {
        std::fprintf(stderr, "this system has no GStreamer element %s\n", Missing.c_str());
        return 77;
    }
    if (const std::string Error = MakeTurnedFilm(Folder + "/turned.mp4", "rotate-90"); !Error.empty()) {
        std::fprintf(stderr, "turned.mp4: %s\n", Error.c_str());
        return 1;
    }
    std::filesystem::copy_file(Folder + "/turned.mp4", Folder + "/turned.mov");
    return 0;
}
