// The gameplay scene: building it, and one frame while the bus drives, with the
// city's traffic or a grid city of 100 to 500 cars. Budgets: build under 20 ms; a frame
// with 200 cars and the city's trees and pedestrians under 0.1 ms, growing no faster
// than n log n; no allocation in a steady frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/alloc_counter.h"
#include "gameplay/GameManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/engine.h"
#include "platform/vehicle.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "world/WindEffectOnLeaves.h"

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

// The city's own traffic for 12 cars; otherwise blocks of the city's size on a square
// grid round the middle, four cars to a block.
scenes::Content WithTraffic(int cars) {
    scenes::Content c = GameContent();
    if (cars == c.traffic.carsPerLoop * static_cast<int>(c.traffic.loops.size())) return c;
    c.traffic.carsPerLoop = 4;
    c.traffic.loops.clear();
    const int loops = (cars + 3) / 4;
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(loops))));
    for (int l = 0; l < loops; ++l) {
        // On the city's 120 m pitch, so the roads between blocks (x = -120 among them,
        // where the bus drives) stay clear.
        const float x = 120.0f * (l % cols - cols / 2) + 4, z = 120.0f * (l / cols - cols / 2) + 4;
        c.traffic.loops.push_back({{x, 0, z}, {x + 112, 0, z}, {x + 112, 0, z + 112}, {x, 0, z + 112}});
    }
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
    const int cars = static_cast<int>(state.range(0));
    const scenes::Content content = WithTraffic(cars);
    Engine eng;
    scenes::RegisterGameScenes(content);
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
    // The city is solid: near the end of its long street the bus is set back at
    // the start, so it is driving in every frame measured, never held at the wall.
    GameObject* bus = gm->Bus();
    const Vector3 start = bus->transform().position();
    for (auto _ : state) {
        eng.Tick(1.0 / 60.0);
        if (bus->transform().position().z > start.z + 800) bus->transform().SetPosition(start);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(frames);
    state.counters["bus_kmh"] = PlayerVehicle::Current() ? PlayerVehicle::Current()->speed() : 0;
    state.counters["traffic_cars"] = static_cast<double>(GameObject::FindGameObjectsWithTag("TrafficCar").size());
    size_t leaves = 0;
    if (GameObject* trees = GameObject::Find("Trees"))
        for (int i = 0; i < trees->transform().childCount(); ++i)
            if (auto* wind = trees->transform().GetChild(i)->gameObject()->GetComponent<WindEffectOnLeaves>())
                leaves += wind->leafObjects.size();
    state.counters["leaves"] = static_cast<double>(leaves);
    GameObject* people = GameObject::Find("Pedestrians");
    state.counters["pedestrians"] = people ? people->transform().childCount() / 2 : 0;  // each with its target
    state.SetComplexityN(cars);
    state.SetLabel("budget: under 0.1 ms at 200 cars, no allocation");
}
BENCHMARK(BM_GameplayFrameWhileDriving)
    ->ArgName("cars")
    ->Arg(12)
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
