/*
 * Drives a NavMeshAgent through whole seconds of simulated frames and checks where it ends up. A
 * destination is first laid on the ground, then approached in a straight line at the agent's speed
 * until the stopping distance is left. Time scale and isStopped hold the agent without discarding
 * its destination, and a non-finite point is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/engine.h"
#include "platform/nav.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {
// The agent is owned by the engine of the running Harness, so the pointer must not be used after
// that Harness ends.
NavMeshAgent* Walker(Vector3 at, float speed, float stopping = 0) {
    auto* agent = GameObject::Create("Walker")->AddComponent<NavMeshAgent>();
    agent->transform().SetPosition(at);
    agent->speed = speed;
    agent->stoppingDistance = stopping;
    return agent;
}
}  // namespace

TEST(NavMeshAgentTest, WalksStraightAtItsSpeedFacingTheWayAndStopsShort) {
    Harness h;
    NavMeshAgent* agent = Walker({0, 0, 0}, 2, 1.5f);
    h.Frame();
    ASSERT_TRUE(agent->SetDestination({10, 3, 0}));
    EXPECT_EQ(agent->destination(), (Vector3{10, 0, 0})) << "laid on the ground";
    h.Run(1);
    const Vector3 at = agent->transform().position();
    // One second at speed 2 covers 2 of the 10 units; the remaining 8 are measured to the
    // destination, not to the stopping point.
    EXPECT_NEAR(at.x, 2, 1e-3);
    EXPECT_NEAR(at.y, 0, 1e-6);
    EXPECT_NEAR(at.z, 0, 1e-6);
    EXPECT_NEAR(agent->remainingDistance(), 8, 1e-3);
    EXPECT_NEAR(agent->transform().forward().x, 1, 1e-4);
    EXPECT_NEAR(agent->velocity().x, 2, 1e-3);
    h.Run(10);
    // The walk ends at 10 - 1.5 = 8.5, well within the ten seconds given.
    EXPECT_NEAR(agent->transform().position().x, 8.5f, 1e-3) << "stops at the stopping distance";
    EXPECT_NEAR(agent->remainingDistance(), 1.5f, 1e-3);
    EXPECT_EQ(agent->velocity(), Vector3{});
}

TEST(NavMeshAgentTest, StandsWhileTheTimeScaleIsZeroOrWhileStopped) {
    Harness h;
    NavMeshAgent* agent = Walker({0, 0, 0}, 3);
    h.Frame();
    agent->SetDestination({0, 0, -20});
    Time::SetTimeScale(0);
    h.Run(2);
    EXPECT_EQ(agent->transform().position(), Vector3{});
    Time::SetTimeScale(1);
    agent->isStopped = true;
    h.Run(2);
    EXPECT_EQ(agent->transform().position(), Vector3{});
    agent->isStopped = false;
    h.Run(1);
    // The distance is 3 × 1 s; the tolerance of 0.06 leaves room for one frame of 3 / 60 = 0.05.
    EXPECT_NEAR(agent->transform().position().z, -3, 0.06);
}

TEST(NavMeshAgentTest, ANonFinitePointLeavesThePathAsItWas) {
    Harness h;
    NavMeshAgent* agent = Walker({0, 0, 0}, 1);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_EQ(agent->remainingDistance(), 0);
    agent->SetDestination({4, 0, 4});
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(agent->SetDestination({nan, 0, 0}));
    EXPECT_FALSE(agent->SetDestination({0, 0, inf}));
    // The refused calls must leave the earlier destination in place, not clear it.
    EXPECT_EQ(agent->destination(), (Vector3{4, 0, 4}));
    // The path is about 5.66 long, so ten seconds at speed 1 are enough to arrive.
    h.Run(10);
    EXPECT_NEAR(agent->transform().position().x, 4, 1e-3);
    EXPECT_NEAR(agent->transform().position().z, 4, 1e-3);
}
