#include "gameplay/TimeManager.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "gameplay/GameManager.h"
#include "platform/random.h"
#include "platform/time.h"

using namespace engine;

namespace {
constexpr float kGaugePerSecond = 0.0046f;
}

void TimeManager::Awake() {
    if (!instance) instance = this;
}

void TimeManager::SetRunning(bool running) {
    if (TimeManager* t = instance.get()) t->istimerstart = running;
}

void TimeManager::Start() {
    totalTime = static_cast<float>(Random::Range(180, 240));
    if (Image* g = TimeSlider.get()) g->SetFillAmount(1);
}

void TimeManager::Update() {
    if (!istimerstart) return;
    const float dt = Time::DeltaTime();
    const bool clockWasRunning = totalTime > 0;
    if (totalTime > 0) {
        totalTime -= dt;
        UpdateLevelTimer(totalTime);
    }
    Image* gauge = TimeSlider.get();
    const bool gaugeWasFull = gauge && gauge->fillAmount() > 0;
    if (gauge) gauge->SetFillAmount(std::max(0.0f, gauge->fillAmount() - dt * kGaugePerSecond));
    GameManager::RemainingTime = static_cast<int>(totalTime);

    // Out of time, on the clock or on the gauge: offer the extra life once.
    const bool clockRanOut = clockWasRunning && totalTime <= 0;
    const bool gaugeRanOut = gaugeWasFull && gauge && gauge->fillAmount() <= 0;
    if (clockRanOut || gaugeRanOut) {
        istimerstart = false;
        if (GameManager* gm = GameManager::instance.get()) gm->showExtraLifePanelFunction();
    }
}

std::string TimeManager::Format(float t) {
    // A clock that has run out reads 00:00 rather than a negative time.
    if (t < 0) t = 0;
    int minutes = static_cast<int>(std::floor(t / 60.0f));
    int seconds = static_cast<int>(std::nearbyint(std::fmod(t, 60.0f)));  // half to even
    if (seconds == 60) {
        ++minutes;
        seconds = 0;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    return buf;
}

void TimeManager::UpdateLevelTimer(float totalSeconds) {
    SetText(timer, Format(totalSeconds));
    Image* gauge = TimeSlider.get();
    if (!gauge) return;
    const float fill = gauge->fillAmount();
    if (fill <= 0.4f) gauge->SetColor(Color{1, 0, 0, 1});
    if (fill > 0 && fill < 0.1f && !isSoundPlayed) {
        isSoundPlayed = true;
        Play(timeoutAudio);
    }
    if (fill <= 0) istimerstart = false;
}
