#pragma once
// The level timer: a random level time drawn at the start, a minutes:seconds
// display and a time gauge that empties with the clock. It runs only while the
// player drives, and never again once the level is over.
#include "platform/audio.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class TimeManager : public engine::Component {
public:
    ENGINE_COMPONENT(TimeManager)
    static inline engine::Ref<TimeManager> instance;

    float totalTime = 0;
    float levelTime = 0;  // drawn at the start: the gauge's full measure
    engine::Ref<engine::Text> timer;
    bool istimerstart = false;
    bool isSoundPlayed = false;
    engine::Ref<engine::AudioSource> timeoutAudio;
    engine::Ref<engine::Image> TimeSlider;

    void Awake() override;
    void Start() override;
    void Update() override;
    void UpdateLevelTimer(float totalSeconds);
    // Starts or stops the live level timer; nothing without one.
    static void SetRunning(bool running);
    // The display for a number of seconds, as UpdateLevelTimer writes it.
    static std::string Format(float totalSeconds);

private:
    float GaugeShare() const;
};
