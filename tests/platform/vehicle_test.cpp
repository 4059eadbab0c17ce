#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/present.h"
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

// ---- against solids ----

namespace {

GameObject* Wall(Vector3 at, Vector3 size, float yaw = 0) {
    GameObject* g = GameObject::Create("Wall");
    g->transform().SetPosition(at);
    g->transform().SetEulerAngles({0, yaw, 0});
    auto* box = g->AddComponent<BoxCollider>();
    box->size = size;
    box->center = {0, size.y / 2, 0};
    return g;
}

// 1 if the bus's box reaches more than 5 cm into another box, else 0.
float Overlap(const BoxCollider* bus, const BoxCollider* other) {
    OrientedBox inner = bus->worldBox();
    inner.half = inner.half - Vector3{0.05f, 0.05f, 0.05f};
    return inner.Overlaps(other->worldBox()) ? 1.0f : 0.0f;
}

}  // namespace

struct WallCase {
    const char* name;
    float approach;  // degrees between the bus's way and the wall's face
    bool slides;
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }
class WallTest : public ::testing::TestWithParam<WallCase> {};

// At 30 km/h into a wall across the street 30 m ahead: head on it stops with a bump;
// at a glance it slides along and keeps going. Either way it ends outside the wall
// and backs away from it.
TEST_P(WallTest, HeadOnStopsAGlanceSlidesAndTheBusAlwaysBacksAway) {
    const WallCase& c = GetParam();
    Harness h;
    // The wall's face along x at z = 30, turned so the bus meets it at the approach angle.
    GameObject* wall = Wall({0, 0, 32}, {200, 4, 4}, 90 - c.approach);
    Bus bus;
    std::vector<float> bumps;
    bus.vc->onBump.AddListener([&](float lost) { bumps.push_back(lost); });
    h.Frame();
    bus.rb->velocity = {0, 0, 30 / 3.6f};
    bus.Hold(P::Gas, true);
    h.Frames(2);
    bus.Hold(P::Gas, false);  // it rolls on at about 30
    auto* shell = bus.go->GetComponent<BoxCollider>();
    auto* face = wall->GetComponent<BoxCollider>();
    const Vector3 before = bus.position();
    h.Run(5);
    bus.Hold(P::Gas, true);  // and pushes on
    h.Run(2);
    ASSERT_FALSE(bumps.empty()) << "it met the wall";
    EXPECT_EQ(Overlap(shell, face), 0) << "outside the wall, not in it";
    RaycastHit hit;
    const bool ahead = Physics::Raycast(bus.position() + Vector3{0, 1, 0}, bus.go->transform().forward(), 30, hit,
                                        bus.rb);
    if (c.slides) {
        EXPECT_GT(bus.vc->speed(), 5) << "still going, along the wall";
        EXPECT_LT(bumps[0], 30 / 3.6f * 0.7f) << "a glance costs part of the speed";
        const float along = std::fabs(Vector3::Dot(bus.go->transform().forward(), wall->transform().forward()));
        EXPECT_LT(along, 0.3f) << "turned to the wall's line";
        EXPECT_GT(Vector3::Distance(bus.position(), before), 30);
    } else {
        EXPECT_LT(bus.vc->speed(), 1) << "stopped at the wall";
        EXPECT_GT(bumps[0], 30 / 3.6f * 0.8f) << "the knock costs it its speed";
        EXPECT_EQ(bumps.size(), 1u) << "one knock, not one a step while it pushes";
        std::vector<SoundRequest> shots;
        HostRequests::Get().oneShots.Drain(shots);
        ASSERT_EQ(shots.size(), 1u) << "the host is asked for the knock's sound";
        EXPECT_EQ(shots[0].clip->name(), "Bump");
        ASSERT_TRUE(ahead);
        EXPECT_LT(hit.distance, 6.2f) << "its nose at the wall";
    }
    bus.Hold(P::Gas, false);
    bus.Hold(P::Brake, true);  // stops it, then backs
    ASSERT_TRUE(h.RunUntil([&] { return bus.vc->speed() < 0.5f; }, 10));
    const Vector3 stopped = bus.position();
    h.Run(4);
    EXPECT_LT(Vector3::Dot(bus.position() - stopped, bus.go->transform().forward()), -5) << "it backs away";
    EXPECT_EQ(Overlap(shell, face), 0);
}
INSTANTIATE_TEST_SUITE_P(Angles, WallTest,
                         ::testing::Values(WallCase{"HeadOn", 90, false}, WallCase{"ThirtyDegrees", 30, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A car the game holds (kinematic) and one left to physics: the bus drives into
// each and never through it.
TEST(VehicleTest, TrafficCarsAreSolidToTheBus) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held" : "free");
        Harness h;
        GameObject* car = GameObject::Create("Car");
        car->SetTag("TrafficCar");
        car->transform().SetPosition({0, 0, 25});
        auto* rb = car->AddComponent<Rigidbody>();
        rb->mass = 1200;
        rb->isKinematic = held;
        auto* box = car->AddComponent<BoxCollider>();
        box->center = {0, 0.75f, 0};
        box->size = {1.8f, 1.5f, 4.2f};
        Bus bus;
        h.Frame();
        bus.Hold(P::Gas, true);
        h.Run(12);
        const float nose = bus.position().z + 6, tail = car->transform().position().z - 2.1f;
        EXPECT_LT(nose, tail + 0.1f) << "the bus's nose never passes the car's tail";
        EXPECT_FALSE(bus.go->GetComponent<BoxCollider>()->worldBox().Overlaps(box->worldBox()) &&
                     nose > tail + 0.1f);
        if (held) {
            EXPECT_EQ(car->transform().position(), (Vector3{0, 0, 25})) << "a held car stays put";
            EXPECT_LT(bus.vc->speed(), 1);
        } else {
            EXPECT_GT(car->transform().position().z, 30) << "the heavy bus shoves a free car along";
        }
    }
}
