#pragma once
// Sways a set of leaves back and forth as if in wind. Every leaf moves in phase on
// the game clock (so the sway stands still while the time scale is 0), rolling about
// its own forward axis by windDirection.x and turning about its own up axis by
// windDirection.y, from the world rotation it had at start.
#include <vector>

#include "platform/math.h"
#include "platform/object.h"
#include "platform/scene.h"

class WindEffectOnLeaves : public engine::Component {
public:
    ENGINE_COMPONENT(WindEffectOnLeaves)
    float swayAmplitude = 0.5f;  // degrees: the largest sway angle
    float swayFrequency = 1;     // radians per second
    engine::Vector3 windDirection{1, 0, 0};  // z is not used
    std::vector<engine::Ref<engine::GameObject>> leafObjects;

    // Each leaf's world rotation at start, in the order of leafObjects.
    const std::vector<engine::Quaternion>& initialRotations() const { return initialRotations_; }

    void Start() override;
    void Update() override;

private:
    std::vector<engine::Quaternion> initialRotations_;
};
