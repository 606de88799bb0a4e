// Writes the music library that report_vs_ffprobe.sh reports on:
//
//   bench_make_tagged_media FOLDER COUNT
//
// FOLDER/mp3/NNNNN.mp3 and FOLDER/flac/NNNNN.flac, COUNT of each. GStreamer
// encodes one 2-second clip of each kind once (lamemp3enc at 128 kbit/s,
// flacenc); every file is then that clip's audio with its own tags written
// in front: an ID3 v2.3 tag (and a v1 tag at the end) for MP3, a Vorbis
// comment block for FLAC. So thousands of files take seconds, and every
// file differs in its tags as a real collection does.
#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

// Builds the pipeline from gst-launch text, plays it and blocks for up to 60 seconds until the bus
// reports end of stream or an error. Only end of stream counts as success. A time-out, which
// leaves Message null, fails the same way as an error. The pipeline is set to NULL and released
// before the throw, so no element is left running.
void Run(const std::string& Description)
{
    GError* Error = nullptr;
    GstElement* Pipeline = gst_parse_launch(Description.c_str(), &Error);
    // gst_parse_launch can hand back a pipeline together with a recoverable error; both cases are
    // treated as failure.
    if (!Pipeline || Error) {
        const std::string Message = Error ? Error->message : "cannot build the pipeline";
        g_clear_error(&Error);
        if (Pipeline)
            gst_object_unref(Pipeline);
        throw std::runtime_error(Message);
    }
    gst_element_set_state(Pipeline, GST_STATE_PLAYING);
    GstBus* Bus = gst_element_get_bus(Pipeline);
    GstMessage* Message = gst_bus_timed_pop_filtered(Bus, 60 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool Ok = Message && GST_MESSAGE_TYPE(Message) == GST_MESSAGE_EOS;
    if (Message)
        gst_message_unref(Message);
    gst_object_unref(Bus);
    // GStreamer expects an element to be back in the NULL state before its last reference is
    // dropped.
    gst_element_set_state(Pipeline, GST_STATE_NULL);
    gst_object_unref(Pipeline);
    if (!Ok)
        throw std::runtime_error("pipeline failed: " + Description);
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty vector rather than
// an exception.
TBytes ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const TBytes& Bytes)
{
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    // The stream state is checked only after the write, so a failed open and a short write both
    // end up in this throw.
    if (!Out)
        throw std::runtime_error("cannot write " + Path);
}

void Append(TBytes& To, const std::string& Text) { To.insert(To.end(), Text.begin(), Text.end()); }
// Big-endian, most significant byte first, as ID3 frame sizes need: 261 gives 00 00 01 05.
void BE32(TBytes& To, uint32_t V)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        To.push_back(static_cast<uint8_t>(V >> Shift));
}
// Little-endian, as the Vorbis comment lengths need: 13 gives 0D 00 00 00.
void LE32(TBytes& To, uint32_t V)
{
    for (int Shift = 0; Shift < 32; Shift += 8)
        To.push_back(static_cast<uint8_t>(V >> Shift));
}

struct TTags {
    std::string Artist, Title, Album, Track;
};

// Artists and albums repeat across files while titles stay unique. For example, I = 123 gives
// "Artist 23", "Title number 123", "Album 123" and track "4" (123 % 12 = 3, plus 1).
TTags TagsOf(int I)
{
    return {"Artist " + std::to_string(I % 50), "Title number " + std::to_string(I), "Album " + std::to_string(I % 400),
            std::to_string(I % 12 + 1)};
}

// ID3 v2.3 with Latin-1 text frames and 256 bytes of padding.
TBytes ID3v23(const TTags& Tags)
{
    TBytes Frames;
    for (const auto& [Id, Text] : {std::pair{"TPE1", Tags.Artist}, std::pair{"TIT2", Tags.Title},
                                   std::pair{"TALB", Tags.Album}, std::pair{"TRCK", Tags.Track}}) {
        // Each frame is a 4-byte id, a 4-byte size, two zero flag bytes, then the encoding byte
        // and the text. The size counts the encoding byte, so track "4" has size 2.
        Append(Frames, Id);
        BE32(Frames, static_cast<uint32_t>(Text.size() + 1));
        Frames.push_back(0);
        Frames.push_back(0);
        Frames.push_back(0);  // Latin-1
        Append(Frames, Text);
    }
    // The zero padding is counted in the tag size written into the header.
    Frames.resize(Frames.size() + 256, 0);
    const auto Size = static_cast<uint32_t>(Frames.size());
    // The header is "ID3", version 3.0 and no flags, followed by a syncsafe size of 7 bits per
    // byte with the top bit clear. For example, 300 becomes 0, 0, 2, 44.
    TBytes Tag = {'I', 'D', '3', 3, 0, 0, static_cast<uint8_t>((Size >> 21) & 0x7F), static_cast<uint8_t>((Size >> 14) & 0x7F),
                  static_cast<uint8_t>((Size >> 7) & 0x7F), static_cast<uint8_t>(Size & 0x7F)};
    Tag.insert(Tag.end(), Frames.begin(), Frames.end());
    return Tag;
}

TBytes ID3v1(const TTags& Tags)
{
    // A v1 tag is a fixed 128 bytes: "TAG", then title, artist and album at offsets 3, 33 and 63,
    // 30 bytes each. Longer text is cut off, shorter text stays zero-filled, and all other fields
    // stay zero.
    TBytes Tag(128, 0);
    std::memcpy(Tag.data(), "TAG", 3);
    std::memcpy(Tag.data() + 3, Tags.Title.data(), std::min<size_t>(30, Tags.Title.size()));
    std::memcpy(Tag.data() + 33, Tags.Artist.data(), std::min<size_t>(30, Tags.Artist.size()));
    std::memcpy(Tag.data() + 63, Tags.Album.data(), std::min<size_t>(30, Tags.Album.size()));
    return Tag;
}

// A FLAC file's parts: the STREAMINFO block's body and the frames after the
// metadata.
struct TFlac {
    TBytes StreamInfo;
    TBytes Frames;
};

// Walks the metadata blocks after the "fLaC" marker. Each block header holds a last-block bit, a
// 7-bit type and a 24-bit big-endian length. Only the STREAMINFO body (type 0) is kept; every
// other block the encoder wrote is dropped, and the bytes after the last block are the audio
// frames.
TFlac SplitFlac(const TBytes& File)
{
    if (File.size() < 8 || std::memcmp(File.data(), "fLaC", 4) != 0)
        throw std::runtime_error("the encoded clip is no FLAC file");
    TFlac Flac;
    size_t Pos = 4;
    while (true) {
        if (Pos + 4 > File.size())
            throw std::runtime_error("FLAC metadata runs past the file");
        const bool Last = File[Pos] & 0x80;
        const int Type = File[Pos] & 0x7F;
        // For example, header bytes 84 00 00 22 give a last block of type 4 with 34 bytes of body.
        const size_t Length = (size_t(File[Pos + 1]) << 16) | (size_t(File[Pos + 2]) << 8) | File[Pos + 3];
        if (Pos + 4 + Length > File.size())
            throw std::runtime_error("FLAC metadata runs past the file");
        if (Type == 0)
            Flac.StreamInfo.assign(File.begin() + Pos + 4, File.begin() + Pos + 4 + Length);
        Pos += 4 + Length;
        if (Last)
            break;
    }
    Flac.Frames.assign(File.begin() + Pos, File.end());
    return Flac;
}

// Builds a Vorbis comment body: the vendor string and then the field count, each field with a
// little-endian length in front. The file is then rebuilt as STREAMINFO first, as FLAC requires,
// followed by the comment block marked last, so the clip's frames follow it directly.
TBytes FlacWithComments(const TFlac& Clip, const TTags& Tags)
{
    TBytes Comments;
    const std::string Vendor = "valmora bench";
    LE32(Comments, static_cast<uint32_t>(Vendor.size()));
    Append(Comments, Vendor);
    const std::string Fields[] = {"ARTIST=" + Tags.Artist, "TITLE=" + Tags.Title, "ALBUM=" + Tags.Album,
                                  "TRACKNUMBER=" + Tags.Track};
    LE32(Comments, static_cast<uint32_t>(std::size(Fields)));
    for (const std::string& Field : Fields) {
        LE32(Comments, static_cast<uint32_t>(Field.size()));
        Append(Comments, Field);
    }
    TBytes File = {'f', 'L', 'a', 'C'};
    // Writes one metadata block header (last bit, type, 24-bit big-endian length) followed by the
    // body.
    auto Block = [&File](int Type, bool Last, const TBytes& Body) {
        File.push_back(static_cast<uint8_t>((Last ? 0x80 : 0) | Type));
        File.push_back(static_cast<uint8_t>(Body.size() >> 16));
        File.push_back(static_cast<uint8_t>(Body.size() >> 8));
        File.push_back(static_cast<uint8_t>(Body.size()));
        File.insert(File.end(), Body.begin(), Body.end());
    };
    Block(0, false, Clip.StreamInfo);
    Block(4, true, Comments);
    File.insert(File.end(), Clip.Frames.begin(), Clip.Frames.end());
    return File;
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (Argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT\n", Argv[0]);
        return 2;
    }
    // GStreamer must be initialised before any pipeline is parsed.
    gst_init(nullptr, nullptr);
    const std::string Folder = Argv[1];
    const int Count = std::stoi(Argv[2]);
    try {
        fs::create_directories(Folder + "/mp3");
        fs::create_directories(Folder + "/flac");
        const std::string Mp3Clip = Folder + "/clip.mp3.raw";
        const std::string FlacClip = Folder + "/clip.flac.raw";
        // 40 buffers of 2205 samples at 44100 Hz make 88200 samples, which is the 2-second clip.
        Run("audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! "
            "lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location=\"" + Mp3Clip + "\"");
        Run("audiotestsrc num-buffers=40 samplesperbuffer=2205 ! audio/x-raw,rate=44100,channels=2 ! "
            "flacenc ! filesink location=\"" + FlacClip + "\"");
        const TBytes Mp3 = ReadFile(Mp3Clip);
        const TFlac Flac = SplitFlac(ReadFile(FlacClip));
        // The encoded clips live in FOLDER, so they are removed once read; only the two subfolders
        // remain.
        fs::remove(Mp3Clip);
        fs::remove(FlacClip);
        for (int I = 0; I < Count; ++I) {
            char Name[32];
            // "%05d" turns 42 into "00042"; from 100000 on, the names grow wider.
            std::snprintf(Name, sizeof Name, "%05d", I);
            const TTags Tags = TagsOf(I);
            TBytes File = ID3v23(Tags);
            // Each MP3 is laid out as the v2 tag, the unchanged encoded clip, then the v1 trailer.
            File.insert(File.end(), Mp3.begin(), Mp3.end());
            const TBytes Trailer = ID3v1(Tags);
            File.insert(File.end(), Trailer.begin(), Trailer.end());
            WriteFile(Folder + "/mp3/" + Name + ".mp3", File);
            WriteFile(Folder + "/flac/" + Name + ".flac", FlacWithComments(Flac, Tags));
        }
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s\n", Error.what());
        return 1;
    }
    return 0;
}
