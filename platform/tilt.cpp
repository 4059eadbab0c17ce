#include "tilt.h"

#include <algorithm>
#include <cmath>

#include "math.h"
#include "vehicle.h"

namespace engine {

float TiltWheelDegrees(const TiltReading& r) {
    // The world's up in the device's frame is (-sin g cos b, sin b, cos g cos b); the
    // screen's rightward edge, turned `screenAngle` from portrait, is
    // (cos a, -sin a, 0). Turning the wheel right tips that edge down, so up leans
    // towards the screen's left.
    const float b = r.beta * kDegToRad, g = r.gamma * kDegToRad, a = r.screenAngle * kDegToRad;
    const float rightUp = -std::sin(g) * std::cos(b) * std::cos(a) - std::sin(b) * std::sin(a);
    return std::asin(std::clamp(-rightUp, -1.0f, 1.0f)) * kRadToDeg;
}

float TiltSteer(float off, float deadZone, float fullLock) {
    if (!std::isfinite(off)) return 0;
    const float mag = std::fabs(off) - deadZone, span = fullLock - deadZone;
    if (mag <= 0) return 0;
    const float v = span > 0 ? std::min(1.0f, mag / span) : 1.0f;
    return off < 0 ? -v : v;
}

void TiltSteering::Update() {
    if (!steering || !MotionSensor::hasReading()) {
        AnalogSteer::Set(AnalogSteer::Tilt, 0);
        return;
    }
    const float wheel = TiltWheelDegrees(MotionSensor::reading());
    if (!centred_) {
        centre_ = wheel;
        centred_ = true;
    }
    AnalogSteer::Set(AnalogSteer::Tilt, TiltSteer(wheel - centre_, deadZone, fullLock));
}

void TiltSteering::OnDisable() { AnalogSteer::Set(AnalogSteer::Tilt, 0); }

}  // namespace engine
