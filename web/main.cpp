// The game in a browser. main() mounts the saved-progress folder and returns; once
// IndexedDB has filled it the engine starts and the browser's frame callback runs
// one Engine::Tick per animation frame with the real time since the last one.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "web/web_store.h"

namespace {

// A frame longer than this (a stall, a tab brought back) counts as this long, so the
// game does not jump ahead.
constexpr double kMaxFrameSeconds = 0.1;

struct WebGame {
    scenes::Content content;
    std::unique_ptr<engine::Engine> engine;
    double lastMs = 0;
};
WebGame* g_game = nullptr;

void Frame() {
    WebGame& g = *g_game;
    const double now = emscripten_get_now();
    const double dt = std::clamp((now - g.lastMs) / 1000.0, 0.0, kMaxFrameSeconds);
    g.lastMs = now;
    g.engine->Tick(dt);
    web::AfterFrame(g.engine->Prefs());
}

// The tab hidden or shown is the app going to the background and coming back.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    const bool hidden = e->hidden != 0;
    engine::Application::SetFocus(!hidden);
    engine::Application::SetPaused(hidden);
    if (hidden) web::SaveNow();
    return EM_FALSE;
}

void Start() {
    auto* g = new WebGame;
    std::string error;
    if (!scenes::LoadContent("/content", g->content, error)) {
        std::fprintf(stderr, "busgame: %s\n", error.c_str());
        delete g;
        return;
    }
    engine::EngineConfig config;
    config.prefs = web::OpenStore();
    g->engine = std::make_unique<engine::Engine>(std::move(config));
    engine::Application::SetPlatform(engine::RuntimePlatform::WebGLPlayer);
    scenes::RegisterGameScenes(g->content);
    engine::SceneManager::LoadScene(scenes::kLaunchScene);
    g_game = g;
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    g->lastMs = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, EM_FALSE);
}

}  // namespace

int main() {
    engine::Debug::SetEcho(true);
    web::LoadDataDir(Start);
    return 0;
}
