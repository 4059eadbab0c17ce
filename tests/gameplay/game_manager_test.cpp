/*
 * Starts levels from a prepared PlayerPrefs store and checks what the start makes of it: the
 * level, bus, weather, control layout and volume, then the engine, exhaust and music that follow.
 * The lambda given to Level fills the store, and it has to do so before the scene starts, because
 * the start reads the saved choices. After that the tests call GameManager's methods directly or
 * let game time pass with l.h.Run, and read the result from scene objects and static state such as
 * RenderSettings, AudioListener and PlayerVehicle.
 */
#include <gtest/gtest.h>

#include "gameplay/GameManager.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/minimap.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/vehicle.h"
#include "tests/support/game_level.h"

using namespace engine;
using testing_support::Harness;

using Level = testing_support::GameLevel;

// Uses three different non-zero indices, so a start that fell back to entry 0 or mixed up two of
// the keys would fail. Level 23 belongs to mode 2, as levels run in tens per weather.
TEST(LevelStart, PlacesTheSavedLevelBusAndWeather) {
    Level l([] {
        PlayerPrefs::SetInt("LevelToPlay", 23);
        PlayerPrefs::SetInt("ModeToPlay", 2);
        PlayerPrefs::SetInt("BusToPlayInGame", 3);
    });
    GameManager* gm = l.gm;
    EXPECT_TRUE(l.Shown(gm->levels[23]));
    EXPECT_FALSE(l.Shown(gm->levels[0]));
    EXPECT_TRUE(l.Shown(gm->arrowPrintsOnEachLevel[23]));
    // At the start the first group of arrows is on and the second is off, although their parent is
    // shown.
    EXPECT_TRUE(gm->arrowPrintsOnEachLevel[23]->transform().GetChild(0)->gameObject()->activeInHierarchy());
    EXPECT_FALSE(gm->arrowPrintsOnEachLevel[23]->transform().GetChild(1)->gameObject()->activeInHierarchy());

    GameObject* bus = gm->carToPlay[3].get();
    EXPECT_TRUE(bus->activeInHierarchy());
    EXPECT_FALSE(gm->carToPlay[0]->activeInHierarchy());
    EXPECT_EQ(GameManager::CurrentTruck.get(), bus);
    // The bus is moved to the start position of its level, index 23, not of its own index 3; a
    // millimetre is allowed for rounding.
    EXPECT_LT(Vector3::Distance(bus->transform().position(), gm->taxiStartPositions[23]->transform().position()), 1e-3f);

    const auto& content = testing_support::GameContent();
    EXPECT_EQ(gm->levelNumberText->text, content.levels[23].caption);
    EXPECT_EQ(gm->startGameObjectiveText->text, content.levels[23].objectiveStart);
    EXPECT_TRUE(l.Shown(gm->startGameObjectivePanel));
    EXPECT_TRUE(l.Shown(gm->modesToPlay[2]));
    EXPECT_EQ(RenderSettings::skybox(), gm->skyBoxes[2]);

    VehicleController* v = bus->GetComponent<VehicleController>();
    EXPECT_EQ(PlayerVehicle::Current(), v);
    EXPECT_TRUE(v->engineRunning()) << "the start toggles the stopped engine on";
    EXPECT_EQ(gm->drivingCamera->GetComponent<FollowCamera>()->target.get(), v);
    EXPECT_EQ(gm->miniMap->GetComponent<MinimapView>()->target.get(), bus);

    ASSERT_TRUE(gm->bgMusicSource);
    EXPECT_TRUE(gm->bgMusicSource->isPlaying());
    EXPECT_FLOAT_EQ(gm->bgMusicSource->volume, 0.3f);
    EXPECT_TRUE(gm->IsRunning(gm->musicCoroutine));
}

// The counter StartButtonHand goes 1, 2, 3 and then stays at 3. The fourth start finds it full and
// hides the hand, so the saved number cannot grow without end.
TEST(LevelStart, PointingHandShowsOnTheFirstThreeStartsOnly) {
    Level l;
    for (int start = 1; start <= 4; ++start) {
        // Building Level already made the first start, so the loop restarts from the second pass
        // on, with the store kept between starts.
        if (start > 1) l.Start();
        EXPECT_EQ(l.Shown(l.gm->HandImageOnstartButton), start <= 3) << "start " << start;
        EXPECT_EQ(PlayerPrefs::GetInt("StartButtonHand"), std::min(start, 3));
    }
}

TEST(LevelStart, MasterVolumeComesFromSavedProgress) {
    {
        // This level has its own scope so that it is torn down before the next one is built with
        // another store.
        Level l;
        EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0f) << "absent volume: a silent level";
    }
    Level l([] { PlayerPrefs::SetFloat("volume", 0.7f); });
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.7f);
}

// Indices out of range are clamped to the arrays' ends: level 99 becomes 39, bus -1 becomes 0 and
// mode 7 becomes 3. Without that, the start would index past its lists.
TEST(LevelStart, DamagedStoreStartsTheNearestEntries) {
    Level l([] {
        PlayerPrefs::SetInt("LevelToPlay", 99);
        PlayerPrefs::SetInt("BusToPlayInGame", -1);
        PlayerPrefs::SetInt("ModeToPlay", 7);
    });
    EXPECT_TRUE(l.Shown(l.gm->levels[39]));
    EXPECT_TRUE(l.gm->carToPlay[0]->activeInHierarchy());
    EXPECT_TRUE(l.Shown(l.gm->modesToPlay[3]));
    // Each bad key is logged with the value that was found, so the log shows what the store held
    // before it was mended.
    for (const char* key : {"\"LevelToPlay\" is 99", "\"BusToPlayInGame\" is -1", "\"ModeToPlay\" is 7"})
        EXPECT_TRUE(Debug::Contains(key)) << key;
    EXPECT_EQ(PlayerPrefs::GetInt("LevelToPlay"), 39) << "the store is mended";
}

// One weather and what the start should make of it. When keepsAmbient is true the ambient field is
// ignored, and the colour from before the start is expected.
struct WeatherCase {
    int mode;
    bool headlights;
    float sun;  // intensity after the start; autumn keeps the scene's 1.0
    bool keepsAmbient;
    Color ambient;
};
class WeatherTest : public ::testing::TestWithParam<WeatherCase> {};

TEST_P(WeatherTest, LightAmbientAndHeadlights) {
    const WeatherCase c = GetParam();
    // Filled inside the lambda, which is the last moment before the start may change the ambient
    // colour; read after the level is built, it would already be the new one.
    Color before{};
    Level l([&] {
        PlayerPrefs::SetInt("ModeToPlay", c.mode);
        // The first level of the weather, for example 30 for mode 3, so that level and mode agree.
        PlayerPrefs::SetInt("LevelToPlay", c.mode * 10);
        before = RenderSettings::ambientSkyColor();
    });
    GameManager* gm = l.gm;
    EXPECT_EQ(gm->HeadLights[0]->activeInHierarchy(), c.headlights);
    EXPECT_FLOAT_EQ(GameObject::Find("Directional Light")->GetComponent<Light>()->intensity, c.sun);
    EXPECT_EQ(RenderSettings::ambientSkyColor(), c.keepsAmbient ? before : c.ambient);
    Color button = gm->HeadLightbutton->GetComponent<Image>()->color();
    // The button's tint follows the lamps: grey while they are on, white while they are off.
    EXPECT_EQ(button, c.headlights ? Color::Grey() : Color::White());
    for (int w = 0; w < 4; ++w) {
        // The weather being played cannot be picked again, so its button is the one that is
        // disabled.
        EXPECT_EQ(gm->weatherAdbtns[w]->GetComponent<Button>()->interactable, w != c.mode);
        EXPECT_EQ(gm->weatherAdbtns[w]->transform().GetChild(0)->gameObject()->activeSelf(), w != c.mode);
        // What the player sees: every button keeps its caption; the current one loses its badge.
        Transform* caption = gm->weatherAdbtns[w]->transform().Find("Caption");
        Transform* badge = gm->weatherAdbtns[w]->transform().Find("AdBadge");
        ASSERT_TRUE(caption && badge);
        EXPECT_TRUE(caption->gameObject()->activeInHierarchy()) << "weather " << w;
        EXPECT_EQ(badge->gameObject()->activeInHierarchy(), w != c.mode) << "weather " << w;
        EXPECT_EQ(gm->modesToPlay[w]->activeSelf(), w == c.mode);
    }
}

// Night (3) is the one weather with headlights. Snow (2) dims the sun to 0.1 but keeps white
// ambient light, while autumn (1) leaves the ambient colour alone.
INSTANTIATE_TEST_SUITE_P(Weathers, WeatherTest,
                         ::testing::Values(WeatherCase{0, false, 1.0f, false, Color::White()},
                                           WeatherCase{1, false, 1.0f, true, {}},
                                           WeatherCase{2, false, 0.1f, false, Color::White()},
                                           WeatherCase{3, true, 0.5f, false, Color::Black()}));

// Choosing autumn in a running level sets no light values of its own, so night's lamps, black
// ambient and 0.5 sun stay. What it does switch is the weather object.
TEST(Weather, AutumnKeepsWhatTheSceneHad) {
    Level l([] { PlayerPrefs::SetInt("ModeToPlay", 3); });  // night: headlights on, dark ambient
    l.gm->weatherselect(1);
    EXPECT_TRUE(l.gm->HeadLights[0]->activeInHierarchy());
    EXPECT_EQ(RenderSettings::ambientSkyColor(), Color::Black());
    EXPECT_FLOAT_EQ(GameObject::Find("Directional Light")->GetComponent<Light>()->intensity, 0.5f);
    EXPECT_TRUE(l.gm->modesToPlay[1]->activeSelf());
}

// Saved drive and steering choices with the controls they should bring up. For choices in range,
// shown equals drive + 2 * steer: right-hand drive (1) with the wheel (1) gives layout 3.
struct LayoutCase {
    int drive, steer;
    int shown;  // index into the four layouts, -1 none
    VehicleInputMode mode;
    std::array<int, 5> slots;  // gas, brake, right, left, handbrake entries (-1: untouched)
    int wheel;
};
class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, ShowsOneLayoutAndAssignsItsControls) {
    const LayoutCase c = GetParam();
    Level l([&] {
        PlayerPrefs::SetInt("DriveModeToPlay", c.drive);
        PlayerPrefs::SetInt("SteeringModeToPlay", c.steer);
    });
    GameManager* gm = l.gm;
    // Applies the saved pair to the screen, so the checks below see the layout this call chose.
    gm->checkDrivingModePreference();
    // The order here is what LayoutCase::shown counts by; changing it means changing the table
    // too.
    const GameManager::GO layouts[] = {gm->controllableButtonsLeft, gm->controllableButtonsRight, gm->steeringModeLeft,
                                       gm->steeringModeRight};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(layouts[i]->activeSelf(), i == c.shown) << "layout " << i;
    auto* input = gm->canvas->GetComponent<VehicleInputPanel>();
    if (c.shown < 0) {
        for (auto& s : input->slots) EXPECT_FALSE(s);
        return;
    }
    EXPECT_EQ(input->mode, c.mode);
    // Ties position k of LayoutCase::slots to the panel's own slot numbers, so the table need not
    // follow the order of the enum.
    const VehicleInputPanel::Slot order[] = {VehicleInputPanel::Gas, VehicleInputPanel::Brake, VehicleInputPanel::Right,
                                             VehicleInputPanel::Left, VehicleInputPanel::Handbrake};
    for (int k = 0; k < 5; ++k) {
        // The level is fresh, so an untouched slot is still empty. This is the case for right and
        // left in the wheel layouts, where the wheel does the steering.
        if (c.slots[k] < 0) {
            EXPECT_FALSE(input->slots[order[k]]) << "slot " << k << " keeps what it held";
        } else {
            EXPECT_EQ(input->slots[order[k]].get(),
                      gm->controllableButtonsToAssign[c.slots[k]]->GetComponent<PedalControl>())
                << "slot " << k;
        }
    }
    if (c.wheel >= 0) {
        EXPECT_EQ(input->steeringWheel.get(),
                  gm->controllableButtonsToAssign[c.wheel]->GetComponent<SteeringWheelControl>());
    }
}

// The numbers index controllableButtonsToAssign: 0-4 for left buttons, 5-9 for right buttons,
// 10-13 for the left wheel and 14-17 for the right one. In the wheel groups the third entry is the
// wheel itself, 12 or 16, and the fourth is the handbrake.
INSTANTIATE_TEST_SUITE_P(
    Pairs, LayoutTest,
    ::testing::Values(LayoutCase{0, 0, 0, VehicleInputMode::TouchButtons, {0, 1, 2, 3, 4}, -1},
                      LayoutCase{1, 0, 1, VehicleInputMode::TouchButtons, {5, 6, 7, 8, 9}, -1},
                      LayoutCase{0, 1, 2, VehicleInputMode::SteeringWheel, {10, 11, -1, -1, 13}, 12},
                      LayoutCase{1, 1, 3, VehicleInputMode::SteeringWheel, {14, 15, -1, -1, 17}, 16},
                      // Stored choices out of range read as the nearest choice.
                      LayoutCase{2, 1, 3, VehicleInputMode::SteeringWheel, {14, 15, -1, -1, 17}, 16},
                      LayoutCase{0, 5, 2, VehicleInputMode::SteeringWheel, {10, 11, -1, -1, 13}, 12}));

TEST(LevelStart, SavedPreferencesMarkTheRadioButtons) {
    Level l([] {
        PlayerPrefs::SetInt("DriveModeToPlay", 1);
        PlayerPrefs::SetInt("SteeringModeToPlay", 0);
    });
    GameManager* gm = l.gm;
    EXPECT_TRUE(gm->selectedRightDrivePanel->activeSelf());
    EXPECT_FALSE(gm->selectedLeftDrivePanel->activeSelf());
    EXPECT_TRUE(gm->selectedArrows->activeSelf());
    EXPECT_FALSE(gm->selectedSteering->activeSelf());
    // One click both saves the choice and moves the mark, so the store and the screen cannot
    // disagree.
    gm->onSteeringModeClick();
    EXPECT_EQ(PlayerPrefs::GetInt("SteeringModeToPlay"), 1);
    EXPECT_TRUE(gm->selectedSteering->activeSelf());
    EXPECT_TRUE(gm->UnselectedArrows->activeSelf());
}

// The particle size jumps to 20 on the start and drops to 3 between 1.9 and 2.1 s later, which
// brackets the two-second wait.
TEST(EngineStart, ExhaustBurstsThenSettlesAfterTwoSeconds) {
    Level l;
    GameManager* gm = l.gm;
    gm->StartButtonFun();
    GameObject* exhaust = gm->Exhausts[0].get();
    EXPECT_TRUE(exhaust->activeInHierarchy());
    // Looks the size up afresh on each call, so the same lambda serves before and after the
    // change.
    auto size = [&](int child) {
        return exhaust->transform().GetChild(child)->gameObject()->GetComponent<ParticleSystem>()->startSize;
    };
    EXPECT_FLOAT_EQ(size(0), 20);
    EXPECT_FLOAT_EQ(size(1), 20);
    l.h.Run(1.9);
    EXPECT_FLOAT_EQ(size(0), 20);
    l.h.Run(0.2);
    EXPECT_FLOAT_EQ(size(0), 3);
    EXPECT_FLOAT_EQ(size(1), 3);
    // Starting the engine also asks for an interstitial under this key, and here the configuration
    // turns it down; the log line is the evidence that the request was made.
    EXPECT_TRUE(Debug::Contains("🚫 Interstitial disabled via Remote Config for key: StartEngine"));
    EXPECT_TRUE(gm->controllableButtonsLeft->activeSelf()) << "the saved layout (left, arrows) is shown";
}

// No time is run after the call, so size 3 shows that a bus at speed 30 skips the two-second
// burst.
TEST(EngineStart, AMovingBusSettlesTheExhaustAtOnce) {
    Level l;
    PlayerVehicle::Current()->SetSpeed(30);
    l.gm->VehicleExhaust();
    EXPECT_FLOAT_EQ(l.gm->Exhausts[0]->transform().GetChild(0)->gameObject()->GetComponent<ParticleSystem>()->startSize, 3);
}

// Stopping zeroes the upper limits of pitch and volume and lowers the music to 0.05. Playing must
// set the whole range again, and the music's 0.3, or the engine would stay silent after a stop.
TEST(Sounds, EngineLevelsOnAndOff) {
    Level l;
    auto* v = l.gm->carToPlay[0]->GetComponent<VehicleController>();
    l.gm->stopCarSound();
    EXPECT_EQ(v->maxEngineSoundPitch, 0);
    EXPECT_EQ(v->maxEngineSoundVolume, 0);
    EXPECT_FLOAT_EQ(l.gm->bgMusicSource->volume, 0.05f);
    l.gm->playCarSounds();
    EXPECT_FLOAT_EQ(v->minEngineSoundPitch, 0.65f);
    EXPECT_FLOAT_EQ(v->maxEngineSoundPitch, 1.65f);
    EXPECT_FLOAT_EQ(v->minEngineSoundVolume, 0.05f);
    EXPECT_FLOAT_EQ(v->maxEngineSoundVolume, 0.6f);
    EXPECT_FLOAT_EQ(l.gm->bgMusicSource->volume, 0.3f);
}

// Half a second before the clip's end nothing new has been played; half a second after it, exactly
// one more play has begun. Counting plays rather than comparing clips keeps the test valid if the
// same clip is picked twice.
TEST(Music, LoopPicksANewClipWhenTheCurrentOneEnds) {
    Level l;
    AudioSource* src = l.gm->bgMusicSource.get();
    const int plays = src->playCount();
    // Read before time runs, since the source may hold another clip afterwards.
    const float length = src->clip->length();
    l.h.Run(length - 0.5);
    EXPECT_EQ(src->playCount(), plays);
    l.h.Run(1.0);
    EXPECT_EQ(src->playCount(), plays + 1);
}

// With nothing to pick from, PlayRandomMusic must leave the source alone: no index into an empty
// list, no new play, the same clip held.
TEST(Music, EmptyListKeepsTheHeldClip) {
    Level l;
    AudioSource* src = l.gm->bgMusicSource.get();
    auto held = src->clip;
    l.gm->gamePlayBGMusics.clear();
    const int plays = src->playCount();
    l.gm->PlayRandomMusic();
    EXPECT_EQ(src->playCount(), plays);
    EXPECT_EQ(src->clip, held);
}
