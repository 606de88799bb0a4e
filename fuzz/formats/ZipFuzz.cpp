// Indexes arbitrary bytes as a skin archive, read through the cached stream
// as the program does, and opens every member found.
#include "CachedStream.h"
#include "Entities.h"
#include "StrPack.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Input(std::string_view(reinterpret_cast<const char*>(Data), Size));
    TCachedStream Cached(&Input, 16384, 2);
    TZIPStrPack Pack(&Cached);
    const auto& Entries = Pack.Zip().Entries();
    for (size_t I = 0; I < Entries.size(); ++I) {
        const std::string Name = Entries[I].FileName;
        // No member may come out larger than its entries' limits allow.
        int64_t Limit = 0;
        for (const TZIPEntry& Entry : Entries)
            if (SameText(Entry.FileName, Name))
                Limit += Pack.Zip().ContentLimit(Entry);
        auto Member = Pack.Open(Name);
        if (!Member || Member->Position() != 0 || Member->Size() > Limit)
            __builtin_trap();
    }
    return 0;
}
