#pragma once
// Draws a FrameView with OpenGL ES 3.0 (the same calls WebGL 2 has): the world as
// instanced shapes with one sun, headlights and distance fog, the sky behind it,
// exhaust puffs, then the UI back to front in one instanced batch per clip region.
// Needs a current GL context for everything but construction.
#include <cstdint>
#include <string>
#include <vector>

#include "host/font.h"
#include "platform/present.h"

namespace host {

struct RenderStats {
    int drawCalls = 0;
    int shapes = 0;    // 3D instances drawn
    int culled = 0;    // 3D instances left out (too far, off screen)
    int uiPrims = 0;   // UI boxes and glyphs
    int worldWidth = 0;  // pixels across the world was drawn at (0: no world)
};

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Shaders, meshes and the font; false with a reason when the GL or the font fails.
    bool Init(std::string& error);
    // One frame into the bound framebuffer of `width` x `height` pixels. `seconds`
    // is real time (blinking caret, puffs); `dt` the frame's length.
    void Draw(const engine::FrameView& v, int width, int height, double seconds, double dt);
    const RenderStats& stats() const { return stats_; }
    // Draws the world at this fraction of the window's resolution; 0 (the default)
    // chooses it from the frame time.
    void SetFixedScale(float scale);
    // A short line over everything (an address that could not be opened) until
    // `until` on the clock Draw is given.
    void ShowNotice(std::string text, double until);
    // For benchmarks: leaves out the UI pass, or the stretch of a world drawn
    // below the window's resolution, so each one's cost shows.
    void SkipPasses(bool ui, bool stretch);

    // Fragments that passed the depth test in one more draw of the same frame,
    // per screen pixel: 1.0 means no pixel was filled twice. Slow: benchmarks only.
    double MeasureOverdraw(const engine::FrameView& v, int width, int height);

    struct Impl;

private:
    Impl* impl_;
    RenderStats stats_;
};

}  // namespace host
