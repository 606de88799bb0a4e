// Side by side in one run: every sample of an AVI file pushed to
// "fakesink sync=false" through the program's AVI source and through the
// framework's avidemux, each in a child process of its own so that CPU time
// and peak RSS are that reader's alone; then the time from a flushing seek
// to the first buffer after it, in a paused pipeline.
//
//   bench_avisrc FILE.avi [SEEKS]
//
// Make the 1 GiB file with bench_make_avi (sparse, 62 400 chunks).
#include "AviSrc.h"

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

struct TFirstBuffer {
    std::mutex Lock;
    std::condition_variable Arrived;
    bool Seen = false;
    std::atomic<uint64_t> Buffers{0};
};

GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo*, gpointer Data)
{
    auto& F = *static_cast<TFirstBuffer*>(Data);
    ++F.Buffers;
    std::lock_guard Guard(F.Lock);
    if (!F.Seen) {
        F.Seen = true;
        F.Arrived.notify_all();
    }
    return GST_PAD_PROBE_OK;
}

struct TRun {
    GstElement* Pipeline = nullptr;
    TFirstBuffer First;
    bool Watched = false;  // the probe sits on the first pad only
};

void LinkToFakesink(GstElement*, GstPad* Pad, gpointer Data)
{
    auto& R = *static_cast<TRun*>(Data);
    GstElement* Sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(Sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(R.Pipeline), Sink);
    gst_element_sync_state_with_parent(Sink);
    GstPad* In = gst_element_get_static_pad(Sink, "sink");
    gst_pad_link(Pad, In);
    gst_object_unref(In);
    if (!R.Watched) {
        R.Watched = true;
        gst_pad_add_probe(Pad, GST_PAD_PROBE_TYPE_BUFFER, &OnBuffer, &R.First, nullptr);
    }
}

GstElement* Build(TRun& R, const std::string& Mode, const std::string& File)
{
    R.Pipeline = gst_pipeline_new(nullptr);
    if (Mode == "avisrc") {
        GstElement* Source = gst_element_factory_make(AVISourceFactory, nullptr);
        gst_bin_add(GST_BIN(R.Pipeline), Source);
        g_object_set(Source, "location", File.c_str(), nullptr);
        std::vector<GstPad*> Pads;
        for (GList* L = Source->srcpads; L; L = L->next)
            Pads.push_back(GST_PAD(L->data));
        for (GstPad* Pad : Pads)
            LinkToFakesink(Source, Pad, &R);
    } else {
        GstElement* Source = gst_element_factory_make("filesrc", nullptr);
        GstElement* Demux = gst_element_factory_make("avidemux", nullptr);
        g_object_set(Source, "location", File.c_str(), nullptr);
        gst_bin_add_many(GST_BIN(R.Pipeline), Source, Demux, nullptr);
        gst_element_link(Source, Demux);
        g_signal_connect(Demux, "pad-added", G_CALLBACK(&LinkToFakesink), &R);
    }
    return R.Pipeline;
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
        gst_element_get_state(R.Pipeline, nullptr, nullptr, 30 * GST_SECOND);
        gint64 Duration = 0;
        gst_element_query_duration(R.Pipeline, GST_FORMAT_TIME, &Duration);
        std::vector<double> Times;
        for (int N = 0; N < Seeks && Duration > 0; ++N) {
            // Spread over the file, never twice at the same place.
            const gint64 Target = Duration / (Seeks + 1) * (N + 1) + (N % 7) * GST_MSECOND * 130;
            {
                std::lock_guard Guard(R.First.Lock);
                R.First.Seen = false;
            }
            const auto Start = TClock::now();
            gst_element_seek_simple(R.Pipeline, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, Target);
            std::unique_lock Guard(R.First.Lock);
            if (R.First.Arrived.wait_for(Guard, std::chrono::seconds(10), [&] { return R.First.Seen; }))
                Times.push_back(std::chrono::duration<double, std::milli>(TClock::now() - Start).count());
            Guard.unlock();
            gst_element_get_state(R.Pipeline, nullptr, nullptr, 10 * GST_SECOND);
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
    std::printf("%-9s %8s %9s %8s %9s   %s\n", "reader", "cpu s", "peak MiB", "wall s", "buffers", "seek to first buffer");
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
