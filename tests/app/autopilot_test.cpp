#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "app/autopilot.h"
#include "gameplay/GameManager.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/vehicle.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

// Something solid on the way to the stop: the driver backs away, steers round it
// and reaches the stop.
TEST(AutopilotDriver, BacksAwayFromWhatBlocksTheRoadAndReachesTheStop) {
    Level l;
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.Press("HUD/StartButton");
    GameObject* bus = l.gm->Bus();
    GameObject* stop = l.gm->firstTriggerCube[0].get();
    // A wall across the middle of the road, halfway between the bus and the stop,
    // with room for a bus between it and either kerb.
    GameObject* wall = GameObject::Create("Wall");
    wall->transform().SetPosition((bus->transform().position() + stop->transform().position()) * 0.5f);
    wall->AddComponent<Rigidbody>()->isKinematic = true;
    auto* box = wall->AddComponent<BoxCollider>();
    box->size = {4, 3, 1};
    box->center = {0, 1.5f, 0};
    auto* input = l.gm->canvas->GetComponent<VehicleInputPanel>();
    app::AutopilotDriver driver;
    GameObject* load = l.gm->LoadButton.get();
    const bool arrived = l.h.RunUntil(
        [&] {
            driver.Step(input, PlayerVehicle::Current(), stop->transform().position());
            return load->activeInHierarchy();
        },
        90);
    EXPECT_TRUE(arrived) << "the bus is at " << bus->transform().position().x << ", " << bus->transform().position().z;
    EXPECT_GE(driver.reversals, 1);
}

struct AutoplayFailureCase {
    const char* script;
    const char* message;
};
class AutoplayFailureTest : public ::testing::TestWithParam<AutoplayFailureCase> {};

// What stops a run says what the player would have found.
TEST_P(AutoplayFailureTest, SaysWhatStoppedIt) {
    app::ScenarioGame game{EngineConfig{}, [] { testing_support::RegisterGameScenes(); }};
    std::istringstream script(GetParam().script);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenario(std::move(game), script, "run", out, err), 1);
    EXPECT_NE(err.str().find(GetParam().message), std::string::npos) << err.str();
}
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoplayFailureTest,
    ::testing::Values(AutoplayFailureCase{"autoplay 0-3\n", "expected levels A-B from 1 to 40, found \"0-3\""},
                      AutoplayFailureCase{"autoplay 31\n", "expected 10000 coins for the night, found 500"},
                      AutoplayFailureCase{"autoplay 3\n", "expected level 3 open in the level selection, found it locked"}));

TEST(Autoplay, PlaysALevelAndReportsIt) {
    app::ScenarioGame game{EngineConfig{}, [] { testing_support::RegisterGameScenes(); }};
    std::istringstream script("autoplay 1\nexpect-pref DayLevelsCompleted 1\n");
    std::ostringstream out, err;
    ASSERT_EQ(app::RunScenario(std::move(game), script, "run", out, err), 0) << err.str();
    EXPECT_NE(out.str().find("level 1: completed, "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("autopilot: 1 of 1 levels completed, "), std::string::npos) << out.str();
}

// A pick-up stop too far to reach in a level's time: the clock runs out, the extra
// life is declined for want of an advert, and the level is played again, three
// times in all, before the run says so.
TEST(Autoplay, ALevelLostToTheClockIsPlayedAgainThenReported) {
    scenes::Content far = testing_support::GameContent();
    far.levels[0].pickup.position = {-120, 0, 6000};
    far.levels[0].pickupBusPose.position = {-116.5f, 0, 6000};
    app::ScenarioGame game{EngineConfig{}, [far] { scenes::RegisterGameScenes(far); }};
    std::istringstream script("autoplay 1\n");
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenario(std::move(game), script, "run", out, err), 1);
    EXPECT_NE(err.str().find("expected level 1 completed, found it failed 3 times"), std::string::npos) << err.str();
    EXPECT_NE(out.str().find("level 1: failed, 0 s left, "), std::string::npos) << out.str();
    EXPECT_NE(out.str().find(", attempt 3"), std::string::npos) << out.str();
}

// The rookie, going only by what the screen shows, finishes day level 1 with at
// least a third of its time left and without touching a building.
TEST(Autoplay, TheRookieFinishesDayLevel1ByWhatTheScreenShows) {
    app::ScenarioGame game{EngineConfig{}, [] { testing_support::RegisterGameScenes(); }};
    std::istringstream script("autoplay-rookie 1\nexpect-pref DayLevelsCompleted 1\n");
    std::ostringstream out, err;
    ASSERT_EQ(app::RunScenario(std::move(game), script, "run", out, err), 0) << err.str() << out.str();
    const std::string text = out.str();
    const size_t at = text.find("level 1: completed, ");
    ASSERT_NE(at, std::string::npos) << text;
    int left = 0, total = 0;
    ASSERT_EQ(std::sscanf(text.c_str() + at, "level 1: completed, %d of %d s left", &left, &total), 2) << text;
    EXPECT_GE(left * 3, total) << text;
    EXPECT_NE(text.find("0 contacts with buildings", at), std::string::npos) << text;
}
