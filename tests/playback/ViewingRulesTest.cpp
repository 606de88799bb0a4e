// The pure rules behind speed and subtitles: the speed steps and what the
// stored step means, the subtitle look from the settings' words, and the
// subtitle tracks a film has (order, cycling, offset, cues arriving late).
#include "PlaybackRate.h"
#include "SubtitleTracks.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

TEST(PlaybackRate, ThirteenStepsAroundNormalSpeed)
{
    const auto Rates = SpeedStepRates();
    ASSERT_EQ(Rates.size(), 13u);
    EXPECT_DOUBLE_EQ(Rates.front(), 0.25);
    EXPECT_DOUBLE_EQ(Rates.back(), 4.0);
    // The stored default, 13, is normal speed, in the middle.
    EXPECT_DOUBLE_EQ(RateOfSpeedStep(NormalSpeedStep), 1.0);
    EXPECT_DOUBLE_EQ(Rates[Rates.size() / 2], 1.0);
    for (size_t I = 1; I < Rates.size(); ++I)
        EXPECT_LT(Rates[I - 1], Rates[I]);
    // Faster then slower comes back: the steps pair up as reciprocals.
    for (size_t I = 0; I < Rates.size(); ++I)
        EXPECT_NEAR(Rates[I] * Rates[Rates.size() - 1 - I], 1.0, 1e-9) << I;
}

TEST(PlaybackRate, StepsAndRatesBothWays)
{
    const struct {
        double Rate;
        int Step;
    } Cases[] = {
        {1.0, 13}, {2.0, 17}, {0.5, 9}, {4.0, 19}, {0.25, 7},
        {0.3, 8},   // nearer a third than a quarter, by ratio
        {1.05, 13}, {1.06, 14}, {3.5, 19}, {100, 19}, {0.01, 7},
        {0, 13}, {-2, 13}, {NAN, 13}, {INFINITY, 13},  // not rates: normal speed
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(SpeedStepOfRate(Case.Rate), Case.Step) << Case.Rate;
    // Stored steps beyond the ends (old or hand-edited settings) take the end.
    EXPECT_DOUBLE_EQ(RateOfSpeedStep(1), 0.25);
    EXPECT_DOUBLE_EQ(RateOfSpeedStep(25), 4.0);
    EXPECT_DOUBLE_EQ(PlayableRate(8), 4.0);
    EXPECT_DOUBLE_EQ(PlayableRate(0.1), 0.25);
    EXPECT_DOUBLE_EQ(PlayableRate(-1), 1.0);
}

TEST(PlaybackRate, SpeedTextHasNoTrailingZeros)
{
    const struct {
        double Rate;
        const char* Text;
    } Cases[] = {{1, "1x"}, {2, "2x"}, {0.25, "0.25x"}, {1.0 / 3, "0.33x"}, {1.5, "1.5x"}, {10.0 / 9, "1.11x"}};
    for (const auto& Case : Cases)
        EXPECT_EQ(SpeedText(Case.Rate), Case.Text);
}

TEST(SubtitleLook, WindowsColourAndSizesFromTheSettings)
{
    // A Windows colour value is 0x00BBGGRR: 65535 is yellow.
    EXPECT_EQ(SubtitleLookFrom("Tahoma", 16, 65535).Rgb, 0xFFFF00u);
    EXPECT_EQ(SubtitleLookFrom("Tahoma", 16, 0x0000FF).Rgb, 0xFF0000u);
    EXPECT_EQ(SubtitleLookFrom("Tahoma", 16, 0xFF0000).Rgb, 0x0000FFu);
    EXPECT_EQ(SubtitleLookFrom("", 16, 0).Font, "Sans");
    EXPECT_EQ(SubtitleLookFrom("Tahoma", 500, 0).Size, 72);
    EXPECT_EQ(SubtitleLookFrom("Tahoma", -3, 0).Size, 4);
    // The text keeps its share of the picture at every picture size.
    EXPECT_NEAR(SubtitlePixelSize(16, 1080) / 1080.0, SubtitlePixelSize(16, 240) / 240.0, 0.005);
    EXPECT_GE(SubtitlePixelSize(4, 100), 8);
    EXPECT_GT(OnScreenPixelSize(1080), OnScreenPixelSize(240));
    EXPECT_GE(OnScreenPixelSize(0), 12);
}

TSubtitleCue Cue(int64_t Start, int64_t End, const char* Text)
{
    TSubtitleCue C;
    C.StartMs = Start;
    C.EndMs = End;
    C.Markup = Text;
    return C;
}

TEST(SubtitleTracks, FilesComeFirstThenStreamsThenNone)
{
    TTempFolder Folder;
    const std::string Srt = Folder.File("film.srt");
    std::ofstream(Srt, std::ios::binary) << "1\r\n00:00:01,000 --> 00:00:02,000\r\nfrom the file\r\n";
    // Windows-1251 bytes: read as Cyrillic with the design's charset.
    const std::string Cyrillic = Folder.File("film.ru.srt");
    std::ofstream(Cyrillic, std::ios::binary) << "1\n00:00:01,000 --> 00:00:02,000\n\xcf\xf0\xe8\xe2\xe5\xf2\n";
    const std::string Empty = Folder.File("film.vtt");
    std::ofstream(Empty, std::ios::binary) << "WEBVTT\n";

    TSubtitleTracks Tracks;
    // A stream of the film may appear while it loads, before the files are read.
    const int Stream = Tracks.AddStream("Track 1 (eng)");
    EXPECT_EQ(Tracks.AddFiles({Srt, Cyrillic, Empty, Folder.File("missing.srt")}, TSubtitleReading()), 2);
    Tracks.AddCue(Stream, Cue(1000, 2000, "from the stream"));
    ASSERT_EQ(Tracks.Count(), 3);

    EXPECT_EQ(Tracks.MarkupAt(1500), "");  // nothing shows before the film starts
    Tracks.ShowFirst();
    EXPECT_EQ(Tracks.Shown(), "film.srt");
    EXPECT_EQ(Tracks.MarkupAt(1500), "from the file");
    EXPECT_EQ(Tracks.Next(), "film.ru.srt");
    EXPECT_EQ(Tracks.MarkupAt(1500), "Привет");
    EXPECT_EQ(Tracks.Next(), "Track 1 (eng)");
    EXPECT_EQ(Tracks.MarkupAt(1500), "from the stream");
    EXPECT_EQ(Tracks.Next(), "");  // none after the last
    EXPECT_EQ(Tracks.MarkupAt(1500), "");
    EXPECT_EQ(Tracks.Next(), "film.srt");  // and round again
}

TEST(SubtitleTracks, OffsetShiftsEveryCue)
{
    TSubtitleTracks Tracks;
    const int Stream = Tracks.AddStream("Track 1");
    Tracks.AddCue(Stream, Cue(1000, 4000, "text"));
    Tracks.ShowFirst();
    const struct {
        int64_t Offset, At;
        bool Shows;
    } Cases[] = {
        {0, 999, false}, {0, 1000, true}, {0, 3999, true}, {0, 4000, false},
        {2000, 1000, false}, {2000, 2999, false}, {2000, 3000, true}, {2000, 5999, true}, {2000, 6000, false},
        {-500, 500, true}, {-500, 3500, false},
    };
    for (const auto& Case : Cases) {
        Tracks.SetOffsetMs(Case.Offset);
        EXPECT_EQ(!Tracks.MarkupAt(Case.At).empty(), Case.Shows) << Case.Offset << " at " << Case.At;
    }
}

TEST(SubtitleTracks, StyledCuesSayWhereTheyStand)
{
    TTempFolder Folder;
    const std::string Ass = Folder.File("film.ass");
    std::ofstream(Ass, std::ios::binary)
        << "[Script Info]\nPlayResY: 288\n\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, Bold, Italic, Alignment\n"
           "Style: Default,Sans,20,&H00FFFFFF,0,0,2\nStyle: Sign,Sans,40,&H0000FFFF,-1,0,8\n\n[Events]\n"
           "Format: Layer, Start, End, Style, Text\n"
           "Dialogue: 0,0:00:01.00,0:00:02.00,Default,Below\n"
           "Dialogue: 0,0:00:03.00,0:00:04.00,Sign,Above, larger\n";
    TSubtitleTracks Tracks;
    ASSERT_EQ(Tracks.AddFiles({Ass}, TSubtitleReading()), 1);
    Tracks.ShowFirst();
    const TSubtitleTracks::TShownText Below = Tracks.TextAt(1500);
    EXPECT_NE(Below.Markup.find("Below"), std::string::npos);
    EXPECT_EQ(Below.TopMarkup, "");
    EXPECT_DOUBLE_EQ(Below.RelativeSize, 1.0);
    const TSubtitleTracks::TShownText Above = Tracks.TextAt(3500);
    EXPECT_NE(Above.TopMarkup.find("Above, larger"), std::string::npos);
    EXPECT_EQ(Above.Markup, "");
    EXPECT_DOUBLE_EQ(Above.TopRelativeSize, 2.0);
    EXPECT_EQ(Tracks.TextAt(2500), TSubtitleTracks::TShownText());
}

TEST(SubtitleTracks, NoTracksNextStaysNone)
{
    TSubtitleTracks Tracks;
    Tracks.ShowFirst();
    EXPECT_EQ(Tracks.Shown(), "");
    EXPECT_EQ(Tracks.Next(), "");
    EXPECT_EQ(Tracks.MarkupAt(0), "");
}

}  // namespace
