#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "platform/log.h"
#include "platform/time.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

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
    for (int run = 0; run < 5; ++run) {
        Level l;
        TimeManager* t = TimeManager::instance.get();
        ASSERT_NE(t, nullptr);
        EXPECT_GE(t->totalTime, 180);
        EXPECT_LE(t->totalTime, 239);
        EXPECT_EQ(t->totalTime, static_cast<float>(static_cast<int>(t->totalTime)));
        EXPECT_FALSE(t->istimerstart);
        EXPECT_FLOAT_EQ(t->TimeSlider->fillAmount(), 1);
    }
}

TEST(Timer, GaugeEmptiesAfterAbout217SecondsAndOffersAnExtraLife) {
    Level l;
    TimeManager* t = TimeManager::instance.get();
    t->totalTime = 239;
    t->istimerstart = true;
    l.h.Run(217.0);
    EXPECT_TRUE(t->istimerstart);
    EXPECT_EQ(t->TimeSlider->color(), (Color{1, 0, 0, 1}));
    l.h.Run(0.5);
    EXPECT_FALSE(t->istimerstart);
    EXPECT_NEAR(t->totalTime, 21.6f, 0.1f);
    EXPECT_EQ(GameManager::RemainingTime, 21);
    EXPECT_TRUE(t->isSoundPlayed);
    EXPECT_GE(t->timeoutAudio->playCount(), 1) << "the time-out sound played when the gauge fell below a tenth";
    l.h.Run(1.1);
    EXPECT_TRUE(Level::Shown(l.gm->levelFailed60SecondPanel));
}

TEST(Timer, ClockReachingZeroShowsZeroAndOffersAnExtraLife) {
    Level l;
    TimeManager* t = TimeManager::instance.get();
    t->totalTime = 180;
    t->istimerstart = true;
    l.h.Run(130.5);
    EXPECT_EQ(t->TimeSlider->color(), (Color{1, 0, 0, 1})) << "red from 0.4";
    l.h.Run(49.6);
    EXPECT_FALSE(t->istimerstart);
    EXPECT_EQ(t->timer->text, "00:00");
    EXPECT_NEAR(t->TimeSlider->fillAmount(), 0.17f, 0.01f);
    l.h.Run(1.1);
    EXPECT_TRUE(Level::Shown(l.gm->levelFailed60SecondPanel));
    EXPECT_TRUE(l.gm->BusBody()->isKinematic);
}

TEST(Timer, DecliningTheExtraLifeFailsTheLevelWithoutAnInterstitial) {
    Level l;
    l.gm->showExtraLifePanelFunction();
    l.h.Run(1.1);
    ASSERT_TRUE(Level::Shown(l.gm->levelFailed60SecondPanel));
    Debug::Clear();
    l.Press("HUD/ExtraLifePanel/NoButton");
    l.h.Run(0.2);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailed60SecondPanel));
    EXPECT_TRUE(Level::Shown(l.gm->levelFailedPanel));
    EXPECT_FALSE(Level::Shown(l.gm->modeSelectionScreen));
    EXPECT_FALSE(Debug::Contains("Interstitial"));
}

TEST(Timer, ExtraLifeGivesSixtySecondsOnTheClock) {
    Level l;
    TimeManager* t = TimeManager::instance.get();
    t->TimeSlider->SetFillAmount(0);
    l.gm->lifeAfterLevelFailed();
    EXPECT_TRUE(t->istimerstart);
    EXPECT_FLOAT_EQ(t->totalTime, 60);
    EXPECT_EQ(t->timer->color, l.gm->colorAfterGivenLife);
    l.h.Frames(2);
    EXPECT_FALSE(t->istimerstart) << "an empty gauge stops the clock on its next frame";
    EXPECT_NEAR(t->totalTime, 60, 0.1f);
    EXPECT_FALSE(Level::Shown(l.gm->levelFailed60SecondPanel)) << "no second offer from the same empty gauge";
}
