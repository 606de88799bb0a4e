// The keyboard map: key names ("Ctrl+Alt+Space", "NP+", "F11") bound to
// entity links, read in either direction. Keys are named exactly as on the
// Windows desktop the map format comes from, so maps written there work here.
#pragma once

#include "Streams.h"

#include <QtCore/qnamespace.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A key name as menus and hints show it: keypad keys as "Num 3" and
// "Num +", "Backspace", "Page Up"; modifier prefixes kept. The key map and
// its lookups keep the map's own names.
std::string ReadableKeyName(std::string_view Key);

struct TKeyBinding {
    std::string Section;
    std::string Left;
    std::string Right;
};

// The shift state the names are built from.
enum TShiftFlag : uint8_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
};

class TKeyboardManager {
public:
    // One record per mapping line, in file order.
    const std::vector<TKeyBinding>& Bindings() const { return FBindings; }

    // Replaces the whole map with the stream's content; an absent stream
    // leaves the map empty.
    void LoadFromStream(TStream* Stream);

    // The name of a key by its Windows virtual-key code and shift state
    // (TShiftFlag bits): modifier prefixes Ctrl, Alt, Shift, then the base.
    static std::string VirtualKeyName(uint16_t KeyCode, uint8_t Shift);
    // The Windows virtual-key code of a Qt key (keypad keys need
    // Qt::KeypadModifier); 0 when Windows has no such key.
    static uint16_t VirtualKeyOf(int QtKey, bool Keypad);
    // The name of a key event: its Qt key code and Qt::KeyboardModifier bits.
    static std::string KeyName(int QtKey, uint32_t Modifiers);
    static std::string KeyName(int QtKey, Qt::KeyboardModifiers Modifiers)
    {
        return KeyName(QtKey, static_cast<uint32_t>(Modifiers.toInt()));
    }

    // Right of the last binding in Section whose Left is Key (ignoring case).
    std::string FindCommand(std::string_view Section, std::string_view Key) const;
    // Left of the last binding whose Right is Command (ignoring case) in
    // Section, or in any section when Section is exactly "*".
    std::string FindKey(std::string_view Section, std::string_view Command) const;

private:
    std::vector<TKeyBinding> FBindings;
};
