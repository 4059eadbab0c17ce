/*
 * Holds the physics to worked numbers and exact hook sequences: box overlap, trigger contacts,
 * body motion, solid contacts and rays. Most tests build objects, step them frame by frame through
 * a Harness, then compare poses and velocities or read a shared Log. TriggerLog components append
 * a line per hook to that Log, so one vector comparison checks which hooks ran, how often and in
 * what order; where order is not the point, the log is sorted first. The parameterised suites keep
 * one test body and put the cases in a table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

using Log = std::vector<std::string>;

// Writes "label.Enter(other)" / "label.Exit(other)" for every trigger hook it gets.
class TriggerLog : public Component {
public:
    ENGINE_COMPONENT(TriggerLog)
    TriggerLog(Log* out, std::string label) : out_(out), label_(std::move(label)) {}
    // Optional reactions to a hook. They run after the line is logged, so an entry stands before
    // whatever its reaction causes, and the other object's name is read before a reaction can
    // destroy that object.
    std::function<void(Collider*)> onEnter, onExit;
    void OnTriggerEnter(Collider* other) override {
        out_->push_back(label_ + ".Enter(" + other->gameObject()->name() + ")");
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider* other) override {
        out_->push_back(label_ + ".Exit(" + other->gameObject()->name() + ")");
        if (onExit) onExit(other);
    }

private:
    // Borrowed from the test. Several components write to the same Log, which is what gives one
    // order across objects.
    Log* out_;
    std::string label_;
};

// None leaves the collider static; Dynamic is moved by velocity and forces; Kinematic is moved by
// the test.
enum class Body { None, Dynamic, Kinematic };

// `at` is a world position even when a parent is given, and `size` is the full edge length.
// Gravity is off for its bodies, so they stay at their height unless a test moves them.
GameObject* Box(const std::string& name, Vector3 at, Vector3 size, bool trigger, Body body,
                GameObject* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform().SetPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    box->isTrigger = trigger;
    if (body != Body::None) {
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = body == Body::Kinematic;
        rb->useGravity = false;
    }
    return go;
}

// Takes half extents, unlike Box above, which takes full sizes.
OrientedBox Obb(Vector3 c, Vector3 eulerDeg, Vector3 half) { return OrientedBox::From(c, Quaternion::Euler(eulerDeg), half); }

}  // namespace

// ---- box overlap ----

struct OverlapCase {
    const char* name;
    OrientedBox a, b;
    bool overlap;
};
// GoogleTest finds this by argument type and prints the case's name in place of the raw bytes of
// the struct. It has to stay in the namespace of the type it prints.
void PrintTo(const OverlapCase& c, std::ostream* os) { *os << c.name; }
class BoxOverlapTest : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(BoxOverlapTest, SeparatingAxesDecide) {
    const OverlapCase& c = GetParam();
    EXPECT_EQ(c.a.Overlaps(c.b), c.overlap);
    // The axes are taken from both boxes, so swapping them must not change the answer.
    EXPECT_EQ(c.b.Overlaps(c.a), c.overlap) << "symmetric";
}
// Used as half extents, so it stands for a cube with edges of 2.
const Vector3 kUnit{1, 1, 1};
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxOverlapTest,
    ::testing::Values(
        OverlapCase{"AlignedOverlap", Obb({0, 0, 0}, {}, kUnit), Obb({1.5f, 0, 0}, {}, kUnit), true},
        OverlapCase{"AlignedTouching", Obb({0, 0, 0}, {}, kUnit), Obb({2, 0, 0}, {}, kUnit), true},
        OverlapCase{"AlignedGap", Obb({0, 0, 0}, {}, kUnit), Obb({2.05f, 0, 0}, {}, kUnit), false},
        // A box turned 45 degrees next to a corner: the bounds meet, the boxes do not.
        OverlapCase{"TurnedCornerGap", Obb({0, 0, 0}, {}, kUnit), Obb({2.2f, 0, 2.2f}, {0, 45, 0}, kUnit), false},
        OverlapCase{"TurnedCornerIn", Obb({0, 0, 0}, {}, kUnit), Obb({1.6f, 0, 1.6f}, {0, 45, 0}, kUnit), true},
        // Two ridges crossing: only the cross of their edges separates them.
        OverlapCase{"CrossedRidgesGap", Obb({0, 0, 0}, {0, 0, 45}, kUnit), Obb({0, 2.9f, 0}, {45, 0, 0}, kUnit),
                    false},
        OverlapCase{"CrossedRidgesIn", Obb({0, 0, 0}, {0, 0, 45}, kUnit), Obb({0, 2.7f, 0}, {45, 0, 0}, kUnit),
                    true},
        OverlapCase{"Inside", Obb({0, 0, 0}, {10, 20, 30}, {5, 5, 5}), Obb({0.5f, 0, 0}, {0, 70, 0}, {0.1f, 0.1f, 0.1f}),
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BoxColliderTest, WorldBoxFollowsTheObjectItsParentAndTheirScale) {
    Harness h;
    auto* parent = GameObject::Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    auto* child = GameObject::Create("child", parent);
    child->transform().SetLocalPosition({0, 0, 1});
    child->transform().SetLocalRotation(Quaternion::Euler(0, 90, 0));
    auto* box = child->AddComponent<BoxCollider>();
    box->center = {0, 0.5f, 0};
    box->size = {1, 1, 4};
    // Read without running a frame, so the box has to come from the transforms as they stand now.
    const Bounds b = box->bounds();
    // The child's z of 1 doubles to 2 under its parent's scale and the box's y of 0.5 doubles to
    // 1, while x stays the parent's 10. The half length of 2 doubles to 4.
    EXPECT_NEAR(b.center.x, 10, 1e-4);
    EXPECT_NEAR(b.center.y, 1, 1e-4);
    EXPECT_NEAR(b.center.z, 2, 1e-4);
    EXPECT_NEAR(b.extents.x, 4, 1e-4) << "the long side turned onto x and doubled";
    EXPECT_NEAR(b.extents.y, 1, 1e-4);
    EXPECT_NEAR(b.extents.z, 1, 1e-4);
}

// ---- triggers ----

// A body crosses a static trigger volume over many frames, moved in one of several ways.
enum class Mover { Velocity, KinematicMovePosition, KinematicTransform, ColliderOnChild };
// Indexed by the enumerator's value, so the array must keep the order of Mover. The strings also
// become test name suffixes, which GoogleTest wants unique and made of letters, digits or
// underscores.
const char* Name(Mover m) {
    static const char* const names[] = {"Velocity", "KinematicMovePosition", "KinematicTransform", "ColliderOnChild"};
    return names[static_cast<int>(m)];
}
void PrintTo(Mover m, std::ostream* os) { *os << Name(m); }
class TriggerCrossingTest : public ::testing::TestWithParam<Mover> {};

// The four ways of moving share one speed and one path, so the same frames and positions are
// expected of them all.
TEST_P(TriggerCrossingTest, OneEnterAndOneExitForEachSide) {
    const Mover how = GetParam();
    Harness h;
    Log log;
    GameObject* zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, true, Body::None);
    zone->AddComponent<TriggerLog>(&log, "zone")->onEnter = [](Collider* other) {
        EXPECT_TRUE(other->CompareTag("Player")) << "a child collider carries its own tag";
    };

    const bool onChild = how == Mover::ColliderOnChild;
    GameObject* bus = onChild ? GameObject::Create("Bus") : Box("Bus", {}, {1, 1, 1}, false, Body::Dynamic);
    if (onChild) {
        // Here the body sits on the bus and the only solid collider on its child. Both objects
        // carry a log, because a contact of the door is reported to the door and to the body's
        // object as well.
        bus->AddComponent<Rigidbody>()->useGravity = false;
        // Made while the bus is still at the origin, so the door has no offset from it and travels
        // along when the bus moves to x = -10.
        GameObject* door = Box("Door", {}, {1, 1, 1}, false, Body::None, bus);
        door->AddComponent<TriggerLog>(&log, "door");
    }
    bus->transform().SetPosition({-10, 0, 0});
    bus->AddComponent<TriggerLog>(&log, "bus");
    (onChild ? bus->transform().GetChild(0)->gameObject() : bus)->SetTag("Player");
    auto* rb = bus->GetComponent<Rigidbody>();
    rb->isKinematic = how == Mover::KinematicMovePosition || how == Mover::KinematicTransform;
    rb->velocity = {5, 0, 0};  // ignored while kinematic
    h.Frame();

    const std::string other = onChild ? "Door" : "Bus";
    // The order is part of the check: the zone hears first, then the object with the collider,
    // then the body's object if that is a different one.
    Log expectEnter{"zone.Enter(" + other + ")", "bus.Enter(Zone)"};
    Log expectExit{"zone.Exit(" + other + ")", "bus.Exit(Zone)"};
    if (onChild) {
        expectEnter = {"zone.Enter(Door)", "door.Enter(Zone)", "bus.Enter(Zone)"};
        expectExit = {"zone.Exit(Door)", "door.Exit(Zone)", "bus.Exit(Zone)"};
    }
    // 4 s at 5 m/s: in at x = -2.5, out at x = 2.5.
    int enteredAt = -1, exitedAt = -1;
    // At 60 frames a second the bus covers about 20 m, from x = -10 to 10, and so ends well clear
    // of the zone.
    for (int f = 0; f < 240; ++f) {
        const float x = bus->transform().position().x;
        // A step of 5 / 60, about 0.083 m, gives the kinematic movers the speed the velocity gives
        // the dynamic ones.
        if (how == Mover::KinematicMovePosition) rb->MovePosition({x + 5.0f / 60, 0, 0});
        if (how == Mover::KinematicTransform) bus->transform().SetPosition({x + 5.0f / 60, 0, 0});
        const size_t before = log.size();
        h.Frame();
        // A frame that logged nothing is passed over. The first frame with entries must be the
        // enter, and a later one is taken as the exit.
        if (log.size() == before) continue;
        if (enteredAt < 0) {
            enteredAt = f;
            EXPECT_EQ(log, expectEnter);
            // The zone reaches 2 and the bus 0.5 from their centres, so contact begins 2.5 apart.
            // The tolerance is a little over one frame's travel.
            EXPECT_NEAR(bus->transform().position().x, -2.5f, 0.1f);
        } else {
            exitedAt = f;
            EXPECT_NEAR(bus->transform().position().x, 2.5f, 0.1f);
        }
    }
    ASSERT_GE(enteredAt, 0);
    ASSERT_GT(exitedAt, enteredAt);
    // Everything after the enter lines has to equal the exit lines, so a repeated or late hook
    // shows up here. The assertions above make sure an enter was logged before the offset is used.
    Log exits(log.begin() + static_cast<long>(expectEnter.size()), log.end());
    EXPECT_EQ(exits, expectExit) << "nothing between enter and exit, nothing after";
    EXPECT_EQ(Physics::TriggerPairCount(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Movers, TriggerCrossingTest,
                         ::testing::Values(Mover::Velocity, Mover::KinematicMovePosition, Mover::KinematicTransform,
                                           Mover::ColliderOnChild),
                         [](const auto& info) { return std::string(Name(info.param)); });

// Four objects make six pairs. The two static ones have no body between them and the two solids
// have no trigger; the other four pairs send a hook to each side, eight lines in all.
TEST(TriggerTest, PairsNeedATriggerAndABody) {
    Harness h;
    Log log;
    // Overlapping at the origin: each pair of the four objects.
    Box("StaticSolid", {}, {1, 1, 1}, false, Body::None)->AddComponent<TriggerLog>(&log, "ss");
    Box("StaticTrigger", {}, {1, 1, 1}, true, Body::None)->AddComponent<TriggerLog>(&log, "st");
    Box("BodySolid", {}, {1, 1, 1}, false, Body::Kinematic)->AddComponent<TriggerLog>(&log, "bs");
    Box("BodyTrigger", {}, {1, 1, 1}, true, Body::Kinematic)->AddComponent<TriggerLog>(&log, "bt");
    // Three frames of lasting contact, yet one enter for each side: staying inside must not log
    // again.
    h.Frames(3);
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"bs.Enter(BodyTrigger)", "bs.Enter(StaticTrigger)", "bt.Enter(BodySolid)",
                        "bt.Enter(StaticSolid)", "bt.Enter(StaticTrigger)", "ss.Enter(BodyTrigger)",
                        "st.Enter(BodySolid)", "st.Enter(BodyTrigger)"}))
        << "no pair of two solids, and none without a body";
}

// A hook hides or destroys its partner (or its own object) in the middle of dispatch.
enum class Victim { DestroyPartner, HidePartner, DestroySelf, DisablePartnerCollider };
// The array follows the order of Victim, as with Mover above.
const char* Name(Victim v) {
    static const char* const names[] = {"DestroyPartner", "HidePartner", "DestroySelf", "DisablePartnerCollider"};
    return names[static_cast<int>(v)];
}
void PrintTo(Victim v, std::ostream* os) { *os << Name(v); }
class TriggerHookTest : public ::testing::TestWithParam<Victim> {};

TEST_P(TriggerHookTest, ChangesDuringDispatchAreSafeAndLeaveNoStrayHooks) {
    const Victim what = GetParam();
    Harness h;
    Log log;
    // Two volumes overlap the bus; the first to meet it acts, the second must still be safe.
    GameObject* a = Box("A", {0, 0, 0}, {4, 4, 4}, true, Body::None);
    GameObject* b = Box("B", {0, 0, 1}, {4, 4, 4}, true, Body::None);
    auto* logA = a->AddComponent<TriggerLog>(&log, "a");
    b->AddComponent<TriggerLog>(&log, "b");
    GameObject* bus = Box("Bus", {0, 0, 0}, {1, 1, 1}, false, Body::Kinematic);
    bus->AddComponent<TriggerLog>(&log, "bus");
    // Set on A alone, which is the first to be told of the bus. It acts between A's half of the
    // enter and the bus's half, the moment when the pair is only partly reported.
    logA->onEnter = [&](Collider* other) {
        GameObject* partner = other->gameObject();
        switch (what) {
            case Victim::DestroyPartner: Destroy(partner); break;
            case Victim::HidePartner: partner->SetActive(false); break;
            case Victim::DestroySelf:
                Destroy(a);
                // Created in the middle of dispatch and overlapping the bus at once, to show that
                // a new volume waits for the next frame and does not join the current one.
                Box("Spawned", {0, 0, 0}, {4, 4, 4}, true, Body::None)->AddComponent<TriggerLog>(&log, "spawned");
                break;
            case Victim::DisablePartnerCollider: other->SetEnabled(false); break;
        }
    };
    h.Frame();
    switch (what) {
        case Victim::DestroyPartner:
        case Victim::HidePartner:
        case Victim::DisablePartnerCollider:
            // The bus never got its half of A's enter, and B's contact never began.
            EXPECT_EQ(log, (Log{"a.Enter(Bus)"}));
            break;
        case Victim::DestroySelf:
            // A is gone before the bus is told about it, so bus.Enter(A) is missing, while B's
            // contact goes through whole.
            EXPECT_EQ(log, (Log{"a.Enter(Bus)", "b.Enter(Bus)", "bus.Enter(B)"}));
            break;
    }
    log.clear();
    h.Frames(3);
    switch (what) {
        case Victim::DestroyPartner:
            // Contrast with the hidden and disabled partner below: there the other collider still
            // exists and A is told of the exit.
            EXPECT_TRUE(log.empty()) << "a destroyed partner ends its pairs silently";
            EXPECT_EQ(Physics::TriggerPairCount(), 0u);
            break;
        case Victim::HidePartner:
        case Victim::DisablePartnerCollider:
            // The hidden bus's components hear nothing; A, which saw the enter, sees the exit.
            EXPECT_EQ(log, (Log{"a.Exit(Bus)"}));
            EXPECT_EQ(Physics::TriggerPairCount(), 0u);
            break;
        case Victim::DestroySelf:
            EXPECT_EQ(log, (Log{"bus.Enter(Spawned)", "spawned.Enter(Bus)"})) << "a new volume meets it next frame";
            // The bus with B, kept from before, and the bus with Spawned.
            EXPECT_EQ(Physics::TriggerPairCount(), 2u);
            break;
    }
    if (what == Victim::HidePartner) {
        log.clear();
        // Without this the hook would hide the bus again as soon as it is shown.
        logA->onEnter = nullptr;
        bus->SetActive(true);
        h.Frame();
        // Two pairs begin in the same frame and their order is not what is tested here.
        std::sort(log.begin(), log.end());
        EXPECT_EQ(log, (Log{"a.Enter(Bus)", "b.Enter(Bus)", "bus.Enter(A)", "bus.Enter(B)"}))
            << "shown again inside: new contacts";
    }
}
INSTANTIATE_TEST_SUITE_P(Victims, TriggerHookTest,
                         ::testing::Values(Victim::DestroyPartner, Victim::HidePartner, Victim::DestroySelf,
                                           Victim::DisablePartnerCollider),
                         [](const auto& info) { return std::string(Name(info.param)); });

TEST(TriggerTest, ExitHookMayDestroyBothSides) {
    Harness h;
    Log log;
    GameObject* zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, true, Body::None);
    auto* zoneLog = zone->AddComponent<TriggerLog>(&log, "zone");
    GameObject* bus = Box("Bus", {0, 0, 0}, {1, 1, 1}, false, Body::Kinematic);
    bus->AddComponent<TriggerLog>(&log, "bus");
    // The zone is told of the exit first and destroys both objects, its own included, so the bus
    // must not get its half: bus.Exit(Zone) is absent from the expected log.
    zoneLog->onExit = [&](Collider* other) {
        Destroy(other->gameObject());
        Destroy(zone);
    };
    h.Frame();
    // Far outside the zone in one move. The extra frames would bring out any hook sent to a
    // destroyed object.
    bus->GetComponent<Rigidbody>()->MovePosition({10, 0, 0});
    h.Frames(3);
    EXPECT_EQ(log, (Log{"zone.Enter(Bus)", "bus.Enter(Zone)", "zone.Exit(Bus)"}));
}

// ---- bodies ----

TEST(RigidbodyTest, NoStepsWhileTheTimeScaleIsZero) {
    Harness h;
    Log log;
    // The zone spans x from 2 to 4 and the body reaches 0.5 from its centre, so they touch while
    // it is between 1.5 and 4.5. At 5 m/s that is from 0.3 to 0.9 s, and the single second run
    // below holds both the enter and the exit.
    Box("Zone", {3, 0, 0}, {2, 2, 2}, true, Body::None)->AddComponent<TriggerLog>(&log, "zone");
    GameObject* go = Box("Body", {0, 0, 0}, {1, 1, 1}, false, Body::Dynamic);
    auto* rb = go->GetComponent<Rigidbody>();
    rb->velocity = {5, 0, 0};
    Time::SetTimeScale(0);
    h.Run(2);
    EXPECT_EQ(Time::FixedStepCount(), 0u);
    // Compared exactly: with no steps taken, the velocity must not have moved the body at all.
    EXPECT_EQ(go->transform().position(), (Vector3{0, 0, 0}));
    EXPECT_TRUE(log.empty());
    Time::SetTimeScale(1);
    h.Run(1);
    EXPECT_NEAR(go->transform().position().x, 5, 0.1f);
    EXPECT_EQ(log, (Log{"zone.Enter(Body)", "zone.Exit(Body)"}));
}

struct ConstraintCase {
    const char* name;
    RigidbodyConstraints constraints;
    // What should still change: the position along each axis, and the rotation about y.
    bool movesX, movesY, movesZ, turns;
};
void PrintTo(const ConstraintCase& c, std::ostream* os) { *os << c.name; }
class ConstraintTest : public ::testing::TestWithParam<ConstraintCase> {};

TEST_P(ConstraintTest, FrozenAxesKeepTheirPoseAndHaveNoVelocity) {
    const ConstraintCase& c = GetParam();
    Harness h;
    GameObject* go = GameObject::Create("Body");
    go->transform().SetPosition({0, 5, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->constraints = c.constraints;
    h.Frame();
    rb->velocity = {2, 1, 3};
    rb->angularVelocity = {0, 90, 0};
    // Pushes on all three axes on top of the velocities set above, so a frozen axis has to resist
    // both ways of being moved.
    rb->AddForce({10, 10, 10}, ForceMode::VelocityChange);
    h.Run(1);
    const Vector3 p = go->transform().position();
    // Exact comparisons with the starting pose, so a frozen axis may not drift even slightly. The
    // velocities below must likewise be exactly zero where frozen, not just without effect.
    EXPECT_EQ(p.x != 0, c.movesX);
    EXPECT_EQ(p.y != 5, c.movesY);
    EXPECT_EQ(p.z != 0, c.movesZ);
    EXPECT_EQ(Quaternion::Angle(go->transform().rotation(), Quaternion::Identity()) > 1, c.turns);
    EXPECT_EQ(rb->velocity.x != 0, c.movesX);
    EXPECT_EQ(rb->velocity.y != 0, c.movesY);
    EXPECT_EQ(rb->velocity.z != 0, c.movesZ);
    EXPECT_EQ(rb->angularVelocity.y != 0, c.turns);
}
using RC = RigidbodyConstraints;
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstraintTest,
    ::testing::Values(ConstraintCase{"None", RC::None, true, true, true, true},
                      ConstraintCase{"PositionX", RC::FreezePositionX, false, true, true, true},
                      ConstraintCase{"PositionYAndRotationY", RC::FreezePositionY | RC::FreezeRotationY, true, false,
                                     true, false},
                      ConstraintCase{"Position", RC::FreezePosition, false, false, false, true},
                      ConstraintCase{"RotationOnly", RC::FreezeRotation, true, true, true, false},
                      ConstraintCase{"All", RC::FreezeAll, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RigidbodyTest, DragSlowsAndMoreDragSlowsMore) {
    Harness h;
    const float drags[] = {0, 0.3f, 2};
    std::vector<Rigidbody*> bodies;
    for (float d : drags) {
        auto* rb = GameObject::Create("Body")->AddComponent<Rigidbody>();
        rb->useGravity = false;
        rb->drag = d;
        rb->velocity = {10, 0, 0};
        bodies.push_back(rb);
    }
    h.Run(1);
    EXPECT_FLOAT_EQ(bodies[0]->velocity.x, 10);
    // Drag d leaves exp(-d) of the speed after one second: about 7.41 of 10 for 0.3 and 1.35 for
    // 2. The tolerances leave room for damping applied in steps.
    EXPECT_NEAR(bodies[1]->velocity.x, 10 * std::exp(-0.3f), 0.05f);
    EXPECT_NEAR(bodies[2]->velocity.x, 10 * std::exp(-2.0f), 0.1f);
}

struct ForceCase {
    const char* name;
    ForceMode mode;
    bool everyStep;
    float expect;  // velocity after 1 s, from a push of 6 on a body of mass 2
};
void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }
class ForceModeTest : public ::testing::TestWithParam<ForceCase> {};

// Mass 2 halves a Force or an Impulse but leaves the other two modes alone. The lasting modes are
// pushed for 60 frames, one second: 6 / 2 * 1 = 3 for Force and 6 * 1 = 6 for Acceleration. The
// sudden ones are pushed once: 6 / 2 = 3 for Impulse and 6 for VelocityChange.
TEST_P(ForceModeTest, MassAndDurationCountAsTheModeSays) {
    const ForceCase& c = GetParam();
    Harness h;
    auto* rb = GameObject::Create("Body")->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->mass = 2;
    h.Frame();
    for (int f = 0; f < 60; ++f) {
        if (c.everyStep || f == 0) rb->AddForce({6, 0, 0}, c.mode);
        h.Frame();
    }
    EXPECT_NEAR(rb->velocity.x, c.expect, 0.02f);
}
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, true, 3},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, true, 6},
                                           ForceCase{"Impulse", ForceMode::Impulse, false, 3},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, false, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RigidbodyTest, DynamicBodiesFallToTheGroundKinematicOnesStay) {
    Harness h;
    auto make = [](const char* name, float x, Vector3 euler, bool kinematic) {
        GameObject* go = GameObject::Create(name);
        go->transform().SetPosition({x, 6, 0});
        go->transform().SetEulerAngles(euler);
        auto* box = go->AddComponent<BoxCollider>();
        // Raised by half its height of 2, so the box's underside is at the object's origin and an
        // upright body at rest has y = 0.
        box->center = {0, 1, 0};
        box->size = {2, 2, 4};
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        // Given to the kinematic body too, which must ignore it.
        rb->velocity = {0, -1, 0};
        return go;
    };
    GameObject* upright = make("Upright", 0, {}, false);
    GameObject* tilted = make("OnItsSide", 10, {0, 0, 90}, false);
    GameObject* held = make("Held", 20, {}, true);
    auto* bare = GameObject::Create("NoCollider")->AddComponent<Rigidbody>();
    // With no box to rest on the ground, the body's own origin is what stops at y = 0.
    bare->transform().SetPosition({30, 3, 0});
    h.Run(3);
    EXPECT_NEAR(upright->GetComponent<BoxCollider>()->bounds().min().y, 0, 1e-4);
    EXPECT_NEAR(upright->transform().position().y, 0, 1e-4);
    // Checked by its bounds, not its position: rolled by 90 degrees the box reaches 1 below the
    // origin, so the object comes to rest with its origin above the ground.
    EXPECT_NEAR(tilted->GetComponent<BoxCollider>()->bounds().min().y, 0, 1e-4);
    EXPECT_EQ(upright->GetComponent<Rigidbody>()->velocity.y, 0) << "at rest, not sinking";
    EXPECT_NEAR(bare->transform().position().y, 0, 1e-4);
    EXPECT_EQ(held->transform().position(), (Vector3{20, 6, 0}));
    held->GetComponent<Rigidbody>()->MovePosition({1, 2, 3});
    held->GetComponent<Rigidbody>()->MoveRotation(Quaternion::Euler(0, 30, 0));
    h.Frame();
    // Exact, because a kinematic move is carried out in full in the next frame, height included,
    // with no ground or gravity acting on it.
    EXPECT_EQ(held->transform().position(), (Vector3{1, 2, 3}));
    EXPECT_NEAR(held->transform().eulerAngles().y, 30, 1e-3);
}

// ---- solids ----

TEST(SolidTest, ABodyDrivenIntoAWallStopsAtIt) {
    Harness h;
    Box("Wall", {10, 0, 0}, {1, 4, 20}, false, Body::None);
    // The wall's near face is at 10 - 0.5 = 9.5 and the car reaches 1 ahead of its centre, so it
    // has to stop at x = 8.5.
    GameObject* car = Box("Car", {0, 0, 0}, {2, 1, 4}, false, Body::Dynamic);
    auto* rb = car->GetComponent<Rigidbody>();
    h.Frame();
    // At 20 m/s² the car arrives in a little under a second, and the remaining two or so press it
    // against the wall.
    for (int f = 0; f < 180; ++f) {
        rb->AddForce({20, 0, 0}, ForceMode::Acceleration);  // keeps pushing
        h.Frame();
    }
    EXPECT_NEAR(car->transform().position().x, 8.5f, 0.05f) << "its face on the wall's";
    EXPECT_NEAR(rb->velocity.x, 0, 1e-4) << "the push into the wall is taken away";
    EXPECT_NEAR(car->transform().position().z, 0, 1e-4);
}

// A still wall the world has seen, then changed in one way or another: a body pushed
// at it stops at the wall as it is now, or drives on where there is no wall any more.
struct WallChange {
    const char* name;
    // Gets the parent as well as the wall, so that a case can change the wall without touching it
    // directly.
    std::function<void(GameObject* wall, GameObject* parent)> change;
    float stopsAt;  // the body's centre; 0: it drives past where the wall was
};
void PrintTo(const WallChange& c, std::ostream* os) { *os << c.name; }
class ChangedWallTest : public ::testing::TestWithParam<WallChange> {};

TEST_P(ChangedWallTest, ABodyMeetsTheWallAsItIsNow) {
    Harness h;
    GameObject* parent = GameObject::Create("Block");
    GameObject* wall = Box("Wall", {10, 0, 0}, {1, 4, 20}, false, Body::None, parent);
    GameObject* car = Box("Car", {0, 0, 0}, {2, 1, 4}, false, Body::Dynamic);
    auto* rb = car->GetComponent<Rigidbody>();
    h.Frames(3);  // the wall is in the world and a few steps old
    GetParam().change(wall, parent);
    for (int f = 0; f < 180; ++f) {
        rb->AddForce({20, 0, 0}, ForceMode::Acceleration);
        h.Frame();
    }
    const float x = car->transform().position().x;
    // Zero marks the cases with no wall left. Three seconds at 20 m/s² would carry the body about
    // 90 m, so passing 30 shows that neither the old nor the new place stopped it.
    if (GetParam().stopsAt > 0)
        EXPECT_NEAR(x, GetParam().stopsAt, 0.05f);
    else
        EXPECT_GT(x, 30) << "nothing solid left on its way";
}
// The body stops 1 short of the near face. A wall moved to x = 20 has it at 19.5, giving 18.5, and
// moving the parent by 10 carries the wall to the same place. A thickness of 5 puts the face at 10
// - 2.5 = 7.5, giving 6.5.
INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedWallTest,
    ::testing::Values(WallChange{"Unchanged", [](GameObject*, GameObject*) {}, 8.5f},
                      WallChange{"MovedItself", [](GameObject* w, GameObject*) { w->transform().SetPosition({20, 0, 0}); },
                                 18.5f},
                      WallChange{"MovedWithItsParent",
                                 [](GameObject*, GameObject* p) { p->transform().SetPosition({10, 0, 0}); }, 18.5f},
                      WallChange{"MadeThicker",
                                 [](GameObject* w, GameObject*) { w->GetComponent<BoxCollider>()->size = {5, 4, 20}; },
                                 6.5f},
                      WallChange{"MadeATrigger",
                                 [](GameObject* w, GameObject*) { w->GetComponent<BoxCollider>()->isTrigger = true; }, 0},
                      WallChange{"Hidden", [](GameObject* w, GameObject*) { w->SetActive(false); }, 0},
                      WallChange{"Destroyed", [](GameObject* w, GameObject*) { Destroy(w); }, 0},
                      WallChange{"ItsParentDestroyed", [](GameObject*, GameObject* p) { Destroy(p); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SolidTest, BodiesMeetingHeadOnDoNotPassThrough) {
    Harness h;
    GameObject* light = Box("Light", {-5, 0, 0}, {2, 1, 2}, false, Body::Dynamic);
    // Half a metre to the side, so the boxes meet off centre but still overlap along z for 1.5 of
    // their 2 m width.
    GameObject* heavy = Box("Heavy", {5, 0, 0.5f}, {2, 1, 2}, false, Body::Dynamic);
    auto* rl = light->GetComponent<Rigidbody>();
    auto* rh = heavy->GetComponent<Rigidbody>();
    rl->mass = 1;
    rh->mass = 9;
    rl->velocity = {10, 0, 0};
    rh->velocity = {-10, 0, 0};
    h.Run(3);
    // Each box reaches 1 from its centre along x, so 2 is the distance with their faces touching.
    EXPECT_GE(heavy->transform().position().x - light->transform().position().x, 2 - 1e-3f)
        << "still side by side, not one through the other";
    // Momentum of 80 to the left kept and shared by both, as in a crash that does not
    // bounce: a bounce would part them at up to 20 m/s. Met off centre, they turn a little.
    EXPECT_NEAR(rl->velocity.x * 1 + rh->velocity.x * 9, -80, 0.05f);
    // The momentum is 1 * 10 - 9 * 10 = -80, shared by a mass of 10 as a speed of -8. The light
    // body gets the wider tolerance because, with momentum kept, a change of 0.1 in the heavy one
    // is matched by 0.9 here.
    EXPECT_NEAR(rl->velocity.x, -8, 1);
    EXPECT_NEAR(rh->velocity.x, -8, 0.1f);
}

TEST(RaycastTest, MeetsTheNearestSolidFaceAndSkipsTriggersAndTheIgnoredBody) {
    Harness h;
    Box("Far", {0, 1, 20}, {4, 2, 2}, false, Body::None);
    Box("Near", {0, 1, 10}, {4, 2, 2}, false, Body::None);
    Box("Zone", {0, 1, 5}, {4, 2, 2}, true, Body::None);
    GameObject* self = Box("Self", {0, 1, 0}, {2, 2, 2}, false, Body::Kinematic);
    // Turned 45 degrees about y: the ray meets its corner edge first.
    Box("Turned", {10, 1, 0}, {2, 2, 2}, false, Body::None)->transform().SetRotation(Quaternion::Euler(0, 45, 0));
    h.Run(0.1);
    // The rays from the origin start inside Self, which would otherwise be met at once.
    const auto* ignore = self->GetComponent<Rigidbody>();
    struct Case {
        Vector3 from, dir;
        // Measured in metres along the ray whatever the length of dir. Near's face is at z = 9, so
        // a reach of 8.5 falls just short of it.
        float reach;
        const char* hit;  // null: nothing within reach
        float distance;
        // Left at zero where no direction is checked, as for Turned: the ray meets the edge
        // between two faces, 10 - 1.414 along x, and either face could give the normal.
        Vector3 normal;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, 30, "Near", 9, {0, 0, -1}},
        {{0, 1, 0}, {0, 0, 3}, 30, "Near", 9, {0, 0, -1}},  // any length of direction
        {{0, 1, 0}, {0, 0, 1}, 8.5f, nullptr, 0, {}},
        {{0, 1, 30}, {0, 0, -1}, 30, "Far", 9, {0, 0, 1}},
        {{0, 3.5f, 0}, {0, 0, 1}, 30, nullptr, 0, {}},  // over the roofs
        {{0, 1, 0}, {1, 0, 0}, 30, "Turned", 10 - std::sqrt(2.0f), {}},
        {{0, 1, 10}, {0, 0, 1}, 30, "Near", 0, {0, 0, -1}},  // from inside
    };
    for (const auto& c : cases) {
        RaycastHit hit;
        const bool found = Physics::Raycast(c.from, c.dir, c.reach, hit, ignore);
        // Stops the test on a mismatch, so the name of a missing hit is not compared below.
        ASSERT_EQ(found, c.hit != nullptr) << c.from.z << " " << c.dir.x;
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject()->name(), c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        if (c.normal.SqrMagnitude() > 0) {
            EXPECT_NEAR(Vector3::Distance(hit.normal, c.normal), 0, 1e-4f);
        }
    }
    RaycastHit hit;
    // Called without an ignored body, starting outside Self, whose near face is at z = -1.
    EXPECT_TRUE(Physics::Raycast({0, 1, -5}, {0, 0, 1}, 30, hit)) << "the ignored body is solid to others";
    EXPECT_EQ(hit.collider->gameObject()->name(), "Self");
}
