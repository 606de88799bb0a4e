// Feeds arbitrary bytes to the settings reader, then saves the result to
// text and reads that back.
#include "Settings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Input(std::string_view(reinterpret_cast<const char*>(Data), Size));
    TAdvancedINIFile Store;
    Store.OverloadFromStream(&Input);
    Store.ReadString("Application.Skin");
    Store.ReadInteger("Audio.Volume");
    TMemoryStream Saved(Store.SavedText());
    TAdvancedINIFile Reloaded;
    Reloaded.OverloadFromStream(&Saved);
    return 0;
}
