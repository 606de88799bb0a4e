// Side by side in one run: every sample of an AVI file pushed to
// "fakesink sync=false" through the program's AVI source and through the
// framework's avidemux, each in a child process of its own so that CPU time
// and peak RSS are that reader's alone; then the time from a flushing seek
// in a paused pipeline until every sink holds its first buffer after it.
//
//   bench_avisrc FILE.avi [SEEKS]
//
// Make the 1 GiB file with bench_make_avi (sparse, 62 400 chunks).
#include "AviSrc.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

// Buffers of the first stream, counted as they leave the reader.
struct TFirstBuffer {
    std::atomic<uint64_t> Buffers{0};
};

GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer Data)
{
    ++static_cast<TFirstBuffer*>(Data)->Buffers;
    return GST_PAD_PROBE_OK;
}

struct TRun {
    GstElement* Pipeline = nullptr;
    TFirstBuffer First;
};

// The reader with its two streams (the file has one video and one audio
// stream) each into a fakesink; buffers are counted at the video sink.
// avidemux pushes every stream from one thread, so without a queue per
// stream the first sink to preroll blocks the others; the AVI source has
// a thread per pad and needs none.
void Build(TRun& R, const std::string& Mode, const std::string& File)
{
    const std::string Description =
        Mode == "avisrc" ? std::string(AVISourceFactory) + " name=r location=\"" + File + "\" r.src_0 ! fakesink name=v sync=false r.src_1 ! fakesink sync=false"
                         : "filesrc location=\"" + File + "\" ! avidemux name=r r.video_0 ! queue ! fakesink name=v sync=false r.audio_0 ! queue ! fakesink sync=false";
    R.Pipeline = gst_parse_launch(Description.c_str(), nullptr);
    GstElement* Sink = gst_bin_get_by_name(GST_BIN(R.Pipeline), "v");
    GstPad* Pad = gst_element_get_static_pad(Sink, "sink");
    gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, &OnBuffer, &R.First, nullptr);
    gst_object_unref(Pad);
    gst_object_unref(Sink);
}

bool WaitForEnd(GstElement* Pipeline)
{
    GstBus* Bus = gst_element_get_bus(Pipeline);
    GstMessage* M = gst_bus_timed_pop_filtered(Bus, 600 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool Ok = M && GST_MESSAGE_TYPE(M) == GST_MESSAGE_EOS;
    if (M)
        gst_message_unref(M);
    gst_object_unref(Bus);
    return Ok;
}

// Child: plays the file to its end, or times seeks; prints one line.
int Child(const std::string& Job, const std::string& Mode, const std::string& File, int Seeks)
{
    gst_init(nullptr, nullptr);
    RegisterAVISource();
    TRun R;
    Build(R, Mode, File);
    if (Job == "play") {
        const auto Start = TClock::now();
        gst_element_set_state(R.Pipeline, GST_STATE_PLAYING);
        const bool Ok = WaitForEnd(R.Pipeline);
        const double Wall = std::chrono::duration<double>(TClock::now() - Start).count();
        std::printf("%d %.3f %llu\n", Ok ? 1 : 0, Wall, static_cast<unsigned long long>(R.First.Buffers.load()));
    } else {
        gst_element_set_state(R.Pipeline, GST_STATE_PAUSED);
        // A demuxer shows its streams only after PAUSED: wait until they
        // answer the duration and their sinks have prerolled.
        gint64 Duration = 0;
        for (int Try = 0; Try < 300 && !gst_element_query_duration(R.Pipeline, GST_FORMAT_TIME, &Duration); ++Try)
            g_usleep(10000);
        if (gst_element_get_state(R.Pipeline, nullptr, nullptr, 30 * GST_SECOND) != GST_STATE_CHANGE_SUCCESS || Duration <= 0)
            std::fprintf(stderr, "%s: no preroll or no duration\n", Mode.c_str());
        std::vector<double> Times;
        for (int N = 0; N < Seeks && Duration > 0; ++N) {
            // Spread over the file, never twice at the same place.
            const gint64 Target = Duration / (Seeks + 1) * (N + 1) + (N % 7) * GST_MSECOND * 130;
            // From the seek until every sink holds its first buffer after it.
            const auto Start = TClock::now();
            if (!gst_element_seek_simple(R.Pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, Target))
                continue;
            if (gst_element_get_state(R.Pipeline, nullptr, nullptr, 10 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS)
                Times.push_back(std::chrono::duration<double, std::milli>(TClock::now() - Start).count());
            else
                std::fprintf(stderr, "%s: seek %d did not preroll in 10 s\n", Mode.c_str(), N);
        }
        std::sort(Times.begin(), Times.end());
        const double Median = Times.empty() ? -1 : Times[Times.size() / 2];
        const double Worst = Times.empty() ? -1 : Times.back();
        std::printf("%zu %.2f %.2f\n", Times.size(), Median, Worst);
    }
    gst_element_set_state(R.Pipeline, GST_STATE_NULL);
    gst_object_unref(R.Pipeline);
    return 0;
}

struct TChildResult {
    std::string Line;
    double Cpu = 0;
    long PeakKiB = 0;
};

TChildResult RunChild(const char* Self, const std::string& Job, const std::string& Mode, const std::string& File,
                      int Seeks)
{
    int Pipe[2];
    TChildResult Result;
    if (::pipe(Pipe) != 0)
        return Result;
    const pid_t Pid = ::fork();
    if (Pid == 0) {
        ::dup2(Pipe[1], 1);
        ::close(Pipe[0]);
        const std::string SeekText = std::to_string(Seeks);
        ::execl(Self, Self, "--child", Job.c_str(), Mode.c_str(), File.c_str(), SeekText.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(Pipe[1]);
    char Buffer[256];
    ssize_t Got;
    while ((Got = ::read(Pipe[0], Buffer, sizeof Buffer)) > 0)
        Result.Line.append(Buffer, static_cast<size_t>(Got));
    ::close(Pipe[0]);
    int Status = 0;
    rusage Usage{};
    ::wait4(Pid, &Status, 0, &Usage);
    Result.Cpu = Usage.ru_utime.tv_sec + Usage.ru_utime.tv_usec / 1e6 + Usage.ru_stime.tv_sec + Usage.ru_stime.tv_usec / 1e6;
    Result.PeakKiB = Usage.ru_maxrss;
    return Result;
}

}  // namespace

int main(int Argc, char** Argv)
{
    if (Argc >= 6 && std::strcmp(Argv[1], "--child") == 0)
        return Child(Argv[2], Argv[3], Argv[4], std::atoi(Argv[5]));
    if (Argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.avi [SEEKS]\n", Argv[0]);
        return 2;
    }
    const std::string File = Argv[1];
    const int Seeks = Argc > 2 ? std::atoi(Argv[2]) : 20;
    std::printf("%-9s %8s %9s %8s %9s   %s\n", "reader", "cpu s", "peak MiB", "wall s", "video buf", "seek to first buffer in every sink");
    double Cpu[2] = {0, 0};
    int Row = 0;
    for (const char* Mode : {"avisrc", "avidemux"}) {
        const TChildResult Play = RunChild("/proc/self/exe", "play", Mode, File, 0);
        const TChildResult Seek = RunChild("/proc/self/exe", "seek", Mode, File, Seeks);
        int Ok = 0;
        double Wall = 0;
        unsigned long long Buffers = 0;
        std::sscanf(Play.Line.c_str(), "%d %lf %llu", &Ok, &Wall, &Buffers);
        int Done = 0;
        double Median = -1, Worst = -1;
        std::sscanf(Seek.Line.c_str(), "%d %lf %lf", &Done, &Median, &Worst);
        std::printf("%-9s %8.2f %9.1f %8.2f %9llu   median %.1f ms, worst %.1f ms over %d seeks%s\n", Mode, Play.Cpu,
                    Play.PeakKiB / 1024.0, Wall, Buffers, Median, Worst, Done, Ok ? "" : "  (no EOS)");
        Cpu[Row++] = Play.Cpu;
    }
    if (Cpu[1] > 0)
        std::printf("cpu ratio avisrc / avidemux: %.2f\n", Cpu[0] / Cpu[1]);
    return 0;
}
