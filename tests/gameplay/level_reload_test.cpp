// What one level leaves behind never reaches the next: the gameplay components'
// shared state starts afresh each time their scene loads.
#include <gtest/gtest.h>

#include "gameplay/CarCollisionController.h"
#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/prefs.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

class LeaveTest : public ::testing::TestWithParam<const char*> {};

// A refill paid, then the level left from the pause panel while the tank fills.
TEST_P(LeaveTest, ARefillUnderWayDoesNotGoOnInTheNextLevel) {
    Level l([] { PlayerPrefs::SetInt("TotalCash", 1000); });
    carRigidBody* fuel = carRigidBody::Instance.get();
    fuel->currentamount = 40;
    fuel->CashCalculation();
    fuel->FuelPannal->SetActive(true);
    l.Press("HUD/RefillPanel/PayButton");
    ASSERT_TRUE(CarCollisionController::fuelchk);
    GameManager::LeftIndBool = true;
    carRigidBody::checkk = true;
    l.gm->onPauseButtonClick();
    l.h.Frame();
    l.Press(GetParam());
    // From the menu, the player's next level.
    if (SceneManager::GetActiveScene().buildIndex != scenes::kGameplayScene) SceneManager::LoadScene(scenes::kGameplayScene);
    l.h.Frame();
    EXPECT_FALSE(CarCollisionController::fuelchk);
    EXPECT_FALSE(carRigidBody::checkk);
    EXPECT_FALSE(carRigidBody::G90);
    EXPECT_FALSE(GameManager::LeftIndBool);
    // The next level: a full gauge that stays full, the opening objective with the clock stopped.
    GameObject* gauge = GameObject::FindByPath("HUD/Fuel/Gauge");
    TimeManager* t = TimeManager::instance.get();
    ASSERT_TRUE(gauge && t);
    for (int i = 0; i < 8 * 60; ++i) {
        l.h.Frame();
        ASSERT_FLOAT_EQ(gauge->GetComponent<Image>()->fillAmount(), 1) << "frame " << i;
    }
    EXPECT_TRUE(Level::Shown("HUD/StartObjectivePanel"));
    EXPECT_FALSE(t->istimerstart);
}
INSTANTIATE_TEST_SUITE_P(Buttons, LeaveTest,
                         ::testing::Values("HUD/PausePanel/RestartButton", "HUD/PausePanel/MenuButton"));
