// One fixed step of a city: trigger volumes on a grid the size of stop zones, the
// bus driving round through them and traffic cars on square loops, with the trigger
// hooks they raise. Parameterised by the number of trigger volumes and of cars.
// Budget: a step with 2,560 triggers under 0.1 ms; a steady step allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"

using namespace engine;

namespace {

class Counter : public Component {
public:
    ENGINE_COMPONENT(Counter)
    int enters = 0, exits = 0;
    void OnTriggerEnter(Collider*) override { ++enters; }
    void OnTriggerExit(Collider*) override { ++exits; }
};

BoxCollider* AddBox(GameObject* go, Vector3 center, Vector3 size, bool trigger) {
    auto* box = go->AddComponent<BoxCollider>();
    box->center = center;
    box->size = size;
    box->isTrigger = trigger;
    return box;
}

// `triggers` zones keep the density of 40 on 160 m x 100 m (a 8 x 5 grid, 20 m and
// 25 m apart), so more zones mean a larger city rather than a denser one. Cars go
// five to a 40 m loop, the loops 50 m apart on a square grid round the middle.
Counter* BuildCity(int triggers, int cars) {
    const int cols = static_cast<int>(std::lround(8 * std::sqrt(triggers / 40.0)));
    const int rows = (triggers + cols - 1) / cols;
    for (int i = 0; i < triggers; ++i) {
        GameObject* zone = GameObject::Create("Zone" + std::to_string(i));
        zone->transform().SetPosition({-10.0f * cols + 20.0f * (i % cols), 0, -12.5f * rows + 25.0f * (i / cols)});
        AddBox(zone, {0, 2, 0}, {8, 4, 8}, true);
    }
    const int loops = (cars + 4) / 5;
    const int loopCols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(loops))));
    for (int l = 0; l < loops; ++l) {
        const float ox = -25.0f * loopCols + 50.0f * (l % loopCols), oz = -25.0f * loopCols + 50.0f * (l / loopCols);
        auto* loop = GameObject::Create("Loop" + std::to_string(l))->AddComponent<TrafficLoop>();
        loop->points = {{ox, 0, oz}, {ox, 0, oz + 40}, {ox + 40, 0, oz + 40}, {ox + 40, 0, oz}};
        for (int c = 0; c < 5 && l * 5 + c < cars; ++c) {
            GameObject* car = GameObject::Create("Car" + std::to_string(l * 5 + c));
            car->SetTag("TrafficCar");
            car->transform().SetPosition(loop->points[static_cast<size_t>(c % 4)] + Vector3{0, 0, c >= 4 ? 12.0f : 0});
            car->transform().SetEulerAngles({0, 90.0f * (c % 4), 0});
            auto* rb = car->AddComponent<Rigidbody>();
            rb->mass = 1200;
            rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
            AddBox(car, {0, 0.75f, 0}, {1.8f, 1.5f, 4.2f}, false);
            car->AddComponent<TrafficCar>()->loop = loop;
        }
    }
    GameObject* bus = GameObject::Create("Bus");
    bus->SetTag("Player");
    bus->transform().SetPosition({0, 0, -45});
    auto* rb = bus->AddComponent<Rigidbody>();
    rb->mass = 12000;
    rb->drag = 0.05f;
    rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    AddBox(bus, {0, 1.6f, 0}, {2.5f, 3.2f, 12}, false);
    GameObject* door = GameObject::Create("Door", bus);
    door->transform().SetLocalPosition({1.4f, 0, 4});
    AddBox(door, {0, 1, 0}, {1, 2, 1}, true);
    auto* vc = bus->AddComponent<VehicleController>();
    vc->StartEngine();
    vc->gasInput = 1;
    vc->steerInput = 0.3f;  // a wide circle through the zones
    return bus->AddComponent<Counter>();
}

void BM_PhysicsStep(benchmark::State& state) {
    const int triggers = static_cast<int>(state.range(0)), cars = static_cast<int>(state.range(1));
    Engine eng;
    Counter* bus = BuildCity(triggers, cars);
    for (int i = 0; i < 600; ++i) eng.Tick(1.0 / 60.0);  // settle: set-up, up to speed
    const uint64_t stepsBefore = Time::FixedStepCount();
    const int eventsBefore = bus->enters + bus->exits;
    const uint64_t before = bench::Allocations();
    for (auto _ : state) eng.Tick(1.0 / 60.0);  // one fixed step per frame
    const double steps = static_cast<double>(Time::FixedStepCount() - stepsBefore);
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - before) / steps;
    state.counters["bus_hooks_per_step"] = (bus->enters + bus->exits - eventsBefore) / steps;
    state.counters["trigger_pairs"] = static_cast<double>(Physics::TriggerPairCount());
    state.SetComplexityN(triggers + cars);
    state.SetLabel(std::to_string(triggers) + " triggers, 1 bus, " + std::to_string(cars) + " traffic cars");
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"triggers", "cars"})
    ->Args({40, 20})
    ->Args({640, 20})
    ->Args({2560, 20})
    ->Args({2560, 200})
    ->Unit(benchmark::kMicrosecond);

// The same city with the cars scaled up alongside the zones, for the growth figure.
BENCHMARK(BM_PhysicsStep)
    ->Name("BM_PhysicsStepGrowth")
    ->ArgNames({"triggers", "cars"})
    ->Args({40, 20})
    ->Args({160, 80})
    ->Args({640, 320})
    ->Args({2560, 1280})
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
