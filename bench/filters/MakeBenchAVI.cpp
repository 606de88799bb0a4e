// Writes the 1 GiB AVI that bench/filters/info_vs_ffprobe.sh reads:
//
//   bench_make_avi OUT.avi [--no-index]
//
// 40 minutes of 320x240 MJPEG at 25 fps (60 000 frames) interleaved with
// 8 kHz mono 16-bit PCM, one audio chunk per second, and a full "idx1" with
// every frame a key frame. With --no-index the same bytes end before "idx1"
// (RIFF size and header flag to match), so a reader has to do without it.
//
// The file is sparse: every chunk header is written, the first ten seconds
// of frames hold a real JPEG picture made by GStreamer (the part a prober
// decodes), the rest of the frames are that picture's room left as zeros
// after a valid start, and silence is zeros anyway.
#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 2^30 bytes. The chunk sizes below are derived so that the indexed file ends just under this.
constexpr int64_t TargetSize = int64_t(1) << 30;
constexpr uint32_t Fps = 25;
// 60000 frames at 25 fps is 2400 seconds, so the file gets 2400 one-second audio chunks.
constexpr uint32_t VideoFrames = 60000;
// Ten seconds at 25 fps. Only these frames carry the picture's bytes.
constexpr uint32_t RealFrames = 250;
constexpr uint32_t Width = 320;
constexpr uint32_t Height = 240;
constexpr uint32_t SampleRate = 8000;
constexpr uint32_t AudioChunkSize = SampleRate * 2;  // one second of 16-bit mono
// Set in every idx1 entry, the audio entries included, so every chunk is a key frame to a reader.
constexpr uint32_t KeyFrame = 0x10;
// The main header flag that announces an idx1. It is cleared with --no-index.
constexpr uint32_t HasIndex = 0x10;

// Builds little-endian RIFF bytes in memory. Chunk sizes are filled in afterwards, through the
// offsets that Open returns.
class TWriter {
public:
    std::vector<uint8_t> Bytes;
    void FourCC(const char* Text) { Bytes.insert(Bytes.end(), Text, Text + 4); }
    void DWord(uint32_t Value)
    {
        for (int I = 0; I < 4; ++I)
            Bytes.push_back(static_cast<uint8_t>(Value >> (8 * I)));
    }
    void Word(uint16_t Value)
    {
        Bytes.push_back(static_cast<uint8_t>(Value));
        Bytes.push_back(static_cast<uint8_t>(Value >> 8));
    }
    void Zero(size_t Count) { Bytes.insert(Bytes.end(), Count, 0); }
    void Patch(size_t At, uint32_t Value)
    {
        for (int I = 0; I < 4; ++I)
            Bytes[At + I] = static_cast<uint8_t>(Value >> (8 * I));
    }
    // Writes the id, a zero size to be patched later and, for a RIFF or LIST, its type. It returns
    // the offset of the size field, which Close needs.
    size_t Open(const char* Id, const char* Type = nullptr)
    {
        FourCC(Id);
        const size_t At = Bytes.size();
        DWord(0);
        if (Type)
            FourCC(Type);
        return At;
    }
    // The size counts every byte after the size field, the list type included. A chunk with a
    // four-byte type and 56 bytes of payload gets 60.
    void Close(size_t At) { Patch(At, static_cast<uint32_t>(Bytes.size() - At - 4)); }
};

// One JPEG picture from GStreamer's test source.
std::vector<uint8_t> MakeJPEG()
{
    gst_init(nullptr, nullptr);
    char Temp[] = "/tmp/valmora-bench-frame-XXXXXX";
    // mkstemp replaces the XXXXXX in Temp with the real name that filesink writes to. The
    // descriptor is closed at once because only the name is needed.
    const int Handle = ::mkstemp(Temp);
    if (Handle < 0)
        throw std::runtime_error("cannot create a temporary file");
    ::close(Handle);
    const std::string Description = "videotestsrc num-buffers=1 pattern=smpte ! video/x-raw,width=" + std::to_string(Width)
        + ",height=" + std::to_string(Height) + " ! jpegenc ! filesink location=" + Temp;
    GError* Error = nullptr;
    GstElement* Pipeline = gst_parse_launch(Description.c_str(), &Error);
    if (!Pipeline || Error) {
        ::unlink(Temp);
        throw std::runtime_error(std::string("GStreamer: ") + (Error ? Error->message : "no pipeline"));
    }
    gst_element_set_state(Pipeline, GST_STATE_PLAYING);
    GstBus* Bus = gst_element_get_bus(Pipeline);
    // Waits at most 30 s for the single buffer to reach EOS. An error or a timeout leaves Ok
    // false, and that is checked only after the temporary file has been read and removed.
    GstMessage* Done = gst_bus_timed_pop_filtered(Bus, 30 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool Ok = Done && GST_MESSAGE_TYPE(Done) == GST_MESSAGE_EOS;
    if (Done)
        gst_message_unref(Done);
    gst_object_unref(Bus);
    gst_element_set_state(Pipeline, GST_STATE_NULL);
    gst_object_unref(Pipeline);
    std::ifstream In(Temp, std::ios::binary);
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    ::unlink(Temp);
    // Fewer than four bytes cannot be a JPEG picture, so a truncated output also counts as
    // failure.
    if (!Ok || Bytes.size() < 4)
        throw std::runtime_error("GStreamer made no JPEG picture");
    return Bytes;
}

// Writes at an absolute offset, so chunks can be placed without writing the gaps between them. The
// gaps stay holes in the file.
void PutAt(int Handle, const void* Data, size_t Size, int64_t Offset)
{
    if (::pwrite(Handle, Data, Size, Offset) != static_cast<ssize_t>(Size))
        throw std::runtime_error("cannot write the benchmark file");
}

// The header is built in memory first but written last, at offset 0, because the movi and RIFF
// sizes are known only once every chunk is placed.
void MakeAVI(const std::string& Path, bool WithIndex, const std::vector<uint8_t>& Picture)
{
    const uint32_t AudioChunks = VideoFrames / Fps;
    TWriter H;
    const size_t Riff = H.Open("RIFF", "AVI ");
    const size_t Hdrl = H.Open("LIST", "hdrl");
    const size_t Avih = H.Open("avih");
    // In the AVI main header layout: 1000000 / 25 = 40000 microseconds per frame, then the index
    // flag, 60000 frames and 2 streams.
    H.DWord(1000000 / Fps);
    H.DWord(0);
    H.DWord(0);
    H.DWord(WithIndex ? HasIndex : 0);
    H.DWord(VideoFrames);
    H.DWord(0);
    H.DWord(2);
    H.DWord(0);
    H.DWord(Width);
    H.DWord(Height);
    H.Zero(16);
    H.Close(Avih);

    const size_t VideoList = H.Open("LIST", "strl");
    const size_t VideoHeader = H.Open("strh");
    H.FourCC("vids");
    H.FourCC("MJPG");
    H.Zero(12);
    // Scale 1 and rate 25 give 25 frames a second, and the length is counted in frames.
    H.DWord(1);
    H.DWord(Fps);
    H.DWord(0);
    H.DWord(VideoFrames);
    H.Zero(12);
    H.Zero(8);
    H.Close(VideoHeader);
    const size_t VideoFormat = H.Open("strf");
    H.DWord(40);
    H.DWord(Width);
    H.DWord(Height);
    H.Word(1);
    H.Word(24);
    H.FourCC("MJPG");
    H.DWord(Width * Height * 3);
    H.Zero(16);
    H.Close(VideoFormat);
    H.Close(VideoList);

    const size_t AudioList = H.Open("LIST", "strl");
    const size_t AudioHeader = H.Open("strh");
    H.FourCC("auds");
    H.Zero(4);
    H.Zero(12);
    // Rate over scale, 16000 / 2, gives 8000 samples a second, so the length is 2400 × 8000
    // samples. The suggested buffer is one chunk and the sample size is 2 bytes.
    H.DWord(2);
    H.DWord(SampleRate * 2);
    H.DWord(0);
    H.DWord(AudioChunks * SampleRate);
    H.DWord(AudioChunkSize);
    H.Zero(4);
    H.DWord(2);
    H.Zero(8);
    H.Close(AudioHeader);
    const size_t AudioFormat = H.Open("strf");
    // PCM with one channel, 8000 samples and 16000 bytes a second, 2-byte blocks of 16 bits and no
    // extra format bytes.
    H.Word(1);
    H.Word(1);
    H.DWord(SampleRate);
    H.DWord(SampleRate * 2);
    H.Word(2);
    H.Word(16);
    H.Word(0);
    H.Close(AudioFormat);
    H.Close(AudioList);
    H.Close(Hdrl);

    const int64_t Movi = static_cast<int64_t>(H.Bytes.size());
    const size_t MoviSize = H.Open("LIST", "movi");
    // Video payload gets whatever 1 GiB leaves after the movi list header, the idx1 header,
    // 16-byte index entries for 62400 chunks, 2400 audio chunks of 8 + 16000 bytes and 60000 video
    // chunk headers. That comes to about 17230 bytes per frame, rounded down to even so that no
    // chunk needs a pad byte.
    const int64_t Room = TargetSize - Movi - 12 - 8 - 16 * int64_t(VideoFrames + AudioChunks)
        - int64_t(AudioChunks) * (8 + AudioChunkSize) - 8 * int64_t(VideoFrames);
    const uint32_t VideoChunkSize = static_cast<uint32_t>(Room / VideoFrames) & ~1u;
    if (Picture.size() > VideoChunkSize)
        throw std::runtime_error("the picture is larger than a frame's room");

    const int Handle = ::open(Path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (Handle < 0)
        throw std::runtime_error("cannot create " + Path);
    TWriter Index;
    const size_t IndexSize = Index.Open("idx1");
    // Offsets in idx1 count from the movi type code at Movi + 8. The first chunk, at Movi + 12,
    // therefore gets offset 4.
    int64_t Position = Movi + 12;
    auto AddChunk = [&](const char* Id, uint32_t Size, const std::vector<uint8_t>* Data) {
        TWriter Chunk;
        Chunk.FourCC(Id);
        Chunk.DWord(Size);
        // Only the header and, for the first 250 frames, the picture are written. The rest of each
        // payload is never written and reads as zeros.
        if (Data)
            Chunk.Bytes.insert(Chunk.Bytes.end(), Data->begin(), Data->end());
        PutAt(Handle, Chunk.Bytes.data(), Chunk.Bytes.size(), Position);
        Index.FourCC(Id);
        Index.DWord(KeyFrame);
        Index.DWord(static_cast<uint32_t>(Position - (Movi + 8)));
        Index.DWord(Size);
        Position += 8 + Size;
    };
    for (uint32_t Frame = 0; Frame < VideoFrames; ++Frame) {
        // An audio chunk goes before every 25th frame, so each second of video is preceded by its
        // second of sound.
        if (Frame % Fps == 0)
            AddChunk("01wb", AudioChunkSize, nullptr);
        AddChunk("00dc", VideoChunkSize, Frame < RealFrames ? &Picture : nullptr);
    }
    // The movi size covers its type code and every chunk, but not the LIST id or its size field.
    H.Patch(MoviSize, static_cast<uint32_t>(Position - Movi - 8));
    Index.Close(IndexSize);
    // The index is built in both cases, so a --no-index file has the same chunks and only ends
    // before idx1.
    if (WithIndex) {
        PutAt(Handle, Index.Bytes.data(), Index.Bytes.size(), Position);
        Position += static_cast<int64_t>(Index.Bytes.size());
    }
    // The RIFF size leaves out the RIFF id and size field. Without the index it is 998408 bytes
    // smaller, which is the size of idx1.
    H.Patch(Riff, static_cast<uint32_t>(Position - 8));
    PutAt(Handle, H.Bytes.data(), H.Bytes.size(), 0);
    // The last video chunk's payload was never written, so the file would end just past its
    // header. Truncating to Position extends the file to its full size.
    const bool Sized = ::ftruncate(Handle, Position) == 0;
    ::close(Handle);
    if (!Sized)
        throw std::runtime_error("cannot size " + Path);
}

}  // namespace

int main(int Argc, char** Argv)
{
    // Accepts exactly one path, or a path followed by --no-index. Anything else is rejected.
    const bool Usage = Argc == 2 || (Argc == 3 && std::strcmp(Argv[2], "--no-index") == 0);
    if (!Usage) {
        std::fprintf(stderr, "usage: %s OUT.avi [--no-index]\n", Argv[0]);
        return 2;
    }
    try {
        // MakeJPEG is evaluated before MakeAVI runs, so a GStreamer failure happens before the
        // output file is opened.
        MakeAVI(Argv[1], Argc == 2, MakeJPEG());
    } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s: %s\n", Argv[0], Error.what());
        ::unlink(Argv[1]);
        return 1;
    }
    return 0;
}
