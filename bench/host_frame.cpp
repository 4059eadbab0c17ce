// The window host's frame at 1280x720 in the gameplay scene while driving (by day, or
// at night with "night"): frames a second (a whole frame: tick, view, drawing, swap),
// the CPU time of building the frame view and of submitting it to GL, draw calls, the
// pixels filled per screen pixel, and allocations in a steady frame. Goals: at least 60 fps on all cores and
// 30 on two (the software renderer is bound by filling pixels), under 100 draw calls,
// no allocation in a steady frame. Prints the figures; asserts nothing.
// Needs a display (scripts/bench starts a virtual one).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/alloc_counter.h"
#include "host/window_host.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/present.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/content.h"
#include "scenes/scenes.h"

using namespace engine;

namespace {

void Press(const char* path) {
    if (GameObject* g = GameObject::FindByPath(path))
        if (auto* b = g->GetComponent<Button>()) b->Press();
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

int main(int argc, char** argv) {
    scenes::Content content;
    std::string error;
    if (!scenes::LoadContent(scenes::DefaultContentDir(), content, error)) {
        std::fprintf(stderr, "host_frame: %s\n", error.c_str());
        return 1;
    }
    host::WindowOptions wo;
    wo.vsync = false;  // as fast as it goes
    // Another size on the command line (host_frame 640 360) shows how the cost follows the pixels;
    // a third figure fixes the world's resolution scale (1: the window's own) instead of
    // letting the frame time choose it.
    // "night" as the last word: the same level at night, its headlights and street lights
    // on ("day", the default, may be said too).
    const std::string when = argc >= 2 ? argv[argc - 1] : "";
    const bool night = when == "night";
    if (night || when == "day") --argc;
    if (argc >= 3) {
        wo.width = std::max(64, std::atoi(argv[1]));
        wo.height = std::max(64, std::atoi(argv[2]));
    }
    if (argc >= 4) wo.worldScale = static_cast<float>(std::atof(argv[3]));
    auto window = host::WindowHost::Open(wo, error);
    if (!window) {
        std::printf("host_frame: skipped: %s\n", error.c_str());
        return 0;
    }
    Engine eng;
    scenes::RegisterGameScenes(content);
    PlayerPrefs::SetInt("FirstTime", 1);
    PlayerPrefs::SetInt("ProfileDone", 1);
    if (night) PlayerPrefs::SetInt("ModeToPlay", 3);
    SceneManager::LoadScene(scenes::kGameplayScene);
    const double step = 1.0 / 60;
    for (int i = 0; i < 10; ++i) window->Frame(eng, step);
    Press("HUD/StartObjectivePanel/OkButton");
    for (int i = 0; i < 60; ++i) window->Frame(eng, step);
    Press("HUD/StartButton");
    for (int i = 0; i < 130; ++i) window->Frame(eng, step);
    // Gas held through the keyboard's binding, as a player drives.
    window->presenter().KeyDown("Up");
    for (int i = 0; i < 120; ++i) window->Frame(eng, step);

    const int frames = 300;
    double build = 0, submit = 0;
    int calls = 0, shapes = 0, prims = 0, worldMin = 1 << 30, worldMax = 0;
    float kmhMin = 1e9f, kmhMax = 0;
    const uint64_t allocBefore = bench::Allocations();
    const double t0 = Now();
    for (int i = 0; i < frames; ++i) {
        window->Frame(eng, step);
        build += window->buildSeconds();
        submit += window->submitSeconds();
        calls = std::max(calls, window->stats().drawCalls);
        shapes = std::max(shapes, window->stats().shapes);
        prims = std::max(prims, window->stats().uiPrims);
        worldMin = std::min(worldMin, window->stats().worldWidth);
        worldMax = std::max(worldMax, window->stats().worldWidth);
        const float kmh = PlayerVehicle::Current() ? PlayerVehicle::Current()->speed() : 0;
        kmhMin = std::min(kmhMin, kmh);
        kmhMax = std::max(kmhMax, kmh);
    }
    const double wall = Now() - t0;
    const uint64_t allocs = bench::Allocations() - allocBefore;
    // The same frames less one pass each: what the UI and the stretch cost.
    auto timed = [&](bool ui, bool stretch) {
        window->renderer().SkipPasses(ui, stretch);
        const double s = Now();
        for (int i = 0; i < 120; ++i) window->Frame(eng, step);
        window->renderer().SkipPasses(false, false);
        return (Now() - s) / 120;
    };
    const double noUi = timed(true, false), noStretch = timed(false, true);
    const double overdraw = window->MeasureOverdraw();

    std::printf("host frame, %dx%d, gameplay scene %s while driving (%.0f-%.0f km/h):\n", wo.width, wo.height,
                night ? "at night" : "by day", kmhMin, kmhMax);
    std::printf("  frames a second        %6.1f   (goal: 60 on all cores, 30 on 2)\n", frames / wall);
    std::printf("  build the frame view   %6.3f ms a frame\n", build / frames * 1000);
    std::printf("  submit to GL           %6.3f ms a frame\n", submit / frames * 1000);
    std::printf("  world drawn at         %4d-%d px across (the UI at %d)\n", worldMin, worldMax, wo.width);
    std::printf("  draw calls             %6d      (goal: under 100)\n", calls);
    std::printf("  pixels filled          %6.2f per screen pixel by the world (1.00: none twice)\n", overdraw);
    std::printf("  shapes drawn           %6d\n", shapes);
    std::printf("  UI boxes and glyphs    %6d\n", prims);
    std::printf("  the UI pass            %6.2f ms a frame (the frame without it: %.2f ms)\n",
                wall / frames * 1000 - noUi * 1000, noUi * 1000);
    std::printf("  the stretch            %6.2f ms a frame (the frame without it: %.2f ms)\n",
                wall / frames * 1000 - noStretch * 1000, noStretch * 1000);
    std::printf("  allocations            %6.2f a frame (goal: 0 in a steady frame)\n",
                static_cast<double>(allocs) / frames);
    return 0;
}
