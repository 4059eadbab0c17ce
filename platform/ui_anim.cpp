#include "ui_anim.h"

#include "time.h"

namespace engine {

void UIAnimation::OnEnable() {
    if (isPlaying()) return;
    outro_ = false;
    progress_ = 1;
    if (introOnShow) PlayIntro();
}

void UIAnimation::PlayIntro() { Play(false, nullptr); }
void UIAnimation::PlayOutro(std::function<void()> onComplete) { Play(true, std::move(onComplete)); }

void UIAnimation::Play(bool outro, std::function<void()> onComplete) {
    StopCoroutine(run_);
    // A second outro carries on the first, so the panel never comes back to go again.
    const float from = outro && outro_ ? progress_ : 0.0f;
    outro_ = outro;
    progress_ = from;
    run_ = StartCoroutine(Run(outro ? outroSeconds : introSeconds, useRealTime, std::move(onComplete)));
}

Coroutine UIAnimation::Run(double seconds, bool realTime, std::function<void()> onComplete) {
    auto now = [realTime] { return realTime ? Time::RealTime() : Time::GameTime(); };
    const double start = now() - progress_ * seconds;
    // At least one frame, so the call never comes from inside PlayOutro.
    do {
        co_await NextFrame{};
        const double t = seconds > 0 ? (now() - start) / seconds : 1.0;
        progress_ = t >= 1 - 1e-6 ? 1.0f : static_cast<float>(t);
    } while (progress_ < 1);
    run_ = {};
    if (onComplete) onComplete();
}

}  // namespace engine
