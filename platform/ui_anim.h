#pragma once
// A panel's intro and outro ("slide away, then go on"). Nothing is drawn here: a host
// reads visibility() and draws the panel coming in or going out.
//
// Clock: game time by default, so at time scale 0 the animation holds; a panel shown
// over a paused game sets useRealTime. The outro's completion call rides on a timed
// sequence of this component: hiding or destroying the panel before the end means
// it is never called.
#include <functional>

#include "coroutine.h"
#include "scene.h"

namespace engine {

class UIAnimation : public Component {
public:
    ENGINE_COMPONENT(UIAnimation)
    float introSeconds = 0.35f;
    float outroSeconds = 0.35f;
    bool useRealTime = false;
    // Plays the intro each time the panel is shown (else it shows fully in).
    bool introOnShow = false;

    void PlayIntro();
    // Plays the outro, then calls `onComplete` once. A new intro or outro started
    // before the end replaces it, and the replaced call is dropped; an outro asked
    // for while one is under way (or done) goes on from where it is.
    void PlayOutro(std::function<void()> onComplete);

    bool isPlaying() const { return IsRunning(run_); }
    // 0..1 through the animation playing, or the last one played.
    float progress() const { return progress_; }
    // 1 fully shown, 0 gone.
    float visibility() const { return outro_ ? 1 - progress_ : progress_; }
    // The outro has started: the panel is on its way out.
    bool leaving() const { return outro_; }

    // Shown again after being hidden: fully in, until told otherwise.
    void OnEnable() override;

private:
    void Play(bool outro, std::function<void()> onComplete);
    Coroutine Run(double seconds, bool realTime, std::function<void()> onComplete);
    CoroutineHandle run_;
    bool outro_ = false;
    float progress_ = 1;
};

}  // namespace engine
