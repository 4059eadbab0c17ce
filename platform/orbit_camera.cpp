#include "platform/orbit_camera.h"

#include <algorithm>

#include "platform/math.h"
#include "platform/time.h"

namespace engine {

void OrbitCamera::RememberStart() {
    if (remembered_) return;
    remembered_ = true;
    startYaw_ = yaw;
    startPitch_ = pitch;
    startDistance_ = distance;
}

void OrbitCamera::Awake() {
    RememberStart();
    Place();
}

void OrbitCamera::LateUpdate() {
    // Real time, so the turn does not stop while a menu holds the time scale at 0.
    yaw += autoYawSpeed * Time::UnscaledDeltaTime();
    if (yaw >= 360) yaw -= 360;
    Place();
}

void OrbitCamera::Orbit(float dYaw, float dPitch) {
    yaw += dYaw;
    pitch = std::clamp(pitch + dPitch, minPitch, maxPitch);
    Place();
}

void OrbitCamera::Zoom(float dDistance) {
    distance = std::clamp(distance + dDistance, minDistance, maxDistance);
    Place();
}

void OrbitCamera::ResetToStart() {
    // The screen may reset it before the camera's object has first been shown.
    RememberStart();
    yaw = startYaw_;
    pitch = startPitch_;
    distance = startDistance_;
    Place();
}

void OrbitCamera::Place() {
    const Vector3 centre = target ? target->transform().position() : Vector3::Zero();
    const Quaternion turn = Quaternion::Euler(pitch, yaw, 0);
    const Vector3 at = centre - turn * Vector3::Forward() * distance;
    transform().SetPositionAndRotation(at, turn);
}

}  // namespace engine
