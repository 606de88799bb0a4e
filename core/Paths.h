// Where the program finds its files (its own folder holds "Skins/",
// "Langs/", "Help/", "Report/"; the user's settings and last playlist sit
// beside the executable, or in the XDG config folder when that is
// read-only), and the path arithmetic shared by the log, the settings, the
// playlist and the dialogs. Only the names asked for touch the disk.
#pragma once

#include <string>
#include <string_view>

std::string ExecutablePath();
// The executable's folder, ending in "/".
std::string ProgramFolder();
// The temporary folder, ending in "/".
std::string TempFolder();

// A folder only this user can write, for the single-instance lock and the
// hand-over socket: every start of the same user finds the same one,
// whatever its TMPDIR. Path ends in "/"; empty with Error set when no safe
// folder can be had.
struct TRuntimeFolder {
    std::string Path;
    std::string Error;
};
// XdgRuntimeDir (the environment's XDG_RUNTIME_DIR, may be null) when it is
// an absolute path to a folder owned by Uid that nobody else can write;
// otherwise FallbackParent + "/valmora-" + Uid, created 0700 when missing
// and used only when it is a real folder (no symbolic link) owned by Uid.
TRuntimeFolder RuntimeFolderFor(const char* XdgRuntimeDir, unsigned Uid, const std::string& FallbackParent);
// The folder for this process (XDG_RUNTIME_DIR, else under "/tmp", never
// under TMPDIR, which differs between starts).
TRuntimeFolder UserRuntimeFolder();
// The executable's path with its extension replaced by Ext (".ini", ".m3u"),
// or the same name under $XDG_CONFIG_HOME/valmora/ when the program folder
// cannot be written.
std::string UserDataPath(std::string_view Ext);

bool FileExists(const std::string& Path);
// A file (not a folder) this process may read.
bool FileReadable(const std::string& Path);
bool DirectoryExists(const std::string& Path);

// Extension replacement shared by the log and settings paths: the text after
// the last "." that is not followed by a "/" is replaced; a name without an
// extension gets NewExt appended.
std::string ChangeFileExt(const std::string& Path, std::string_view NewExt);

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
// A network stream's address: "http://" or "https://" (the scheme in any
// letter case) followed by a host. Decided by the text alone: nothing is
// opened, so a report or "--info" can say "stream" without waiting on the
// network.
bool IsStreamAddress(std::string_view Name);
// The name a user knows a stream by before it names itself: the last
// component of the address's path without query or fragment, else its host
// ("http://radio.example:8000/" is "radio.example:8000").
std::string StreamDisplayName(std::string_view Address);
// Path without the separators ("/" or "\\") it ends with; a lone "/" stays.
std::string_view WithoutTrailingSlashes(std::string_view Path);

// The name a DVD entry is known by: the disc's volume label when one is
// given, else the folder that holds VIDEO_TS (".../MY_FILM/VIDEO_TS/
// VIDEO_TS.IFO", ".../MY_FILM/VIDEO_TS" and ".../MY_FILM" all give
// "MY_FILM"). Never "VIDEO_TS" itself: a disc at the root of everything is
// "DVD".
std::string DiscTitle(std::string_view EntryPath, std::string_view VolumeLabel = {});
// The folder that holds VIDEO_TS for a DVD entry, by the same rule (text
// only, nothing on disk is consulted); no trailing "/" except for "/".
std::string DiscRootOf(std::string_view EntryPath);
// The label of the volume mounted at Folder (a disc's root), from the
// links the system keeps in LabelsFolder; empty when Folder is no mount
// point or its device has no label there.
std::string MountedVolumeLabel(const std::string& Folder, const std::string& LabelsFolder = "/dev/disk/by-label");
// The title of a DVD entry as shown to the user: DiscTitle with the label
// of the mounted disc, if any.
std::string DiscTitleOf(std::string_view EntryPath);
// A label as the system spells it in a link name, characters other than
// letters and digits written "\xHH", back to its own text.
std::string DecodeLabelName(std::string_view Name);
