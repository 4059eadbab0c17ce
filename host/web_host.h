#pragma once
// The host on a web page (emscripten): the desktop host's renderer, sound and
// presenter with the page's own ways in and out. The canvas follows its CSS size
// times the device pixel ratio; every finger is a pointer through the presenter's
// hit test (read from the page's touch events, since emscripten's GLFW reports a
// touch as one mouse button at a stale position); the mouse and keys serve desktop
// browsers; the profile's text fields type through a hidden HTML input so a phone
// shows its keyboard; addresses open in a new tab (http, https and mailto only);
// the share intent goes to the page's share sheet; the game's "never sleep" holds
// the page's screen wake lock. A game pad (the browser's Gamepad API) works the
// built view through the shared Gamepad each frame; the phone's orientation feeds
// tilt steering, and the game's buzzes go to navigator.vibrate (and a pad's rumble,
// where it has one).
#ifdef __EMSCRIPTEN__
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "host/renderer.h"
#include "host/sound.h"
#include "platform/engine.h"
#include "platform/gamepad.h"
#include "platform/present.h"

namespace host {

class WebHost {
public:
    // Makes the WebGL 2 context on the page's #canvas and opens the sound; null
    // with the reason when the browser has no WebGL 2.
    static std::unique_ptr<WebHost> Open(std::string& why);
    ~WebHost();
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    // One frame of `dt` seconds: Engine::Tick, then the view drawn and played and
    // the game's requests carried out.
    void Frame(engine::Engine& eng, double dt);

    engine::Presenter& presenter() { return presenter_; }
    Renderer& renderer() { return renderer_; }
    // Canvas pixels per CSS pixel.
    double pixelRatio() const { return ratio_; }
    engine::Vector2 screen() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

    // Main-thread time of the frames since the last call, in milliseconds summed
    // over `frames`: the game's Tick, building the frame view, the renderer's draw
    // (its GL calls).
    struct FrameCost {
        double game = 0, view = 0, draw = 0;
        uint64_t frames = 0;
    };
    FrameCost TakeFrameCost();

    // From the page's hidden input.
    void TypeText(const std::string& utf8);
    void Backspace();
    void EndEdit();

    // Touch and mouse, in CSS pixels from the canvas's top left.
    void TouchDown(long id, double x, double y);
    void TouchMove(long id, double x, double y);
    void TouchUp(long id, double x, double y);
    void TouchCancel();
    void KeyDown(const char* key);
    void KeyUp(const char* key);
    // The phone's orientation changed (degrees, as deviceorientation gives them).
    void Tilt(double beta, double gamma);
    // The browser would not share the orientation: tilt goes off, with a word why.
    void MotionRefused();

private:
    WebHost() = default;
    void FitCanvas();
    engine::Vector2 ToScreen(double x, double y) const;
    int SlotOf(long id, bool make);
    // Inside an input event (the page lets a tab, the keyboard or a permission
    // prompt open only then) or not.
    void AfterInput(bool inEvent = true);
    engine::PadState ReadPad();
    void CarryOutRequests();

    Renderer renderer_;
    Sound sound_;
    engine::Presenter presenter_;
    engine::Gamepad gamepad_;
    void* window_ = nullptr;
    int width_ = 1, height_ = 1;
    double cssWidth_ = 1, cssHeight_ = 1, ratio_ = 1;
    double seconds_ = 0;
    bool wasEditing_ = false;
    bool keptAwake_ = false;
    FrameCost cost_;
    // Finger identifiers by pointer slot (-1: free); the mouse is the last slot.
    std::array<long, engine::Presenter::kPointers> fingers_{};
    std::array<engine::ObjectId, engine::Presenter::kPointers> pedals_{};
    std::vector<std::string> urls_;
    std::vector<engine::SoundRequest> shots_;
    std::vector<engine::AndroidStartedActivity> intents_;
    std::vector<int> vibrations_;
};

}  // namespace host
#endif
