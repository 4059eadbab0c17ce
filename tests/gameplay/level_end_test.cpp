/*
 * Ends levels in both ways, by finishing and by failing, and checks what follows: coins, saved
 * progress, the panels and their timing, and the move to the next level, weather or scene. Finish
 * sets the time left and calls LevelComplete, GameOver starts the failing sequence, and l.h.Run
 * then lets the delayed steps happen. Money and progress are read back from PlayerPrefs, which
 * outlives a scene load. After a load the tests go through static state such as
 * GameManager::instance, because l.gm was taken from the earlier scene.
 */
#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "menus/dontDestryOnLoad.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/time.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

namespace {
// The time must be set before LevelComplete, which works out the reward from it.
void Finish(Level& l, float remaining) {
    TimeManager::instance->totalTime = remaining;
    l.gm->LevelComplete();
}
}  // namespace

// Seconds left on the clock and the coins they should earn.
struct RewardCase {
    float remaining;
    int reward;
};
class RewardTest : public ::testing::TestWithParam<RewardCase> {};

// Starts with 100 coins, so that a reward which replaced the balance instead of adding to it would
// show.
TEST_P(RewardTest, TwentyCoinsForEveryWholeSecondLeft) {
    Level l([] { PlayerPrefs::SetInt("TotalCash", 100); });
    Finish(l, GetParam().remaining);
    EXPECT_EQ(l.gm->levelReward, GetParam().reward);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 100 + GetParam().reward);
    EXPECT_EQ(l.gm->levelRewardText->text, std::to_string(GetParam().reward));
    EXPECT_EQ(l.gm->totalCashOnLevelComplete->text, std::to_string(100 + GetParam().reward));
}
// Part seconds are dropped before multiplying: 95.7 s gives 95 * 20 = 1900, and 0.9 s gives
// nothing.
INSTANTIATE_TEST_SUITE_P(Remaining, RewardTest,
                         ::testing::Values(RewardCase{95.7f, 1900}, RewardCase{0.9f, 0}, RewardCase{60.0f, 1200}));

TEST(LevelEnd, CompletePanelAfterFourSecondsAndMultipliersBuildOnEachOther) {
    Level l;
    Finish(l, 50);
    EXPECT_TRUE(l.gm->BusBody()->isKinematic);
    EXPECT_FALSE(Level::Shown(l.gm->thirdTriggerCube[0]));
    // The panel is still hidden 2.9 s after the finish and is up at 3.1 s.
    l.h.Run(2.9);
    EXPECT_FALSE(Level::Shown(l.gm->levelCompletePanel));
    l.h.Run(0.2);
    EXPECT_TRUE(Level::Shown(l.gm->levelCompletePanel));
    EXPECT_EQ(PlayerPrefs::GetInt("DayLevelsCompleted"), 1) << "progress is saved as the panel shows";
    // A further second with the panel open must not count the same completion again.
    l.h.Run(1);
    EXPECT_EQ(PlayerPrefs::GetInt("DayLevelsCompleted"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 1000);
    l.gm->DoubleXRewardOnVedio();
    // The 50 s left paid 1000. Doubling turns the time reward into 2000 and the fixed 500 into
    // 1000 and pays both, which makes 4000.
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 1000 + 2000 + 1000);
    l.gm->TrippleXRewardOnVedio();
    // Tripling works on the doubled amounts: 2000 becomes 6000 and 1000 becomes 3000, so 9000 more
    // is paid and the balance is 13000.
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 4000 + 6000 + 3000);
    // The multiplier's row says what the last one paid; the time bonus row what the finish paid.
    EXPECT_EQ(l.gm->LevelFixedRewardText->text, "+9000");
    EXPECT_EQ(l.gm->levelRewardText->text, "1000");
}

// Unlike the multipliers above, this pays only the time reward again, 1000 + 1000, and leaves the
// fixed 500 as it was.
TEST(LevelEnd, DoubleRewardPaysTheTimeRewardOnceMore) {
    Level l;
    Finish(l, 50);
    l.h.Run(4.1);
    l.gm->doubleCoinsOnRewardedAd();
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 2000);
    EXPECT_EQ(l.gm->newLevelRewardText->text, "2000");
    EXPECT_EQ(l.gm->LevelFixedReward, 500);
    EXPECT_TRUE(Level::Shown(l.gm->doubleRewardPanel));
    EXPECT_FALSE(Level::Shown(l.gm->innerPanelOnLevelComplete));
}

// A level and its weather's counter before the finish, with the counter and the overall total
// expected after it.
struct ProgressCase {
    int mode, level, counterBefore;
    int counterAfter, totalAfter;
};
class ProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTest, OnlyTheFirstCompletionCounts) {
    const ProgressCase c = GetParam();
    // Indexed by mode, so the order must stay day, autumn, snow, night.
    const char* counters[] = {"DayLevelsCompleted", "AutumnLevelsCompleted", "SnowLevelsCompleted",
                              "NightLevelsCompleted"};
    Level l([&] {
        PlayerPrefs::SetInt("ModeToPlay", c.mode);
        PlayerPrefs::SetInt("LevelToPlay", c.level);
        PlayerPrefs::SetInt(counters[c.mode], c.counterBefore);
        PlayerPrefs::SetInt("LevelsCompleted", 20);
    });
    Finish(l, 100);
    l.h.Run(4.1);
    EXPECT_EQ(PlayerPrefs::GetInt(counters[c.mode]), c.counterAfter);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsCompleted"), c.totalAfter);
}
// A finish counts when the level's place within its weather equals the counter. Level 25 is place
// 5 of snow, so 5 becomes 6 and the total 21; level 3 with 7 already done is a replay and changes
// neither.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressTest,
                         ::testing::Values(ProgressCase{0, 3, 3, 4, 21}, ProgressCase{0, 3, 7, 7, 20},
                                           ProgressCase{0, 7, 7, 8, 21}, ProgressCase{2, 25, 5, 6, 21},
                                           ProgressCase{3, 39, 9, 10, 21}));

TEST(LevelEnd, LastDayLevelMovesToAutumnAndLoadsTheLaunchSceneSixSecondsAfterTheFinish) {
    Level l([] {
        PlayerPrefs::SetInt("LevelToPlay", 9);
        PlayerPrefs::SetInt("DayLevelsCompleted", 9);
    });
    // The object has to exist before the finish, since the completion leaves its flag there for
    // the launch scene; the frame after it lets the component start.
    GameObject::Create("Flags")->AddComponent<dontDestryOnLoad>();
    l.h.Frame();
    Finish(l, 30);
    // The scene changes between 5.9 and 6.1 s after the finish, and the mode-complete screen is up
    // before that.
    l.h.Run(5.9);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, scenes::kGameplayScene);
    EXPECT_TRUE(Level::Shown(l.gm->modeCompleteScreen));
    l.h.Run(0.2);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, scenes::kLaunchScene);
    EXPECT_EQ(PlayerPrefs::GetInt("ModeToPlay"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("DayLevelsCompleted"), 10);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelToPlay"), 9) << "the menu picks the next level";
    ASSERT_TRUE(dontDestryOnLoad::instance);
    EXPECT_TRUE(dontDestryOnLoad::instance->comingFromGamePlayAfterCompletingMode);
}

// After level 39 there is no weather to move on to, so the level stays loaded. Eight seconds is
// well past the six at which another weather's last level would have left.
TEST(LevelEnd, TheVeryLastLevelKeepsTheCompletePanel) {
    Level l([] {
        PlayerPrefs::SetInt("LevelToPlay", 39);
        PlayerPrefs::SetInt("ModeToPlay", 3);
    });
    Finish(l, 30);
    l.h.Run(8);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, scenes::kGameplayScene);
    EXPECT_TRUE(Level::Shown(l.gm->levelCompletePanel));
    EXPECT_FALSE(Level::Shown(l.gm->modeCompleteScreen));
}

TEST(LevelEnd, NextLevelButtonGoesOnAndReloads) {
    Level l([] { PlayerPrefs::SetInt("LevelToPlay", 4); });
    Finish(l, 30);
    l.h.Run(4.1);
    l.Press("HUD/LevelCompletePanel/Inner/NextButton");
    EXPECT_EQ(PlayerPrefs::GetInt("LevelToPlay"), 5);
    EXPECT_TRUE(Debug::Contains("for key: Complete_Next"));
    // The reload needs a frame, and the new scene has its own GameManager, so the check goes
    // through the static instance and not l.gm.
    l.h.Frame();
    ASSERT_TRUE(GameManager::instance);
    EXPECT_TRUE(Level::Shown(GameManager::instance->levels[5]));
}

// The end panels' buttons reload at once: a player quick to tap keeps the level.
class QuickTapTest : public ::testing::TestWithParam<const char*> {};

TEST_P(QuickTapTest, TheLevelsProgressIsKeptHoweverSoonThePanelIsLeft) {
    Level l;
    Finish(l, 50);
    // Stops as soon as the panel is seen, so the tap comes at the earliest moment. Progress saved
    // any later than the panel would be lost with the scene.
    ASSERT_TRUE(l.h.RunUntil([&] { return Level::Shown(l.gm->levelCompletePanel); }, 4));
    l.Press(GetParam());
    l.h.Frame();
    EXPECT_EQ(PlayerPrefs::GetInt("DayLevelsCompleted"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsCompleted"), 1);
}
INSTANTIATE_TEST_SUITE_P(Buttons, QuickTapTest,
                         ::testing::Values("HUD/LevelCompletePanel/Inner/NextButton",
                                           "HUD/LevelCompletePanel/Inner/MenuButton",
                                           "HUD/LevelCompletePanel/Inner/RestartButton"));

// Once a level is complete or failed its clock never runs again, whatever the
// player taps, and the in-ride pause is not offered.
class EndedTest : public ::testing::TestWithParam<bool> {};

// The parameter is true for a completed level and false for a failed one.
TEST_P(EndedTest, PauseThenResumeOnAnEndPanelLeavesTheClockStopped) {
    Level l;
    l.Press("HUD/StartObjectivePanel/OkButton");
    TimeManager* t = TimeManager::instance.get();
    // The clock must be seen running first; if it had not started, finding it stopped at the end
    // would prove nothing.
    ASSERT_TRUE(l.h.RunUntil([&] { return t->istimerstart; }, 2));
    const bool complete = GetParam();
    if (complete) Finish(l, 200);
    else l.gm->GameOver();
    GameObject* panel = (complete ? l.gm->levelCompletePanel : l.gm->levelFailedPanel).get();
    ASSERT_TRUE(l.h.RunUntil([&] { return panel->activeInHierarchy(); }, 5));
    EXPECT_FALSE(Level::Shown("HUD/PauseButton"));
    // Calls the handlers directly, as the pause button is hidden by now; resuming is the step that
    // could set the clock going again.
    l.gm->onPauseButtonClick();
    l.h.Frame();
    l.gm->onResumeButtonClick();
    // Longer than the 200 s given to the completed level, so a clock that had started again would
    // have run out and brought up the time-out offer.
    l.h.Run(300);
    EXPECT_FALSE(t->istimerstart);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailed60SecondPanel)) << "no time-out offer over an ended level";
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_TRUE(l.gm->BusBody()->isKinematic);
}
INSTANTIATE_TEST_SUITE_P(Ends, EndedTest, ::testing::Values(true, false));

// A level, whether the player has already answered (1) or not (0), and whether the prompt should
// appear.
struct RatingCase {
    int level, rated;
    bool shown;
};
class RatingTest : public ::testing::TestWithParam<RatingCase> {};

TEST_P(RatingTest, PromptByLevelAndEarlierAnswer) {
    const RatingCase c = GetParam();
    Level l([&] {
        PlayerPrefs::SetInt("LevelToPlay", c.level);
        // Whole-number division gives the weather of the level: 14 / 10 is 1.
        PlayerPrefs::SetInt("ModeToPlay", c.level / 10);
        PlayerPrefs::SetInt("RateUsButtonClicked", c.rated);
    });
    l.gm->showRatingPanel();
    EXPECT_EQ(Level::Shown(l.gm->rateUsPanel), c.shown);
}
// An earlier answer silences the prompt on level 14 but not on 19. Levels 3 and 15 do not ask even
// without an answer.
INSTANTIATE_TEST_SUITE_P(Table, RatingTest,
                         ::testing::Values(RatingCase{0, 0, true}, RatingCase{14, 0, true}, RatingCase{14, 1, false},
                                           RatingCase{19, 1, true}, RatingCase{39, 0, true}, RatingCase{15, 0, false},
                                           RatingCase{3, 0, false}));

// A yes is saved, opens one address and closes the panel; the saved 1 is the value RatingTest uses
// for an earlier answer.
TEST(LevelEnd, RatingYesOpensTheStorePageOnce) {
    Level l;
    l.gm->showRatingPanel();
    l.gm->onRateUsYesButtonClick();
    EXPECT_EQ(PlayerPrefs::GetInt("RateUsButtonClicked"), 1);
    ASSERT_EQ(Application::OpenedURLs().size(), 1u);
    EXPECT_EQ(Application::OpenedURLs()[0], testing_support::GameContent().links.storePage);
    EXPECT_FALSE(Level::Shown(l.gm->rateUsPanel));
}

// The panel is up at 4.05 s while isLevelFailed is still false; the flag follows by 5.15 s. Code
// that waits for the flag therefore acts after the panel, not with it.
TEST(LevelEnd, FailedSequenceEndsWithTheFlagAfterFivePointOneSeconds) {
    Level l([] { PlayerPrefs::SetInt("TotalCash", 321); });
    l.gm->GameOver();
    l.h.Run(4.05);
    EXPECT_TRUE(Level::Shown(l.gm->levelFailedPanel));
    EXPECT_FALSE(l.gm->isLevelFailed);
    l.h.Run(1.1);
    EXPECT_TRUE(l.gm->isLevelFailed);
    EXPECT_FALSE(Level::Shown(l.gm->modeSelectionScreen));
    EXPECT_EQ(l.gm->totalCashOnLevelFailedPanel->text, "321");
    EXPECT_TRUE(Debug::Contains("for key: levelFailed"));
}

// The level just played, the total of levels completed, whether the game leaves for the launch
// scene, and the weather saved afterwards.
struct ModeCompleteCase {
    int level, levelsCompleted;
    bool leaves;
    int modeAfter;
};
class ModeCompleteTest : public ::testing::TestWithParam<ModeCompleteCase> {};

TEST_P(ModeCompleteTest, NextOnAWeathersLastLevelShowsTheModeCompleteScreen) {
    const auto c = GetParam();
    Level l([&] {
        PlayerPrefs::SetInt("LevelToPlay", c.level);
        PlayerPrefs::SetInt("ModeToPlay", c.level / 10);
        PlayerPrefs::SetInt("LevelsCompleted", c.levelsCompleted);
    });
    // Despite its name this call also shows the mode-complete screen and starts the move to the
    // launch scene when the level is the last of its weather.
    l.gm->hideNextLevelButton();
    EXPECT_EQ(Level::Shown(l.gm->modeCompleteScreen), c.leaves);
    l.h.Run(2.1);
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, c.leaves ? scenes::kLaunchScene : scenes::kGameplayScene);
    EXPECT_EQ(PlayerPrefs::GetInt("ModeToPlay"), c.modeAfter);
}
// Levels 9 and 19 move to the next weather. Level 39 leaves too but stays on 3, the last one.
// Level 29 with only 5 levels completed leaves without moving on, and 15 is not a last level, so
// nothing happens.
INSTANTIATE_TEST_SUITE_P(Levels, ModeCompleteTest,
                         ::testing::Values(ModeCompleteCase{9, 9, true, 1}, ModeCompleteCase{19, 19, true, 2},
                                           ModeCompleteCase{39, 39, true, 3}, ModeCompleteCase{29, 5, true, 2},
                                           ModeCompleteCase{15, 15, false, 1}));

// The finish comes first and wins: GameOver is called with the complete panel already up. Six more
// seconds cover the whole failing sequence, which would have set its flag after 5.1 s.
TEST(LevelEnd, GameOverAfterTheFinishChangesNothing) {
    Level l;
    Finish(l, 30);
    l.h.Run(3.1);
    l.gm->GameOver();
    l.h.Run(6);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailedPanel));
    EXPECT_FALSE(l.gm->isLevelFailed);
}
