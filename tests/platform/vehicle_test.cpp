/*
 * Drives a bus through the engine frame by frame and checks where it goes, how fast, and which way
 * it points. A test creates a Harness, then a Bus in it, presses touch pedals with Hold, advances
 * time with Frame, Run or RunUntil, and then reads position, heading, speed or velocity. Input
 * takes the player's route, from pedal to panel slot to vehicle controller, while a starting speed
 * is written straight to the rigidbody as km/h divided by 3.6. Some tests build several harnesses
 * one after another, so that the runs they compare start from the same state. The parameterised
 * test at the end covers the conditions under which the pedals must have no effect.
 */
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
    // Indexed by slot number, the same index the panel uses, so Hold can go straight from a Slot
    // value to its pedal.
    PedalControl* pedals[VehicleInputPanel::kSlotCount];

    explicit Bus(float yaw = 0) {
        go = GameObject::Create("Bus");
        go->SetTag("Player");
        go->transform().SetEulerAngles({0, yaw, 0});
        rb = go->AddComponent<Rigidbody>();
        rb->mass = 12000;
        rb->drag = 0.05f;
        // Leaves yaw as the one free rotation: the bus can steer but not tip, which keeps
        // heading() meaningful.
        rb->constraints = RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ;
        auto* box = go->AddComponent<BoxCollider>();
        // Half the height of 3.2, so the underside sits at 1.6 - 3.2 / 2 = 0, level with the
        // object's origin. The tests can therefore read y = 0 as standing on the ground.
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
    // A press lasts until the same slot is set to false, so a test must release one pedal before
    // it tries another alone.
    void Hold(VehicleInputPanel::Slot s, bool on) { pedals[s]->SetPressed(on); }
    Vector3 position() const { return go->transform().position(); }
    // x goes first in atan2, so a nose along +z gives 0 and one along +x gives 90. The result lies
    // within -180 to 180, so a turn past 180 would jump to negative values.
    float heading() const {
        Vector3 f = go->transform().forward();
        return std::atan2(f.x, f.z) * kRadToDeg;  // degrees, clockwise from +z seen from above
    }
};

using P = VehicleInputPanel;

}  // namespace

TEST(VehicleTest, GasPullsAwayAlongTheNoseUpToCitySpeedAndReleasingCoastsToAStop) {
    Harness h;
    Bus bus(30);
    h.Frame();
    bus.Hold(P::Gas, true);
    // RunUntil gives back whether the condition came true within the limit of 20, which is looser
    // than the bound of 15 checked below.
    const bool reached = h.RunUntil([&] { return bus.vc->speed() >= 60; }, 20);
    ASSERT_TRUE(reached);
    EXPECT_GT(Time::GameTime(), 10);
    EXPECT_LT(Time::GameTime(), 15);
    const Vector3 p = bus.position();
    // The bus starts at the origin, so the bearing of its position is the direction it has
    // travelled and must equal the starting yaw of 30.
    EXPECT_NEAR(std::atan2(p.x, p.z) * kRadToDeg, 30, 0.1) << "straight along its nose";
    EXPECT_NEAR(p.y, 0, 1e-4) << "on the ground";
    h.Run(20);
    EXPECT_LE(bus.vc->speed(), bus.vc->topSpeed + 0.01f);
    EXPECT_GT(bus.vc->speed(), 65);

    // The game raises drag when the pedal is let go.
    bus.Hold(P::Gas, false);
    bus.rb->drag = 0.3f;
    const double releasedAt = Time::GameTime();
    // Compared with exactly 0: the bus has to come to real rest, not just become very slow.
    ASSERT_TRUE(h.RunUntil([&] { return bus.vc->speed() == 0; }, 15));
    EXPECT_GT(Time::GameTime() - releasedAt, 3);
    EXPECT_LT(Time::GameTime() - releasedAt, 8);
    const Vector3 stopped = bus.position();
    h.Run(2);
    EXPECT_EQ(bus.position(), stopped) << "stays stopped, no creeping";
}

TEST(VehicleTest, BrakeStopsSoonerThanCoastingAndHeldAtAStandstillBacksSlowly) {
    // Passing kSlotCount, one past the last slot, means no pedal at all and gives the coasting
    // time.
    auto stopTime = [](int pedal) {
        Harness h;
        Bus bus;
        h.Frame();
        bus.rb->velocity = {0, 0, 50 / 3.6f};
        bus.rb->drag = 0.3f;
        if (pedal < P::kSlotCount) bus.Hold(static_cast<P::Slot>(pedal), true);
        const double from = Time::GameTime();
        // One frame passes before speed() is first polled, so a reading left over from standing
        // still could not end the wait at once.
        h.Frame();
        // The threshold is 0.5 and not 0 because a brake that stays held starts backing the bus
        // once it has stopped.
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
    // velocity.z shows direction as well as pace: it is negative while backing and passes 1 only
    // when the bus drives forward.
    EXPECT_GT(bus.rb->velocity.z, 1) << "gas stops the backing, then drives on";
}

// Full lock for one second at a steady speed.
TEST(VehicleTest, TurnRateGrowsWithSpeedAndNothingTurnsAStandingBus) {
    // The bus starts at heading 0 and turns for one second, so the heading returned is also the
    // turn rate in degrees per second.
    auto turned = [](float kmh, P::Slot side) {
        Harness h;
        Bus bus;
        bus.rb->drag = 0;
        bus.vc->coastDeceleration = 0;  // hold the speed without a pedal
        h.Frame();
        bus.rb->velocity = {0, 0, kmh / 3.6f};
        bus.Hold(side, true);
        h.Run(1);
        return bus.heading();
    };
    EXPECT_EQ(turned(0, P::Right), 0);
    const float slow = turned(8, P::Right), city = turned(25, P::Right), fast = turned(60, P::Right);
    EXPECT_GT(slow, 3);
    // Between 8 and 25 km/h the rate must grow by more than half. From 25 to 60 it may differ by
    // 15% at most; at an equal rate, 60 / 25 = 2.4 times the speed means a circle 2.4 times as
    // wide.
    EXPECT_GT(city, 1.5f * slow);
    EXPECT_NEAR(fast, city, 0.15f * city) << "the rate levels off; the circle widens";
    EXPECT_NEAR(turned(25, P::Left), -city, 0.01f);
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
    ASSERT_TRUE(h.RunUntil([&] { return bus.heading() >= 90; }, 10));
    bus.Hold(P::Right, false);
    const Vector3 corner = bus.position();
    EXPECT_GT(corner.z, 70);
    EXPECT_LT(corner.z, 110) << "a city corner, not a ring road";
    h.Run(5);
    EXPECT_NEAR(bus.heading(), 90, 2);
    EXPECT_GT(bus.position().x, corner.x + 20);
    EXPECT_NEAR(bus.position().z, corner.z, 1);
}

// Name() uses these values as indexes into its table, so the order here and the order of the
// strings must stay the same.
enum class Hold { Kinematic, FrozenAll, EngineOff, CannotControl };
const char* Name(Hold h) {
    static const char* const names[] = {"Kinematic", "FrozenAll", "EngineOff", "CannotControl"};
    return names[static_cast<int>(h)];
}
// Found by GoogleTest through argument-dependent lookup, so it has to live in the same namespace
// as Hold. Failures then print the name instead of a number.
void PrintTo(Hold h, std::ostream* os) { *os << Name(h); }
class VehicleHeldTest : public ::testing::TestWithParam<Hold> {};

TEST_P(VehicleHeldTest, GasAndSteeringDoNotMoveIt) {
    Harness h;
    Bus bus;
    // The hold is applied before the first frame, so the bus is never driven without it. EngineOff
    // has to undo the StartEngine call in Bus's constructor.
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
// The names become part of the test names, which GoogleTest requires to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Holds, VehicleHeldTest,
                         ::testing::Values(Hold::Kinematic, Hold::FrozenAll, Hold::EngineOff, Hold::CannotControl),
                         [](const auto& info) { return std::string(Name(info.param)); });
