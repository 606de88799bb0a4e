// The picture entities against a fake graph, and the video processor's
// conversions between the program's 0..100 and each processor's own scale.
#include "VideoHelper.h"
#include "VideoProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = TVideoProcessorKind;
using P = TPictureProperty;

// One conversion checked in a given direction: Raw is the processor's own value, Program the
// 0..100 value.
struct TConversionCase {
    const char* What;
    TVideoProcessorKind Kind;
    TPictureProperty Property;
    int Raw;
    int Program;
};

// Balance maps -100..100 onto 0..100 as (raw + 100) / 2, so -1 gives 99 / 2 = 49. DivX 4 spreads
// -127..128 over 0..100: raw 0 reads 12700 / 255, cut to 49. DivX 5 brightness counts 0..255: 153
// reads 60.
TEST(VideoProcessor, RawValuesReadOnTheProgramsScale)
{
    const TConversionCase Cases[] = {
        {"balance -100 is 0", K::VideoProc, P::Brightness, -100, 0},
        {"balance 0 is neutral", K::VideoProc, P::Contrast, 0, 50},
        {"balance 100 is 100", K::VideoProc, P::Saturation, 100, 100},
        {"balance -1: -0.5 truncates to 49", K::VideoProc, P::Brightness, -1, 49},
        {"DivX 4 raw 0 reads 49", K::DivX4, P::Brightness, 0, 49},
        {"DivX 4 raw -127 reads 0", K::DivX4, P::Contrast, -127, 0},
        {"DivX 4 raw 128 reads 100", K::DivX4, P::Saturation, 128, 100},
        {"DivX 5 brightness counts from 0", K::DivX5, P::Brightness, 153, 60},
        {"DivX 5 brightness 255 reads 100", K::DivX5, P::Brightness, 255, 100},
        {"DivX 5 contrast as DivX 4", K::DivX5, P::Contrast, 0, 49},
        {"nothing adjustable reads neutral", K::Unknown, P::Brightness, -100, 50},
    };
    for (const TConversionCase& C : Cases)
        EXPECT_EQ(ProcessorToProgram(C.Kind, C.Property, C.Raw), C.Program) << C.What;
}

TEST(VideoProcessor, ProgramValuesWrittenInEachProcessorsScale)
{
    // The reverse: balance 75 writes 75 * 2 - 100 = 50. DivX 4 writes 49 * 255 / 100 = 124, less
    // 127, giving -3. DivX 5 brightness 60 is 153, kept as the signed byte -103, while 40 gives
    // 102 and 50 gives 127. Nothing adjustable writes 0.
    const TConversionCase Cases[] = {
        {"balance: brightness 75 writes 50", K::VideoProc, P::Brightness, 50, 75},
        {"balance: 50 writes neutral 0", K::VideoProc, P::Contrast, 0, 50},
        {"balance: 0 writes -100", K::VideoProc, P::Saturation, -100, 0},
        {"DivX 4: 49 writes -3 (124 - 127)", K::DivX4, P::Brightness, -3, 49},
        {"DivX 4: 100 writes 128", K::DivX4, P::Contrast, 128, 100},
        {"DivX 4: 0 writes -127", K::DivX4, P::Saturation, -127, 0},
        {"DivX 5 brightness 60: 153 stored as -103", K::DivX5, P::Brightness, -103, 60},
        {"DivX 5 brightness 40: 102", K::DivX5, P::Brightness, 102, 40},
        {"DivX 5 brightness 50: 127 stays", K::DivX5, P::Brightness, 127, 50},
        {"DivX 5 contrast as DivX 4", K::DivX5, P::Contrast, -3, 49},
        {"nothing adjustable writes nothing", K::Unknown, P::Brightness, 0, 75},
    };
    for (const TConversionCase& C : Cases)
        EXPECT_EQ(ProgramToProcessor(C.Kind, C.Property, C.Program), C.Raw) << C.What;
}

// The first flag alone decides VideoProc. Without it, the second picks DivX 5 when the third is
// set and DivX 4 when not. The third alone gives Unknown.
TEST(VideoProcessor, KindsAndTheirNames)
{
    EXPECT_EQ(ChooseVideoProcessor(true, true, true), K::VideoProc) << "the balance element wins";
    EXPECT_EQ(ChooseVideoProcessor(true, false, false), K::VideoProc);
    EXPECT_EQ(ChooseVideoProcessor(false, true, true), K::DivX5);
    EXPECT_EQ(ChooseVideoProcessor(false, true, false), K::DivX4);
    EXPECT_EQ(ChooseVideoProcessor(false, false, true), K::Unknown);
    EXPECT_EQ(VideoProcessorKindName(K::VideoProc), "VideoProc");
    EXPECT_EQ(VideoProcessorKindName(K::DivX4), "DivX 4");
    EXPECT_EQ(VideoProcessorKindName(K::DivX5), "DivX 5");
    EXPECT_EQ(VideoProcessorKindName(K::Unknown), "Unknown");
}

TEST(VideoProcessor, RequestsAndChannels)
{
    // Negative leaves a property alone; above 100 is 100.
    EXPECT_EQ(RequestedPictureValue(-1), -1);
    EXPECT_EQ(RequestedPictureValue(-50), -1);
    EXPECT_EQ(RequestedPictureValue(0), 0);
    EXPECT_EQ(RequestedPictureValue(100), 100);
    EXPECT_EQ(RequestedPictureValue(250), 100);

    // The balance element's channels run from -1000 to 1000: brightness
    // -1..1, contrast and saturation 0..2, neutral in the middle.
    EXPECT_EQ(ProcessorToChannel(50, -1000, 1000), 500);
    EXPECT_EQ(ProcessorToChannel(-100, -1000, 1000), -1000);
    EXPECT_EQ(ChannelToProcessor(-20, -1000, 1000), -2);
    // Each program value through processor, channel and back must come out unchanged, so no
    // rounding drifts along the 0..100 brightness scale.
    for (int Program = 0; Program <= 100; ++Program) {
        const int Raw = ProgramToProcessor(K::VideoProc, P::Brightness, Program);
        const int Back = ChannelToProcessor(ProcessorToChannel(Raw, -1000, 1000), -1000, 1000);
        EXPECT_EQ(ProcessorToProgram(K::VideoProc, P::Brightness, Back), Program) << "round trip of " << Program;
    }
    // Another channel's range, and one with nothing in it.
    EXPECT_EQ(ProcessorToChannel(0, 0, 255), 128);
    EXPECT_EQ(ChannelToProcessor(255, 0, 255), 100);
    EXPECT_EQ(ChannelToProcessor(9999, 0, 255), 100);
    EXPECT_EQ(ChannelToProcessor(7, 5, 5), 0);
    EXPECT_EQ(ProcessorToChannel(70, 5, 5), 5);

    // A decoder's byte on a channel counted from 0 goes in unsigned.
    EXPECT_EQ(DecoderChannelValue(-103, 0, 255), 153);
    EXPECT_EQ(DecoderChannelValue(102, 0, 255), 102);
    EXPECT_EQ(DecoderChannelValue(-103, -128, 127), -103);
    EXPECT_EQ(DecoderChannelValue(128, -127, 127), 127);
    EXPECT_EQ(DecoderChannelValue(-3, 0, 100), 100) << "253 cut to the channel";
}

// A graph that records what the picture entities ask of it.
class TFakeAdjustments : public TVideoAdjustments {
public:
    // The helper reads its starting values from Current and sends every change through
    // SetVideoProperties, recorded as brightness, contrast, saturation.
    TPictureValues GetVideoProperties() override { return Current; }
    void SetVideoProperties(int Brightness, int Contrast, int Saturation) override
    {
        Sets.push_back({Brightness, Contrast, Saturation});
    }
    void ShowVideoDecoderSettings() override { ++Dialogs; }

    // Starting values of 30, 60 and 70 differ, so a wrong property shows up in the results.
    TPictureValues Current{30, 60, 70};
    std::vector<std::vector<int>> Sets;
    int Dialogs = 0;
};

// The ten entities a helper attaches while it lives.
const char* const PictureNames[] = {"Video.Brightness",   "Video.BrightnessUp", "Video.BrightnessDown",
                                    "Video.Contrast",     "Video.ContrastUp",   "Video.ContrastDown",
                                    "Video.Saturation",   "Video.SaturationUp", "Video.SaturationDown",
                                    "Video.DecoderSettings"};

struct VideoHelperTest : ::testing::Test {
    TEntityManager Entities;
    TFakeAdjustments Graph;
};

// The helper must attach to a holder the skin created earlier under another case, read the graph's
// values, and write nothing until a link runs. Its entities go with it.
TEST_F(VideoHelperTest, EntitiesStartAtTheGraphsValuesAndGoWithTheHelper)
{
    // A skin spelled a name first, in its own case.
    Entities.GetHolder("video.brightnessup");
    {
        TVideoHelper Helper(&Entities, &Graph);
        for (const char* Name : PictureNames)
            EXPECT_NE(Entities.GetHolder(Name)->Entity, nullptr) << Name;
        auto* Brightness = dynamic_cast<TBaseEntity*>(Entities.GetHolder("Video.Brightness")->Entity);
        ASSERT_NE(Brightness, nullptr);
        EXPECT_EQ(Brightness->Min, 0);
        EXPECT_EQ(Brightness->Max, 100);
        EXPECT_EQ(Brightness->Value, 30);
        EXPECT_EQ(Entities.GetValue("Video.Contrast"), 60);
        EXPECT_EQ(Entities.GetValue("Video.Saturation"), 70);
        EXPECT_TRUE(Graph.Sets.empty()) << "creating the entities changes nothing";

        // An Up step adds 5 to the entity's value: 30 becomes 35.
        Entities.Execute("Video.BrightnessUp");
        EXPECT_EQ(Entities.GetValue("Video.Brightness"), 35);
    }
    for (const char* Name : PictureNames)
        EXPECT_EQ(Entities.GetHolder(Name)->Entity, nullptr) << Name;
}

TEST_F(VideoHelperTest, EachEntityChangesItsOwnProperty)
{
    TVideoHelper Helper(&Entities, &Graph);
    struct TStep {
        const char* Link;
        int64_t SliderValue;  // set before the link runs; -1 for none
        std::vector<int> Applied;
        int64_t Brightness;
    };
    // Each step sends one triple with -1 for the properties it leaves alone. Up and Down move by 5
    // and clamp to 0..100. A step already at an end still sends the clamped value, so every row
    // adds one set.
    const TStep Steps[] = {
        {"Video.Brightness", 75, {75, -1, -1}, 75},
        {"Video.BrightnessUp", -1, {80, -1, -1}, 80},
        {"Video.BrightnessDown", -1, {75, -1, -1}, 75},
        {"Video.Contrast", 20, {-1, 20, -1}, 75},
        {"Video.Saturation", 90, {-1, -1, 90}, 75},
        // Up at 98 stops at 100, and stays there.
        {"Video.Brightness", 98, {98, -1, -1}, 98},
        {"Video.BrightnessUp", -1, {100, -1, -1}, 100},
        {"Video.BrightnessUp", -1, {100, -1, -1}, 100},
        {"Video.Brightness", 3, {3, -1, -1}, 3},
        {"Video.BrightnessDown", -1, {0, -1, -1}, 0},
        {"Video.BrightnessDown", -1, {0, -1, -1}, 0},
    };
    for (const TStep& Step : Steps) {
        const size_t Before = Graph.Sets.size();
        // A slider entity is given its value first and applies it when executed; the steps take
        // none.
        if (Step.SliderValue >= 0)
            Entities.SetValue(Step.Link, Step.SliderValue);
        Entities.Execute(Step.Link);
        ASSERT_EQ(Graph.Sets.size(), Before + 1) << Step.Link;
        EXPECT_EQ(Graph.Sets.back(), Step.Applied) << Step.Link;
        EXPECT_EQ(Entities.GetValue("Video.Brightness"), Step.Brightness) << Step.Link;
    }

    Entities.Execute("Video.DecoderSettings");
    EXPECT_EQ(Graph.Dialogs, 1);
}

// Contrast and saturation step by 5 like brightness, each leaving the other
// two properties alone, within 0..100.
TEST_F(VideoHelperTest, ContrastAndSaturationStepByFive)
{
    // Each step starts from the last one's result, beginning at contrast 60 and saturation 70.
    TVideoHelper Helper(&Entities, &Graph);  // contrast 60, saturation 70
    struct TStep {
        const char* Link;
        std::vector<int> Applied;
        int64_t Contrast;
        int64_t Saturation;
    };
    const TStep Steps[] = {
        {"Video.ContrastUp", {-1, 65, -1}, 65, 70},
        {"Video.ContrastDown", {-1, 60, -1}, 60, 70},
        {"Video.ContrastDown", {-1, 55, -1}, 55, 70},
        {"Video.SaturationUp", {-1, -1, 75}, 55, 75},
        {"Video.SaturationDown", {-1, -1, 70}, 55, 70},
        {"video.saturationup", {-1, -1, 75}, 55, 75},
    };
    for (const TStep& Step : Steps) {
        Entities.Execute(Step.Link);
        ASSERT_FALSE(Graph.Sets.empty()) << Step.Link;
        EXPECT_EQ(Graph.Sets.back(), Step.Applied) << Step.Link;
        EXPECT_EQ(Entities.GetValue("Video.Contrast"), Step.Contrast) << Step.Link;
        EXPECT_EQ(Entities.GetValue("Video.Saturation"), Step.Saturation) << Step.Link;
    }
    // At the ends of the scale the steps stop.
    Entities.SetValue("Video.Contrast", 98);
    Entities.Execute("Video.ContrastUp");
    Entities.Execute("Video.ContrastUp");
    EXPECT_EQ(Entities.GetValue("Video.Contrast"), 100);
    Entities.SetValue("Video.Saturation", 3);
    Entities.Execute("Video.SaturationDown");
    EXPECT_EQ(Entities.GetValue("Video.Saturation"), 0);
    EXPECT_EQ(Graph.Sets.back(), (std::vector<int>{-1, -1, 0}));
}

// The step is added and the sum clamped to 0..100, so a start of -20 with +5 gives 0.
TEST(PictureSteps, StayWithinTheScale)
{
    EXPECT_EQ(SteppedPictureValue(98, 5), 100);
    EXPECT_EQ(SteppedPictureValue(100, 5), 100);
    EXPECT_EQ(SteppedPictureValue(50, 5), 55);
    EXPECT_EQ(SteppedPictureValue(3, -5), 0);
    EXPECT_EQ(SteppedPictureValue(-20, 5), 0);
}

}  // namespace
