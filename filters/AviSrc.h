// The program's own AVI source as a GStreamer element, "valmoraavisrc". It
// reads through the program's AVI parser, which rebuilds a missing or lying
// index and tolerates cut files, so files the framework's own demuxer
// refuses or mis-seeks still play. One source pad per stream of the file,
// created when "location" is set, each pushed by its own task; seeks land
// on the key frame before the position asked for.
#pragma once

// The element's factory name.
inline constexpr const char* AVISourceFactory = "valmoraavisrc";

// Registers the element with this process's registry (nothing when it is
// there already); true when the element can be made afterwards.
bool RegisterAVISource();
