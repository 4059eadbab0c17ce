/*
 * Sets up an engine with the game's scenes registered and gives tests short ways to seed the
 * store, load the menu, find objects by path and press buttons. The harness is a member, so it
 * exists before the constructor body and before any test touches PlayerPrefs. Seeding has to come
 * before LoadMenu.
 */
#pragma once
// The real menu scene on a fresh store that a test seeds first.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

namespace testing_support {

class MenuTest : public ::testing::Test {
public:
    MenuTest() {
        engine::Debug::Clear();
        RegisterGameScenes();
    }

    // A player past the first-run pages.
    static void FirstRunDone() {
        engine::PlayerPrefs::SetInt("FirstTime", 1);
        engine::PlayerPrefs::SetInt("ProfileDone", 1);
    }
    void LoadMenu() {
        engine::SceneManager::LoadScene(scenes::kMenuScene);
        h.Frame();
        ASSERT_EQ(engine::SceneManager::GetActiveScene().buildIndex, scenes::kMenuScene);
    }
    static engine::GameObject* At(const std::string& path) {
        // A missing path fails the test but returns null, which Get and Shown pass on. So
        // EXPECT_FALSE(Shown(...)) cannot succeed on a mistyped path.
        engine::GameObject* g = engine::GameObject::FindByPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    }
    template <class T>
    static T* Get(const std::string& path) {
        engine::GameObject* g = At(path);
        return g ? g->GetComponent<T>() : nullptr;
    }
    static bool Shown(const std::string& path) {
        engine::GameObject* g = At(path);
        return g && g->activeInHierarchy();
    }
    // A tap, then one frame, as a player's tap would be followed.
    void Press(const std::string& path) {
        auto* b = Get<engine::Button>(path);
        ASSERT_NE(b, nullptr) << path;
        // A press the button refuses fails the test here, with its path, instead of at some later
        // check.
        ASSERT_TRUE(b->Press()) << path << " cannot be pressed";
        h.Frame();
    }
    static int Cash() { return engine::PlayerPrefs::GetInt("TotalCash"); }
    static bool Logged(const std::string& part) { return engine::Debug::Contains(part); }

    Harness h;
};

}  // namespace testing_support
