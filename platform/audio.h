#pragma once
// Sound as state: what plays, from where in its clip, how loud. A host mixes it
// later. Playback runs on real time (a paused game still hears its music) and
// stands still while the listener is paused.
#include <cstdint>
#include <memory>
#include <string>

#include "scene.h"

namespace engine {

class AudioClip;
using AudioClipPtr = std::shared_ptr<AudioClip>;

// A sound asset, shared by every source that plays it.
class AudioClip {
public:
    static AudioClipPtr Create(std::string name, float seconds);
    const std::string& name() const { return name_; }
    float length() const { return length_; }

private:
    AudioClip(std::string name, float seconds);
    std::string name_;
    float length_;
};

class AudioSource : public Component {
public:
    ENGINE_COMPONENT(AudioSource)
    AudioClipPtr clip;
    float volume = 1;  // 0..1, clamped where it is read
    bool loop = false;
    float pitch = 1;  // for the host's mixer; playback position runs at one second per second
    bool mute = false;
    bool playOnAwake = false;  // plays each time the source is enabled

    // From the start of the clip. Needs a clip and the source shown and enabled.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Fire and forget on top of whatever plays; recorded for tests.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);

    // Until the clip has run out, always while looping; never while hidden.
    bool isPlaying() const;
    // Position in the clip, seconds.
    float time() const;
    // What the mixer should use: volume with the master volume and mute applied.
    float EffectiveVolume() const;

    int playCount() const { return plays_; }
    int oneShotCount() const { return oneShots_; }
    const AudioClipPtr& lastOneShot() const { return lastOneShot_; }
    float lastOneShotScale() const { return lastOneShotScale_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    enum class State : uint8_t { Stopped, Playing, Paused };
    double Elapsed() const;  // playback seconds since Play, not wrapped
    bool CanPlay(const AudioClipPtr& c, const char* what) const;
    State state_ = State::Stopped;
    double startedAt_ = 0;  // audio clock at the clip's start
    double pausedAt_ = 0;   // elapsed seconds when paused
    int plays_ = 0, oneShots_ = 0;
    AudioClipPtr lastOneShot_;
    float lastOneShotScale_ = 0;
};

// The ears of the scene: master volume and a pause for all sources. Per engine.
class AudioListener {
public:
    static float volume();
    static void SetVolume(float v);  // clamped to 0..1
    static bool pause();
    static void SetPause(bool paused);
    // A full-screen advert over the app: every source stands still under it,
    // apart from the game's own pause, which it leaves as it was (engine use).
    static bool covered();
    static void SetCovered(bool covered);
    // Paused by the game or covered: the host holds every voice.
    static bool stopped() { return pause() || covered(); }

    // Real time with the listener's paused stretches taken out (engine use).
    static double Clock();
};

// Plays a source from the start through a handle that may be empty.
inline void Play(const Ref<AudioSource>& source) {
    if (AudioSource* s = source.get()) s->Play();
}

}  // namespace engine
