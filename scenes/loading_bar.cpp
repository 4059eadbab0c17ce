#include "scenes/loading_bar.h"

#include <algorithm>

#include "platform/time.h"

namespace scenes {

void LoadingBar::OnEnable() {
    shownAt_ = engine::Time::GameTime();
    if (engine::Image* f = fill.get()) f->SetFillAmount(0);
}

void LoadingBar::Update() {
    engine::Image* f = fill.get();
    if (!f) return;
    // Nine tenths for the wait, the last tenth for the load.
    float done = static_cast<float>(std::clamp((engine::Time::GameTime() - shownAt_) / std::max(waitSeconds, 0.01), 0.0, 1.0)) * 0.9f;
    if (const loading* l = loader.get(); l && l->asyn) done = 0.9f + 0.1f * l->asyn->progress();
    f->SetFillAmount(std::max(f->fillAmount(), done));
}

}  // namespace scenes
