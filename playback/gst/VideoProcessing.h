// The picture adjustments on GStreamer: the colour-balance interface of the
// balance element every video chain has, or of a video decoder that adjusts
// its own output. Which one is found afresh on every read and write;
// nothing is cached, so a graph rebuilt in between is never addressed
// through a stale element.
#pragma once

#include "VideoAdjustments.h"
#include "VideoProcessor.h"

#include <functional>
#include <string>

typedef struct _GstElement GstElement;

struct TVideoProcessor {
    TVideoProcessorKind Kind = TVideoProcessorKind::Unknown;
    GstElement* Component = nullptr;  // not owned; the graph holds it
};

// A failing step ("DivX5.SetBrightness"), for the "E:" alert.
using TStepFailed = std::function<void(const std::string& Step)>;

// Balance is the video chain's balance element, Decoder the video decoder;
// either may be null. Only elements offering the colour-balance interface
// count.
TVideoProcessor DetectVideoProcessor(GstElement* Balance, GstElement* Decoder);

// The processor's values on the program's scale; 50, 50, 50 for Unknown.
TPictureValues ReadPicture(const TVideoProcessor& Processor, const TStepFailed& Failed);
// Negative values leave a property as it is, values above 100 count as 100.
// A failing step is reported and the others still run.
void WritePicture(const TVideoProcessor& Processor, int Brightness, int Contrast, int Saturation,
                  const TStepFailed& Failed);
