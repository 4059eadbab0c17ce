#include "minimap.h"

#include <cmath>

#include "time.h"

namespace engine {

void MinimapView::SetTarget(GameObject* t) {
    target = t;
    settled_ = false;
}

void MinimapView::LateUpdate() {
    GameObject* t = target.get();
    if (!t) return;
    const float yaw = t->transform().eulerAngles().y;
    const float dt = Time::UnscaledDeltaTime();
    if (!settled_ || turnSeconds <= 0) {
        heading_ = yaw;
        settled_ = true;
        return;
    }
    // Eased: most of a turn is followed within turnSeconds, whatever the frame rate.
    const float k = 1 - std::exp(-3 * dt / turnSeconds);
    heading_ = std::fmod(heading_ + DeltaAngle(heading_, yaw) * k + 360.0f, 360.0f);
}

}  // namespace engine
