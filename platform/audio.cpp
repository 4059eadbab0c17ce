/*
 * Keeps playback as timestamps rather than mixing sound: a source remembers when its clip began on
 * a shared audio clock, and its position is the clock's reading minus that start. The clock is
 * real time less the stretches in which the listener was held, so one hold freezes every source
 * without touching any of them. One-shots stay outside this and go to HostRequests. Listener state
 * is per engine, playback state per source.
 */
#include "audio.h"

#include <algorithm>
#include <cmath>

#include "per_engine.h"
#include "log.h"
#include "present.h"
#include "time.h"

namespace engine {

namespace {

struct AudioState {
    float volume = 1;
    bool paused = false, covered = false;
    double pausedSince = 0;    // real time
    double pausedTotal = 0;    // real seconds spent paused so far
};

AudioState& Audio() { return PerEngine<AudioState>(); }

// std::clamp would hand a NaN straight back, because both its comparisons fail, so NaN is turned
// into silence first.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

AudioClip::AudioClip(std::string name, float seconds)
    : name_(std::move(name)), length_(std::isnan(seconds) ? 0.0f : std::max(0.0f, seconds)) {}

AudioClipPtr AudioClip::Create(std::string name, float seconds) {
    return AudioClipPtr(new AudioClip(std::move(name), seconds));
}

// ---- AudioListener ---------------------------------------------------------

float AudioListener::volume() { return Audio().volume; }
void AudioListener::SetVolume(float v) { Audio().volume = Clamp01(v); }
bool AudioListener::pause() { return Audio().paused; }

namespace {
// The clock stands still from the moment either hold starts until both have gone.
void Hold(bool AudioState::*which, bool on) {
    AudioState& s = Audio();
    if (s.*which == on) return;
    const bool before = s.paused || s.covered;
    s.*which = on;
    const bool after = s.paused || s.covered;
    if (!before && after) s.pausedSince = Time::RealTime();
    // Only the last hold to go adds the stretch. Paused at 10, covered at 12, unpaused at 15 and
    // uncovered at 20 adds 10 seconds, once.
    if (before && !after) s.pausedTotal += Time::RealTime() - s.pausedSince;
}
}  // namespace

void AudioListener::SetPause(bool paused) { Hold(&AudioState::paused, paused); }
bool AudioListener::covered() { return Audio().covered; }
void AudioListener::SetCovered(bool covered) { Hold(&AudioState::covered, covered); }

double AudioListener::Clock() {
    const AudioState& s = Audio();
    // During a hold the reading stays at pausedSince; on release pausedTotal has grown by the same
    // stretch, so the clock goes on without a jump.
    return (s.paused || s.covered ? s.pausedSince : Time::RealTime()) - s.pausedTotal;
}

// ---- AudioSource -----------------------------------------------------------

bool AudioSource::CanPlay(const AudioClipPtr& c, const char* what) const {
    if (!c) return false;
    if (!isActiveAndEnabled()) {
        Debug::LogWarning(std::string(what) + " refused: the audio source on '" + gameObject()->name() +
                          "' is hidden or disabled");
        return false;
    }
    return true;
}

void AudioSource::Play() {
    if (!CanPlay(clip, "Play")) return;
    state_ = State::Playing;
    startedAt_ = AudioListener::Clock();
    ++plays_;
}

void AudioSource::Stop() { state_ = State::Stopped; }

void AudioSource::Pause() {
    if (!isPlaying()) return;
    // Read before the state changes, since Elapsed() returns the old pausedAt_ once the source is
    // Paused.
    pausedAt_ = Elapsed();
    state_ = State::Paused;
}

void AudioSource::UnPause() {
    if (state_ != State::Paused || !isActiveAndEnabled()) return;
    // Moves the start so the position carries on: paused at 3 s and resumed at clock 50, the start
    // becomes 47.
    startedAt_ = AudioListener::Clock() - pausedAt_;
    state_ = State::Playing;
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!CanPlay(oneShot, "PlayOneShot")) return;
    ++oneShots_;
    lastOneShot_ = oneShot;
    lastOneShotScale_ = volumeScale;
    // The volume is fixed here, at the moment of the call; a muted source still queues its
    // one-shot, at 0.
    HostRequests::Get().oneShots.Push({oneShot, Clamp01(volumeScale) * EffectiveVolume()});
}

double AudioSource::Elapsed() const {
    if (state_ == State::Paused) return pausedAt_;
    return AudioListener::Clock() - startedAt_;
}

bool AudioSource::isPlaying() const {
    if (state_ != State::Playing || !clip || !isActiveAndEnabled()) return false;
    // A clip that runs out leaves state_ at Playing; its end is worked out from the clock on each
    // call.
    return loop || Elapsed() < clip->length();
}

float AudioSource::time() const {
    // The length test also keeps fmod below from dividing by zero.
    if (state_ == State::Stopped || !clip || clip->length() <= 0) return 0;
    const double t = Elapsed();
    if (loop) return static_cast<float>(std::fmod(t, static_cast<double>(clip->length())));
    return t < clip->length() ? static_cast<float>(t) : 0.0f;  // back to the start once it has run out
}

float AudioSource::EffectiveVolume() const { return mute ? 0.0f : Clamp01(volume) * AudioListener::volume(); }

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

// A hidden source falls silent and does not resume by itself.
void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
