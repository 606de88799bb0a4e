// Where the program finds its files: its own folder holds "Skins/",
// "Langs/", "Help/", "Report/"; the user's settings and last playlist sit
// beside the executable, or in the XDG config folder when that is read-only.
#pragma once

#include <string>
#include <string_view>

std::string ExecutablePath();
// The executable's folder, ending in "/".
std::string ProgramFolder();
// The temporary folder, ending in "/".
std::string TempFolder();
// The executable's path with its extension replaced by Ext (".ini", ".m3u"),
// or the same name under $XDG_CONFIG_HOME/valmora/ when the program folder
// cannot be written.
std::string UserDataPath(std::string_view Ext);

bool FileExists(const std::string& Path);
bool DirectoryExists(const std::string& Path);
