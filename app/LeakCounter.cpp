// Counts the executable's own heap blocks for the trace log's leak guard.
// Linked into the program only: tests and sanitizer builds keep the
// allocator they come with.
#include "MultiLog.h"

#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

void* CountedAlloc(std::size_t Size)
{
    void* Block = std::malloc(Size ? Size : 1);
    if (!Block)
        throw std::bad_alloc();
    CountAllocation(static_cast<int64_t>(malloc_usable_size(Block)));
    return Block;
}

void CountedFree(void* Block) noexcept
{
    if (!Block)
        return;
    CountRelease(static_cast<int64_t>(malloc_usable_size(Block)));
    std::free(Block);
}

}  // namespace

void* operator new(std::size_t Size) { return CountedAlloc(Size); }
void* operator new[](std::size_t Size) { return CountedAlloc(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept
{
    try { return CountedAlloc(Size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept
{
    try { return CountedAlloc(Size); } catch (...) { return nullptr; }
}
void operator delete(void* Block) noexcept { CountedFree(Block); }
void operator delete[](void* Block) noexcept { CountedFree(Block); }
void operator delete(void* Block, std::size_t) noexcept { CountedFree(Block); }
void operator delete[](void* Block, std::size_t) noexcept { CountedFree(Block); }
