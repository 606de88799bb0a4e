// A film stored on its side, as phones store an upright film, for the tests
// of turned pictures. Made through RunPipeline (TestMedia.h): link
// MediaPipeline.cpp or SpawnedPipeline.cpp with it.
#pragma once

#include <string>
#include <vector>

// Writes Path, an MP4 of Frames frames of a wide 320x180 H.264 picture whose
// left half is red and right half blue, stored with the orientation tag
// Orientation ("rotate-90", "rotate-180" or "rotate-270": the track matrix
// a phone writes). Shown upright, rotate-90 puts red on top of a 180x320
// picture. Empty on success, otherwise why not; TurnedFilmElements lists
// the elements it needs.
std::vector<std::string> TurnedFilmElements();
std::string MakeTurnedFilm(const std::string& Path, const std::string& Orientation, int Frames = 50);
