#pragma once
// The processors this process may run on.

namespace tavorin {

// How many CPUs the process may use: its affinity mask (taskset, a container's CPU set), not the
// machine's count. At least 1.
unsigned usableProcessorCount() noexcept;

} // namespace tavorin
