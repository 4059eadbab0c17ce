#pragma once
// Random numbers for game code, per engine so a test run is repeatable.
#include <cstdint>

namespace engine {

class Random {
public:
    // Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int Range(int minInclusive, int maxExclusive);
    // Uniform in [minInclusive, maxInclusive].
    static float Range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static void InitState(uint32_t seed);
};

}  // namespace engine
