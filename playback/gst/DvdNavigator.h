// The DVD side of the graph helper: GStreamer's DVD navigator (rsndvdbin)
// made for a folder holding VIDEO_TS, with the disc's first-play program
// allowed to run; menu commands and pointer events for it; its time code;
// and where a point of the video control falls in the disc's picture.
// Playing, sinks and the bus stay with the graph helper.
#pragma once

#include "DvdDisc.h"
#include "GstHandles.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <string>

// The point of the disc's picture (Frame pixels, as the menu's buttons are
// given) under Point of the video control, when the picture is shown in
// Placement of the control (after letterboxing, zoom and pan). Nothing for
// a point outside the picture or an empty placement or frame.
std::optional<QPoint> ControlToVideo(QPoint Point, QRect Placement, QSize Frame);

// Where a picture of Frame pixels, each PixelAspect times as wide as it is
// high, shows inside Placement when the output keeps the picture's shape
// (as the overlay sinks do): as large as fits, centred, with bars beside
// or above it. Placement itself for an empty frame or an unknown aspect.
QRect PictureInPlacement(QRect Placement, QSize Frame, double PixelAspect);

// The navigator for the disc in Folder, named "dvdnavigator", with the
// first-play program switched on. Nothing when the element is missing.
TElementPtr MakeDvdNavigator(const std::string& Folder);

// Navigation sent into the navigator through its video output (upstream,
// so nothing on the way rescales the coordinates). False when the
// navigator has no video output or the event was not taken.
bool SendDvdCommand(GstElement* Navigator, int Command);
bool SendDvdPointer(GstElement* Navigator, bool Activate, QPoint VideoPoint);

// The navigation command for a menu key of the key map ("Up", "Down",
// "Left", "Right", "Select"); nothing for any other name.
std::optional<int> DvdMenuKeyCommand(const std::string& Key);

// True while the navigator shows a menu with buttons to activate.
bool DvdMenuHasButtons(GstElement* Navigator);

// The navigator's current time and the current title's (or menu's)
// length, in 100 ns units; false when it does not answer.
bool QueryDvdPosition(GstElement* Navigator, int64_t& Time);
bool QueryDvdDuration(GstElement* Navigator, int64_t& Time);

// The title the navigator plays, 1 and up; 0 while it is in a menu;
// nothing when it does not answer.
std::optional<int> QueryDvdTitle(GstElement* Navigator);
// Starts Title from its beginning; false when the navigator refused (no
// such title).
bool PlayDvdTitle(GstElement* Navigator, int Title);

// The stored size of the pictures leaving the navigator (720x576 for PAL),
// before any pixel aspect; empty before the first picture.
QSize DvdFrameSize(GstElement* Navigator);
// The pixel aspect of those pictures (64:45 for a wide PAL title); 0 when
// they do not say.
double DvdPixelAspect(GstElement* Navigator);
