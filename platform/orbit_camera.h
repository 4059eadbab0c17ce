#pragma once
// A camera that circles a target: the host turns drags into Orbit and pinches into
// Zoom, and the camera slowly turns by itself while nobody touches it. The pose it
// had when the scene made it is its start pose, which ResetToStart brings back.
#include "platform/object.h"
#include "platform/scene.h"

namespace engine {

class OrbitCamera : public Component {
public:
    ENGINE_COMPONENT(OrbitCamera)
    Ref<GameObject> target;
    float distance = 6;
    float yaw = 0;     // degrees about the target's vertical axis
    float pitch = 15;  // degrees above the horizon
    float minPitch = -5, maxPitch = 75;
    float minDistance = 2, maxDistance = 15;
    float autoYawSpeed = 10;  // degrees per second of real time

    void Awake() override;
    void LateUpdate() override;

    void Orbit(float dYaw, float dPitch);
    void Zoom(float dDistance);
    // Back to the yaw, pitch and distance the camera started with, at once.
    void ResetToStart();

private:
    void RememberStart();
    void Place();
    bool remembered_ = false;
    float startYaw_ = 0, startPitch_ = 0, startDistance_ = 0;
};

}  // namespace engine
