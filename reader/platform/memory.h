#pragma once
// The allocator of this process: how it gives freed memory back to the system.

#include <cstddef>

namespace tavorin {

// Blocks of mmapFrom bytes and more get pages of their own, and a free top of the heap of trimFrom
// bytes is given back; 0 leaves a threshold as it is. Where the allocator has no such settings nothing
// changes.
void setAllocatorThresholds(std::size_t mmapFrom, std::size_t trimFrom) noexcept;

// Gives the free pages inside every heap back to the system now (after a burst of work that freed
// much, such as loading a page).
void releaseFreeMemory() noexcept;

} // namespace tavorin
