#include "reader/platform/memory.h"

#include <cstdlib> // brings in the definition of __GLIBC__ where it is glibc

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavorin {

void setAllocatorThresholds(std::size_t mmapFrom, std::size_t trimFrom) noexcept {
#ifdef __GLIBC__
    if (mmapFrom) mallopt(M_MMAP_THRESHOLD, static_cast<int>(mmapFrom));
    if (trimFrom) mallopt(M_TRIM_THRESHOLD, static_cast<int>(trimFrom));
#else
    static_cast<void>(mmapFrom);
    static_cast<void>(trimFrom);
#endif
}

void releaseFreeMemory() noexcept {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace tavorin
