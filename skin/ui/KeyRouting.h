// Where one key press pressed in a skin window goes. Each press runs exactly
// one action: a dialog's Enter presses its default button; otherwise the key
// map's command when the map binds the key, else the focused control gets
// the key. A field being typed in keeps every key.
#pragma once

enum class TKeyTarget {
    KeyMap,         // the command the key map binds to the key
    DefaultButton,  // the dialog's default button, as if clicked
    Control,        // the focused control
};

struct TKeyPress {
    bool Bound = false;             // the key map has a command for it in this window
    bool Confirm = false;           // Enter, Return or the keypad's Enter
    bool TextField = false;         // the focus is in a field being typed in
    bool Dialog = false;            // the window is a dialog (modal, or with a default button)
    bool HasDefaultButton = false;  // the dialog has a button Enter presses
};

TKeyTarget RouteKey(const TKeyPress& Press);
