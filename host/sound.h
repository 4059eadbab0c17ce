#pragma once
// The window's sound through OpenAL: every playing source of the frame view on a
// voice of its own, the player's engine hum following its pitch and volume, and
// one-shots on a small pool. The clips are synthesised here from their names and
// lengths (engine, horn, indicator tick, air-brake hiss, door, coin, warning, and
// music loops as long as the content says): no sound files.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/present.h"

namespace host {

class Sound {
public:
    static constexpr int kRate = 22050;

    Sound() = default;
    ~Sound();
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // Opens the default output; false with the reason when there is none (then
    // every call below does nothing and the game runs silent).
    bool Open(std::string& why);
    bool open() const { return device_ != nullptr; }
    void Update(const engine::FrameView& v, const std::vector<engine::SoundRequest>& oneShots);
    void Close();

    // Mono 16-bit samples at kRate for a clip of that name and length.
    static std::vector<int16_t> Synthesize(std::string_view name, float seconds);

private:
    unsigned Buffer(std::string_view name, float seconds);
    void* device_ = nullptr;
    void* context_ = nullptr;
    std::unordered_map<std::string, unsigned> buffers_;
    struct Voice {
        unsigned source = 0;
        int playCount = -1;
        const engine::AudioClip* clip = nullptr;
        uint64_t frame = 0;  // last frame it was in the view
    };
    std::unordered_map<uint64_t, Voice> voices_;
    std::vector<unsigned> freeSources_;
    std::vector<unsigned> shots_;
    size_t nextShot_ = 0;
    unsigned engine_ = 0;
    uint64_t frame_ = 0;
    bool held_ = false;  // the voices are paused for FrameView::soundHeld
};

}  // namespace host
