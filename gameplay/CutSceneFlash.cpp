/*
 * Enabling paints the object's Image opaque white; Update then lowers its alpha by the real time
 * elapsed, and does nothing once clear.
 */
#include "gameplay/CutSceneFlash.h"

#include <algorithm>

#include "platform/time.h"

using namespace engine;

namespace {
void Paint(Component& c, float strength) {
    if (auto* img = c.GetComponent<Image>()) img->SetColor(Color{1, 1, 1, strength});
}
}  // namespace

void CutSceneFlash::OnEnable() {
    shownAt_ = Time::RealTime();
    strength_ = 1;
    Paint(*this, strength_);
}

void CutSceneFlash::Update() {
    if (strength_ <= 0) return;
    const float t = static_cast<float>(Time::RealTime() - shownAt_);
    // With 0.3 s, 0.15 s in gives 0.5; zero or less clears it at once.
    strength_ = fadeSeconds > 0 ? std::clamp(1 - t / fadeSeconds, 0.0f, 1.0f) : 0.0f;
    Paint(*this, strength_);
}
