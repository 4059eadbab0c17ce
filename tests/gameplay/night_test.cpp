#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/present.h"
#include "platform/render.h"
#include "scenes/scenes.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

namespace {

// How bright the brightest light of the view is, and how bright its ambient.
struct Lighting {
    float sun = 0, ambient = 0;
    bool fog = false;
    std::string sky;
};
Lighting Look(const FrameView& v) {
    Lighting l;
    for (const LightView& light : v.lights)
        if (light.type == LightType::Directional) l.sun = std::max(l.sun, light.intensity);
    l.ambient = (v.ambient.r + v.ambient.g + v.ambient.b) / 3;
    l.fog = v.fog;
    l.sky = std::string(v.skybox);
    return l;
}

}  // namespace

// The light, ambient and sky of a level belong to its scene: the menu after a
// night level is as bright as the menu the game opened with.
TEST(Night, TheMenuAfterANightLevelIsLitAsAtTheStart) {
    Lighting fresh;
    {
        testing_support::Harness h;
        testing_support::RegisterGameScenes();
        SceneManager::LoadScene(scenes::kMenuScene);
        h.Run(0.5);
        fresh = Look(Presenter{}.Build({1280, 720}));
    }
    Level l([] { PlayerPrefs::SetInt("ModeToPlay", 3); });
    Presenter p;
    l.h.Run(0.5);
    const Lighting night = Look(p.Build({1280, 720}));
    EXPECT_LT(night.ambient, 0.1f) << "the night level itself is dark";

    SceneManager::LoadScene(scenes::kMenuScene);
    l.h.Run(0.5);
    const Lighting after = Look(p.Build({1280, 720}));
    EXPECT_FLOAT_EQ(after.ambient, fresh.ambient);
    EXPECT_FLOAT_EQ(after.sun, fresh.sun);
    EXPECT_EQ(after.fog, fresh.fog);
    EXPECT_EQ(after.sky, fresh.sky);
}

namespace {

std::vector<GameObject*> Lamps() {
    std::vector<GameObject*> out;
    GameObject* root = GameObject::FindByPath("World/StreetLights");
    if (!root) return out;
    for (int i = 0; i < root->transform().childCount(); ++i) out.push_back(root->transform().GetChild(i)->gameObject());
    return out;
}
float LitLamps() {
    float lit = 0;
    for (GameObject* lamp : Lamps())
        if (Transform* head = lamp->transform().Find("Head"))
            lit += head->gameObject()->GetComponent<Light>()->intensity > 0 ? 1.0f : 0.0f;
    return lit;
}

}  // namespace

// A lamp post at every junction, on the pavement beside it: its post is solid and
// it stands clear of both carriageways.
TEST(Night, EveryJunctionHasASolidLampPostOffTheCarriageway) {
    Level l;
    const scenes::LooksData& looks = testing_support::GameContent().looks;
    const std::vector<GameObject*> lamps = Lamps();
    ASSERT_FALSE(lamps.empty());
    const float spacing = looks.roadSpacing, half = looks.roadWidth / 2;
    int junctions = 0;
    for (float x = looks.roadMin.x; x <= looks.roadMax.x + 0.01f; x += spacing)
        for (float z = looks.roadMin.y; z <= looks.roadMax.y + 0.01f; z += spacing) {
            ++junctions;
            int near = 0;
            for (GameObject* lamp : lamps)
                near += Vector3::Distance(lamp->transform().position(), {x, 0, z}) < 2 * looks.roadWidth ? 1 : 0;
            EXPECT_EQ(near, 1) << "junction " << x << "," << z;
        }
    EXPECT_EQ(static_cast<int>(lamps.size()), junctions);
    for (GameObject* lamp : lamps) {
        auto* post = lamp->GetComponent<BoxCollider>();
        ASSERT_NE(post, nullptr) << lamp->name();
        EXPECT_FALSE(post->isTrigger);
        const Bounds b = post->bounds();
        EXPECT_TRUE(Physics::CheckBox(OrientedBox::From(b.center, Quaternion::Identity(), {0.05f, 1, 0.05f})))
            << lamp->name() << " is solid";
        // Clear of every road's strip, both ways.
        for (float x = looks.roadMin.x; x <= looks.roadMax.x + 0.01f; x += spacing)
            EXPECT_GT(std::fabs(b.center.x - x) - b.extents.x, half) << lamp->name();
        for (float z = looks.roadMin.y; z <= looks.roadMax.y + 0.01f; z += spacing)
            EXPECT_GT(std::fabs(b.center.z - z) - b.extents.z, half) << lamp->name();
    }
}

TEST(Night, TheStreetLightsAreLitAtNightAndOutByDay) {
    {
        Level day;
        day.h.Frames(2);
        EXPECT_EQ(LitLamps(), 0);
        EXPECT_EQ(GameObject::FindByPath("HUD/Timer/Clock")->GetComponent<Text>()->color, Color::Black());
    }
    Level night([] { PlayerPrefs::SetInt("ModeToPlay", 3); });
    night.h.Frames(2);
    EXPECT_EQ(LitLamps(), static_cast<float>(Lamps().size()));
    // The clock over the night sky reads in a light colour.
    const Color clock = GameObject::FindByPath("HUD/Timer/Clock")->GetComponent<Text>()->color;
    EXPECT_GT(clock.r + clock.g + clock.b, 2.5f);
    // The bus's headlights shine forwards from its nose.
    Presenter p;
    const FrameView& v = p.Build({1280, 720});
    int beams = 0;
    const Vector3 nose = night.gm->Bus()->transform().forward();
    for (const LightView& light : v.lights)
        if (light.type == LightType::Spot && light.intensity > 0 && Vector3::Dot(light.direction, nose) > 0.9f) ++beams;
    EXPECT_EQ(beams, 1);
}
