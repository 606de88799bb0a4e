// Writes the media files the "valmora --info" test reads, into the folder
// given as the only argument:
//   clip.avi           2 s of 320x240 MJPEG at 25 fps and 44.1 kHz stereo PCM (avimux)
//   cut.avi            the first half of clip.avi (shorter than its header says)
//   tone.wav           1 s of 8 kHz mono PCM (wavenc; described by the system detector)
//   Artist - Song.mp3  byte-written 128 kbit/s MPEG-1 layer III frames with an ID3v1 tag
//   tagged.mp3         2 s at 128 kbit/s behind an ID3 v2.4 tag, with a v1 tag at the end (lamemp3enc, id3mux)
//   song.flac          2 s of 44.1 kHz stereo with Vorbis comments (flacenc)
//   random.mp3         4 000 bytes of noise: no media at all
// Exits 77 when this system lacks an element the first pipelines need; the
// encoded MP3 and FLAC files are left out when their encoders are missing.
#include "TestMedia.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

bool WriteFile(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    return static_cast<bool>(Out);
}

std::vector<uint8_t> ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// 4 000 bytes: 0.25 s at 128 kbit/s; the last 128 are the ID3v1 tag.
std::vector<uint8_t> Mp3Bytes()
{
    std::vector<uint8_t> Bytes(4000, 0);
    const uint8_t Header[] = {0xFF, 0xFB, 0x90, 0x00};
    std::memcpy(Bytes.data(), Header, sizeof Header);
    uint8_t* Tag = Bytes.data() + Bytes.size() - 128;
    std::memcpy(Tag, "TAG", 3);
    std::memcpy(Tag + 3, "Tag Title", 9);
    std::memcpy(Tag + 33, "Tag Artist", 10);
    return Bytes;
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", Argv[0]);
        return 2;
    }
    const std::string Folder = Argv[1];
    if (const std::string Missing = MissingElement({"videotestsrc", "jpegenc", "audiotestsrc", "avimux", "wavenc"});
        !Missing.empty()) {
        std::fprintf(stderr, "this system has no GStreamer element %s\n", Missing.c_str());
        return 77;
    }
    const std::string Clip = Folder + "/clip.avi";
    std::string Error = RunPipeline(
        "videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1 ! jpegenc ! avimux name=mux"
        " ! filesink location=\"" + Clip + "\""
        " audiotestsrc num-buffers=100 samplesperbuffer=882 ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! mux.");
    if (Error.empty())
        Error = RunPipeline("audiotestsrc num-buffers=8 samplesperbuffer=1000 ! audio/x-raw,format=S16LE,rate=8000,channels=1"
                            " ! wavenc ! filesink location=\"" + Folder + "/tone.wav\"");
    if (!Error.empty()) {
        std::fprintf(stderr, "pipeline failed: %s\n", Error.c_str());
        return 1;
    }
    const std::string Tags =
        R"(taginject tags="title=\"Gen Title\",artist=\"Gen Artist\",album=\"Gen Album\",track-number=(uint)7")";
    if (Error.empty() && MissingElement({"lamemp3enc", "id3mux", "taginject"}).empty())
        Error = RunPipeline("audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! "
                            "lamemp3enc target=bitrate bitrate=128 cbr=true ! " + Tags + " ! id3mux v2-version=4 write-v1=true"
                            " ! filesink location=\"" + Folder + "/tagged.mp3\"");
    if (Error.empty() && MissingElement({"flacenc", "taginject"}).empty())
        Error = RunPipeline("audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! " + Tags +
                            " ! flacenc ! filesink location=\"" + Folder + "/song.flac\"");
    if (!Error.empty()) {
        std::fprintf(stderr, "pipeline failed: %s\n", Error.c_str());
        return 1;
    }
    // Noise from a fixed seed: never an MPEG frame sync at its start.
    std::vector<uint8_t> Noise(4000);
    uint32_t Seed = 12345;
    for (uint8_t& Byte : Noise) {
        Seed = Seed * 1103515245u + 12345u;
        Byte = static_cast<uint8_t>(Seed >> 16);
    }
    Noise[0] = 0x42;
    if (!WriteFile(Folder + "/random.mp3", Noise)) {
        std::fprintf(stderr, "cannot write into %s\n", Folder.c_str());
        return 1;
    }
    std::vector<uint8_t> Cut = ReadFile(Clip);
    Cut.resize(Cut.size() / 2);
    if (!WriteFile(Folder + "/cut.avi", Cut) || !WriteFile(Folder + "/Artist - Song.mp3", Mp3Bytes())) {
        std::fprintf(stderr, "cannot write into %s\n", Folder.c_str());
        return 1;
    }
    return 0;
}
