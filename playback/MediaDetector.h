// The system's media detector on GStreamer's discoverer: describes the
// streams of files that the program does not read itself, names their
// container and codecs in the short words people know ("MP4", "H.264") and
// gives their tags. The interface is GStreamer-free; only the
// implementation links the framework.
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
// Exposed for tests: the container name of a container's (or a lone
// stream's) caps, and the codec name of a stream's caps; GStreamer's own
// description for caps the short names do not cover, empty for none.
std::string ContainerCapsName(const std::string& CapsText);
std::string CodecCapsName(const std::string& CapsText);
