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
}  // namespace

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(Gen());
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(Gen());
}

float Random::value() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(Gen()); }

void Random::InitState(uint32_t seed) { Gen().seed(seed); }

}  // namespace engine
