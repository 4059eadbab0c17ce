#include "random.h"

#include <random>

#include "per_engine.h"

namespace engine {

namespace {
struct RandomState {
    std::mt19937 gen{20261223u};
};
std::mt19937& Gen() {
    static RandomState fallback;  // no engine: still usable
    RandomState* s = PerEngineIfRunning<RandomState>();
    return (s ? *s : fallback).gen;
}

// The draws are made here rather than by the standard distributions, whose
// algorithms differ between C++ libraries: the same seed gives the same game with
// libstdc++ on the desktop and libc++ in the browser.
float Unit() { return static_cast<float>(Gen()() >> 8) * (1.0f / 16777216.0f); }  // [0, 1), 24 bits
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(minInclusive + static_cast<int64_t>((static_cast<uint64_t>(Gen()()) * span) >> 32));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return minInclusive + (maxInclusive - minInclusive) * Unit();
}

float Random::value() { return Unit(); }

void Random::InitState(uint32_t seed) { Gen().seed(seed); }

}  // namespace engine
