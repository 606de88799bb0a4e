// The command-line media reader for people and scripts:
//
//   valmora --info [--info-template PATH] FILE...
//
// prints, for each file, its format, duration, size, tags and every video
// and audio stream, in the words of the playlist report, then ends without
// starting the user interface. With "--info-template" a report template
// file (its first line is the file mask and is skipped; an HTML mask gets
// escaped text) gives the text instead: its header once, its entry part
// once per file, its footer once.
//
// "--info" without a file is left to the user interface (it shows the Info
// window there), and so is every command line whose first arguments are not
// these options.
#pragma once

// The process's exit code: 0 when every file could be read, 1 when some
// could not (each one named on stderr: it cannot be opened, or it is "not a
// media file I can read" when no stream of it could be described and it
// is left out of the text), 2 for arguments it cannot use (no
// file after "--info-template PATH", a template it cannot read). -1 when
// the arguments are no info request.
int RunInfoCommand(int Argc, char** Argv);
