#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "app/options.h"
#include "app/scenario.h"
#include "platform/engine.h"
#include "scenes/content.h"
#include "tests/support/game_scenes.h"
#include "tests/support/scenario_ads.h"

using namespace engine;

namespace {

using testing_support::ScenarioAdKnobs;

struct IdleCase {
    double onObjective;  // seconds the opening objective stays up before OK
    double afterEngine;  // seconds the bus stands with its engine on
};
void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.onObjective << " s on the objective, " << c.afterEngine << " s with the engine on";
}

// Day level 1 from the menu, each stop reached with drive-to after the bus has
// stood for a while: the traffic is somewhere else each time, and some of those
// times a car is held against the bus on the way.
std::string DayLevelScript(const IdleCase& c) {
    std::ostringstream s;
    s << "set-pref FirstTime int 1\n"
         "set-pref ProfileDone int 1\n"
         "wait 5.1\n"
         "click Menu/MainMenu/PlayButton\n"
         "click Menu/Garage/PlayButton\n"
         "click Menu/ModeSelection/ModePanel/CareerButton\n"
         "click Menu/ModeSelection/WeatherPanel/DayButton\n"
         "click Menu/LevelSelection/DayLevels/Level01\n"
         "wait 4.6\n"
      << "wait " << c.onObjective << "\n"
      << "click HUD/StartObjectivePanel/OkButton\n"
         "wait 1\n"
         "click HUD/StartButton\n"
      << "wait " << c.afterEngine << "\n"
      << "drive-to First Trigger\n"
         "click HUD/LoadUnloadPanel/LoadButton\n"
         "wait 10.5\n"
         "click HUD/PickupObjectivePanel/OkButton\n"
         "wait 1\n"
         "drive-to Second Trigger\n"
         "click HUD/LoadUnloadPanel/UnloadButton\n"
         "wait 9\n"
         "click HUD/DropoffObjectivePanel/OkButton\n"
         "wait 1\n"
         "drive-to Third Trigger\n"
         "wait 3.1\n"
         "expect-shown HUD/LevelCompletePanel\n"
         "wait 1\n"
         "expect-pref DayLevelsCompleted 1\n";
    return s.str();
}

class DriveToIdleTest : public ::testing::TestWithParam<IdleCase> {};

TEST_P(DriveToIdleTest, ReachesEveryStopOfTheDayLevel) {
    app::ScenarioGame game{EngineConfig{}, [] {
                               testing_support::RegisterGameScenes();
                               ScenarioAdKnobs();
                           }};
    std::istringstream script(DayLevelScript(GetParam()));
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenario(std::move(game), script, "day", out, err), 0) << err.str();
}

INSTANTIATE_TEST_SUITE_P(Idles, DriveToIdleTest,
                         ::testing::Values(IdleCase{0, 0}, IdleCase{0, 2.1}, IdleCase{0, 3.5}, IdleCase{0, 4},
                                           IdleCase{0, 4.6}, IdleCase{0, 6.7}, IdleCase{0, 8}, IdleCase{0, 12},
                                           IdleCase{1, 2.1}, IdleCase{3, 2.1}));

}  // namespace
