// X errors of the process's Xlib connections (the video sinks and the movie
// library draw through Xlib; the toolkit itself uses XCB) are written to the
// trace log and the program goes on. Without a handler, Xlib's own one ends
// the process at the first error: a sink drawing one last frame into a
// window that has just gone would take the unsaved settings with it.
#pragma once

// Installs the handler when the program runs on X; does nothing elsewhere.
// Libraries may put Xlib's handler back when they let go of the display
// (the movie library does when its output closes): calling this again
// takes the handler back. Main thread.
void KeepXErrorsLogged();
