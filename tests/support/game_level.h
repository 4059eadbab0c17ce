#pragma once
// The gameplay scene started from saved progress that a test seeds.
#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "platform/prefs.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

namespace testing_support {

struct GameLevel {
    Harness h;
    GameManager* gm = nullptr;

    template <class Seed>
    explicit GameLevel(Seed seed) {
        RegisterGameScenes();
        seed();
        Start();
    }
    GameLevel() : GameLevel([] {}) {}

    void Start() {
        engine::SceneManager::LoadScene(scenes::kGameplayScene);
        h.Frame();
        gm = GameManager::instance.get();
        ASSERT_NE(gm, nullptr);
    }
    static engine::GameObject* Path(const char* p) { return engine::GameObject::FindByPath(p); }
    static bool Shown(const engine::Ref<engine::GameObject>& g) { return g && g->activeInHierarchy(); }
    static bool Shown(const char* path) {
        engine::GameObject* g = Path(path);
        return g && g->activeInHierarchy();
    }
    // Presses a button by path; fails the test if it cannot be pressed.
    void Press(const char* path) {
        engine::GameObject* g = Path(path);
        ASSERT_NE(g, nullptr) << path;
        auto* b = g->GetComponent<engine::Button>();
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(b->Press()) << path << " could not be pressed";
        h.Frame();
    }
};

}  // namespace testing_support
