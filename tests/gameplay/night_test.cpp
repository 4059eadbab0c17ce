#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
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
