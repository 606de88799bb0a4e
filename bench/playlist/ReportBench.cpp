// Times the playlist report over the media files of a folder, the way the
// report command gathers it (built-in HTML template, GStreamer's detector
// for what the program does not read itself, the entries written on a
// worker thread):
//
//   bench_report FOLDER OUT.htm
//
// Prints the number of entries, the seconds taken and the entries per
// second; report_vs_ffprobe.sh sets it beside ffprobe.
#include "MediaDetector.h"
#include "PListReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int Argc, char** Argv)
{
    if (Argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER OUT.htm\n", Argv[0]);
        return 2;
    }
    std::vector<std::string> Files;
    for (const auto& Item : fs::directory_iterator(Argv[1]))
        if (Item.is_regular_file())
            Files.push_back(Item.path().string());
    std::sort(Files.begin(), Files.end());

    TGstMediaDetector Detector;
    TPlayListReport Report(BriefHTMLTemplate(), TTemplateKind::HTML);
    Report.SetMediaDetector(&Detector);
    Report.SetTranslator(FrozenTranslator([](std::string_view Key) {
        return Key == "Info.Hz" ? "Hz" : Key == "Info.Stereo" ? "Stereo" : Key == "Info.KBitPerSec" ? "kbit/s" : "s";
    }));
    const auto Start = std::chrono::steady_clock::now();
    TReportJob Job(Report, Files, Argv[2]);
    const bool Completed = Job.Result();
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (!Completed)
        return 1;
    std::printf("%zu entries in %.3f s: %.1f entries/s\n", Files.size(), Seconds, Files.size() / Seconds);
    return 0;
}
