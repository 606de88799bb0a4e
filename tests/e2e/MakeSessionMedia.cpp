// Writes the films the load-session test plays, into the folder given as
// the only argument (3 s of 160x120 MJPEG colour bars at 25 fps with a PCM
// tone unless said otherwise):
//   odd.avi       its picture names a codec nobody has ("QQ42")
//   handed.avi, opened.avi, after.avi   plain films
//   vox.avi       its sound is marked Voxware (0x0075): only the decoder in
//                 the codec folder takes it
//   voxfail.avi   the same at 22050 Hz, 6 s: that decoder fails after 1 s
//   rgb.avi       uncompressed 24-bit RGB bars (320x240), as ffmpeg writes them
// Exits 77 when ffmpeg is missing.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool Run(const std::string& Command)
{
    return std::system(Command.c_str()) == 0;
}

bool Film(const std::string& Path, int Seconds = 3, int Rate = 44100)
{
    return Run("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=sample_rate="
               + std::to_string(Rate) + " -t " + std::to_string(Seconds)
               + " -c:v mjpeg -c:a pcm_s16le -ac 2 '" + Path + "'");
}

std::string ReadAll(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& Path, const std::string& Bytes)
{
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    Out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(Out);
}

// Every "MJPG" among the headers (the first 8 KiB) becomes Code.
bool RenameVideoCodec(const std::string& Path, const std::string& Code)
{
    std::string Bytes = ReadAll(Path);
    bool Found = false;
    for (size_t At = Bytes.find("MJPG"); At != std::string::npos && At < 8192; At = Bytes.find("MJPG", At + 4)) {
        Bytes.replace(At, 4, Code);
        Found = true;
    }
    return Found && WriteAll(Path, Bytes);
}

// The sound stream's wave format tag (after "auds", in its "strf") becomes Tag.
bool RetagSound(const std::string& Path, unsigned Tag)
{
    std::string Bytes = ReadAll(Path);
    const size_t Auds = Bytes.find("auds");
    const size_t Strf = Auds == std::string::npos ? Auds : Bytes.find("strf", Auds);
    if (Strf == std::string::npos || Strf + 10 > Bytes.size())
        return false;
    Bytes[Strf + 8] = static_cast<char>(Tag & 0xFF);
    Bytes[Strf + 9] = static_cast<char>(Tag >> 8);
    return WriteAll(Path, Bytes);
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    if (!Run("ffmpeg -version >/dev/null 2>&1")) {
        std::fprintf(stderr, "ffmpeg is missing\n");
        return 77;
    }
    const std::string Folder = Argv[1];
    for (const char* Name : {"odd.avi", "handed.avi", "opened.avi", "after.avi", "vox.avi"})
        if (!Film(Folder + "/" + Name))
            return 1;
    if (!Film(Folder + "/voxfail.avi", 6, 22050))
        return 1;
    if (!RenameVideoCodec(Folder + "/odd.avi", "QQ42") || !RetagSound(Folder + "/vox.avi", 0x0075)
        || !RetagSound(Folder + "/voxfail.avi", 0x0075))
        return 1;
    if (!Run("ffmpeg -v error -y -f lavfi -i smptebars=size=320x240:rate=10 -t 3 -c:v rawvideo -pix_fmt bgr24 '"
             + Folder + "/rgb.avi'"))
        return 1;
    return 0;
}
