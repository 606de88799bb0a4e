// The renderer chains the graph helper puts behind decoded streams: one
// chain per audio stream into one mixed output, one chain for the video
// into an overlay sink or a frame sink, and the choice of the sinks by
// trying them. Building a chain never blocks; choosing a sink opens a
// device and belongs on the main thread, before the pipeline streams.
#pragma once

#include "GstHandles.h"

#include <QImage>

#include <string>

// A bin, or nothing and the step that failed ("ElementFactory.Make(volume)").
struct TChainBuild {
    TElementPtr Bin;
    std::string FailedStep;
};

// Names of the elements inside the chains, for finding them again.
inline constexpr const char* AudioVolumeName = "volume";
inline constexpr const char* AudioPanoramaName = "panorama";
inline constexpr const char* AudioMixerName = "mixer";
inline constexpr const char* AudioFormatName = "mixformat";
inline constexpr const char* VideoBalanceName = "balance";
inline constexpr const char* VideoFlipName = "turn";
inline constexpr const char* VideoSubtitlesName = "subtitles";
inline constexpr const char* VideoTopSubtitlesName = "topsubtitles";
inline constexpr const char* VideoTextName = "onscreentext";

// The sound output every audio chain feeds: audiomixer ! capsfilter !
// scaletempo ! audioconvert ! audioresample ! sink (scaletempo keeps the
// pitch when the film plays faster or slower). The sink is the first of the
// system's sinks that opens a device; without one, a silent sink that still
// keeps time. The capsfilter fixes the mixer's format (SetMixFormat).
struct TAudioOutput {
    TElementPtr Bin;
    std::string SinkName;  // factory of the sink in use
    bool Silent = false;
    std::string FailedStep;
};
TAudioOutput MakeAudioOutput();

// The format every audio stream is mixed in: float samples at the rate and
// with the channels of the first stream (Caps), 48 kHz stereo where those
// are not known. Fixed before the first stream reaches the mixer, so each
// further stream converts to it; otherwise a stream of another rate that
// negotiates while the mixer is still open fails once the mixer settles.
GstCaps* MixFormatFor(const GstCaps* FirstStream);
void SetMixFormat(GstElement* OutputBin, const GstCaps* FirstStream);

// audioconvert ! audioresample ! volume ! audiopanorama as a bin named
// "audiorenderer<Index>" with ghost pads "sink" and "src".
TChainBuild MakeAudioChain(int Index);

// videoconvert ! videoflip ! videobalance ! textoverlay (subtitles) !
// textoverlay (subtitles that stand at the top) ! textoverlay (the
// on-screen text) ! videoscale ! Sink as a bin
// named "videorenderer" with a ghost pad "sink". The flip turns the picture
// as the stream's "image-orientation" tag says (a phone's upright film is
// stored on its side), so both outputs, the window and the frames, show it
// upright; a stream without the tag passes untouched. The bin takes its own
// reference to the sink. The pad takes any pixel aspect ratio: one that
// no picture has (PixelAspectIsAbsurd) becomes square pixels on the way
// in, in the stream's caps and in the questions asked about them, so
// that the framework's AVI demuxer, which gives -1/1 for a top-down RGB
// bitmap with a frame shape ("vprp", as ffmpeg writes every such file),
// does not stop the stream at the converter.
// Without DrawsText the three text overlays are left out: a DVD's menu
// redraws its still picture with each new highlight, and a text overlay
// drops those pictures.
TChainBuild MakeVideoChain(GstElement* Sink, bool DrawsText = true);
// Degrees clockwise the chain turns the picture: the orientation tag that
// reached its flip (OrientationDegrees); 0 without one.
int VideoChainTurn(GstElement* Chain);

// A copy of Caps in which every absurd pixel aspect ratio is 1/1; null
// when Caps has none (nothing to change).
GstCaps* SquareAbsurdPixels(const GstCaps* Caps);

// The sink for drawing into a native window: xvimagesink where the X
// server has XVideo adaptors, glimagesink where a GPU renders, else
// ximagesink; each is tried by opening it (READY). Nothing when none opens.
TElementPtr ChooseOverlaySink(std::string& Name);

// An appsink taking 32-bit RGB frames; it keeps only the newest frame and
// never waits for its reader.
TElementPtr MakeFrameSink();

// A copy of a 32-bit RGB sample as an image (BGRx as RGB32, RGBx as
// RGBX8888); a null image for anything else.
QImage SampleToImage(GstSample* Sample);
