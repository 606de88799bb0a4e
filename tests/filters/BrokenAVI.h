// Broken AVI files made from good ones, the way downloads and careless
// editors break them: cut in the middle of "movi" (the index at the end
// lost with the rest), an "idx1" whose offsets are garbage, a "movi" list
// whose size is wrong, and indexes that lie about their last third only:
// entries past the end of the file (an index kept from a longer
// recording) or entries at the chunks of the other stream.
#pragma once

#include <cstdint>
#include <string>

enum class TAVIBreak { CutInMovi, GarbageIdx1, WrongMoviSize, IndexPastEnd, IndexAtOtherStream };

const char* BreakName(TAVIBreak Kind);

// Breaks the AVI file at Path in place; false when the file has no "movi"
// list or (for the garbage index) no "idx1" chunk.
bool BreakAVI(const std::string& Path, TAVIBreak Kind);
