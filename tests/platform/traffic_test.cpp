/*
 * Drives traffic cars round a square block and checks that they take their points in order, hold
 * still while kinematic, stop for an obstacle and repeat a scene exactly. Each run creates its
 * Harness before the objects, then sets up the cars and moves time on with h.Frame() or
 * h.Run(seconds). MakeCar gives the tests one shared kind of car, and kBlock gives the route,
 * either as the car's own waypoints or through a TrafficLoop. The last test collects the end state
 * of two identical runs and compares the numbers without tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/traffic.h"
#include "platform/vehicle.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// A 40 m square block, driven clockwise seen from above.
const std::vector<Vector3> kBlock{{0, 0, 0}, {0, 0, 40}, {40, 0, 40}, {40, 0, 0}};

TrafficCar* MakeCar(const std::string& name, Vector3 at, float yaw) {
    GameObject* go = GameObject::Create(name);
    go->SetTag("TrafficCar");
    go->transform().SetPosition(at);
    go->transform().SetEulerAngles({0, yaw, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = 1200;
    // With tilting about X and Z frozen, the body can turn only about the vertical axis.
    rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
    auto* box = go->AddComponent<BoxCollider>();
    // Half the 1.5 m height, so the underside of the box lies at the object's origin. In the same
    // way the 4.2 m length puts the nose 2.1 m ahead of the position.
    box->center = {0, 0.75f, 0};
    box->size = {1.8f, 1.5f, 4.2f};
    return go->AddComponent<TrafficCar>();
}

// Distance on the ground from p to the closed polygon's edges.
float DistanceToLoop(const Vector3& p, const std::vector<Vector3>& pts) {
    // Larger than the distances met here; an empty list of points would return it unchanged.
    float best = 1e9f;
    for (size_t i = 0; i < pts.size(); ++i) {
        // The modulo closes the polygon: with four points, i = 3 joins pts[3] to pts[0].
        Vector3 a = pts[i], b = pts[(i + 1) % pts.size()];
        Vector3 ab = b - a, ap = Vector3{p.x, 0, p.z} - a;
        // The share of the edge at which the nearest point lies, held between the two ends. For
        // the edge (0,0,0) to (0,0,40) and a point at z = 50 it is 2000 / 1600 = 1.25, cut to 1,
        // so the distance is taken from the corner. Neighbouring points must differ, as the
        // squared length is the divisor.
        float t = std::clamp(Vector3::Dot(ap, ab) / ab.SqrMagnitude(), 0.0f, 1.0f);
        best = std::min(best, Vector3::Distance(a + ab * t, Vector3{p.x, 0, p.z}));
    }
    return best;
}

}  // namespace

// The parameter picks where the route comes from: true for a shared TrafficLoop, false for the
// car's own waypoints.
class TrafficLoopTest : public ::testing::TestWithParam<bool> {};

TEST_P(TrafficLoopTest, DrivesRoundTheLoopAgainAndAgainStayingOnTheRoad) {
    const bool shared = GetParam();
    Harness h;
    TrafficCar* car = MakeCar("Car", {0, 0, 0}, 0);
    if (shared) {
        auto* loop = GameObject::Create("Loop")->AddComponent<TrafficLoop>();
        loop->points = kBlock;
        car->loop = loop;
    } else {
        car->waypoints = kBlock;
    }
    std::vector<int> targets;
    float worst = 0, top = 0;
    for (int f = 0; f < 60 * 60; ++f) {
        h.Frame();
        // Only changes are kept, so a target held for hundreds of frames counts once.
        if (targets.empty() || targets.back() != car->targetIndex()) targets.push_back(car->targetIndex());
        worst = std::max(worst, DistanceToLoop(car->transform().position(), kBlock));
        top = std::max(top, car->speed());
    }
    // Nine entries are eight changes of target, which is two laps of four points.
    ASSERT_GE(targets.size(), 9u) << "two laps and more in a minute";
    for (size_t i = 1; i < targets.size(); ++i) EXPECT_EQ(targets[i], (targets[i - 1] + 1) % 4) << "in order, round";
    EXPECT_LT(worst, 5) << "corners cut a little, no more";
    // Checked from both sides: the car must reach its cruising speed and must not go far beyond
    // it.
    EXPECT_NEAR(top, car->cruiseSpeed, 0.5f);
    EXPECT_NEAR(car->transform().position().y, 0, 1e-3);
}
INSTANTIATE_TEST_SUITE_P(Points, TrafficLoopTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "SharedLoop" : "OwnWaypoints"); });

TEST(TrafficCarTest, StandsStillWhileKinematicAndDrivesOnWhenReleased) {
    Harness h;
    TrafficCar* car = MakeCar("Car", {0, 0, 0}, 0);
    car->waypoints = kBlock;
    h.Run(5);
    auto* rb = car->GetComponent<Rigidbody>();
    rb->isKinematic = true;  // as the game holds a car that meets the bus
    // One frame runs with the flag set before the pose is noted, so the comparison covers only the
    // time the car is held.
    h.Frame();
    const Vector3 held = car->transform().position();
    const Quaternion heading = car->transform().rotation();
    const int target = car->targetIndex();
    h.Run(5);
    EXPECT_EQ(car->transform().position(), held);
    EXPECT_EQ(car->transform().rotation(), heading);
    EXPECT_EQ(car->speed(), 0);
    rb->isKinematic = false;
    h.Run(10);
    EXPECT_GT(Vector3::Distance(car->transform().position(), held), 20);
    EXPECT_NE(car->targetIndex(), target) << "carries on round the loop";
}

TEST(TrafficCarTest, StopsShortOfWhatIsAheadAndGoesOnWhenTheWayClears) {
    Harness h;
    TrafficCar* car = MakeCar("Car", {0, 0, 0}, 0);
    car->waypoints = kBlock;
    GameObject* bus = GameObject::Create("Bus");
    bus->transform().SetPosition({0, 0, 25});
    auto* box = bus->AddComponent<BoxCollider>();
    box->center = {0, 1.6f, 0};
    box->size = {12, 3.2f, 2.5f};  // across the road
    h.Run(10);
    EXPECT_TRUE(car->blocked());
    EXPECT_EQ(car->speed(), 0);
    // The bus is 2.5 m deep along the road, so its near side is at z = 23.75. A gap of more than
    // 0.5 m means the car's position must stay below 23.75 - 0.5 - 2.1 = 21.15.
    const float nose = car->transform().position().z + 2.1f, busBack = 25 - 1.25f;
    EXPECT_GT(busBack - nose, 0.5f) << "stopped short, no contact";
    Destroy(bus);
    h.Run(5);
    EXPECT_FALSE(car->blocked());
    EXPECT_GT(car->transform().position().z, 30);
}

// The same scene ticked twice with the same inputs ends in the same state, bit for bit.
TEST(DeterminismTest, SameSceneSameInputsSameState) {
    auto run = [] {
        Harness h;
        std::vector<float> state;
        auto* loop = GameObject::Create("Loop")->AddComponent<TrafficLoop>();
        loop->points = kBlock;
        std::vector<TrafficCar*> cars;
        for (int i = 0; i < 4; ++i) {
            // Car i starts on point i and faces the next one: car 1 stands at (0,0,40) with a yaw
            // of 90 degrees, looking along +x.
            cars.push_back(MakeCar("Car" + std::to_string(i), kBlock[static_cast<size_t>(i)], 90.0f * i));
            cars.back()->loop = loop;
        }
        GameObject* bus = GameObject::Create("Bus");
        bus->transform().SetPosition({20, 0, -10});
        auto* rb = bus->AddComponent<Rigidbody>();
        rb->mass = 12000;
        auto* box = bus->AddComponent<BoxCollider>();
        box->center = {0, 1.6f, 0};
        box->size = {2.5f, 3.2f, 12};
        auto* vc = bus->AddComponent<VehicleController>();
        vc->StartEngine();
        int contacts = 0;
        for (int i = 0; i < 8; ++i) {
            GameObject* zone = GameObject::Create("Zone" + std::to_string(i));
            // The zones are 6 m wide and 5 m apart, so neighbours overlap by 1 m and the bus can
            // be in two at once.
            zone->transform().SetPosition({5.0f * i, 0, 20});
            auto* z = zone->AddComponent<BoxCollider>();
            z->isTrigger = true;
            z->size = {6, 4, 80};
        }
        // One number holds both kinds of event: three entries and two exits give 2003.
        struct Count : Component {
            int* n;
            explicit Count(int* c) : n(c) {}
            void OnTriggerEnter(Collider*) override { ++*n; }
            void OnTriggerExit(Collider*) override { *n += 1000; }
        };
        bus->AddComponent<Count>(&contacts);
        for (int f = 0; f < 20 * 60; ++f) {
            // The inputs depend on the frame number alone, so both runs get the same ones. Gas is
            // on for the first 200 of every 300 frames; frame 250 has none.
            vc->gasInput = f % 300 < 200 ? 1.0f : 0.0f;
            vc->steerInput = std::sin(f * 0.01f);
            h.Frame();
        }
        for (auto* c : cars) {
            Transform& t = c->transform();
            state.insert(state.end(), {t.position().x, t.position().z, t.rotation().y, t.rotation().w, c->speed()});
        }
        // The contact count must stay last, because the check after the runs reads it with back().
        state.insert(state.end(), {bus->transform().position().x, bus->transform().position().z,
                                   bus->transform().rotation().y, vc->speed(), static_cast<float>(contacts)});
        return state;
    };
    const std::vector<float> first = run(), second = run();
    EXPECT_EQ(first, second);
    EXPECT_GT(first.back(), 1000) << "the run met triggers";
}
