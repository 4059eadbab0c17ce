// The gameplay scene: building it, and one frame while the bus drives.
// Budgets: build under 20 ms; a frame well under 0.1 ms; no allocation in a steady frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "gameplay/GameManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "scenes/content.h"
#include "scenes/scenes.h"

using namespace engine;

namespace {

const scenes::Content& GameContent() {
    static scenes::Content c = [] {
        scenes::Content content;
        std::string error;
        if (!scenes::LoadContent(scenes::DefaultContentDir(), content, error)) std::abort();
        return content;
    }();
    return c;
}

void BM_BuildGameplayScene(benchmark::State& state) {
    for (auto _ : state) {
        auto eng = std::make_unique<Engine>();
        scenes::RegisterGameScenes(GameContent());
        SceneManager::LoadScene(scenes::kGameplayScene);
        eng->Tick(1.0 / 60.0);  // the build and the level's start
        benchmark::DoNotOptimize(GameManager::instance.get());
        state.PauseTiming();  // tearing the engine down is not part of the build
        eng.reset();
        state.ResumeTiming();
    }
    state.SetLabel("budget: under 20 ms");
}
BENCHMARK(BM_BuildGameplayScene)->Unit(benchmark::kMillisecond);

void BM_GameplayFrameWhileDriving(benchmark::State& state) {
    Engine eng;
    scenes::RegisterGameScenes(GameContent());
    SceneManager::LoadScene(scenes::kGameplayScene);
    eng.Tick(1.0 / 60.0);
    GameManager* gm = GameManager::instance.get();
    gm->StartButtonFun();
    // Nothing stops the bus on its straight run: no stop, endless fuel.
    for (auto& stop : gm->firstTriggerCube) stop->SetActive(false);
    if (carRigidBody* fuel = carRigidBody::Instance.get()) fuel->speed = 0;
    auto* panel = gm->canvas->GetComponent<VehicleInputPanel>();
    if (PedalControl* gas = panel->slots[VehicleInputPanel::Gas].get()) gas->SetPressed(true);
    for (int i = 0; i < 180; ++i) eng.Tick(1.0 / 60.0);  // settle: the exhaust burst ends, the bus is rolling
    uint64_t frames = 0;
    const uint64_t before = bench::Allocations();
    for (auto _ : state) {
        eng.Tick(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames);
    state.counters["bus_kmh"] = PlayerVehicle::Current() ? PlayerVehicle::Current()->speed() : 0;
    state.SetLabel("budget: well under 0.1 ms, no allocation");
}
BENCHMARK(BM_GameplayFrameWhileDriving)->Unit(benchmark::kMicrosecond);

}  // namespace
