// Key frames of an AVI file's video, and where a seek lands when seeks go to
// key frames: the nearest key frame within a minute of the target that is
// at least a second away from where playback is, on the side of the seek.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The times (100 ns units, ascending) of the key frames of every video
// stream of an AVI file, from its index; empty for other files and for a
// truncated AVI, whose index cannot be trusted.
std::vector<int64_t> LoadAVIKeyFrames(const std::string& FileName);

// Target unchanged with fewer than three key frames; otherwise the chosen
// key frame (or the target when none qualifies) plus one microsecond.
int64_t SnapToKeyFrame(const std::vector<int64_t>& KeyFrames, int64_t Current, int64_t Target);
