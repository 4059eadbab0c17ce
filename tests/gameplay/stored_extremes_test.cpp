// Saved numbers at the ends of their range (a damaged or hand-edited store)
// end a level without overflowing: coins, counters and the level index stop
// at the top of their range, and a level outside its weather counts as the
// weather's first, with a warning.
#include <gtest/gtest.h>

#include <climits>

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "platform/log.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

namespace {

struct Extreme {
    const char* name;
    int mode, level;
    int cash, counter, total;                   // before: TotalCash, the weather's counter, LevelsCompleted
    int cashAfter, counterAfter, totalAfter;    // after the level and a four-times reward
    bool warns;
};

void PrintTo(const Extreme& e, std::ostream* os) { *os << e.name; }

class StoredExtremes : public testing::TestWithParam<Extreme> {};

const char* const kCounters[] = {"DayLevelsCompleted", "AutumnLevelsCompleted", "SnowLevelsCompleted",
                                 "NightLevelsCompleted"};

TEST_P(StoredExtremes, ALevelEndsWithEveryValueInItsRange) {
    const Extreme& c = GetParam();
    Level l([&] {
        PlayerPrefs::SetInt("ModeToPlay", c.mode);
        PlayerPrefs::SetInt("LevelToPlay", c.level);
        PlayerPrefs::SetInt("TotalCash", c.cash);
        PlayerPrefs::SetInt(kCounters[c.mode], c.counter);
        PlayerPrefs::SetInt("LevelsCompleted", c.total);
    });
    Debug::Clear();
    TimeManager::instance->totalTime = 50;
    l.gm->LevelComplete();
    l.h.Run(4.1);
    l.gm->FourXRewardOnVedio();
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), c.cashAfter);
    EXPECT_EQ(PlayerPrefs::GetInt(kCounters[c.mode]), c.counterAfter);
    EXPECT_EQ(PlayerPrefs::GetInt("LevelsCompleted"), c.totalAfter);
    EXPECT_EQ(Debug::Contains("outside weather"), c.warns);
}

// 50 s left pays 1000; four times the reward and the fixed 500 pay 6000 more.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredExtremes,
    testing::Values(
        Extreme{"Ordinary", 0, 3, 100, 3, 3, 7100, 4, 4, false},
        Extreme{"RichestPlayer", 0, 3, INT_MAX, 3, 3, INT_MAX, 4, 4, false},
        Extreme{"ALevelRewardAwayFromTheTop", 1, 12, INT_MAX - 1500, 2, 12, INT_MAX, 3, 13, false},
        Extreme{"TotalPastTheTop", 0, 3, 0, 3, INT_MAX, 7000, 4, 40, false},
        Extreme{"TotalAtItsLastLevel", 3, 39, 0, 9, 39, 7000, 10, 40, false},
        Extreme{"CounterFarBelow", 2, 25, 0, INT_MIN, 0, 7000, 1, 1, false},
        Extreme{"LevelOutsideItsWeather", 0, 25, 0, 0, 20, 7000, 1, 21, true},
        Extreme{"LevelOutsideItsWeatherAlreadyCounted", 0, 25, 0, 3, 20, 7000, 3, 20, true},
        Extreme{"LevelAtTheBottom", 1, INT_MIN, 0, 0, 0, 7000, 1, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredExtremes, TheNextLevelButtonStopsAtTheLastLevel) {
    struct Case { int before, after; };
    for (const Case c : {Case{7, 8}, Case{38, 39}, Case{39, 39}, Case{INT_MAX, 39}, Case{INT_MIN, 1}}) {
        SCOPED_TRACE(c.before);
        Level l([&] { PlayerPrefs::SetInt("LevelToPlay", c.before); });
        l.gm->onNextLevelButtonClick();
        EXPECT_EQ(PlayerPrefs::GetInt("LevelToPlay"), c.after);
    }
}

}  // namespace
