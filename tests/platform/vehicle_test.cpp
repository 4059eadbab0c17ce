#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// A bus on the ground with the on-screen touch controls wired to it, engine running.
struct Bus {
    GameObject* go;
    Rigidbody* rb;
    VehicleController* vc;
    PedalControl* pedals[VehicleInputPanel::kSlotCount];

    explicit Bus(float yaw = 0) {
        go = GameObject::Create("Bus");
        go->SetTag("Player");
        go->transform().SetEulerAngles({0, yaw, 0});
        rb = go->AddComponent<Rigidbody>();
        rb->mass = 12000;
        rb->drag = 0.05f;
        rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        auto* box = go->AddComponent<BoxCollider>();
        box->center = {0, 1.6f, 0};
        box->size = {2.5f, 3.2f, 12};
        vc = go->AddComponent<VehicleController>();
        vc->StartEngine();
        auto* panel = GameObject::Create("Controls")->AddComponent<VehicleInputPanel>();
        for (int s = 0; s < VehicleInputPanel::kSlotCount; ++s) {
            pedals[s] = GameObject::Create("Pedal" + std::to_string(s), panel->gameObject())->AddComponent<PedalControl>();
            panel->slots[static_cast<size_t>(s)] = pedals[s];
        }
    }
    void Hold(VehicleInputPanel::Slot s, bool on) { pedals[s]->SetPressed(on); }
    Vector3 position() const { return go->transform().position(); }
    float heading() const {
        Vector3 f = go->transform().forward();
        return std::atan2(f.x, f.z) * kRadToDeg;  // degrees, clockwise from +z seen from above
    }
};

using P = VehicleInputPanel;

}  // namespace

// 0 to 50 km/h on the gas (the game's drag 0.05), then the gas let go (drag 0.3) and
// the brake held: a full stop, straight, no skid.
TEST(VehicleTest, PullsAwayToFiftyInSixToEightSecondsAndBrakesToAStopInAboutThree) {
    Harness h;
    Bus bus(30);
    h.Frame();
    bus.Hold(P::Gas, true);
    ASSERT_TRUE(h.RunUntil([&] { return bus.vc->speed() >= 50; }, 20));
    EXPECT_GE(Time::GameTime(), 6);
    EXPECT_LE(Time::GameTime(), 8);
    const Vector3 p = bus.position();
    EXPECT_NEAR(std::atan2(p.x, p.z) * kRadToDeg, 30, 0.1) << "straight along its nose";
    EXPECT_NEAR(p.y, 0, 1e-4) << "on the ground";

    bus.Hold(P::Gas, false);
    bus.rb->drag = 0.3f;
    bus.Hold(P::Brake, true);
    const double from = Time::GameTime();
    float slip = 0;
    ASSERT_TRUE(h.RunUntil(
        [&] {
            slip = std::max(slip, std::fabs(Vector3::Dot(bus.rb->velocity, bus.go->transform().right())));
            return bus.vc->speed() < 0.5f;
        },
        10));
    EXPECT_GE(Time::GameTime() - from, 2.5);
    EXPECT_LE(Time::GameTime() - from, 3.5);
    EXPECT_NEAR(bus.heading(), 30, 0.1) << "no skid turns it";
    EXPECT_LT(slip, 0.01f);
}

// The engine pulls hardest from a standstill; past its power the pull fades, and the
// governor holds the top speed.
TEST(VehicleTest, PullsHarderAtLowSpeedAndHoldsItsTopSpeed) {
    Harness h;
    Bus bus;
    bus.vc->topSpeed = 80;
    h.Frame();
    bus.Hold(P::Gas, true);
    auto gain = [&](float fromKmh) {
        h.RunUntil([&] { return bus.vc->speed() >= fromKmh; }, 60);
        const float a = bus.vc->speed();
        h.Run(1);
        return bus.vc->speed() - a;
    };
    const float low = gain(5), mid = gain(30), high = gain(60);
    EXPECT_GT(low, mid);
    EXPECT_GT(mid, high);
    EXPECT_GT(high, 0);
    h.Run(60);
    EXPECT_LE(bus.vc->speed(), 80.01f);
    EXPECT_GT(bus.vc->speed(), 78);
}

TEST(VehicleTest, BrakeStopsSoonerThanCoastingAndHeldAtAStandstillBacksSlowly) {
    auto stopTime = [](int pedal) {
        Harness h;
        Bus bus;
        h.Frame();
        bus.rb->velocity = {0, 0, 50 / 3.6f};
        bus.rb->drag = 0.3f;
        if (pedal < P::kSlotCount) bus.Hold(static_cast<P::Slot>(pedal), true);
        const double from = Time::GameTime();
        h.Frame();
        h.RunUntil([&] { return bus.vc->speed() < 0.5f; }, 30);
        return Time::GameTime() - from;
    };
    const double brake = stopTime(P::Brake), handbrake = stopTime(P::Handbrake), coast = stopTime(P::kSlotCount);
    EXPECT_LT(brake, 3.5);
    EXPECT_LT(brake, handbrake);
    EXPECT_LT(handbrake, coast);

    Harness h;
    Bus bus;
    h.Frame();
    bus.Hold(P::Brake, true);
    h.Run(10);
    EXPECT_LT(bus.position().z, -10) << "backs";
    EXPECT_NEAR(bus.vc->speed(), bus.vc->reverseTopSpeed, 0.5f);
    bus.Hold(P::Brake, false);
    bus.Hold(P::Gas, true);
    h.Run(6);
    EXPECT_GT(bus.rb->velocity.z, 1) << "gas stops the backing, then drives on";
}

// A held arrow turns the wheel to full lock in about 0.8 s; let go, it runs back to
// the centre. The steering wheel control goes straight through.
TEST(VehicleTest, HeldArrowsRampTheWheelToFullLockAndLetGoItReturns) {
    Harness h;
    Bus bus;
    h.Frame();
    bus.Hold(P::Right, true);
    const double held = Time::GameTime();
    const float full = std::atan(bus.vc->wheelbase / std::sqrt(11.0f * 11 - 9)) * kRadToDeg;
    double reached = -1;
    float atHalf = 0;
    for (int f = 0; f < 120 && reached < 0; ++f) {
        h.Frame();
        if (std::fabs(Time::GameTime() - held - 0.4) < 1e-3) atHalf = bus.vc->steerAngle();
        if (bus.vc->steerAngle() >= full - 0.01f) reached = Time::GameTime() - held;
    }
    EXPECT_NEAR(reached, 0.8, 0.05) << "full lock after about 0.8 s";
    EXPECT_NEAR(atHalf, full / 2, full * 0.1f) << "turning steadily on the way";
    bus.Hold(P::Right, false);
    bus.Hold(P::Left, true);
    h.Run(0.2);
    EXPECT_GT(bus.vc->steerAngle(), 0) << "the other way passes through the centre first";
    bus.Hold(P::Left, false);
    h.Run(0.6);
    EXPECT_EQ(bus.vc->steerAngle(), 0) << "back at the centre";

    auto* panel = bus.pedals[0]->transform().parent()->gameObject()->GetComponent<VehicleInputPanel>();
    auto* wheel = GameObject::Create("Wheel")->AddComponent<SteeringWheelControl>();
    panel->steeringWheel = wheel;
    panel->mode = VehicleInputMode::SteeringWheel;
    wheel->SetInput(-0.5f);
    h.Frames(2);
    EXPECT_NEAR(bus.vc->steerAngle(), -full / 2, 0.01f) << "the wheel control is the wheel";
}

// Full lock at walking pace: the bus's centre goes round a circle of about 11 m;
// at city speed the lock narrows so the tyres hold.
TEST(VehicleTest, FullLockTurnsOnAnElevenMetreCircleAndNarrowsWithSpeed) {
    auto circle = [](float kmh, float& sideways) {
        Harness h;
        Bus bus;
        bus.rb->drag = 0;
        bus.vc->coastDeceleration = 0;  // hold the speed without a pedal
        h.Frame();
        bus.rb->velocity = {0, 0, kmh / 3.6f};
        bus.Hold(P::Right, true);
        h.Run(1);
        // Once steady, the widest span of the centre's path over a full turn is the circle's width.
        std::vector<Vector3> path;
        float turned = 0, last = bus.heading();
        sideways = 0;
        while (turned < 360 && path.size() < 20000) {
            h.Frame();
            path.push_back(bus.position());
            float d = bus.heading() - last;
            if (d < -180) d += 360;
            turned += d;
            last = bus.heading();
            sideways = std::max(sideways, std::fabs(Vector3::Dot(bus.rb->velocity, bus.go->transform().right())));
        }
        float span = 0;
        for (size_t i = 0; i < path.size(); i += 4)
            for (size_t j = i + 1; j < path.size(); j += 4) span = std::max(span, Vector3::Distance(path[i], path[j]));
        return span / 2;
    };
    float slip = 0;
    const float walking = circle(8, slip);
    EXPECT_NEAR(walking, 11, 0.5f);
    const float city = circle(50, slip);
    EXPECT_GT(city, 40);
    const float v = 50 / 3.6f;
    EXPECT_LE(v * v / city, 4.2f) << "sideways pull within what the tyres give";
    EXPECT_LT(slip, 1.5f) << "the bus goes round, not sideways";
}

// Down a straight street, slow for the junction, right turn, away down the cross street.
TEST(VehicleTest, DrivesAStraightStreetAndRoundACorner) {
    Harness h;
    Bus bus;
    h.Frame();
    bus.Hold(P::Gas, true);
    ASSERT_TRUE(h.RunUntil([&] { return bus.position().z >= 60; }, 30));
    EXPECT_NEAR(bus.position().x, 0, 1e-3) << "a straight street stays straight";
    bus.Hold(P::Gas, false);
    bus.Hold(P::Brake, true);
    ASSERT_TRUE(h.RunUntil([&] { return bus.vc->speed() <= 20; }, 10));
    bus.Hold(P::Brake, false);
    bus.Hold(P::Right, true);
    bus.Hold(P::Gas, true);
    // Let go a little early: the wheel takes a moment to come back to the centre.
    ASSERT_TRUE(h.RunUntil([&] { return bus.heading() >= 84; }, 10));
    bus.Hold(P::Right, false);
    const Vector3 corner = bus.position();
    EXPECT_GT(corner.z, 70);
    EXPECT_LT(corner.z, 110) << "a city corner, not a ring road";
    h.Run(5);
    EXPECT_NEAR(bus.heading(), 90, 3);
    EXPECT_GT(bus.position().x, corner.x + 20);
    EXPECT_NEAR(bus.position().z, corner.z, 3);
}

enum class Hold { Kinematic, FrozenAll, EngineOff, CannotControl };
const char* Name(Hold h) {
    static const char* const names[] = {"Kinematic", "FrozenAll", "EngineOff", "CannotControl"};
    return names[static_cast<int>(h)];
}
void PrintTo(Hold h, std::ostream* os) { *os << Name(h); }
class VehicleHeldTest : public ::testing::TestWithParam<Hold> {};

TEST_P(VehicleHeldTest, GasAndSteeringDoNotMoveIt) {
    Harness h;
    Bus bus;
    switch (GetParam()) {
        case Hold::Kinematic: bus.rb->isKinematic = true; break;
        case Hold::FrozenAll: bus.rb->constraints = RigidbodyConstraints::FreezeAll; break;
        case Hold::EngineOff: bus.vc->KillEngine(); break;
        case Hold::CannotControl: bus.vc->canControl = false; break;
    }
    h.Frame();
    const Vector3 start = bus.position();
    bus.Hold(P::Gas, true);
    bus.Hold(P::Right, true);
    h.Run(3);
    EXPECT_EQ(bus.position(), start);
    EXPECT_EQ(bus.heading(), 0);
    EXPECT_EQ(bus.vc->speed(), 0);
}
INSTANTIATE_TEST_SUITE_P(Holds, VehicleHeldTest,
                         ::testing::Values(Hold::Kinematic, Hold::FrozenAll, Hold::EngineOff, Hold::CannotControl),
                         [](const auto& info) { return std::string(Name(info.param)); });
