#pragma once
// Drives an engine with a fixed 1/60 s step, so tests control real time and game time.
#include <cmath>
#include <memory>

#include "platform/engine.h"

namespace testing_support {

class Harness {
public:
    static constexpr double kStep = 1.0 / 60.0;

    explicit Harness(engine::EngineConfig config = {}) : engine_(std::make_unique<engine::Engine>(std::move(config))) {}

    engine::Engine& engine() { return *engine_; }
    void Frame() { engine_->Tick(kStep); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Advances `seconds` of real time in whole frames.
    void Run(double seconds) { Frames(static_cast<int>(std::llround(seconds / kStep))); }
    // Ticks until `pred` holds or `maxSeconds` of real time pass; true if it held.
    template <class Pred>
    bool RunUntil(Pred&& pred, double maxSeconds) {
        const auto frames = static_cast<int>(std::llround(maxSeconds / kStep));
        for (int i = 0; i < frames; ++i) {
            if (pred()) return true;
            Frame();
        }
        return pred();
    }

private:
    std::unique_ptr<engine::Engine> engine_;
};

}  // namespace testing_support
