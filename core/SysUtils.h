// System services that need no desktop: the time text shown for media
// positions, and path helpers shared by the playlist and the dialogs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// "%d:%.2d:%.2d" of a media time in 100 ns units: hours unpadded and not
// limited to 24. A negative time is shown with a leading "-".
std::string FormatTime(int64_t Time);

// Path made absolute against the current directory, with "." and ".."
// resolved and repeated "/" collapsed (nothing on disk is consulted). A
// trailing "/" is kept. Empty stays empty.
std::string ExpandFileName(std::string_view Path);

// The expanded path; when it names an existing file or folder, the folder
// part followed by the name exactly as the file system stores it (which
// differs in letter case on case-insensitive mounts).
std::string GetLongName(const std::string& Path);

// The text after the last "/" or "\" (playlists written on Windows use "\").
std::string_view ExtractFileName(std::string_view Path);
// The text up to and including the last "/", empty when there is none.
std::string ExtractFilePath(std::string_view Path);
// ASCII upper case of the text from the last "." of the file name, with the dot.
std::string UpperFileExt(std::string_view Path);
