// The subtitle reader on a long film's worth of cues: parsing a 10000-cue
// SubRip file (converted from Windows-1251 bytes first, as a Russian file
// is) and the per-frame lookup over its cues, with and without a cue that
// lasts the whole film (a sign or a watermark, common in SubStation files).
// The inputs are generated here, once per run.
#include "SubtitleText.h"
#include "Subtitles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int CueCount = 10000;

std::string Clock(int64_t Ms)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%02lld:%02lld:%02lld,%03lld", static_cast<long long>(Ms / 3600000),
                  static_cast<long long>(Ms / 60000 % 60), static_cast<long long>(Ms / 1000 % 60),
                  static_cast<long long>(Ms % 1000));
    return Text;
}

// Cyrillic Windows-1251 text with tags, two lines a cue, 2.5 s apart.
const std::string& Cp1251SubRip()
{
    static const std::string Text = [] {
        std::string Made;
        for (int I = 0; I < CueCount; ++I) {
            const int64_t Start = I * 2500LL;
            Made += std::to_string(I + 1) + "\r\n" + Clock(Start) + " --> " + Clock(Start + 2000) + "\r\n";
            Made += "<i>\xCF\xF0\xE8\xE2\xE5\xF2</i>, line " + std::to_string(I) + " & more\r\n";
            Made += "<font color=\"#ffff00\">second</font> line\r\n\r\n";
        }
        return Made;
    }();
    return Text;
}

void ParseSubRip(benchmark::State& State)
{
    const TSubtitleTiming Timing;
    for (auto _ : State) {
        const std::string Utf8 = SubtitleBytesToUtf8(Cp1251SubRip(), 204);
        benchmark::DoNotOptimize(ParseSubtitles(Utf8, Timing));
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * Cp1251SubRip().size()));
}
BENCHMARK(ParseSubRip)->Unit(benchmark::kMillisecond);

// One 1 MiB cue line of openers that never close ("<", "{\\", "{y:", "&"):
// each is looked for once, so this stays as fast as plain text.
void ParseHostileLine(benchmark::State& State)
{
    static const char* Openers[] = {"<", "{\\", "{y:", "&"};
    const char* Opener = Openers[State.range(0)];
    std::string Line;
    while (Line.size() < (1u << 20))
        Line += Opener;
    const std::string Texts[] = {
        "1\n00:00:01,000 --> 00:00:02,000\n" + Line + "\n",
        "WEBVTT\n\n00:01.000 --> 00:02.000\n" + Line + "\n",
        "{1}{50}" + Line + "\n",
        "[Events]\nDialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,," + Line + "\n",
    };
    const TSubtitleTiming Timing;
    for (auto _ : State)
        for (const auto& Text : Texts)
            benchmark::DoNotOptimize(ParseSubtitles(Text, Timing));
}
BENCHMARK(ParseHostileLine)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Every frame of the film at 25 fps, one lookup each.
void LookupPerFrame(benchmark::State& State)
{
    std::vector<TSubtitleCue> Cues = ParseSubtitles(SubtitleBytesToUtf8(Cp1251SubRip(), 204), TSubtitleTiming());
    const int64_t FilmMs = CueCount * 2500LL;
    if (State.range(0) != 0) {
        TSubtitleCue Sign;
        Sign.StartMs = 0;
        Sign.EndMs = FilmMs;
        Sign.Markup = "sign";
        Cues.push_back(Sign);
    }
    const TSubtitleCues Lookup(std::move(Cues));
    int64_t Ms = 0;
    for (auto _ : State) {
        benchmark::DoNotOptimize(Lookup.MarkupAt(Ms));
        Ms = (Ms + 40) % FilmMs;
    }
}
BENCHMARK(LookupPerFrame)->Arg(0)->Arg(1);

}  // namespace
