#pragma once
// A small tween: runs 0..1 over `duration` and, unless told not to, scales its target
// (this object by default) from `from` to `to`. Game time by default. It advances in
// Update, so it holds while its object is hidden and goes on when shown again.
#include <cstdint>

#include "event.h"
#include "math.h"
#include "object.h"
#include "scene.h"

namespace engine {

enum class TweenEase : uint8_t { Linear, OutQuad, OutBack };

class Tween : public Component {
public:
    ENGINE_COMPONENT(Tween)
    float duration = 0.5f;
    TweenEase ease = TweenEase::Linear;
    bool useRealTime = false;
    bool animateScale = true;
    Ref<GameObject> target;  // empty: this object
    Vector3 from{0, 0, 0};
    Vector3 to{1, 1, 1};
    Event<> onComplete;

    // Plays on from where it stands; from the start once it has finished.
    void Play();
    // Back to the start value, not playing.
    void Rewind();
    bool isPlaying() const { return playing_; }
    float progress() const { return progress_; }
    // The eased progress (OutBack passes 1 on the way).
    float value() const;

    void Update() override;

private:
    void Apply();
    double elapsed_ = 0;
    float progress_ = 0;
    bool playing_ = false;
    uint64_t playFrame_ = 0;
};

}  // namespace engine
