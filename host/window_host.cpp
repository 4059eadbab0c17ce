/*
 * Runs the game in a GLFW window: opening it sets up an OpenGL ES 3.0 context, the renderer, sound
 * and the input callbacks, and a loop then polls, ticks and presents until something asks to stop.
 * The callbacks find their WindowHost through the window's user pointer and turn mouse and keys
 * into calls on the presenter. Presenting builds the presenter's view, lets the game pad act on
 * it, draws it, carries out the engine's queued requests, updates the sound and swaps buffers.
 * Impl holds the window handle and the frame clock that these steps share.
 */
#include "host/window_host.h"

#define GLFW_INCLUDE_ES3
#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb/stb_image_write.h>

#include "host/opener.h"
#include "host/sound.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/stop_signal.h"

namespace host {

namespace {

// The name under which the presenter's bindings know a key, or null for a key the game does not
// use. Both Enter keys give the same name.
const char* KeyName(int key) {
    switch (key) {
        case GLFW_KEY_UP: return "Up";
        case GLFW_KEY_DOWN: return "Down";
        case GLFW_KEY_LEFT: return "Left";
        case GLFW_KEY_RIGHT: return "Right";
        case GLFW_KEY_W: return "W";
        case GLFW_KEY_A: return "A";
        case GLFW_KEY_S: return "S";
        case GLFW_KEY_D: return "D";
        case GLFW_KEY_H: return "H";
        case GLFW_KEY_L: return "L";
        case GLFW_KEY_Q: return "Q";
        case GLFW_KEY_E: return "E";
        case GLFW_KEY_SPACE: return "Space";
        case GLFW_KEY_ESCAPE: return "Escape";
        case GLFW_KEY_ENTER:
        case GLFW_KEY_KP_ENTER: return "Enter";
        default: return nullptr;
    }
}


// A monotonic reading from an arbitrary start, so only the difference between two calls means
// anything.
double CpuSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// Kept behind a pointer so that the header needs no GLFW types. The vectors are members so that
// each frame's drains can reuse them.
struct WindowHost::Impl {
    GLFWwindow* window = nullptr;
    Sound sound;
    // The variable is tested for null before its first character is read; unset and empty both
    // fall back to xdg-open.
    Opener opener{std::getenv("BUSGAME_OPENER") && *std::getenv("BUSGAME_OPENER") ? std::getenv("BUSGAME_OPENER")
                                                                                     : "xdg-open"};
    std::vector<std::string> urls;
    std::vector<engine::SoundRequest> shots;
    std::vector<engine::AndroidStartedActivity> intents;
    std::vector<int> vibrations;
    // The sum of the steps given to Present, not wall time. The renderer draws by it and notices
    // end by it.
    double seconds = 0;
    bool mouseDown = false;
    // Where full screen returns to; overwritten each time the window goes full screen.
    int windowedX = 0, windowedY = 0, windowedW = 1280, windowedH = 720;
    WindowHost* host = nullptr;

    // Cursor in framebuffer pixels, y up, as the UI's rects are.
    engine::Vector2 Cursor() const {
        double x = 0, y = 0;
        glfwGetCursorPos(window, &x, &y);
        int ww = 1, wh = 1, fw = 1, fh = 1;
        glfwGetWindowSize(window, &ww, &wh);
        glfwGetFramebufferSize(window, &fw, &fh);
        // GLFW gives the cursor in window units from the top left. With a 1280x720 window on a
        // 2560x1440 framebuffer both factors are 2, so (100, 50) becomes (200, 1440 - 100) = (200,
        // 1340). A window of zero size uses 1 instead of dividing by zero.
        const double sx = ww > 0 ? static_cast<double>(fw) / ww : 1, sy = wh > 0 ? static_cast<double>(fh) / wh : 1;
        return {static_cast<float>(x * sx), static_cast<float>(fh - y * sy)};
    }
    void ToggleFullScreen() {
        // A window has a monitor only while it is full screen, so GLFW itself holds the state and
        // no flag can disagree with it.
        if (glfwGetWindowMonitor(window)) {
            glfwSetWindowMonitor(window, nullptr, windowedX, windowedY, windowedW, windowedH, 0);
            return;
        }
        GLFWmonitor* m = glfwGetPrimaryMonitor();
        if (!m) return;
        // Must be read before the switch below, after which the window reports its full-screen
        // place and size.
        glfwGetWindowPos(window, &windowedX, &windowedY);
        glfwGetWindowSize(window, &windowedW, &windowedH);
        const GLFWvidmode* mode = glfwGetVideoMode(m);
        glfwSetWindowMonitor(window, m, 0, 0, mode->width, mode->height, mode->refreshRate);
    }
};

std::string NoDisplayReason() {
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    // Either variable is enough, and an empty one counts as unset. This only rules out the
    // hopeless case; glfwInit can still fail.
    if ((x && *x) || (wl && *wl)) return {};
    return "no display (DISPLAY is not set)";
}

std::unique_ptr<WindowHost> WindowHost::Open(const WindowOptions& options, std::string& why) {
    if (std::string reason = NoDisplayReason(); !reason.empty()) {
        why = reason;
        return nullptr;
    }
    // GLFW lets this be set before glfwInit. The handler drops the messages, and failures are
    // reported through the return values tested below.
    glfwSetErrorCallback([](int, const char*) {});
    if (!glfwInit()) {
        why = "the display could not be opened";
        return nullptr;
    }
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_DEPTH_BITS, 24);
    GLFWwindow* w = glfwCreateWindow(options.width, options.height, "City Bus Driver", nullptr, nullptr);
    if (!w) {
        // No WindowHost exists yet whose destructor would shut GLFW down, so it is done here.
        glfwTerminate();
        why = "no OpenGL ES 3.0 window could be made";
        return nullptr;
    }
    // The swap interval and the renderer's setup both act on the current context, so this comes
    // before them.
    glfwMakeContextCurrent(w);
    glfwSwapInterval(options.vsync ? 1 : 0);

    std::unique_ptr<WindowHost> h(new WindowHost());
    h->options_ = options;
    // From here the destructor owns the window, so the early return below also destroys it and
    // terminates GLFW.
    h->impl_ = new Impl();
    h->impl_->window = w;
    h->impl_->host = h.get();
    std::string error;
    if (!h->renderer_.Init(error)) {
        why = error;
        return nullptr;
    }
    h->renderer_.SetFixedScale(options.worldScale);
    if (!GlfwPads::AddMappingsFromEnvironment())
        std::fprintf(stderr, "busgame: SDL_GAMECONTROLLERCONFIG has no mapping GLFW can read; using its own\n");
    std::string silent;
    if (!h->impl_->sound.Open(silent)) std::fprintf(stderr, "busgame: %s; playing silent\n", silent.c_str());

    // A terminal's Ctrl+C or a session's end closes the window as its close
    // button would, so saved progress is committed on the way out.
    engine::StopSignal::Install();
    // A raw pointer to the heap object: it stays valid when the unique_ptr is moved to the caller.
    // It is set before the callbacks, which all but one read it.
    glfwSetWindowUserPointer(w, h.get());
    glfwSetMouseButtonCallback(w, [](GLFWwindow* win, int button, int action, int) {
        auto* self = static_cast<WindowHost*>(glfwGetWindowUserPointer(win));
        if (button != GLFW_MOUSE_BUTTON_LEFT) return;
        const engine::Vector2 p = self->impl_->Cursor();
        if (action == GLFW_PRESS) {
            self->impl_->mouseDown = true;
            self->presenter_.PointerDown(0, p);
        } else if (action == GLFW_RELEASE) {
            self->impl_->mouseDown = false;
            self->presenter_.PointerUp(0, p);
        }
    });
    glfwSetCursorPosCallback(w, [](GLFWwindow* win, double, double) {
        auto* self = static_cast<WindowHost*>(glfwGetWindowUserPointer(win));
        if (self->impl_->mouseDown) self->presenter_.PointerMove(0, self->impl_->Cursor());
    });
    glfwSetCharCallback(w, [](GLFWwindow* win, unsigned int cp) {
        auto* self = static_cast<WindowHost*>(glfwGetWindowUserPointer(win));
        if (!self->presenter_.editing()) return;
        // Up to four UTF-8 bytes and the closing zero. For example U+20AC takes the three-byte
        // branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
        char buf[5] = {};
        if (cp < 0x80) {
            buf[0] = static_cast<char>(cp);
        } else if (cp < 0x800) {
            buf[0] = static_cast<char>(0xC0 | (cp >> 6));
            buf[1] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            buf[0] = static_cast<char>(0xE0 | (cp >> 12));
            buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            buf[0] = static_cast<char>(0xF0 | (cp >> 18));
            buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            buf[3] = static_cast<char>(0x80 | (cp & 0x3F));
        }
        self->presenter_.TypeText(buf);
    });
    glfwSetKeyCallback(w, [](GLFWwindow* win, int key, int, int action, int) {
        auto* self = static_cast<WindowHost*>(glfwGetWindowUserPointer(win));
        engine::Presenter& p = self->presenter_;
        // Tested before the editing check, so full screen can be toggled while a name is being
        // typed.
        if (action == GLFW_PRESS && key == GLFW_KEY_F11) {
            self->impl_->ToggleFullScreen();
            return;
        }
        if (p.editing()) {
            // Typing goes to the field; Enter or Escape ends the edit.
            if (action != GLFW_RELEASE && key == GLFW_KEY_BACKSPACE) p.Backspace();
            if (action == GLFW_PRESS && (key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER || key == GLFW_KEY_ESCAPE))
                p.EndEdit();
            // Keeps letters such as W or H from also working the game's bindings while they are
            // typed.
            return;
        }
        const char* name = KeyName(key);
        if (!name) return;
        // Auto-repeat arrives as a third action, GLFW_REPEAT, and matches neither test, so a held
        // key is one press.
        if (action == GLFW_PRESS) p.KeyDown(name);
        if (action == GLFW_RELEASE) p.KeyUp(name);
    });
    glfwSetWindowFocusCallback(w, [](GLFWwindow* win, int focused) {
        auto* self = static_cast<WindowHost*>(glfwGetWindowUserPointer(win));
        // Presses are let go before the game is told, since their releases may go to another
        // window.
        if (!focused) {
            self->gamepad_.Release(self->presenter_);
            self->presenter_.ReleaseAll();
        }
        // Window events can arrive while no engine is current, as before the first one is made.
        if (engine::Engine::Current()) engine::Application::SetFocus(focused == GLFW_TRUE);
    });
    glfwSetWindowIconifyCallback(w, [](GLFWwindow*, int iconified) {
        if (engine::Engine::Current()) engine::Application::SetPaused(iconified == GLFW_TRUE);
    });
    return h;
}

// The window goes before glfwTerminate, and Impl is deleted only after its handle has been used.
WindowHost::~WindowHost() {
    if (!impl_) return;
    impl_->sound.Close();
    if (impl_->window) glfwDestroyWindow(impl_->window);
    delete impl_;
    glfwTerminate();
}

// Neither swaps buffers nor advances the clock, so Screenshot can call it between frames.
void WindowHost::Draw(double dt) {
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(impl_->window, &fw, &fh);
    const double t0 = CpuSeconds();
    // The desktop's own scale (2 on a high-density screen) is its pixels to a dp.
    float xscale = 1;
#if GLFW_VERSION_MAJOR * 100 + GLFW_VERSION_MINOR >= 303
    // Present from GLFW 3.3 on; with older headers the scale stays 1.
    glfwGetWindowContentScale(impl_->window, &xscale, nullptr);
#endif
    const engine::FrameView& v =
        presenter_.Build({static_cast<float>(std::max(fw, 1)), static_cast<float>(std::max(fh, 1))}, xscale);
    // The pad works what the player sees, and its focus is drawn this frame. A
    // second look at the same state (a screenshot) presses nothing again.
    gamepad_.Update(pads_.Poll(), presenter_);
    const double t1 = CpuSeconds();
    // A minimised window can have a framebuffer of 0x0. The view is still built, at no less than
    // 1x1, but nothing is drawn.
    if (fw > 0 && fh > 0) renderer_.Draw(v, fw, fh, impl_->seconds, dt);
    submitSeconds_ = CpuSeconds() - t1;
    buildSeconds_ = t1 - t0;
}

// The second argument is a time on the frame clock: asked for at 12.5, the notice is given 15.5.
void WindowHost::CouldNotOpen() { renderer_.ShowNotice("The link could not be opened", impl_->seconds + 3); }

void WindowHost::Present(double dt) {
    impl_->seconds += dt;
    Draw(dt);
    if (engine::Engine::Current()) {
        engine::HostRequests& r = engine::HostRequests::Get();
        r.openURL.Drain(impl_->urls);
        for (const std::string& url : impl_->urls)
            if (!impl_->opener.Open(url)) CouldNotOpen();
        r.oneShots.Drain(impl_->shots);
        r.intents.Drain(impl_->intents);  // a desktop has no share sheet
        r.vibrations.Drain(impl_->vibrations);  // nor anything to buzz
        r.askMotionPermission = false;
    }
    // Outside the engine check and run every frame, so a positive count shows the notice even when
    // no new address was asked for.
    if (impl_->opener.Reap() > 0) CouldNotOpen();
    impl_->sound.Update(presenter_.view(), impl_->shots);
    glfwSwapBuffers(impl_->window);
}

// Polling comes first so that the tick sees this frame's input, and presenting last so that the
// picture shows the tick's result. The frame in which a stop is asked for is still drawn.
bool WindowHost::Frame(engine::Engine& eng, double dt) {
    glfwPollEvents();
    eng.Tick(dt);
    Present(dt);
    return !glfwWindowShouldClose(impl_->window) && !engine::Application::QuitRequested() &&
           !engine::StopSignal::Requested();
}

void WindowHost::Run(engine::Engine& eng) {
    double last = glfwGetTime();
    for (;;) {
        const double now = glfwGetTime();
        // After a stall (a drag of the window, a debugger) the game goes on from
        // where it was rather than leaping ahead.
        const double dt = std::clamp(now - last, 0.0, 0.1);
        // Takes the real time, not the clamped step: a stall of 2.5 seconds gives one step of 0.1
        // and the other 2.4 are dropped, not caught up later.
        last = now;
        if (!Frame(eng, dt)) break;
    }
    // The window leaves the screen at once, though it lives on until the destructor.
    glfwHideWindow(impl_->window);
}

// Uses the view as last built, without building it again, so a frame should have been drawn
// before.
double WindowHost::MeasureOverdraw() {
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(impl_->window, &fw, &fh);
    return renderer_.MeasureOverdraw(presenter_.view(), fw, fh);
}

std::string WindowHost::Screenshot(const std::string& name) {
    int fw = 0, fh = 0;
    glfwGetFramebufferSize(impl_->window, &fw, &fh);
    if (fw <= 0 || fh <= 0) return "the window has no pixels to save";
    // After a swap the back buffer's contents are undefined, so the frame is drawn again and read
    // before any further swap. A step of 0 keeps time still.
    Draw(0);
    std::vector<unsigned char> px(static_cast<size_t>(fw) * static_cast<size_t>(fh) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Blending can leave any alpha in the framebuffer; without this the PNG could have see-through
    // patches.
    for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    std::filesystem::path dir = options_.screenshotDir.empty() ? std::filesystem::path(".") : options_.screenshotDir;
    std::error_code ec;
    // An error here is not reported by itself: if the folder is missing, writing the file below
    // fails and gives the reason.
    std::filesystem::create_directories(dir, ec);
    const std::filesystem::path file = dir / (name + ".png");
    // GL rows run bottom to top; PNG rows top to bottom.
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(file.c_str(), fw, fh, 4, px.data(), fw * 4)) return "could not write " + file.string();
    return {};
}

}  // namespace host
