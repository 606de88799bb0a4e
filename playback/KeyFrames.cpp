/*
 * Reads the key-frame times of an AVI file's video streams from the file's index, and picks where
 * a seek lands among those times. LoadAVIKeyFrames parses the file and turns each key frame's
 * index position into a time. SnapToKeyFrame takes that list with the current and target times,
 * all in 100 ns units.
 */
#include "KeyFrames.h"

#include "AVIParser.h"
#include "CachedFile.h"
#include "MultiLog.h"

#include <cmath>
#include <cstdio>

namespace {

// One second in the 100 ns units that every time here uses.
constexpr int64_t Second = 10'000'000;

void TraceKeyFrames(const std::vector<int64_t>& KeyFrames)
{
    if (!LogEnabled())
        return;
    LogWrite("KeyFrames=" + std::to_string(KeyFrames.size()));
    // Logs the count; only lists longer than nine are traced, as the first ten times and the last
    // nine in seconds, with "..." between them.
    if (KeyFrames.size() <= 9)
        return;
    const auto Trace = [&](size_t I) {
        char Text[64];
        std::snprintf(Text, sizeof Text, "KeyFrame[%zu]=%1.7f", I, double(KeyFrames[I]) / Second);
        LogWrite(Text);
    };
    for (size_t I = 0; I < 10 && I < KeyFrames.size(); ++I)
        Trace(I);
    LogWrite("...");
    for (size_t I = KeyFrames.size() >= 9 ? KeyFrames.size() - 9 : 0; I < KeyFrames.size(); ++I)
        Trace(I);
}

}  // namespace

std::vector<int64_t> LoadAVIKeyFrames(const std::string& FileName)
{
    LogWrite("+PlayerDS.LoadKeyFrames");
    std::vector<int64_t> KeyFrames;
    TCachedFile File(FileName);
    TAVIParser Parser(File);
    if (Parser.IsAVI() && !Parser.IsBroken()) {
        Parser.Parse();
        Parser.LoadIndex(false);
        for (int Stream = 0; Stream < Parser.StreamCount(); ++Stream) {
            const double Rate = Parser.GetFrameRate(Stream);
            if (!Parser.IsVideo(Stream) || Rate <= 0)
                continue;
            const auto& Index = Parser.Streams()[Stream].Index;
            for (size_t N = 0; N < Index.size(); ++N)
                if (Index[N].IsKeyFrame())
                    KeyFrames.push_back(std::llround(double(Second) / Rate * double(N)));
        }
        TraceKeyFrames(KeyFrames);
    }
    LogWrite("-PlayerDS.LoadKeyFrames");
    return KeyFrames;
}

int64_t SnapToKeyFrame(const std::vector<int64_t>& KeyFrames, int64_t Current, int64_t Target)
{
    if (KeyFrames.size() < 3)
        return Target;
    int64_t Best = Target;
    // Signed on purpose: once a key frame beyond the target is taken, no
    // later one can replace it.
    int64_t Limit = 60 * Second;
    // Backward seek with Current 100 s, Target 50 s and key frames at 40, 48 and 51 s: 40 is taken
    // (Limit 10 s), then 48 (Limit 2 s), then 51 (Limit -1 s), and after that nothing passes; the
    // result is 51 s plus 10 units.
    if (Target <= Current) {
        for (int64_t K : KeyFrames)
            if (K <= Current - Second && std::llabs(Target - K) < Limit) {
                Best = K;
                Limit = Target - K;
            }
    } else {
        // Mirrors the loop above from the end of the list, so key frames above the target come
        // first and shrink the limit, and the first one taken below it ends the choice.
        for (auto It = KeyFrames.rbegin(); It != KeyFrames.rend(); ++It)
            if (*It >= Current + Second && std::llabs(*It - Target) < Limit) {
                Best = *It;
                Limit = *It - Target;
            }
    }
    return Best + 10;
}
