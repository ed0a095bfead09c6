#include "reader/platform/processors.h"

#include <algorithm>
#include <thread>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sched.h>
#endif

namespace tavorin {

unsigned usableProcessorCount() noexcept {
    unsigned n = 0;
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process; process &= process - 1)
            ++n;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // Without an answer (or more CPUs than the mask can hold): the machine's count.
    if (n == 0) n = std::thread::hardware_concurrency();
    return std::max(1u, n);
}

} // namespace tavorin
