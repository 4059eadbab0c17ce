/*
 * Start records each leaf's rotation and Update rebuilds the pose from that record, so sway never
 * accumulates.
 */
#include "world/WindEffectOnLeaves.h"

#include <algorithm>
#include <cmath>

#include "platform/time.h"

using namespace engine;

void WindEffectOnLeaves::Start() {
    if (leafObjects.empty()) return;
    // Identity fills the slots of empty references, keeping indexes in step with leafObjects.
    initialRotations_.assign(leafObjects.size(), Quaternion::Identity());
    for (size_t i = 0; i < leafObjects.size(); ++i)
        if (GameObject* leaf = leafObjects[i].get()) initialRotations_[i] = leaf->transform().rotation();
}

void WindEffectOnLeaves::Update() {
    if (leafObjects.empty()) return;
    // With amplitude 0.5 the angle swings between -0.5 and 0.5 degrees, and is 0 at time 0.
    const float angle = swayAmplitude * static_cast<float>(std::sin(Time::GameTime() * swayFrequency));
    const Quaternion sway = Quaternion::Euler(0, angle * windDirection.y, angle * windDirection.x);
    // Leaves added after start have no rotation to sway from.
    const size_t n = std::min(leafObjects.size(), initialRotations_.size());
    for (size_t i = 0; i < n; ++i)
        if (GameObject* leaf = leafObjects[i].get()) leaf->transform().SetRotation(initialRotations_[i] * sway);
}
