/*
 * Drives tuned buses through the physics and checks the figures a player would feel: the time to
 * 50 km/h, the top speed, the braking time from 50 and the turning radius. Buses gathers the
 * shipped buses and adds two made-up ones, Measure puts a bus through three trials, and the tests
 * hold the results against fixed bands or against each other. Each trial builds its own Harness
 * before its bus, so speed and inputs left by one trial do not carry into the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "scenes/bus_tune.h"
#include "scenes/content.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// A bus as the scene builds it, driven straight from its controller's inputs.
struct TunedBus {
    Rigidbody* rb;
    VehicleController* vc;
    explicit TunedBus(const scenes::BusData& d) {
        GameObject* go = GameObject::Create("Bus");
        rb = go->AddComponent<Rigidbody>();
        rb->mass = 12000;
        rb->drag = 0.05f;  // the gas held
        auto* box = go->AddComponent<BoxCollider>();
        box->center = {0, 1.6f, 0};
        box->size = {2.5f, 3.2f, 12};
        vc = go->AddComponent<VehicleController>();
        scenes::TuneBus(*vc, d);
        vc->StartEngine();
    }
};

struct Figures {
    double toFifty = 0, fromFifty = 0;
    float top = 0, circle = 0;
};

// A figure whose RunUntil times out stays 0, which is below the lower bound in the first test, so
// a bus that misses 50 or does not stop in time is caught there.
Figures Measure(const scenes::BusData& d) {
    Figures f;
    {
        Harness h;
        TunedBus bus(d);
        h.Frame();
        bus.vc->gasInput = 1;
        if (h.RunUntil([&] { return bus.vc->speed() >= 50; }, 20)) f.toFifty = Time::GameTime();
        h.Run(90);
        f.top = bus.vc->speed();
    }
    {
        Harness h;
        TunedBus bus(d);
        h.Frame();
        // Velocity is in metres per second while speed() is compared in km/h, so 50 / 3.6 gives
        // about 13.9.
        bus.rb->velocity = {0, 0, 50 / 3.6f};
        bus.rb->drag = 0.3f;  // the gas let go
        bus.vc->brakeInput = 1;
        h.Frame();
        const double from = Time::GameTime();
        if (h.RunUntil([&] { return bus.vc->speed() < 0.5f; }, 10)) f.fromFifty = Time::GameTime() - from;
    }
    {
        Harness h;
        TunedBus bus(d);
        bus.rb->drag = 0;
        bus.vc->coastDeceleration = 0;
        h.Frame();
        // 8 km/h is about 2.22 m/s; turning at 11.6 degrees (0.202 radians) a second, that makes a
        // radius of 11 below.
        bus.rb->velocity = {0, 0, 8 / 3.6f};
        bus.vc->steerInput = 1;
        h.Run(2);
        // Steady on its circle: the centre's speed over the rate it turns at.
        f.circle = bus.rb->velocity.Magnitude() / (std::fabs(bus.rb->angularVelocity.y) * kDegToRad);
    }
    return f;
}

std::vector<scenes::BusData> Buses() {
    scenes::Content c;
    std::string error;
    EXPECT_TRUE(scenes::LoadContent(scenes::DefaultContentDir(), c, error)) << error;
    std::vector<scenes::BusData> all = c.buses;
    scenes::BusData low, high;
    low.name = "every bar empty";
    high.name = "every bar full";
    high.speed = high.handling = high.braking = high.acceleration = high.power = 1;
    // AFullerBarDoesBetter picks these two by position, so low must stay second to last and high
    // last.
    all.push_back(low);
    all.push_back(high);
    return all;
}

}  // namespace

TEST(BusTuneTest, EveryBusDrivesLikeAPlayableCityBus) {
    for (const scenes::BusData& d : Buses()) {
        SCOPED_TRACE(d.name);
        const Figures f = Measure(d);
        EXPECT_GE(f.toFifty, 6);
        EXPECT_LE(f.toFifty, 8);
        EXPECT_GE(f.top, 59);
        EXPECT_LE(f.top, 90.01f);
        EXPECT_NEAR(f.top, 60 + 30 * d.speed, 1.5f) << "the speed bar is the top speed";
        EXPECT_GE(f.fromFifty, 2.5);
        EXPECT_LE(f.fromFifty, 3.5);
        EXPECT_NEAR(f.circle, 11, 0.7f);
    }
}

TEST(BusTuneTest, AFullerBarDoesBetter) {
    const std::vector<scenes::BusData> all = Buses();
    const Figures low = Measure(all[all.size() - 2]), high = Measure(all.back());
    EXPECT_LT(high.toFifty, low.toFifty);
    EXPECT_GT(high.top, low.top);
    EXPECT_LT(high.fromFifty, low.fromFifty);
    EXPECT_LT(high.circle, low.circle);
}
