#pragma once
// The two frame clocks, sampled once per frame by the engine.
#include <cstdint>

namespace engine {

class Engine;

struct TimeState {
    double gameTime = 0, deltaTime = 0, realTime = 0, realDelta = 0;
    double fixedDelta = 1.0 / 60.0;
    uint64_t fixedSteps = 0;
    float requestedScale = 1, frameScale = 1;
    uint64_t frameCount = 0;
};

class Time {
public:
    // Game time: scaled by the time scale.
    static double GameTime() { return s_.gameTime; }
    static float DeltaTime() { return static_cast<float>(s_.deltaTime); }
    // Real time: unaffected by the time scale.
    static double RealTime() { return s_.realTime; }
    static float UnscaledDeltaTime() { return static_cast<float>(s_.realDelta); }
    // Physics step length (game time) and the number of steps taken so far.
    static float FixedDeltaTime() { return static_cast<float>(s_.fixedDelta); }
    static uint64_t FixedStepCount() { return s_.fixedSteps; }

    // The value last set; a change applies to the clocks from the next frame.
    static float TimeScale() { return s_.requestedScale; }
    static void SetTimeScale(float scale) { s_.requestedScale = scale < 0 ? 0 : scale; }
    // The scale in force for the current frame.
    static float FrameTimeScale() { return s_.frameScale; }

    static uint64_t FrameCount() { return s_.frameCount; }

private:
    friend class Engine;
    static inline TimeState s_{};
};

}  // namespace engine
