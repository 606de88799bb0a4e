// The system's media detector on GStreamer's discoverer: describes the
// streams of files that the program does not read itself. The interface
// is GStreamer-free; only the implementation links the framework.
#pragma once

#include "MediaInfo.h"

class TGstMediaDetector : public TMediaDetector {
public:
    // Initialises GStreamer when nobody has yet.
    explicit TGstMediaDetector(int TimeoutSeconds = 10);
    bool Detect(const std::string& FileName, TDetectedStreams& Streams) override;

private:
    int FTimeoutSeconds;
};

// Exposed for tests: the FOURCC that stands for a video caps description
// and the wave format tag of an audio one (0 when there is none).
uint32_t VideoCapsFourCC(const std::string& CapsText);
uint16_t AudioCapsFormatTag(const std::string& CapsText);
