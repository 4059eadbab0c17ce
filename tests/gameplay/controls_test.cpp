/*
 * Exercises the in-level controls: pause, indicators, headlights, volume and radio. Each test
 * builds its own level, then either presses a HUD button by its path or calls GameManager
 * directly, and reads the result from components, static flags or saved preferences. Where timing
 * matters, the harness runs the level forward for a given number of seconds.
 */
#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "platform/render.h"
#include "platform/time.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

TEST(Controls, PauseKeepsTheTimeScaleAndResumeFreesTheBus) {
    Level l;
    // Started by hand so that the stop on pause and the restart on resume are both visible
    // changes.
    TimeManager::instance->istimerstart = true;
    l.Press("HUD/PauseButton");
    EXPECT_TRUE(Level::Shown(l.gm->pausePanel));
    EXPECT_TRUE(l.gm->BusBody()->isKinematic);
    EXPECT_FALSE(TimeManager::instance->istimerstart);
    EXPECT_FLOAT_EQ(Time::TimeScale(), 1);
    // Running for one clip length plus half a second carries playback past the end of the clip
    // wherever it stood, so a working loop must raise the count.
    const int plays = l.gm->bgMusicSource->playCount();
    l.h.Run(l.gm->bgMusicSource->clip->length() + 0.5);
    EXPECT_GT(l.gm->bgMusicSource->playCount(), plays) << "the music loop goes on under the pause panel";
    l.Press("HUD/PausePanel/ResumeButton");
    EXPECT_FALSE(Level::Shown(l.gm->pausePanel));
    EXPECT_FALSE(l.gm->BusBody()->isKinematic);
    EXPECT_TRUE(TimeManager::instance->istimerstart);
}

// The flags act as a one-time request: the first call starts sound and blinking and clears both
// flags, so the second call finds them false and stops everything.
TEST(Controls, IndicatorFlagsStartThenStopSoundAndBlinking) {
    Level l;
    GameManager::SoundIsPlaying = true;
    GameManager::LeftIndBool = true;
    l.gm->PlayReverseSound();
    EXPECT_TRUE(l.gm->Indicators->isPlaying());
    EXPECT_TRUE(l.gm->LeftInd->GetComponent<Animator>()->enabled());
    EXPECT_FALSE(l.gm->RightInd->GetComponent<Animator>()->enabled());
    EXPECT_FALSE(GameManager::SoundIsPlaying);
    EXPECT_FALSE(GameManager::LeftIndBool);
    l.gm->PlayReverseSound();
    EXPECT_FALSE(l.gm->Indicators->isPlaying());
    EXPECT_FALSE(l.gm->LeftInd->GetComponent<Animator>()->enabled());
}

// Goes through the button alone, without setting flags, so the second press has to undo the first.
TEST(Controls, IndicatorButtonTogglesItsSide) {
    Level l;
    l.Press("HUD/Dashboard/RightIndicatorButton");
    EXPECT_TRUE(l.gm->Indicators->isPlaying());
    EXPECT_TRUE(l.gm->RightInd->GetComponent<Animator>()->enabled());
    l.Press("HUD/Dashboard/RightIndicatorButton");
    EXPECT_FALSE(l.gm->Indicators->isPlaying());
    EXPECT_FALSE(l.gm->RightInd->GetComponent<Animator>()->enabled());
}

TEST(Controls, HeadlightsTwiceInADayLevelEndWhite) {
    Level l;
    l.Press("HUD/Dashboard/HeadLightButton");
    EXPECT_TRUE(Level::Shown(l.gm->HeadLights[0]));
    EXPECT_EQ(l.gm->HeadLightbutton->GetComponent<Image>()->color(), Color::Grey());
    l.Press("HUD/Dashboard/HeadLightButton");
    EXPECT_FALSE(Level::Shown(l.gm->HeadLights[0]));
    EXPECT_EQ(l.gm->HeadLightbutton->GetComponent<Image>()->color(), Color::White());
}

TEST(Controls, VolumeZeroMakesTheNextLevelSilent) {
    // Saving 1 beforehand ensures that the zero read back comes from Sound(0). The level is then
    // started again to show that the saved value reaches the listener.
    Level l([] { PlayerPrefs::SetFloat("volume", 1.0f); });
    l.gm->Sound(0);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0);
    l.Start();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0);
}

// The button stops the current playback but not the loop, so music is heard again within a clip
// length plus half a second.
TEST(Controls, RadioOffStopsTheMusicAndTheLoopBringsItBack) {
    Level l;
    l.Press("HUD/Dashboard/RadioOffButton");
    EXPECT_FALSE(l.gm->bgMusicSource->isPlaying());
    l.h.Run(l.gm->bgMusicSource->clip->length() + 0.5);
    EXPECT_TRUE(l.gm->bgMusicSource->isPlaying());
}
