#pragma once
// Counts heap allocations in the benchmark binary, to check that steady frames allocate nothing.
// Bullet's fresh blocks come through operator new too (its pool in platform/physics_solids.cpp).
#include <atomic>
#include <cstdint>

namespace bench {
extern std::atomic<uint64_t> g_allocations;
inline uint64_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench
