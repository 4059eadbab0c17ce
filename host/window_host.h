#pragma once
// The desktop window: GLFW for the window and input, OpenGL ES 3.0 for drawing,
// OpenAL for sound. Each frame it turns mouse and keyboard into presses through the
// presenter's hit test and key bindings, ticks the engine, fills the frame view,
// draws it, plays it and carries out what the game asked (addresses, one-shots).
// A game pad (GLFW's mappings) works the built view through the shared Gamepad
// before it is drawn, so its focus ring shows on the frame it moved.
// The game never sees any of this.
#include <filesystem>
#include <memory>
#include <string>

#include "host/glfw_pad.h"
#include "host/renderer.h"
#include "platform/engine.h"
#include "platform/gamepad.h"
#include "platform/present.h"

namespace host {

struct WindowOptions {
    int width = 1280, height = 720;
    bool vsync = true;
    std::filesystem::path screenshotDir;  // where Screenshot saves; empty: the current folder
    float worldScale = 0;  // the world's resolution against the window's; 0: from the frame time
};

// Why there is no display to open a window on, or empty when there may be one.
std::string NoDisplayReason();

class WindowHost {
public:
    // Opens the window (and sound); null with the reason when it cannot.
    static std::unique_ptr<WindowHost> Open(const WindowOptions& options, std::string& why);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // One frame of `dt` seconds: input, Engine::Tick, drawing, sound, requests.
    // False once the window was closed or the game asked to quit.
    bool Frame(engine::Engine& eng, double dt);
    // The game at the real frame time (a stall counts as at most a tenth of a
    // second) until the window closes or the game quits.
    void Run(engine::Engine& eng);
    // Draws the current frame again and saves it as NAME.png in the screenshot
    // folder; empty when saved, else why not.
    std::string Screenshot(const std::string& name);

    const RenderStats& stats() const { return renderer_.stats(); }
    // CPU seconds of the last frame's view building and drawing calls.
    double buildSeconds() const { return buildSeconds_; }
    double submitSeconds() const { return submitSeconds_; }
    engine::Presenter& presenter() { return presenter_; }
    GlfwPads& pads() { return pads_; }
    const engine::Gamepad& gamepad() const { return gamepad_; }
    void Present(double dt);  // build, draw and swap without ticking (benchmarks)
    // Pixels filled per screen pixel by the world of the current frame (benchmarks).
    double MeasureOverdraw();
    Renderer& renderer() { return renderer_; }

    struct Impl;

private:
    WindowHost() = default;
    void Draw(double dt);
    // Tells the player, for a few seconds, that the address the game asked for did not open.
    void CouldNotOpen();
    Impl* impl_ = nullptr;
    Renderer renderer_;
    engine::Presenter presenter_;
    GlfwPads pads_;
    engine::Gamepad gamepad_;
    WindowOptions options_;
    double buildSeconds_ = 0, submitSeconds_ = 0;
};

}  // namespace host
