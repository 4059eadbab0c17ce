/*
 * Adds up frame deltas into a 0..1 progress, eases it and writes the result as a local scale. Play
 * and Rewind apply the current value at once; Update then advances it frame by frame until it
 * reaches 1, stops and raises onComplete.
 */
#include "tween.h"

#include <algorithm>

#include "time.h"

namespace engine {

void Tween::Play() {
    if (progress_ >= 1) {
        elapsed_ = 0;
        progress_ = 0;
    }
    playing_ = true;
    playFrame_ = Time::FrameCount();  // first step in the next frame, wherever Play is called from
    Apply();
}

void Tween::Rewind() {
    playing_ = false;
    elapsed_ = 0;
    progress_ = 0;
    Apply();
}

float Tween::value() const {
    const float t = progress_;
    switch (ease) {
        case TweenEase::Linear: return t;
        case TweenEase::OutQuad: return 1 - (1 - t) * (1 - t);
        case TweenEase::OutBack: {
            constexpr float c = 1.70158f;
            const float u = t - 1;
            return 1 + (c + 1) * u * u * u + c * u * u;
        }
    }
    return t;
}

void Tween::Apply() {
    if (!animateScale) return;
    // A target that was set and has gone scales nothing, not this object.
    GameObject* go = target.Id() ? target.get() : gameObject();
    if (go) go->transform().SetLocalScale(Vector3::Lerp(from, to, value()));
}

void Tween::Update() {
    if (!playing_ || Time::FrameCount() == playFrame_) return;
    elapsed_ += useRealTime ? Time::UnscaledDeltaTime() : Time::DeltaTime();
    const double t = duration > 0 ? elapsed_ / duration : 1.0;
    // Rounding in the summed deltas could leave the end just short of 1, so within a millionth
    // counts as done.
    progress_ = t >= 1 - 1e-6 ? 1.0f : static_cast<float>(t);
    Apply();
    if (progress_ >= 1) {
        // Cleared before the event, so a handler that calls Play again is not undone.
        playing_ = false;
        onComplete.Invoke();
    }
}

}  // namespace engine
