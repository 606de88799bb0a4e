// QuickTime movies made at test time by GStreamer's QuickTime muxer: 320x240
// SMPTE colour bars in H.264 at 25 fps with a running time code in the
// bottom band, and an AAC tone from whichever AAC encoder this system has;
// or the tone alone.
#pragma once

#include "TestMedia.h"

#include <string>

// The AAC encoder this system has, or empty.
inline std::string MovieAudioEncoder()
{
    for (const char* Encoder : {"avenc_aac", "voaacenc"})
        if (MissingElement({Encoder}).empty())
            return Encoder;
    return {};
}

// The first element a movie needs that this system lacks; empty when none.
inline std::string MissingMovieElement()
{
    if (MovieAudioEncoder().empty())
        return "avenc_aac or voaacenc";
    return MissingElement({"videotestsrc", "timeoverlay", "x264enc", "h264parse", "qtmux", "audiotestsrc",
                           "audioconvert", "filesink"});
}

// Frames / 25 seconds of movie at Path; empty on success, else why not.
inline std::string MakeMovie(const std::string& Path, int Frames)
{
    // 1024 samples at 44.1 kHz per buffer, enough buffers to cover the film.
    const int AudioBuffers = Frames * 44100 / 25 / 1024 + 1;
    return RunPipeline("videotestsrc pattern=smpte num-buffers=" + std::to_string(Frames) +
                       " ! video/x-raw,format=I420,width=320,height=240,framerate=25/1"
                       " ! timeoverlay valignment=bottom halignment=center font-desc=\"Sans 18\""
                       " ! x264enc speed-preset=ultrafast key-int-max=25 bitrate=2000 ! h264parse"
                       " ! qtmux name=mux ! filesink location=\"" + Path + "\""
                       " audiotestsrc num-buffers=" + std::to_string(AudioBuffers) +
                       " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " +
                       MovieAudioEncoder() + " ! mux.");
}

// A movie of Seconds with the tone and no picture at Path; empty on
// success, else why not.
inline std::string MakeSoundMovie(const std::string& Path, int Seconds)
{
    return RunPipeline("audiotestsrc num-buffers=" + std::to_string(Seconds * 44100 / 1024 + 1) +
                       " samplesperbuffer=1024 ! audio/x-raw,rate=44100,channels=2 ! audioconvert ! " +
                       MovieAudioEncoder() + " ! qtmux ! filesink location=\"" + Path + "\"");
}
