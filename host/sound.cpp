/*
 * Builds each sound as a float waveform chosen by clip name, turns it into 16-bit samples, and
 * plays it through OpenAL. Synthesize does the arithmetic and touches no device; Buffer runs it on
 * first use and caches the result for both Open and Update. Update, called once per frame, matches
 * the view's sounds to voices by object id and moves OpenAL sources between those voices and a
 * free list. A non-null device_ marks a successful Open; without one, Update and Close return at
 * once.
 */
#include "host/sound.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

constexpr float kTau = 6.2831853f;

// A small noise source of our own, the same on every run.
struct Noise {
    // The state must never be zero: shifts and xors of zero give zero, so the noise would stick at
    // one value.
    uint32_t s = 22222;
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.0f - 1.0f;
    }
};

// Twelve semitones double the frequency: 0 gives 440 Hz, -12 gives 220 Hz and 12 gives 880 Hz.
float Note(int semitonesFromA4) { return 440.0f * std::pow(2.0f, static_cast<float>(semitonesFromA4) / 12.0f); }

// A loop of chords, bass and a plucked tune, as long as the clip; `seed` picks the key
// and the feel, so each track sounds its own.
void Music(std::vector<float>& out, uint32_t seed) {
    const int n = static_cast<int>(out.size());
    const float bpm = 92.0f + static_cast<float>(seed % 5) * 8.0f;
    const float beat = 60.0f / bpm;
    // The key runs from -9 to -3. A seed of 7 gives key -9 (about 262 Hz) and, from the line
    // above, 92 + 2 * 8 = 108 beats a minute.
    const int key = static_cast<int>(seed % 7) - 9;  // semitones from A4
    // Semitone offsets from the key, one chord per four-beat bar. The first entry of a row is also
    // the root that the bass and the tune are built on.
    static const int kProgression[][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
    static const int kTune[] = {0, 4, 7, 12, 7, 4, 2, 5};
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / Sound::kRate;
        const int beatNo = static_cast<int>(t / beat);
        const int bar = beatNo / 4;
        const int* chord = kProgression[(bar + static_cast<int>(seed)) % 4];
        const float inBeat = std::fmod(t, beat) / beat;
        float v = 0;
        for (int k = 0; k < 3; ++k) v += 0.05f * std::sin(kTau * Note(key + chord[k]) * t);
        const float bass = Note(key - 24 + chord[0]);
        v += 0.16f * std::sin(kTau * bass * t) * (1 - 0.6f * inBeat);
        const float half = std::fmod(t, beat / 2) / (beat / 2);
        const int step = (beatNo * 2 + (half > 0.5f ? 1 : 0)) % 8;
        const float lead = Note(key + 12 + chord[0] + kTune[(step + static_cast<int>(seed)) % 8]);
        v += 0.09f * std::sin(kTau * lead * t) * std::exp(-6 * std::fmod(t, beat / 2));
        // A soft tick on each beat.
        v += 0.05f * std::exp(-60 * std::fmod(t, beat)) * std::sin(kTau * 2000 * t);
        // The parts peak at 3 * 0.05 + 0.16 + 0.09 + 0.05 = 0.45 together, so the music stays
        // clear of the clamp in Synthesize. Count again when raising a level.
        out[static_cast<size_t>(i)] = v;
    }
}

}  // namespace

std::vector<int16_t> Sound::Synthesize(std::string_view name, float seconds) {
    // A clip has at least one sample, even for a length of zero, and at most ten minutes of them,
    // which bounds the memory taken.
    const int n = std::max(1, static_cast<int>(std::min(seconds, 600.0f) * kRate));
    std::vector<float> f(static_cast<size_t>(n), 0.0f);
    Noise noise;
    auto at = [&](int i) { return static_cast<float>(i) / kRate; };
    if (name == "EngineHum") {
        // A diesel's low rumble: a few harmonics of 55 Hz that loop without a seam.
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            float v = 0;
            // Open asks for exactly one second, in which each harmonic completes a whole number of
            // cycles (55, 110, up to 330). A length that cuts a cycle short would put a jump at
            // the loop point.
            for (int h = 1; h <= 6; ++h) v += std::sin(kTau * 55.0f * static_cast<float>(h) * t) / static_cast<float>(h);
            f[static_cast<size_t>(i)] = 0.28f * v + 0.04f * noise.Next();
        }
    } else if (name == "Horn") {
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            // Rises over the first 25 ms and falls over the last 50 ms.
            const float env = std::min(1.0f, t * 40) * std::min(1.0f, (seconds - t) * 20);
            float v = 0;
            for (float hz : {349.0f, 440.0f})
                for (int h = 1; h <= 5; h += 2) v += std::sin(kTau * hz * static_cast<float>(h) * t) / static_cast<float>(h);
            f[static_cast<size_t>(i)] = 0.22f * env * v;
        }
    } else if (name == "Indicators") {
        // Tick ... tock, twice a clip.
        for (int i = 0; i < n; ++i) {
            const float t = at(i), half = seconds / 2;
            // Time restarts at the half, so the second tick gets its own full attack. In a
            // one-second clip, 1800 Hz sounds at 0 s and 1400 Hz at 0.5 s.
            const float local = std::fmod(t, half);
            const float hz = t < half ? 1800.0f : 1400.0f;
            f[static_cast<size_t>(i)] = 0.5f * std::exp(-local * 90) * std::sin(kTau * hz * local);
        }
    } else if (name == "PressureBrakes") {
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            const float env = std::min(1.0f, t * 30) * std::exp(-t * 2.2f);
            f[static_cast<size_t>(i)] = 0.45f * env * noise.Next();
        }
    } else if (name == "Door") {
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            // The hiss drops to 30% at 0.6 s, when a 90 Hz thud starts and quickly dies away. A
            // clip shorter than 0.6 s has no thud.
            f[static_cast<size_t>(i)] = 0.3f * std::exp(-t * 3) * noise.Next() * (t < 0.6f ? 1.0f : 0.3f) +
                                        0.3f * std::exp(-std::max(0.0f, t - 0.6f) * 30) * (t > 0.6f ? 1.0f : 0.0f) *
                                            std::sin(kTau * 90 * t);
        }
    } else if (name == "Bump") {
        // A dull knock: a low thump under a short crunch.
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            // The falling factor is multiplied by t inside the sine, so the pitch heard is 70 - 60
            // * t: 40 Hz at 0.5 s.
            f[static_cast<size_t>(i)] = 0.6f * std::exp(-t * 14) * std::sin(kTau * (70 - 30 * t) * t) +
                                        0.25f * std::exp(-t * 45) * noise.Next();
        }
    } else if (name == "MoneyEarned" || name == "Coin") {
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            const float hz = t < 0.08f ? 988.0f : 1319.0f;
            // The decay starts over with the second note, which therefore enters at full level.
            const float local = t < 0.08f ? t : t - 0.08f;
            f[static_cast<size_t>(i)] = 0.35f * std::exp(-local * 5) * std::sin(kTau * hz * t);
        }
    } else if (name == "Timeout") {
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            const bool on = std::fmod(t, 0.5f) < 0.3f;
            f[static_cast<size_t>(i)] = on ? 0.3f * (std::sin(kTau * 880 * t) > 0 ? 1.0f : -1.0f) : 0.0f;
        }
    } else if (name == "LetsGo") {
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            const float hz = 440 + 440 * t / seconds;
            f[static_cast<size_t>(i)] = 0.3f * std::sin(kTau * hz * t) * std::min(1.0f, (seconds - t) * 8);
        }
    } else if (seconds >= 20) {
        // Reached only when no name above matched. The seed comes from the name alone, so a track
        // sounds the same on every run.
        uint32_t seed = 7;
        for (char c : name) seed = seed * 31 + static_cast<unsigned char>(c);
        Music(f, seed);
    } else {
        // A short click for anything else (button presses).
        for (int i = 0; i < n; ++i) {
            const float t = at(i);
            f[static_cast<size_t>(i)] = 0.4f * std::exp(-t * 40) * std::sin(kTau * 1200 * t);
        }
    }
    // Soft ends so a loop or a cut never clicks.
    const int edge = std::min(n / 2, kRate / 200);
    std::vector<int16_t> out(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float v = f[static_cast<size_t>(i)];
        // The gain is 0 at the first and last sample and 0.5 at sample 55. The hum is left out
        // because the fade would be heard as a dip on every loop. A one-sample clip has edge 0 and
        // must skip the division.
        if (name != "EngineHum" && edge > 0) v *= std::min({1.0f, static_cast<float>(i) / edge, static_cast<float>(n - 1 - i) / edge});
        // Clamping comes before the cast, since a value beyond the 16-bit range would not convert
        // properly.
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(v, -1.0f, 1.0f) * 32000);
    }
    return out;
}

bool Sound::Open(std::string& why) {
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        why = "no sound device";
        return false;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        why = "the sound device would not start";
        return false;
    }
    // Set only once the context is current, so after a failed Open the object still counts as
    // closed.
    device_ = dev;
    context_ = ctx;
    ALuint src[8];
    alGenSources(8, src);
    // Six sources serve the one-shots, one the engine, and the last starts the free list that
    // Update extends on demand.
    shots_.assign(src, src + 6);
    engine_ = src[6];
    freeSources_.push_back(src[7]);
    alSourcei(engine_, AL_BUFFER, static_cast<ALint>(Buffer("EngineHum", 1.0f)));
    alSourcei(engine_, AL_LOOPING, AL_TRUE);
    return true;
}

// The key is the name and the length in whole milliseconds, such as "Horn/1500", so one name at
// two lengths gets two buffers. Buffers live until Close.
unsigned Sound::Buffer(std::string_view name, float seconds) {
    std::string key(name);
    key += '/';
    key += std::to_string(static_cast<int>(seconds * 1000));
    if (auto it = buffers_.find(key); it != buffers_.end()) return it->second;
    const std::vector<int16_t> samples = Synthesize(name, seconds);
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)), kRate);
    buffers_[key] = b;
    return b;
}

void Sound::Update(const engine::FrameView& v, const std::vector<engine::SoundRequest>& oneShots) {
    if (!device_) return;
    // Returns before the frame counter and the sweep below, so no voice is dropped during a hold.
    // One-shots handed in meanwhile are not played.
    if (v.soundHeld) {
        // Under an advert or a paused listener nothing is forgotten: the voices
        // wait where they are and go on when the hold ends.
        for (auto& [key, voice] : voices_) alSourcePause(voice.source);
        alSourcePause(engine_);
        held_ = true;
        return;
    }
    if (held_) {
        for (auto& [key, voice] : voices_) {
            ALint state = 0;
            alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
            // Only paused voices resume; playing a stopped source would start a finished clip
            // again from the beginning. The engine needs no case here, because the check further
            // down restarts it whenever it is not playing.
            if (state == AL_PAUSED) alSourcePlay(voice.source);
        }
        held_ = false;
    }
    ++frame_;
    for (const engine::SoundView& s : v.sounds) {
        if (!s.clip) continue;
        // Index in the high half, generation in the low half, so an index used again under a new
        // generation gets a voice of its own.
        const uint64_t key = (static_cast<uint64_t>(s.id.index) << 32) | s.id.generation;
        auto [it, fresh] = voices_.try_emplace(key);
        Voice& voice = it->second;
        if (fresh) {
            if (freeSources_.empty()) {
                ALuint src = 0;
                alGenSources(1, &src);
                freeSources_.push_back(src);
            }
            voice.source = freeSources_.back();
            freeSources_.pop_back();
        }
        voice.frame = frame_;
        // A new voice has a null clip, so it always enters here. Later only a changed play count
        // or clip restarts it, which leaves a finished clip silent; loop and start time are read
        // only at this point.
        if (voice.playCount != s.playCount || voice.clip != s.clip) {
            voice.playCount = s.playCount;
            voice.clip = s.clip;
            // OpenAL refuses a new buffer on a source that is playing or paused, so the stop must
            // come first.
            alSourceStop(voice.source);
            alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(Buffer(s.clip->name(), s.clip->length())));
            alSourcei(voice.source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
            alSourcef(voice.source, AL_SEC_OFFSET, s.time);
            alSourcePlay(voice.source);
        }
        alSourcef(voice.source, AL_GAIN, s.volume);
        alSourcef(voice.source, AL_PITCH, std::clamp(s.pitch, 0.25f, 4.0f));
    }
    // Voices of sources that stopped or went away fall silent and are reused.
    for (auto it = voices_.begin(); it != voices_.end();) {
        // Voices seen this frame were stamped with frame_ above; an older stamp means the sound is
        // no longer in the view.
        if (it->second.frame != frame_) {
            alSourceStop(it->second.source);
            freeSources_.push_back(it->second.source);
            it = voices_.erase(it);
        } else {
            ++it;
        }
    }
    ALint state = 0;
    alGetSourcei(engine_, AL_SOURCE_STATE, &state);
    if (v.engineSound.running && v.engineSound.volume > 0) {
        alSourcef(engine_, AL_GAIN, v.engineSound.volume);
        alSourcef(engine_, AL_PITCH, std::clamp(v.engineSound.pitch, 0.25f, 4.0f));
        if (state != AL_PLAYING) alSourcePlay(engine_);
    } else if (state == AL_PLAYING) {
        alSourceStop(engine_);
    }
    for (const engine::SoundRequest& r : oneShots) {
        if (!r.clip || r.volume <= 0) continue;
        // Takes the sources in turn, so a seventh one-shot cuts off the first if that is still
        // sounding.
        const ALuint src = shots_[nextShot_++ % shots_.size()];
        alSourceStop(src);
        alSourcei(src, AL_BUFFER, static_cast<ALint>(Buffer(r.clip->name(), r.clip->length())));
        alSourcef(src, AL_GAIN, r.volume);
        alSourcePlay(src);
    }
}

void Sound::Close() {
    if (!device_) return;
    // Handing the voices' sources back first lets one loop delete them all. Sources go before
    // buffers, because OpenAL will not delete a buffer still attached to a source, and both need
    // the context current.
    for (auto& [k, voice] : voices_) freeSources_.push_back(voice.source);
    voices_.clear();
    for (ALuint s : freeSources_) alDeleteSources(1, &s);
    for (ALuint s : shots_) alDeleteSources(1, &s);
    alDeleteSources(1, &engine_);
    for (auto& [k, b] : buffers_) alDeleteBuffers(1, &b);
    buffers_.clear();
    freeSources_.clear();
    shots_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    // Makes a second Close do nothing, as when the destructor follows an explicit call.
    device_ = context_ = nullptr;
}

Sound::~Sound() { Close(); }

}  // namespace host
