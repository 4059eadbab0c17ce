/*
 * These tests open the level selection screen of the menu with seeded progress and check which
 * levels can be chosen. LevelScreen does the set-up, and the tests then read the LevelManager it
 * found or press buttons by their path in the scene. The open levels follow from the stored
 * counters, so the seed has to run before the menu loads.
 */
#include <gtest/gtest.h>

#include "gameplay/LevelManager.h"
#include "menus/sceneSwitchManager.h"
#include "platform/log.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {
// The order matters: scenes are registered before one is loaded, and each change gets a frame to
// take effect before the next step looks up objects from it.
struct LevelScreen {
    Harness h;
    LevelManager* lm = nullptr;
    // A template, so that any callable can be passed as the seed, including lambdas that capture
    // the test parameter.
    template <class Seed>
    explicit LevelScreen(Seed seed) {
        testing_support::RegisterGameScenes();
        seed();
        SceneManager::LoadScene(scenes::kMenuScene);
        h.Frame();
        sceneSwitchManager::instance->turnOnModule(3);
        h.Frame();
        lm = GameObject::FindByPath("Menu/LevelSelection")->GetComponent<LevelManager>();
    }
    int OpenCount(const std::vector<LevelManager::ButtonRef>& buttons) {
        int n = 0;
        // Adds the flag as 0 or 1, so the sum is the number of buttons that can be pressed.
        for (auto& b : buttons) n += b->interactable;
        return n;
    }
};
}  // namespace

struct GridCase {
    int snowCounter;
    int open;
};
class GridTest : public ::testing::TestWithParam<GridCase> {};

// A counter of n opens n + 1 levels, up to the ten there are: 3 opens 4, while 9 and 10 both open
// 10. The lock images must show the reverse, so with 4 open, locks 4 to 9 are visible.
TEST_P(GridTest, LevelsOpenInOrderByTheCounter) {
    LevelScreen s([&] { PlayerPrefs::SetInt("SnowLevelsCompleted", GetParam().snowCounter); });
    EXPECT_EQ(s.OpenCount(s.lm->snowLevels), GetParam().open);
    for (size_t k = 0; k < 10; ++k)
        EXPECT_EQ(s.lm->snowLevelsPanelShower[k]->gameObject()->activeSelf(), static_cast<int>(k) >= GetParam().open)
            << "lock " << k;
    EXPECT_EQ(s.OpenCount(s.lm->dayLevels), 1) << "level 0 of every weather is open";
}
INSTANTIATE_TEST_SUITE_P(Counters, GridTest,
                         ::testing::Values(GridCase{0, 1}, GridCase{3, 4}, GridCase{9, 10}, GridCase{10, 10}));

TEST(LevelSelection, NightModeShowsItsGridAndTitleAndHidingHidesAll) {
    LevelScreen s([] { PlayerPrefs::SetInt("ModeToPlay", 3); });
    EXPECT_TRUE(s.lm->levelsBasedOnModes[3]->activeSelf());
    EXPECT_FALSE(s.lm->levelsBasedOnModes[0]->activeSelf());
    EXPECT_EQ(s.lm->ModeTextToShow->text, s.lm->modeTexts[3]);
    // Switching to another module hides the selection screen, which has to turn off the grid of
    // every weather and not just the current one.
    sceneSwitchManager::instance->turnOnModule(2);
    for (auto& g : s.lm->levelsBasedOnModes) EXPECT_FALSE(g->activeSelf());
}

struct UnlockAllCase {
    int day, autumn, snow;
    bool buttonShown;
};
class UnlockAllTest : public ::testing::TestWithParam<UnlockAllCase> {};

TEST_P(UnlockAllTest, ButtonHidesWhenThreeWeathersStandAtNine) {
    const auto c = GetParam();
    LevelScreen s([&] {
        PlayerPrefs::SetInt("DayLevelsCompleted", c.day);
        PlayerPrefs::SetInt("AutumnLevelsCompleted", c.autumn);
        PlayerPrefs::SetInt("SnowLevelsCompleted", c.snow);
    });
    EXPECT_EQ(s.lm->UnlockAllLevelsButton->activeSelf(), c.buttonShown);
}
INSTANTIATE_TEST_SUITE_P(Counters, UnlockAllTest,
                         ::testing::Values(UnlockAllCase{9, 9, 9, false}, UnlockAllCase{9, 9, 10, true}));

// Four completed levels open indexes 0 to 4. Level05 is index 4, the last open one, and Level06 is
// the first locked one, so its Press must return false.
TEST(LevelSelection, ChoosingALevelStoresItAndStartsTheLoadingScreen) {
    LevelScreen s([] { PlayerPrefs::SetInt("DayLevelsCompleted", 4); });
    ASSERT_TRUE(GameObject::FindByPath("Menu/LevelSelection/DayLevels/Level05")->GetComponent<Button>()->Press());
    EXPECT_EQ(PlayerPrefs::GetInt("LevelToPlay"), 4);
    EXPECT_TRUE(Debug::Contains("for key: Level_Play"));
    EXPECT_TRUE(GameObject::FindByPath("Menu/LoadingScreen/LoadingPanel")->activeInHierarchy());
    EXPECT_FALSE(GameObject::FindByPath("Menu/LevelSelection/DayLevels/Level06")->GetComponent<Button>()->Press())
        << "a locked level cannot be chosen";
}
