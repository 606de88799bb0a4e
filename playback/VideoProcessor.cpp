/*
 * Converts picture values between the program's 0..100 scale and the raw scales of the kinds of
 * element that may adjust the picture, and picks which kind applies. It also maps raw channel
 * values of any range onto -100..100 and back. An Unknown kind reads as the neutral 50 and writes
 * 0.
 */
#include "VideoProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

std::string_view VideoProcessorKindName(TVideoProcessorKind Kind)
{
    switch (Kind) {
    case TVideoProcessorKind::VideoProc: return "VideoProc";
    case TVideoProcessorKind::DivX4: return "DivX 4";
    case TVideoProcessorKind::DivX5: return "DivX 5";
    case TVideoProcessorKind::Unknown: break;
    }
    return "Unknown";
}

TVideoProcessorKind ChooseVideoProcessor(bool HasBalanceElement, bool DecoderAdjusts, bool DecoderBrightnessFromZero)
{
    // A balance element is preferred over the decoder; a decoder that cannot adjust leaves the
    // kind Unknown.
    if (HasBalanceElement)
        return TVideoProcessorKind::VideoProc;
    if (!DecoderAdjusts)
        return TVideoProcessorKind::Unknown;
    return DecoderBrightnessFromZero ? TVideoProcessorKind::DivX5 : TVideoProcessorKind::DivX4;
}

int ProcessorToProgram(TVideoProcessorKind Kind, TPictureProperty Property, int Raw)
{
    // 64-bit intermediates: a raw value from outside may be anything.
    const int64_t R = Raw;
    switch (Kind) {
    case TVideoProcessorKind::VideoProc:
        // Raw -100, 0 and 100 become 0, 50 and 100.
        return static_cast<int>((R + 100) / 2);
    case TVideoProcessorKind::DivX4:
        // Raw -127 gives 0, 0 gives 49 and 128 gives 100; the division truncates.
        return static_cast<int>((R + 127) * 100 / 255);
    case TVideoProcessorKind::DivX5:
        if (Property == TPictureProperty::Brightness)
            return static_cast<int>(R * 100 / 255);
        return static_cast<int>((R + 127) * 100 / 255);
    case TVideoProcessorKind::Unknown:
        break;
    }
    return 50;
}

int ProgramToProcessor(TVideoProcessorKind Kind, TPictureProperty Property, int Value)
{
    const int64_t P = Value;
    switch (Kind) {
    case TVideoProcessorKind::VideoProc:
        return static_cast<int>(2 * P - 100);
    case TVideoProcessorKind::DivX4:
        // Program 50 gives 127 - 127 = 0.
        return static_cast<int>(P * 255 / 100 - 127);
    case TVideoProcessorKind::DivX5:
        if (Property == TPictureProperty::Brightness) {
            const int64_t R = P * 255 / 100;
            // Brightness above 127 wraps to a signed byte: 60 gives 153, sent as -103, and
            // DecoderChannelValue turns -103 back into 153.
            return static_cast<int>(R > 127 ? R - 256 : R);
        }
        return static_cast<int>(P * 255 / 100 - 127);
    case TVideoProcessorKind::Unknown:
        break;
    }
    return 0;
}

int RequestedPictureValue(int Value)
{
    // A negative request means leaving the property as it is.
    if (Value < 0)
        return -1;
    return std::min(Value, 100);
}

int ChannelToProcessor(int Raw, int Min, int Max)
{
    if (Min >= Max)
        return 0;
    const double Span = double(Max) - Min;
    // With 0..255, raw 128 gives 128 * 200 / 255 - 100 = 0.4, rounded to 0; an empty or inverted
    // range gives 0.
    const double Value = (double(std::clamp(Raw, Min, Max)) - Min) * 200.0 / Span - 100.0;
    return static_cast<int>(std::lround(Value));
}

int ProcessorToChannel(int Value, int Min, int Max)
{
    if (Min >= Max)
        return Min;
    const double Span = double(Max) - Min;
    // With 0..255, 0 gives 127.5, rounded to 128, and the result is clamped back into the range.
    const double Raw = Min + (double(std::clamp(Value, -100, 100)) + 100.0) * Span / 200.0;
    return static_cast<int>(std::clamp<long>(std::lround(Raw), Min, Max));
}

int DecoderChannelValue(int Raw, int Min, int Max)
{
    if (Min >= Max)
        return Min;
    // A value read as a signed byte from a channel whose range starts at 0 or above is taken as
    // unsigned, so -103 becomes 153; every value is then clamped into range.
    if (Raw < 0 && Min >= 0 && Raw >= -128)
        Raw += 256;
    return std::clamp(Raw, Min, Max);
}
