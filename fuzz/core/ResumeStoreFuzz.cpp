// Feeds arbitrary bytes to the resume store's reader; whatever it accepts
// must write out and read back to the same entries.
#include "ResumeStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // A small limit as well, so that the dropping of entries is reached.
    for (const size_t Limit : {size_t{4}, TResumeStore::DefaultLimit}) {
        TResumeStore Store(Limit);
        if (!Store.ReadText(std::string_view(reinterpret_cast<const char*>(Data), Size)))
            continue;
        if (Store.Count() > Limit)
            std::abort();
        if (!Store.Entries().empty()) {
            const TResumeEntry First = Store.Entries().front();
            Store.Keep(First.Path, First.Size + 1, First.Point);
            Store.Forget(First.Path, First.Size);
        }
        TResumeStore Again(Limit);
        if (!Again.ReadText(Store.Text()) || Again.Count() != Store.Count())
            std::abort();
        auto It = Again.Entries().begin();
        for (const TResumeEntry& Entry : Store.Entries()) {
            if (It->Path != Entry.Path || It->Size != Entry.Size || !(It->Point == Entry.Point))
                std::abort();
            ++It;
        }
    }
    return 0;
}
