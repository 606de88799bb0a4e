// Reads arbitrary bytes as a keyboard map and as key events, then runs the
// lookups the user interface makes.
#include "Keyboard.h"
#include "Language.h"
#include "TextUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    TKeyboardManager Map;
    TMemoryStream Input(Bytes);
    Map.LoadFromStream(&Input);
    for (const TKeyBinding& Binding : Map.Bindings()) {
        if (!IsValidUtf8(Binding.Section) || !IsValidUtf8(Binding.Left) || !IsValidUtf8(Binding.Right))
            std::abort();
        Map.FindCommand(Binding.Section, Binding.Left);
        Map.FindKey(Binding.Section, Binding.Right);
    }
    // Nothing shadows the last binding: both lookups find it again.
    if (!Map.Bindings().empty()) {
        const TKeyBinding& Last = Map.Bindings().back();
        if (Map.FindCommand(Last.Section, Last.Left) != Last.Right || Map.FindKey("*", Last.Right) != Last.Left)
            std::abort();
    }
    // The first eight bytes double as a key event.
    if (Size >= 8) {
        int32_t Key = 0;
        uint32_t Modifiers = 0;
        std::memcpy(&Key, Data, 4);
        std::memcpy(&Modifiers, Data + 4, 4);
        Map.FindCommand("Main", TKeyboardManager::KeyName(Key, Modifiers));
        TKeyboardManager::VirtualKeyName(static_cast<uint16_t>(Key), static_cast<uint8_t>(Modifiers));
    }
    return 0;
}
