#include "reader/platform/processors.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <thread>
#ifndef _WIN32
#include <sched.h>
#endif

namespace tavorin::test {

TEST(Processors, CountFollowsTheAffinityMask) {
    EXPECT_GE(usableProcessorCount(), 1u);
    EXPECT_LE(usableProcessorCount(), std::max(1u, std::thread::hardware_concurrency()));
#ifndef _WIN32
    // A thread bound to one CPU (as under taskset -c N) may use one, whatever the machine has.
    std::thread([] {
        cpu_set_t set;
        CPU_ZERO(&set);
        ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
        ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
        EXPECT_EQ(usableProcessorCount(), 1u);
    }).join();
#endif
}

} // namespace tavorin::test
