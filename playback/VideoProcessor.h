// The picture adjustments are not done by the player itself but by some
// part of the playing graph that can adjust the picture: a colour-balance
// element behind the decoder, or a decoder that adjusts its own output in
// one of two known layouts. This unit holds what is independent of the
// media framework: the kinds, how one is chosen, and the conversions
// between the program's scale (0..100, 50 neutral) and each kind's own.
#pragma once

#include <string_view>

enum class TVideoProcessorKind {
    Unknown,    // nothing adjustable: the picture values stay at 50
    VideoProc,  // a colour-balance element in the graph, raw -100..100, 0 neutral
    DivX4,      // a decoder adjusting its output, every value around 0
    DivX5,      // the same with brightness counted from 0
};

enum class TPictureProperty { Brightness, Contrast, Saturation };

// "Unknown", "VideoProc", "DivX 4", "DivX 5": the kind's name in the trace.
std::string_view VideoProcessorKindName(TVideoProcessorKind Kind);

// The colour-balance element wins; then a decoder that adjusts its own
// picture, in the layout that counts brightness from 0 ("DivX 5") or the
// one that centres every value on 0 ("DivX 4").
TVideoProcessorKind ChooseVideoProcessor(bool HasBalanceElement, bool DecoderAdjusts, bool DecoderBrightnessFromZero);

// The processor's raw value as a program value (divisions truncate toward
// zero); 50 for Unknown.
int ProcessorToProgram(TVideoProcessorKind Kind, TPictureProperty Property, int Raw);
// The raw value to write for a program value of 0..100. For "DivX 5"
// brightness a result above 127 is stored as the signed byte it becomes
// (153 as -103). 0 for Unknown.
int ProgramToProcessor(TVideoProcessorKind Kind, TPictureProperty Property, int Value);

// A picture value as asked for by a caller: negative leaves the property
// as it is (-1), above 100 is taken as 100.
int RequestedPictureValue(int Value);

// The program values of a colour-balance channel: Raw on a channel that runs
// from Min to Max, taken linearly onto -100..100, and back. Empty channels
// (Min >= Max) read as 0 and write Min.
int ChannelToProcessor(int Raw, int Min, int Max);
int ProcessorToChannel(int Value, int Min, int Max);
// A decoder's raw value written to its channel from Min to Max: on a channel
// counted from 0 a negative value is the signed form of a byte and goes in
// as that byte (-103 as 153); anything else is cut to the channel.
int DecoderChannelValue(int Raw, int Min, int Max);
