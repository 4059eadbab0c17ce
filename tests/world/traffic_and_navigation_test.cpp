/*
 * Checks that a release zone unfreezes traffic cars only as they leave it, and that a navigation
 * agent is sent once to its target's starting place. The zone tests step frames so that physics
 * registers an overlap, teleport the object out, step again and read isKinematic. The navigation
 * tests set the manager's references before the first frame, because its Start reads them just
 * once.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/nav.h"
#include "platform/physics.h"
#include "tests/support/harness.h"
#include "world/NavmeshManager.h"
#include "world/TrafficAICollision.h"

using namespace engine;
using testing_support::Harness;

namespace {

// A release zone at the origin, and a car laid out as the city's traffic is: the
// body on the car, the "TrafficCar" tag on the zone it carries.
struct ZoneFixture {
    // Declared first, so the harness exists before the constructor body creates any objects.
    Harness h;
    GameObject* zone = nullptr;

    ZoneFixture() {
        zone = GameObject::Create("ReleaseZone");
        auto* box = zone->AddComponent<BoxCollider>();
        box->isTrigger = true;
        box->size = {12, 4, 12};
        zone->AddComponent<TrafficAICollision>();
    }
    // Returns the body, through which a test both moves the car and reads whether it is held.
    static Rigidbody* Car(const std::string& tag, Vector3 at, bool kinematic) {
        GameObject* car = GameObject::Create("Car");
        car->transform().SetPosition(at);
        auto* rb = car->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        // Without gravity a car that is not kinematic stays at its height instead of falling out
        // of the zone while frames pass.
        rb->useGravity = false;
        car->AddComponent<BoxCollider>()->size = {1.8f, 1.5f, 4.2f};
        // The tag goes on this child only, so the exit of the car's own collider is ignored and
        // the release has to go from the child's collider to the parent's body.
        GameObject* tagged = GameObject::Create("Zone", car);
        tagged->SetTag(tag);
        auto* z = tagged->AddComponent<BoxCollider>();
        z->isTrigger = true;
        z->size = {2.6f, 2, 6};
        return rb;
    }
};

}  // namespace

class ReleaseZoneTest : public ::testing::TestWithParam<bool> {};

// Whatever state the car had, leaving hands it back to physics; entering and
// standing in the zone leave it as it was.
TEST_P(ReleaseZoneTest, LeavingReleasesEnteringAndStayingChangeNothing) {
    const bool kinematic = GetParam();
    ZoneFixture f;
    Rigidbody* car = ZoneFixture::Car("TrafficCar", {0, 0, 30}, kinematic);
    // One frame outside first: at z 30 the car's zone starts at 27, well past the release zone's
    // edge at 6.
    f.h.Frame();
    car->transform().SetPosition({0, 0, 1});  // in
    f.h.Frames(30);
    // Without this overlap there would be no exit, and the Driving case would pass without testing
    // anything.
    ASSERT_EQ(Physics::TriggerPairCount(), 2u) << "the car's body and its zone are both in";
    EXPECT_EQ(car->isKinematic, kinematic);
    car->transform().SetPosition({0, 0, 40});  // out
    f.h.Frame();
    EXPECT_FALSE(car->isKinematic);
}
INSTANTIATE_TEST_SUITE_P(Cars, ReleaseZoneTest, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Held" : "Driving"); });

TEST(ReleaseZoneTest, AnUntaggedCarLeavingIsNotTouched) {
    ZoneFixture f;
    // Starts inside and held, so a release that ignored the tag would show as false.
    Rigidbody* car = ZoneFixture::Car("Untagged", {0, 0, 1}, true);
    f.h.Frames(2);
    car->transform().SetPosition({0, 0, 40});
    f.h.Frame();
    EXPECT_TRUE(car->isKinematic);
}

TEST(ReleaseZoneTest, ATaggedObjectWithoutABodyDoesNothing) {
    ZoneFixture f;
    auto* zoneBody = f.zone->AddComponent<Rigidbody>();  // so that a bodiless object meets the zone at all
    // Held, so that releasing the wrong body would be visible.
    zoneBody->isKinematic = true;
    GameObject* sign = GameObject::Create("Sign");
    sign->SetTag("TrafficCar");
    sign->transform().SetPosition({0, 0, 1});
    sign->AddComponent<BoxCollider>();
    f.h.Frames(2);
    // One pair, not two, because the sign has a single collider.
    ASSERT_EQ(Physics::TriggerPairCount(), 1u);
    sign->transform().SetPosition({0, 0, 40});
    f.h.Frame();
    EXPECT_EQ(Physics::TriggerPairCount(), 0u);
    EXPECT_TRUE(zoneBody->isKinematic) << "the zone's own body is not the leaver's";
    // A null collider must return early; the test only has to get through the call.
    f.zone->GetComponent<TrafficAICollision>()->OnTriggerExit(nullptr);
}

TEST(NavmeshManagerTest, TheDestinationIsWhereTheTargetStoodAtTheStart) {
    Harness h;
    GameObject* walker = GameObject::Create("Pedestrian");
    auto* agent = walker->AddComponent<NavMeshAgent>();
    agent->speed = 2;
    GameObject* target = GameObject::Create("Target");
    target->transform().SetPosition({0, 0, 10});
    auto* manager = walker->AddComponent<NavmeshManager>();
    manager->navmeshAgent = walker;
    manager->target = target;
    h.Frame();
    EXPECT_EQ(agent->destination(), (Vector3{0, 0, 10}));
    // Moved sideways, so that following it would show in x.
    target->transform().SetPosition({50, 0, 0});
    // Must be long enough to arrive: 10 units at speed 2 take 5 seconds.
    h.Run(8);
    EXPECT_EQ(agent->destination(), (Vector3{0, 0, 10})) << "a moving target is not followed";
    EXPECT_NEAR(agent->transform().position().z, 10, 1e-3);
    EXPECT_NEAR(agent->transform().position().x, 0, 1e-3);
}

// A missing agent, a missing target or an agent object without an agent: nothing happens.
class NavmeshManagerGapTest : public ::testing::TestWithParam<int> {};
TEST_P(NavmeshManagerGapTest, NothingHappens) {
    Harness h;
    GameObject* walker = GameObject::Create("Pedestrian");
    GameObject* other = GameObject::Create("Bench");
    // The agent sits on the walker in every case, so case 2 also shows that it is not picked up
    // from elsewhere.
    auto* agent = walker->AddComponent<NavMeshAgent>();
    GameObject* target = GameObject::Create("Target");
    target->transform().SetPosition({0, 0, 10});
    auto* manager = GameObject::Create("Manager")->AddComponent<NavmeshManager>();
    switch (GetParam()) {
        case 0: manager->target = target; break;                                  // no agent set
        case 1: manager->navmeshAgent = walker; break;                            // no target set
        case 2: manager->navmeshAgent = other; manager->target = target; break;   // no agent on it
        case 3: manager->navmeshAgent = walker; manager->target = target; Destroy(target); break;  // target gone
    }
    h.Run(1);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(walker->transform().position(), Vector3{});
}
// The parameter indexes the table directly, so a new case needs a name here as well as a value in
// the instantiation.
std::string GapName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"NoAgent", "NoTarget", "NoAgentOnTheObject", "TargetDestroyed"};
    return names[info.param];
}
INSTANTIATE_TEST_SUITE_P(Gaps, NavmeshManagerGapTest, ::testing::Values(0, 1, 2, 3), GapName);
