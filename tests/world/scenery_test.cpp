#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "tests/support/harness.h"
#include "world/WindEffectOnLeaves.h"
#include "world/differentCameraFar.h"

using namespace engine;
using testing_support::Harness;

namespace {

// A tree of leaves, each turned its own way before the wind starts.
struct Tree {
    Harness h;
    WindEffectOnLeaves* wind = nullptr;
    std::vector<GameObject*> leaves;

    explicit Tree(Vector3 windDirection = {1, 0, 0}) {
        GameObject* tree = GameObject::Create("Tree");
        wind = tree->AddComponent<WindEffectOnLeaves>();
        wind->windDirection = windDirection;
        const Vector3 turns[] = {{0, 90, 0}, {30, 0, 0}, {0, 200, 45}};
        for (size_t i = 0; i < std::size(turns); ++i) {
            GameObject* leaf = GameObject::Create("Leaf" + std::to_string(i), tree);
            leaf->transform().SetLocalRotation(Quaternion::Euler(turns[i]));
            leaves.push_back(leaf);
            wind->leafObjects.push_back(leaf);
        }
    }
    Quaternion Start(size_t i) const { return wind->initialRotations()[i]; }
};

float Sway(const WindEffectOnLeaves& w) {
    return w.swayAmplitude * static_cast<float>(std::sin(Time::GameTime() * w.swayFrequency));
}

}  // namespace

// With the defaults a leaf rolls about its own forward axis by 0.5 sin(t) degrees:
// its forward stays put, whichever way it was turned, while its up tips over.
TEST(WindEffectOnLeavesTest, RollsEachLeafAboutItsOwnForwardAxisOnTheGameClock) {
    Tree t;
    t.h.Frames(94);  // game time near pi/2: the widest sway
    ASSERT_NEAR(Sway(*t.wind), 0.5f, 1e-3);
    for (size_t i = 0; i < t.leaves.size(); ++i) {
        const Transform& leaf = t.leaves[i]->transform();
        const Quaternion want = t.Start(i) * Quaternion::Euler(0, 0, Sway(*t.wind));
        EXPECT_LT(Quaternion::Angle(leaf.rotation(), want), 1e-2f) << i;
        const Vector3 fwd0 = t.Start(i) * Vector3::Forward(), up0 = t.Start(i) * Vector3::Up();
        EXPECT_NEAR(Vector3::Dot(leaf.forward(), fwd0), 1, 1e-6) << "its own forward axis, leaf " << i;
        EXPECT_NEAR(std::acos(std::clamp(Vector3::Dot(leaf.up(), up0), -1.0f, 1.0f)) * kRadToDeg, 0.5f, 0.05f) << i;
    }
}

// The y of the wind turns each leaf about its own up axis instead.
TEST(WindEffectOnLeavesTest, TheWindsYTurnsALeafAboutItsOwnUpAxis) {
    Tree t({0, 2, 0});
    t.h.Frames(94);
    for (size_t i = 0; i < t.leaves.size(); ++i) {
        const Transform& leaf = t.leaves[i]->transform();
        EXPECT_NEAR(Vector3::Dot(leaf.up(), t.Start(i) * Vector3::Up()), 1, 1e-6) << i;
        EXPECT_NEAR(Quaternion::Angle(leaf.rotation(), t.Start(i)), 2 * Sway(*t.wind), 0.05f) << i;
    }
}

TEST(WindEffectOnLeavesTest, StandsStillAtTimeScaleZeroAndWithAWindAlongZ) {
    {
        Tree t;
        t.h.Frames(30);
        const Quaternion held = t.leaves[0]->transform().rotation();
        Time::SetTimeScale(0);
        t.h.Frames(60);
        EXPECT_EQ(t.leaves[0]->transform().rotation(), held);
        Time::SetTimeScale(1);
    }
    Tree t({0, 0, 1});
    for (int f = 0; f < 120; f += 10) {
        t.h.Frames(10);
        for (size_t i = 0; i < t.leaves.size(); ++i)
            EXPECT_LT(Quaternion::Angle(t.leaves[i]->transform().rotation(), t.Start(i)), 1e-2f);
    }
}

// A leaf destroyed in play, a leaf never set and leaves added after the start are
// passed over; the others keep swaying.
TEST(WindEffectOnLeavesTest, GoneOrMissingLeavesArePassedOver) {
    Tree t;
    t.wind->leafObjects.insert(t.wind->leafObjects.begin() + 1, Ref<GameObject>());
    t.h.Frames(10);
    Destroy(t.leaves[0]);
    GameObject* late = GameObject::Create("LateLeaf");
    late->transform().SetRotation(Quaternion::Euler(0, 45, 0));
    t.wind->leafObjects.push_back(late);
    t.h.Frames(80);
    EXPECT_EQ(t.wind->initialRotations().size(), 4u);
    const Quaternion want = t.Start(3) * Quaternion::Euler(0, 0, Sway(*t.wind));
    EXPECT_LT(Quaternion::Angle(t.leaves[2]->transform().rotation(), want), 1e-2f) << "the last leaf still sways";
    EXPECT_GT(Quaternion::Angle(t.leaves[2]->transform().rotation(), t.Start(3)), 0.3f);
    EXPECT_EQ(late->transform().rotation(), Quaternion::Euler(0, 45, 0)) << "no start rotation to sway from";
}

TEST(WindEffectOnLeavesTest, NoLeavesNoWork) {
    Harness h;
    auto* wind = GameObject::Create("Tree")->AddComponent<WindEffectOnLeaves>();
    h.Frames(5);
    EXPECT_TRUE(wind->initialRotations().empty());
}

// Small scenery vanishes at its distance, everything else at the far plane.
TEST(DifferentCameraFarTest, LayersEightAndElevenEndAt200AndTenAt300) {
    Harness h;
    GameObject* g = GameObject::Create("Camera");
    auto* cam = g->AddComponent<Camera>();
    cam->farClipPlane = 1000;
    g->AddComponent<differentCameraFar>();
    EXPECT_EQ(cam->CullDistance(8), 1000) << "before the start";
    h.Frame();
    const struct {
        int layer;
        float distance;
    } cases[] = {{8, 200}, {10, 300}, {11, 200}, {0, 1000}, {9, 1000}, {12, 1000}, {31, 1000}};
    for (const auto& c : cases) EXPECT_EQ(cam->CullDistance(c.layer), c.distance) << "layer " << c.layer;

    GameObject::Create("NoCamera")->AddComponent<differentCameraFar>();
    h.Frame();  // nothing to set, nothing happens
}
