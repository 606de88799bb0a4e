// What the player knows of a DVD without playing it: the folder a playlist
// entry stands for, whether the disc has a title menu of its own (from the
// video manager's header), and the time codes the navigator seeks by. No
// media framework.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A DVD time code: hours, minutes, seconds and the frame in that second.
struct TDvdTimeCode {
    int Hours = 0;
    int Minutes = 0;
    int Seconds = 0;
    int Frames = 0;
    bool operator==(const TDvdTimeCode&) const = default;
};

// The time code a seek to Time (100 ns units) plays at: the whole second,
// frame 1; a negative time is 0.
TDvdTimeCode DvdTimeCodeAt(int64_t Time);
// The time (100 ns units) of a time code; frames are ignored.
int64_t DvdTimeCodeToTime(const TDvdTimeCode& Code);

// The folder that holds VIDEO_TS for a DVD entry: for ".../VIDEO_TS/x.IFO"
// the folder above VIDEO_TS; for a folder, the folder itself.
std::string DvdFolderOf(const std::string& FileName);
// The disc's VIDEO_TS/VIDEO_TS.IFO in Folder, in upper or lower case as
// copied discs have it; empty when there is none.
std::string DvdManagerFile(const std::string& Folder);
// True when the disc in Folder has a VIDEO_TS folder with VIDEO_TS.IFO.
bool DvdFolderReadable(const std::string& Folder);

// True when the first bytes of VIDEO_TS.IFO announce menus of the video
// manager (where a disc's title menu lives). False for anything that is
// not a video manager header.
bool DvdManagerHasMenus(std::string_view Header);
// The same for the disc in Folder; false when the file cannot be read.
bool DvdHasTitleMenu(const std::string& Folder);

// True when Sector (one 2048-byte sector of a VOB file) is a pack whose
// first audio or video packet is marked as scrambled (CSS).
bool DvdSectorScrambled(std::string_view Sector);
// True when the titles of the disc in Folder are scrambled: the first
// sectors of each title's first VOB file are looked at. Without a
// descrambling library such a disc cannot be played.
bool DvdScrambled(const std::string& Folder);

