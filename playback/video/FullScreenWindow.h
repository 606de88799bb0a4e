// Full screen over a window manager. The full-screen skin window is larger
// than the screen, with its video control exactly on it; window managers
// push such a window back on screen and keep it below their panels. While
// it covers the screen the window is therefore taken out of the window
// manager's hands (an override-redirect window on X11), and given back when
// it leaves. Where there are no native windows only the reshaping is done.
#pragma once

#include <functional>

class QWidget;

// Reshape runs while the window is off the screen, so that nobody sees or
// reacts to the window between its two shapes. Afterwards the window is
// shown again, raised and given the keyboard.
void TakeFromWindowManager(QWidget* Window, const std::function<void()>& Reshape);
// The window goes back to the window manager at the geometry Reshape gives
// it, with the stay-on-top state the window asks for.
void GiveToWindowManager(QWidget* Window, const std::function<void()>& Reshape);
// True when Window is out of the window manager's hands.
bool BypassesWindowManager(QWidget* Window);

// A window taken from the window manager stays above every window it
// manages, the program's own dialogs included. While one of those is open
// the full-screen window goes just below it: true once done (or nothing
// needs doing), false while the window manager has not framed Other yet.
bool StackBelow(QWidget* Window, QWidget* Other);
// Back on top of everything, with the keyboard.
void StackOnTop(QWidget* Window);
