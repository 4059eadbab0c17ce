// One fixed step of a city block: 40 trigger volumes, the bus driving round and
// 20 traffic cars on four loops, with the trigger hooks they raise.
// Figures only; a steady step should allocate nothing.
#include <benchmark/benchmark.h>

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

Counter* BuildBlock() {
    // Triggers on a 8 x 5 grid over 160 m x 100 m, the size of a stop zone.
    for (int i = 0; i < 40; ++i) {
        GameObject* zone = GameObject::Create("Zone" + std::to_string(i));
        zone->transform().SetPosition({-80 + 20.0f * (i % 8), 0, -50 + 25.0f * (i / 8)});
        AddBox(zone, {0, 2, 0}, {8, 4, 8}, true);
    }
    // Four square loops of 40 m, five cars each.
    for (int l = 0; l < 4; ++l) {
        const float ox = -70 + 40.0f * l, oz = -20;
        auto* loop = GameObject::Create("Loop" + std::to_string(l))->AddComponent<TrafficLoop>();
        loop->points = {{ox, 0, oz}, {ox, 0, oz + 40}, {ox + 40, 0, oz + 40}, {ox + 40, 0, oz}};
        for (int c = 0; c < 5; ++c) {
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
    Engine eng;
    Counter* bus = BuildBlock();
    for (int i = 0; i < 600; ++i) eng.Tick(1.0 / 60.0);  // settle: set-up, up to speed
    const uint64_t stepsBefore = Time::FixedStepCount();
    const int eventsBefore = bus->enters + bus->exits;
    const uint64_t before = bench::Allocations();
    for (auto _ : state) eng.Tick(1.0 / 60.0);  // one fixed step per frame
    const double steps = static_cast<double>(Time::FixedStepCount() - stepsBefore);
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - before) / steps;
    state.counters["bus_hooks_per_step"] = (bus->enters + bus->exits - eventsBefore) / steps;
    state.counters["trigger_pairs"] = static_cast<double>(Physics::TriggerPairCount());
    state.SetLabel("40 triggers, 1 bus, 20 traffic cars");
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace
