// Writes the broken films the broken-AVI test plays, into the folder given
// as the only argument: 3 s of 320x240 colour bars (MPEG-4, 25 fps, a key
// frame every 10 frames) with a PCM tone, interleaved as downloads are, then
//   cut.avi        cut in the middle of "movi", its index lost
//   garbage.avi    "idx1" offsets overwritten with garbage
//   wrongsize.avi  a "movi" list size far beyond the file
//   cutmp3.avi     the same film with MP3 sound (variable-rate audio, a
//                  frame a chunk), cut in the middle of "movi", its index lost
// Exits 77 when ffmpeg is missing.
#include "BrokenAVI.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "ffmpeg is missing\n");
        return 77;
    }
    const std::string Folder = Argv[1];
    const std::string Good = Folder + "/good.avi";
    const std::string Make = "ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=25 -f lavfi -i "
                             "sine=sample_rate=44100 -t 3 -c:v mpeg4 -q:v 2 -g 10 -bf 0 -c:a pcm_s16le -ac 2 '"
                             + Good + "'";
    if (std::system(Make.c_str()) != 0)
        return 1;
    for (const auto& [Name, Kind] : {std::pair{"cut.avi", TAVIBreak::CutInMovi},
                                     std::pair{"garbage.avi", TAVIBreak::GarbageIdx1},
                                     std::pair{"wrongsize.avi", TAVIBreak::WrongMoviSize}}) {
        const std::string Path = Folder + "/" + Name;
        std::filesystem::copy_file(Good, Path, std::filesystem::copy_options::overwrite_existing);
        if (!BreakAVI(Path, Kind))
            return 1;
    }
    std::filesystem::remove(Good);
    const std::string Mp3 = Folder + "/cutmp3.avi";
    const std::string MakeMp3 = "ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=25 -f lavfi -i "
                                "sine=sample_rate=44100 -t 3 -c:v mpeg4 -q:v 2 -g 10 -bf 0 -c:a libmp3lame -ac 2 '"
                                + Mp3 + "'";
    if (std::system(MakeMp3.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg cannot write MP3 sound\n");
        return 77;
    }
    if (!BreakAVI(Mp3, TAVIBreak::CutInMovi))
        return 1;
    return 0;
}
