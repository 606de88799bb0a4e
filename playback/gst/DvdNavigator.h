// The DVD side of the graph helper: GStreamer's DVD navigator (rsndvdbin)
// made for a folder holding VIDEO_TS, with the disc's first-play program
// allowed to run; menu commands and pointer events for it; its time code;
// and the arithmetic that needs no pipeline (time codes, where a point of
// the video control falls in the disc's picture). Playing, sinks and the
// bus stay with the graph helper.
#pragma once

#include "GstHandles.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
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

// The point of the disc's picture (Frame pixels, as the menu's buttons are
// given) under Point of the video control, when the picture is shown in
// Placement of the control (after letterboxing, zoom and pan). Nothing for
// a point outside the picture or an empty placement or frame.
std::optional<QPoint> ControlToVideo(QPoint Point, QRect Placement, QSize Frame);

// The folder that holds VIDEO_TS for a DVD entry: for ".../VIDEO_TS/x.IFO"
// the folder above VIDEO_TS; for a folder, the folder itself.
std::string DvdFolderOf(const std::string& FileName);
// True when the disc in Folder has a VIDEO_TS folder with VIDEO_TS.IFO.
bool DvdFolderReadable(const std::string& Folder);

// True when the first bytes of VIDEO_TS.IFO announce menus of the video
// manager (where a disc's title menu lives). False for anything that is
// not a video manager header.
bool DvdManagerHasMenus(std::string_view Header);
// The same for the disc in Folder; false when the file cannot be read.
bool DvdHasTitleMenu(const std::string& Folder);

// The navigator for the disc in Folder, named "dvdnavigator", with the
// first-play program switched on. Nothing when the element is missing.
TElementPtr MakeDvdNavigator(const std::string& Folder);

// Navigation sent into the navigator through its video output (upstream,
// so nothing on the way rescales the coordinates). False when the
// navigator has no video output or the event was not taken.
bool SendDvdCommand(GstElement* Navigator, int Command);
bool SendDvdPointer(GstElement* Navigator, bool Activate, QPoint VideoPoint);

// True while the navigator shows a menu with buttons to activate.
bool DvdMenuHasButtons(GstElement* Navigator);

// The navigator's current time and the current title's (or menu's)
// length, in 100 ns units; false when it does not answer.
bool QueryDvdPosition(GstElement* Navigator, int64_t& Time);
bool QueryDvdDuration(GstElement* Navigator, int64_t& Time);

// The stored size of the pictures leaving the navigator (720x576 for PAL),
// before any pixel aspect; empty before the first picture.
QSize DvdFrameSize(GstElement* Navigator);
