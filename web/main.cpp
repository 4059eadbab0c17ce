// The game in a browser. main() mounts the saved-progress folder and returns; once
// IndexedDB has filled it the engine and the page's host start, and the browser's
// frame callback runs one Engine::Tick per animation frame with the real time
// since the last one. The page (index.html) carries out what the game asks of the
// phone that only a browser can do: share, keep the screen awake, keep the saved
// progress, offer to install the game.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "host/web_host.h"
#include "menus/SavedProgress.h"
#include "platform/ad_network.h"
#include "platform/analytics.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/remote_config.h"
#include "platform/scene.h"
#include "platform/time.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "web/web_game.h"
#include "web/web_store.h"

namespace {

// A frame longer than this (a stall, a tab brought back) counts as this long, so the
// game does not leap ahead. Down to 4 frames a second a slow phone keeps real time:
// it draws fewer frames, never plays in slow motion, and the physics takes every
// step of a long frame (at most this long's worth).
constexpr double kMaxFrameSeconds = 0.25;
// How long the main menu stays up untouched by anything else before the page may
// offer its install prompt on the next tap.
constexpr double kCalmSeconds = 2.0;

struct WebGame {
    scenes::Content content;
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<host::WebHost> host;
    double lastMs = 0;
    uint64_t frames = 0;
    bool persistAsked = false;
    double calmSince = -1;  // real time the main menu came up quiet, or -1
    bool calm = false;
};
WebGame* g_game = nullptr;

EM_JS(void, JsFirstFrame, (), {
    if (Module.busgameFirstFrame) Module.busgameFirstFrame();
});

// Where the remote switches come from: "?remote-config=ADDRESS" in the page's
// address, or else the address the build was given (BUSGAME_WEB_REMOTE_CONFIG),
// or else the document shipped with the content. A link anyone can share must not
// point the game at someone else's switches and ad units, so the page's address
// may only name a document on the page's own origin; the build's may name any
// http(s) address. Empty when neither is usable.
EM_JS(int, JsRemoteConfigAddress, (char* out, int size, const char* built), {
    let address = "";
    const asked = new URLSearchParams(location.search).get("remote-config");
    if (asked) {
        try {
            const u = new URL(asked, location.href);
            if ((u.protocol === "http:" || u.protocol === "https:") && u.origin === location.origin) address = u.href;
            else console.warn("busgame: remote-config must be an address on " + location.origin + "; ignored " + JSON.stringify(asked.slice(0, 60)));
        } catch (e) {
            console.warn("busgame: remote-config is not an address; ignored " + JSON.stringify(asked.slice(0, 60)));
        }
    }
    if (!address) address = UTF8ToString(built);
    if (lengthBytesUTF8(address) + 1 > size) return 0;
    stringToUTF8(address, out, size);
    return 1;
});

#ifndef BUSGAME_WEB_REMOTE_CONFIG
#define BUSGAME_WEB_REMOTE_CONFIG ""
#endif

void UseRemoteConfig() {
    char address[2048] = {};
    if (JsRemoteConfigAddress(address, sizeof address, BUSGAME_WEB_REMOTE_CONFIG) && address[0]) {
        engine::RemoteConfigServer::UseSource(address);
        engine::Debug::Log(std::string("busgame: remote switches from ") + address);
    } else {
        engine::RemoteConfigServer::UseSource("/content/remote_config.json");
    }
}

EM_JS(int, JsInstallOffered, (), {
    return Module.busgameInstallOffered && Module.busgameInstallOffered() ? 1 : 0;
});

EM_JS(void, JsCalm, (int on), {
    if (Module.busgameCalm) Module.busgameCalm(!!on);
});

EM_JS(void, JsPersist, (), {
    if (Module.busgamePersist) Module.busgamePersist();
});

// The browser's guess at the phone's memory, in GB rounded (0.25 to 8 in Chrome);
// 0 where it does not tell.
EM_JS(double, JsDeviceMemoryGb, (), {
    const gb = Number(navigator.deviceMemory);
    return gb > 0 && isFinite(gb) ? gb : 0;
});

// A calm moment for the install prompt: the main menu on screen with no keyboard
// and no full-screen advert, for a while. Looked at only while the browser has an
// install offer waiting.
void FollowCalm(WebGame& g) {
    if (g.frames % 15 != 0) return;
    bool quiet = false;
    if (JsInstallOffered()) {
        engine::GameObject* menu = engine::SceneManager::GetActiveScene().buildIndex == scenes::kMenuScene
                                       ? engine::GameObject::FindByPath("Menu/MainMenu")
                                       : nullptr;
        quiet = menu && menu->activeInHierarchy() && !g.host->presenter().editing() &&
                !engine::ads::AdNetwork::Presentation().fullScreen.up;
    }
    const double now = engine::Time::RealTime();
    if (!quiet) g.calmSince = -1;
    else if (g.calmSince < 0) g.calmSince = now;
    const bool calm = quiet && now - g.calmSince >= kCalmSeconds;
    if (calm != g.calm) JsCalm(calm ? 1 : 0);
    g.calm = calm;
}

void Frame() {
    WebGame& g = *g_game;
    const double now = emscripten_get_now();
    const double dt = std::clamp((now - g.lastMs) / 1000.0, 0.0, kMaxFrameSeconds);
    g.lastMs = now;
    g.host->Frame(*g.engine, dt);
    web::AfterFrame(g.engine->Prefs());
    // Once the player has progress to lose (a profile saved, at the latest), the
    // browser is asked to keep it.
    if (!g.persistAsked && SavedProgress::ProfileDone.Get() != 0) {
        g.persistAsked = true;
        JsPersist();
    }
    FollowCalm(g);
    if (++g.frames == 1) JsFirstFrame();
}

// The tab hidden or shown is the app going to the background and coming back.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    const bool hidden = e->hidden != 0;
    if (hidden && g_game) g_game->host->TouchCancel();
    engine::Application::SetFocus(!hidden);
    engine::Application::SetPaused(hidden);
    if (hidden) web::SaveNow();
    return EM_FALSE;
}

void Start() {
    auto g = std::make_unique<WebGame>();
    std::string error;
    if (!scenes::LoadContent("/content", g->content, error)) {
        std::fprintf(stderr, "busgame: %s\n", error.c_str());
        return;
    }
    g->host = host::WebHost::Open(error);
    if (!g->host) {
        std::fprintf(stderr, "busgame: %s\n", error.c_str());
        EM_ASM({ if (Module.busgameFailed) Module.busgameFailed(UTF8ToString($0)); }, error.c_str());
        return;
    }
    engine::EngineConfig config;
    config.prefs = web::OpenStore();
    config.maxFixedStepsPerFrame = static_cast<int>(std::ceil(kMaxFrameSeconds / config.fixedDeltaTime - 1e-9));
    g->engine = std::make_unique<engine::Engine>(std::move(config));
    engine::Application::SetPlatform(engine::RuntimePlatform::WebGLPlayer);
    if (const double gb = JsDeviceMemoryGb(); gb > 0) {
        engine::SystemInfo::SetSystemMemorySize(static_cast<int>(std::lround(gb * 1024)));
        engine::Debug::Log("busgame: the browser reports " + std::to_string(engine::SystemInfo::systemMemorySize()) +
                           " MB of memory");
    }
    // Beside the store, so they reach IndexedDB with it.
    engine::AnalyticsStore::WriteTo(web::kAnalyticsDir);
    UseRemoteConfig();
    scenes::RegisterGameScenes(g->content);
    engine::SceneManager::LoadScene(scenes::kLaunchScene);
    g_game = g.release();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    g_game->lastMs = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, EM_FALSE);
}

}  // namespace

host::WebHost* web::RunningHost() { return g_game ? g_game->host.get() : nullptr; }
engine::Engine* web::RunningEngine() { return g_game ? g_game->engine.get() : nullptr; }

// From the page's hidden text input, which a phone shows its keyboard for.
extern "C" {
EMSCRIPTEN_KEEPALIVE void busgame_web_type(const char* utf8) {
    if (g_game && utf8) g_game->host->TypeText(utf8);
}
EMSCRIPTEN_KEEPALIVE void busgame_web_backspace() {
    if (g_game) g_game->host->Backspace();
}
EMSCRIPTEN_KEEPALIVE void busgame_web_end_edit() {
    if (g_game) g_game->host->EndEdit();
}
// The browser would not share the phone's orientation.
EMSCRIPTEN_KEEPALIVE void busgame_web_motion_refused() {
    if (g_game) g_game->host->MotionRefused();
}
}

int main() {
    engine::Debug::SetEcho(true);
    web::LoadDataDir(Start);
    return 0;
}
