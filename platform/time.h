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
    int freezes = 0;         // holds of TimeFreeze; game time stands still while any is held
    uint64_t engineRun = 0;  // which engine these clocks belong to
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
    // The scale in force for the current frame: 0 while a freeze is held.
    static float FrameTimeScale() { return s_.frameScale; }
    // Game time is frozen (from the next frame) while any TimeFreeze holds.
    static bool Frozen() { return s_.freezes > 0; }

    static uint64_t FrameCount() { return s_.frameCount; }

private:
    friend class Engine;
    friend class TimeFreeze;
    static inline TimeState s_{};
    static inline uint64_t runs_ = 0;
};

// Stops game time for as long as it is held, without touching the scale the game
// has set: the no-internet cover and the ad countdown each hold one, so the one
// that ends first cannot let the game run under the other, and a cut-scene at
// 0.5 is still at 0.5 when the last freeze goes. Released on destruction; a hold
// left from an engine that is gone is ignored.
class TimeFreeze {
public:
    TimeFreeze() = default;
    TimeFreeze(const TimeFreeze&) = delete;
    TimeFreeze& operator=(const TimeFreeze&) = delete;
    ~TimeFreeze() { Release(); }

    void Hold() {
        if (held()) return;
        run_ = Time::s_.engineRun;
        ++Time::s_.freezes;
    }
    void Release() {
        if (held()) --Time::s_.freezes;
        run_ = 0;
    }
    bool held() const { return run_ != 0 && run_ == Time::s_.engineRun; }

private:
    uint64_t run_ = 0;
};

}  // namespace engine
