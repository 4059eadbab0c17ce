// The page's host: see web_host.h. Compiled only by emscripten.
#ifdef __EMSCRIPTEN__
#include "host/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/opener.h"
#include "platform/device.h"
#include "platform/log.h"

namespace host {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr int kMouse = engine::Presenter::kPointers - 1;

// The page's key names as the presenter's bindings call them.
const char* BindingOf(const char* key) {
    static constexpr const char* kKeys[][2] = {
        {"ArrowUp", "Up"}, {"ArrowDown", "Down"}, {"ArrowLeft", "Left"}, {"ArrowRight", "Right"},
        {"w", "W"},        {"W", "W"},            {"a", "A"},            {"A", "A"},
        {"s", "S"},        {"S", "S"},            {"d", "D"},            {"D", "D"},
        {"h", "H"},        {"H", "H"},            {"l", "L"},            {"L", "L"},
        {"q", "Q"},        {"Q", "Q"},            {"e", "E"},            {"E", "E"},
        {" ", "Space"},    {"Escape", "Escape"},  {"Enter", "Enter"}};
    for (const auto& k : kKeys)
        if (std::strcmp(key, k[0]) == 0) return k[1];
    return nullptr;
}

EM_JS(void, JsOpenTab, (const char* url), {
    // noopener: the new page gets no handle back to the game's.
    window.open(UTF8ToString(url), "_blank", "noopener");
});

EM_JS(void, JsShare, (const char* text), {
    if (Module.busgameShare) Module.busgameShare(UTF8ToString(text));
});

EM_JS(void, JsKeepAwake, (int on), {
    if (Module.busgameKeepAwake) Module.busgameKeepAwake(!!on);
});

// A buzz of the phone, and of the pads that can rumble. Browsers ignore it until
// the player has touched the page.
EM_JS(void, JsVibrate, (int ms), {
    try {
        if (navigator.vibrate) navigator.vibrate(ms);
        const pads = navigator.getGamepads ? navigator.getGamepads() : [];
        for (const p of pads) {
            if (p && p.vibrationActuator && p.vibrationActuator.playEffect)
                p.vibrationActuator.playEffect("dual-rumble", {duration: ms, strongMagnitude: 0.6, weakMagnitude: 0.4}).catch(() => {});
        }
    } catch (e) {}
});

// Browsers that guard the orientation (iOS Safari) ask the player; the others
// share it without asking.
EM_JS(void, JsAskMotionPermission, (), {
    try {
        if (typeof DeviceOrientationEvent !== "undefined" && typeof DeviceOrientationEvent.requestPermission === "function")
            DeviceOrientationEvent.requestPermission().then((answer) => {
                if (answer !== "granted") Module._busgame_web_motion_refused();
            }).catch(() => Module._busgame_web_motion_refused());
    } catch (e) {}
});

// How far the screen is turned from the phone's portrait, in degrees.
EM_JS(double, JsScreenAngle, (), {
    if (screen.orientation && typeof screen.orientation.angle === "number") return screen.orientation.angle;
    return typeof window.orientation === "number" ? window.orientation : 0;
});

EM_JS(void, JsEditText, (int on), {
    if (Module.busgameEditText) Module.busgameEditText(!!on);
});

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto* h = static_cast<WebHost*>(self);
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        h->TouchCancel();
        return EM_TRUE;
    }
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (!t.isChanged) continue;
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) h->TouchDown(t.identifier, t.targetX, t.targetY);
        else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) h->TouchMove(t.identifier, t.targetX, t.targetY);
        else h->TouchUp(t.identifier, t.targetX, t.targetY);
    }
    // Handled: no scrolling, no zoom, and no mouse events made up from the touch.
    return EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto* h = static_cast<WebHost*>(self);
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) h->TouchDown(-2, e->targetX, e->targetY);
    else if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) h->TouchMove(-2, e->targetX, e->targetY);
    else h->TouchUp(-2, e->targetX, e->targetY);
    // A press keeps the focus where the game put it (the hidden input for typing),
    // rather than the canvas taking it.
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto* h = static_cast<WebHost*>(self);
    if (e->repeat) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN) h->KeyDown(e->key);
    else h->KeyUp(e->key);
    return BindingOf(e->key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnOrientation(int, const EmscriptenDeviceOrientationEvent* e, void* self) {
    static_cast<WebHost*>(self)->Tilt(e->beta, e->gamma);
    return EM_FALSE;
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* self) {
    static_cast<WebHost*>(self)->TouchCancel();
    return EM_FALSE;
}

}  // namespace

std::unique_ptr<WebHost> WebHost::Open(std::string& why) {
    if (!glfwInit()) {
        why = "the page could not start GLFW";
        return nullptr;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    // An opaque canvas: the page behind never shows through pixels the frame
    // leaves with a partial alpha.
    glfwWindowHint(GLFW_ALPHA_BITS, 0);
    std::unique_ptr<WebHost> h(new WebHost());
    h->FitCanvas();
    GLFWwindow* w = glfwCreateWindow(h->width_, h->height_, "City Bus Driver", nullptr, nullptr);
    if (!w) {
        why = "this browser has no WebGL 2";
        return nullptr;
    }
    glfwMakeContextCurrent(w);
    h->window_ = w;
    h->FitCanvas();
    if (!h->renderer_.Init(why)) return nullptr;
    // The world's resolution follows the frame time (the renderer's default), so a
    // slow phone keeps its frame rate; the UI stays at the canvas's own.
    std::string silent;
    if (!h->sound_.Open(silent)) std::fprintf(stderr, "busgame: %s; playing silent\n", silent.c_str());
    h->fingers_.fill(-1);

    void* self = h.get();
    emscripten_set_touchstart_callback(kCanvas, self, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, self, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, self, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, self, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, self, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(kCanvas, self, EM_TRUE, OnMouse);
    // Let go anywhere, even off the canvas: a held pedal must not stay down.
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, OnKey);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE, OnBlur);
    emscripten_set_deviceorientation_callback(self, EM_FALSE, OnOrientation);
    return h;
}

WebHost::~WebHost() {
    sound_.Close();
    if (window_) glfwDestroyWindow(static_cast<GLFWwindow*>(window_));
    glfwTerminate();
}

void WebHost::FitCanvas() {
    double cw = 0, ch = 0;
    emscripten_get_element_css_size(kCanvas, &cw, &ch);
    ratio_ = emscripten_get_device_pixel_ratio();
    if (ratio_ <= 0) ratio_ = 1;
    cssWidth_ = cw > 0 ? cw : 1;
    cssHeight_ = ch > 0 ? ch : 1;
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio_)));
    const int hgt = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio_)));
    if (w == width_ && hgt == height_) return;
    width_ = w;
    height_ = hgt;
    emscripten_set_canvas_element_size(kCanvas, width_, height_);
}

engine::Vector2 WebHost::ToScreen(double x, double y) const {
    // CSS pixels, y down, to canvas pixels, y up, as the UI's rects are.
    const double sx = width_ / cssWidth_, sy = height_ / cssHeight_;
    return {static_cast<float>(x * sx), static_cast<float>(height_ - y * sy)};
}

int WebHost::SlotOf(long id, bool make) {
    if (id == -2) return kMouse;
    for (int i = 0; i < kMouse; ++i)
        if (fingers_[static_cast<size_t>(i)] == id) return i;
    if (!make) return -1;
    for (int i = 0; i < kMouse; ++i)
        if (fingers_[static_cast<size_t>(i)] == -1) {
            fingers_[static_cast<size_t>(i)] = id;
            return i;
        }
    return -1;  // more fingers than slots: the extra ones do nothing
}

void WebHost::TouchDown(long id, double x, double y) {
    const int slot = SlotOf(id, true);
    if (slot < 0) return;
    const engine::Hit hit = presenter_.PointerDown(slot, ToScreen(x, y));
    pedals_[static_cast<size_t>(slot)] = hit.kind == engine::HitKind::Pedal ? hit.target : engine::ObjectId{};
    AfterInput();
}

void WebHost::TouchMove(long id, double x, double y) {
    const int slot = SlotOf(id, false);
    if (slot < 0) return;
    const engine::Vector2 p = ToScreen(x, y);
    engine::ObjectId& pedal = pedals_[static_cast<size_t>(slot)];
    if (pedal) {
        // A thumb that slides off the pedal lets it go, as it would a real one.
        if (presenter_.HitTest(p).target != pedal) {
            presenter_.PointerUp(slot, p);
            pedal = {};
        }
        return;
    }
    presenter_.PointerMove(slot, p);
}

void WebHost::TouchUp(long id, double x, double y) {
    const int slot = SlotOf(id, false);
    if (slot < 0) return;
    presenter_.PointerUp(slot, ToScreen(x, y));
    pedals_[static_cast<size_t>(slot)] = {};
    if (slot != kMouse) fingers_[static_cast<size_t>(slot)] = -1;
    AfterInput();
}

void WebHost::TouchCancel() {
    gamepad_.Release(presenter_);
    presenter_.ReleaseAll();
    fingers_.fill(-1);
    pedals_.fill({});
}

void WebHost::KeyDown(const char* key) {
    if (presenter_.editing()) return;  // the hidden input takes typing
    if (const char* b = BindingOf(key)) presenter_.KeyDown(b);
    AfterInput();
}

void WebHost::KeyUp(const char* key) {
    if (const char* b = BindingOf(key)) presenter_.KeyUp(b);
}

void WebHost::MotionRefused() {
    if (!engine::Engine::Current()) return;
    engine::MotionSensor::ReportRefused();
    renderer_.ShowNotice("Motion sensor refused: tilt steering off", seconds_ + 4);
}

void WebHost::Tilt(double beta, double gamma) {
    if (!engine::Engine::Current()) return;
    engine::MotionSensor::Report(
        {static_cast<float>(beta), static_cast<float>(gamma), static_cast<float>(JsScreenAngle())});
}

// The first pad the browser has, in its standard layout.
engine::PadState WebHost::ReadPad() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return {};
    const int n = emscripten_get_num_gamepads();
    for (int i = 0; i < n; ++i) {
        EmscriptenGamepadEvent g;
        if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
        bool pressed[64];
        for (int b = 0; b < 64; ++b) pressed[b] = g.digitalButton[b] != 0;
        return engine::PadFromStandardLayout(g.axis, g.numAxes, g.analogButton, pressed, g.numButtons);
    }
    return {};
}

void WebHost::TypeText(const std::string& utf8) { presenter_.TypeText(utf8); }
void WebHost::Backspace() { presenter_.Backspace(); }
void WebHost::EndEdit() {
    if (presenter_.editing()) presenter_.EndEdit();
    AfterInput();
}

// Inside the input event: the page lets a new tab or the keyboard open only then.
void WebHost::AfterInput(bool inEvent) {
    CarryOutRequests();
    if (engine::Engine::Current()) {
        bool& ask = engine::HostRequests::Get().askMotionPermission;
        if (ask && inEvent) JsAskMotionPermission();
        ask = false;
    }
    const bool editing = presenter_.editing();
    if (editing != wasEditing_) JsEditText(editing ? 1 : 0);
    wasEditing_ = editing;
}

void WebHost::CarryOutRequests() {
    if (!engine::Engine::Current()) return;
    engine::HostRequests& r = engine::HostRequests::Get();
    r.openURL.Drain(urls_);
    for (const std::string& url : urls_) {
        if (MayOpen(url))
            JsOpenTab(url.c_str());
        else
            engine::Debug::LogWarning("Not opening the address: only http, https and mailto addresses are opened");
    }
    r.intents.Drain(intents_);
    for (const engine::AndroidStartedActivity& a : intents_) {
        if (const auto text = SharedText(a))
            JsShare(text->c_str());
        else
            engine::Debug::LogWarning("The page cannot start " + (a.chosenAction.empty() ? a.action : a.chosenAction));
    }
    r.vibrations.Drain(vibrations_);
    for (int ms : vibrations_) JsVibrate(ms);
}

void WebHost::Frame(engine::Engine& eng, double dt) {
    FitCanvas();
    const double t0 = emscripten_get_now();
    eng.Tick(dt);
    seconds_ += dt;
    const double t1 = emscripten_get_now();
    const engine::FrameView& v = presenter_.Build(screen(), static_cast<float>(ratio_));
    // The pad works what the player sees, and its focus is drawn this frame.
    gamepad_.Update(ReadPad(), presenter_);
    const double t2 = emscripten_get_now();
    renderer_.Draw(v, width_, height_, seconds_, dt);
    const double t3 = emscripten_get_now();
    cost_.game += t1 - t0;
    cost_.view += t2 - t1;
    cost_.draw += t3 - t2;
    ++cost_.frames;
    AfterInput(false);
    engine::HostRequests::Get().oneShots.Drain(shots_);
    sound_.Update(v, shots_);
    const bool awake = engine::Screen::sleepTimeout() == engine::SleepTimeout::NeverSleep;
    if (awake != keptAwake_) JsKeepAwake(awake ? 1 : 0);
    keptAwake_ = awake;
}

WebHost::FrameCost WebHost::TakeFrameCost() {
    const FrameCost c = cost_;
    cost_ = {};
    return c;
}

}  // namespace host
#endif
