// One fixed step of a city: trigger volumes on a grid the size of stop zones, the
// bus driving round through them and traffic cars on square loops, with the trigger
// hooks they raise. Parameterised by the number of trigger volumes and of cars.
// Budget: a step with 2,560 triggers under 0.1 ms; a steady step allocates nothing.
// BM_PhysicsStepSolidCity is a city whose every building, tree trunk and lamp post is
// a solid box (about 3,600 of them) with its stop zones, the bus circling a square
// in the middle and the traffic round the blocks. Budget: 200 cars under 0.15 ms.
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

// The player's bus, its door's trigger and its engine running with the gas held;
// `upright`: held from tipping by its rigid body.
VehicleController* AddBus(Vector3 at, bool upright) {
    GameObject* bus = GameObject::Create("Bus");
    bus->SetTag("Player");
    bus->transform().SetPosition(at);
    auto* rb = bus->AddComponent<Rigidbody>();
    rb->mass = 12000;
    rb->drag = 0.05f;
    if (upright) rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    AddBox(bus, {0, 1.6f, 0}, {2.5f, 3.2f, 12}, false);
    GameObject* door = GameObject::Create("Door", bus);
    door->transform().SetLocalPosition({1.4f, 0, 4});
    AddBox(door, {0, 1, 0}, {1, 2, 1}, true);
    auto* vc = bus->AddComponent<VehicleController>();
    vc->StartEngine();
    vc->gasInput = 1;
    return vc;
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
    VehicleController* vc = AddBus({0, 0, -45}, true);
    vc->steerInput = 0.3f;  // a wide circle through the zones
    return vc->gameObject()->AddComponent<Counter>();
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

// Solid blocks on a 120 m pitch, 8 by 8 with the middle four left open as a square:
// each block a ring of 16 buildings 20 m wide, with a tree every 10 m and a lamp post
// every 30 m along its kerb, and a stop zone on each side. Traffic goes round the
// blocks, five cars to a block, in the street beside the kerb.
int BuildSolidCity(int cars) {
    constexpr int kBlocks = 8;
    constexpr float kPitch = 120, kBlock = 100;  // a 20 m street between blocks
    int placed = 0, solids = 0, carsLeft = cars;
    auto solid = [&solids](const std::string& name, Vector3 at, Vector3 size) {
        ++solids;
        GameObject* g = GameObject::Create(name);
        g->transform().SetPosition(at);
        AddBox(g, {0, size.y / 2, 0}, size, false);
    };
    for (int bx = 0; bx < kBlocks; ++bx)
        for (int bz = 0; bz < kBlocks; ++bz) {
            const bool square = (bx == 3 || bx == 4) && (bz == 3 || bz == 4);
            const float x0 = kPitch * (bx - kBlocks / 2), z0 = kPitch * (bz - kBlocks / 2);
            if (!square) {
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j) {
                        if (i != 0 && i != 4 && j != 0 && j != 4) continue;  // the yard inside
                        solid("Building" + std::to_string(placed++), {x0 + 10 + 20.0f * i, 0, z0 + 10 + 20.0f * j},
                              {18, 12, 18});
                    }
                for (int k = 0; k < 10; ++k)
                    for (int side = 0; side < 4; ++side) {
                        const float along = 5 + 10.0f * k;
                        const Vector3 at = side == 0   ? Vector3{x0 + along, 0, z0 - 1.5f}
                                           : side == 1 ? Vector3{x0 + along, 0, z0 + kBlock + 1.5f}
                                           : side == 2 ? Vector3{x0 - 1.5f, 0, z0 + along}
                                                       : Vector3{x0 + kBlock + 1.5f, 0, z0 + along};
                        solid("Tree" + std::to_string(placed++), at, {0.6f, 4, 0.6f});
                        if (k % 3 == 1) solid("Lamp" + std::to_string(placed++), at + Vector3{1, 0, 1}, {0.3f, 6, 0.3f});
                    }
                for (int side = 0; side < 4; ++side) {
                    GameObject* zone = GameObject::Create("Stop" + std::to_string(placed++));
                    const Vector3 at = side == 0   ? Vector3{x0 + 50, 0, z0 - 6}
                                       : side == 1 ? Vector3{x0 + 50, 0, z0 + kBlock + 6}
                                       : side == 2 ? Vector3{x0 - 6, 0, z0 + 50}
                                                   : Vector3{x0 + kBlock + 6, 0, z0 + 50};
                    zone->transform().SetPosition(at);
                    AddBox(zone, {0, 2, 0}, {10, 4, 10}, true);
                }
            }
            if (carsLeft <= 0) continue;
            // Round the block clockwise, 5 m out from the kerb.
            auto* loop = GameObject::Create("Loop" + std::to_string(bx * kBlocks + bz))->AddComponent<TrafficLoop>();
            loop->points = {{x0 - 5, 0, z0 - 5}, {x0 - 5, 0, z0 + kBlock + 5}, {x0 + kBlock + 5, 0, z0 + kBlock + 5},
                            {x0 + kBlock + 5, 0, z0 - 5}};
            for (int c = 0; c < 5 && carsLeft > 0; ++c, --carsLeft) {
                GameObject* car = GameObject::Create("Car" + std::to_string(cars - carsLeft));
                car->SetTag("TrafficCar");
                const Vector3 a = loop->points[static_cast<size_t>(c % 4)];
                const Vector3 b = loop->points[static_cast<size_t>((c + 1) % 4)];
                car->transform().SetPosition(a + (b - a) * (c >= 4 ? 0.5f : 0.2f));
                car->transform().SetEulerAngles({0, 90.0f * (c % 4), 0});
                auto* rb = car->AddComponent<Rigidbody>();
                rb->mass = 1200;
                AddBox(car, {0, 0.75f, 0}, {1.8f, 1.5f, 4.2f}, false);
                GameObject* zone = GameObject::Create("Zone", car);
                zone->SetTag("TrafficCar");
                AddBox(zone, {0, 1, 0}, {2.6f, 2, 6}, true);
                car->AddComponent<TrafficCar>()->loop = loop;
            }
        }
    VehicleController* vc = AddBus({0, 0, -30}, false);
    vc->topSpeed = 40;
    vc->steerAnalog = true;
    vc->steerInput = 1;  // full lock: a circle of about 30 m round the square
    return solids;
}

void BM_PhysicsStepSolidCity(benchmark::State& state) {
    const int cars = static_cast<int>(state.range(0));
    Engine eng;
    const int solids = BuildSolidCity(cars);
    for (int i = 0; i < 600; ++i) eng.Tick(1.0 / 60.0);  // settle: set-up, up to speed
    const uint64_t stepsBefore = Time::FixedStepCount();
    const uint64_t before = bench::Allocations();
    for (auto _ : state) eng.Tick(1.0 / 60.0);
    const double steps = static_cast<double>(Time::FixedStepCount() - stepsBefore);
    state.counters["allocs_per_step"] = static_cast<double>(bench::Allocations() - before) / steps;
    const VehicleController* bus = PlayerVehicle::Current();
    state.counters["bus_kmh"] = bus ? bus->speed() : 0;
    state.counters["static_solids"] = solids;
    state.SetLabel(std::to_string(cars) + " traffic cars; budget: under 0.15 ms at 200 cars, no allocation");
}
BENCHMARK(BM_PhysicsStepSolidCity)->ArgName("cars")->Arg(12)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
