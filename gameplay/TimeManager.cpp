#include "gameplay/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "gameplay/GameManager.h"
#include "platform/random.h"
#include "platform/time.h"

using namespace engine;

void TimeManager::Awake() {
    if (!instance) instance = this;
}

void TimeManager::SetRunning(bool running) {
    TimeManager* t = instance.get();
    if (!t) return;
    // A level that is over keeps its clock stopped, whatever panel closes last.
    if (GameManager* gm = GameManager::instance.get(); running && gm && gm->rideEnded) return;
    t->istimerstart = running;
}

void TimeManager::Start() {
    totalTime = static_cast<float>(Random::Range(180, 240));
    levelTime = totalTime;
    if (Image* g = TimeSlider.get()) g->SetFillAmount(1);
    // The clock reads the level's time from the start, not 00:00 until it runs.
    SetText(timer, Format(totalTime));
}

float TimeManager::GaugeShare() const {
    // The gauge is the clock's share of the level's time, so both run out
    // together; time beyond the level's own (an extra life) shows a full gauge.
    const float whole = std::max(levelTime, totalTime);
    return whole > 0 ? std::clamp(totalTime / whole, 0.0f, 1.0f) : 0.0f;
}

void TimeManager::Update() {
    if (!istimerstart) return;
    const bool clockWasRunning = totalTime > 0;
    if (clockWasRunning) totalTime = std::max(0.0f, totalTime - Time::DeltaTime());
    if (Image* gauge = TimeSlider.get()) gauge->SetFillAmount(GaugeShare());
    if (clockWasRunning) UpdateLevelTimer(totalTime);
    GameManager::RemainingTime = static_cast<int>(totalTime);

    // Out of time when the clock shows 00:00: offer the extra life once.
    if (clockWasRunning && totalTime <= 0) {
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
