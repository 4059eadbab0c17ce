/*
 * Checks the countdown of a level from its drawn length to its end, mostly by stepping a loaded
 * level forward and reading the clock text, the gauge and the panels. The count runs once
 * istimerstart is set; at zero it stops and the offer panel follows about a second later, which is
 * why the tests run 1.1 s or more before looking for it. Declining the offer leads to the failed
 * panel, accepting it restarts the same timer with 60 seconds.
 */
#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

// Ties go to the even second: 59.5 becomes 60 and reads 01:00, while 58.5 becomes 58. A time just
// below zero must still read 00:00, with no minus sign.
struct ClockCase {
    float seconds;
    const char* shown;
};
class ClockTest : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockTest, ShowsMinutesAndSecondsRoundedHalfToEven) {
    EXPECT_EQ(TimeManager::Format(GetParam().seconds), GetParam().shown);
}
INSTANTIATE_TEST_SUITE_P(Cases, ClockTest,
                         ::testing::Values(ClockCase{239.0f, "03:59"}, ClockCase{119.6f, "02:00"},
                                           ClockCase{59.5f, "01:00"}, ClockCase{58.5f, "00:58"},
                                           ClockCase{0.4f, "00:00"}, ClockCase{-0.01f, "00:00"}));

TEST(Timer, LevelTimeIsDrawnFrom180To239AndTheTimerWaitsForTheObjective) {
    // The length is random, so five fresh levels are sampled.
    for (int run = 0; run < 5; ++run) {
        Level l;
        TimeManager* t = TimeManager::instance.get();
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->totalTime, 180);
        EXPECT_LE(t->totalTime, 239);
        // Casting to int and back changes nothing only for a whole number of seconds.
        EXPECT_EQ(t->totalTime, static_cast<float>(static_cast<int>(t->totalTime)));
        EXPECT_FALSE(t->istimerstart);
        EXPECT_FLOAT_EQ(t->TimeSlider->fillAmount(), 1);
        EXPECT_EQ(t->timer->text, TimeManager::Format(t->totalTime)) << "the clock reads the level's time while it waits";
    }
}

// However long the level, the gauge and the clock run out together, and the
// offer comes only when the clock shows 00:00.
class RunOutTest : public ::testing::TestWithParam<float> {};

TEST_P(RunOutTest, TheOfferComesWhenTheClockShowsZeroWithTheGaugeEmptyThenAndNotBefore) {
    Level l;
    TimeManager* t = TimeManager::instance.get();
    const float levelTime = GetParam();
    // The gauge shows totalTime over levelTime, so both are set; otherwise it would still be
    // measured against the drawn length.
    t->totalTime = t->levelTime = levelTime;
    t->istimerstart = true;
    // At 180 s this runs 109.8 s and leaves the gauge at 0.39, just under the 0.4 mark.
    l.h.Run(levelTime * 0.61);
    EXPECT_EQ(t->TimeSlider->color(), (Color{1, 0, 0, 1})) << "red from 0.4";
    // One second is left here; the next two runs add 0.5 s and 0.6 s, stopping just before and
    // just after zero.
    l.h.Run(levelTime * 0.39 - 1);
    EXPECT_TRUE(t->istimerstart);
    EXPECT_EQ(t->timer->text, "00:01");
    EXPECT_GT(t->TimeSlider->fillAmount(), 0);
    EXPECT_TRUE(t->isSoundPlayed);
    EXPECT_GE(t->timeoutAudio->playCount(), 1) << "the time-out sound played when the gauge fell below a tenth";
    l.h.Run(0.5);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailed60SecondPanel));
    l.h.Run(0.6);
    EXPECT_FALSE(t->istimerstart);
    EXPECT_EQ(t->timer->text, "00:00");
    EXPECT_EQ(t->TimeSlider->fillAmount(), 0);
    EXPECT_EQ(GameManager::RemainingTime, 0);
    l.h.Run(1.1);
    EXPECT_TRUE(Level::Shown(l.gm->levelFailed60SecondPanel));
    EXPECT_TRUE(l.gm->BusBody()->isKinematic);
}
INSTANTIATE_TEST_SUITE_P(LevelTimes, RunOutTest, ::testing::Values(180.0f, 239.0f));

TEST(Timer, DecliningTheExtraLifeFailsTheLevelWithoutAnInterstitial) {
    Level l;
    l.gm->showExtraLifePanelFunction();
    l.h.Run(1.1);
    ASSERT_TRUE(Level::Shown(l.gm->levelFailed60SecondPanel));
    // Cleared so that only what the button logs can trip the Interstitial check.
    Debug::Clear();
    l.Press("HUD/ExtraLifePanel/NoButton");
    l.h.Run(0.2);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailed60SecondPanel));
    EXPECT_TRUE(Level::Shown(l.gm->levelFailedPanel));
    EXPECT_FALSE(Level::Shown(l.gm->modeSelectionScreen));
    EXPECT_FALSE(Debug::Contains("Interstitial"));
}

TEST(Timer, ExtraLifeGivesSixtySecondsOnTheClockAndTheGaugeRunsOutWithThem) {
    Level l;
    TimeManager* t = TimeManager::instance.get();
    // The offer is opened by hand here, so the spent clock and empty gauge are set by hand too.
    t->totalTime = 0;
    t->TimeSlider->SetFillAmount(0);
    l.gm->showExtraLifePanelFunction();
    l.h.Run(1.1);
    l.gm->lifeAfterLevelFailed();
    EXPECT_TRUE(t->istimerstart);
    EXPECT_FLOAT_EQ(t->totalTime, 60);
    EXPECT_EQ(t->timer->color, l.gm->colorAfterGivenLife);
    EXPECT_TRUE(Level::Shown(l.gm->pauseButton)) << "back on the road, the pause button is back";
    l.h.Run(30);
    EXPECT_NEAR(t->totalTime, 30, 0.1f);
    // The gauge still measures against the full level: 30 s left of a 200 s level reads 0.15, not
    // one half.
    EXPECT_NEAR(t->TimeSlider->fillAmount(), 30 / t->levelTime, 0.01f);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailed60SecondPanel));
    // 61.2 s in all: the 60 granted plus the delay before the panel.
    l.h.Run(31.2);
    EXPECT_EQ(t->timer->text, "00:00");
    EXPECT_TRUE(Level::Shown(l.gm->levelFailed60SecondPanel)) << "a second offer once the new time runs out";
}
