#pragma once
// The level controller: turns one level, one weather and one bus on from saved
// progress, and owns the level's panels, controls and sounds.
//
// The class is split over four files:
//   GameManager.cpp          the level's start, the weather, the music, the control
//                            choices and layouts, the engine start; and the helpers
//                            the other files share (indexes, bus, hold, gate)
//   GameManagerRide.cpp      the pick-up and drop-off stops, passengers, objectives
//   GameManagerLevelEnd.cpp  level complete and failed, extra life, rewards, progress,
//                            the rating prompt
//   GameManagerControls.cpp  pause, horn, indicators, headlights, volume, fuel refill
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/physics.h"
#include "platform/coroutine.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace engine {
class VehicleController;
}

class GameManager : public engine::Component {
public:
    ENGINE_COMPONENT(GameManager)
    using GO = engine::Ref<engine::GameObject>;
    using TextRef = engine::Ref<engine::Text>;
    using SoundRef = engine::Ref<engine::AudioSource>;

    static inline engine::Ref<GameManager> instance;
    static inline int RemainingTime = 0;
    static inline GO CurrentTruck;

    // Per level (40).
    std::vector<GO> characterOnEachLevel, ObjectsOnSecondTriger;
    std::vector<GO> firstTriggerCube, secondTriggerCube, thirdTriggerCube;
    std::vector<GO> firstTriggerCarPositionOnEachLevel;
    std::vector<GO> characterToExitFromCar1, characterToExitFromCar2, characterToExitFromCar3, characterToExitFromCar4;
    std::vector<GO> taxiStartPositions, levels, arrowPrintsOnEachLevel;
    std::vector<std::string> startGameObjective, firstTriggerObjective, secondTriggerObjective;
    std::vector<std::string> levelNumberString;

    // Per bus.
    std::vector<GO> carToPlay, carAnimationCamera, SecondTriggerAnimCamera, carRightDoorOnEachLevel;
    std::vector<GO> levelCompleteCameras, HeadLights, Exhausts;

    // Per weather (4).
    std::vector<GO> modesToPlay;
    std::vector<engine::MaterialPtr> skyBoxes;
    std::vector<GO> weatherAdbtns;

    // Driving controls.
    GO canvas, drivingControls, drivingCamera, miniMap, completeMiniMap;
    std::vector<GO> controllableButtonsToAssign;  // 18
    GO controllableButtonsLeft, controllableButtonsRight, steeringModeLeft, steeringModeRight;
    GO HandImageOnstartButton;
    GO unselectedLeftDrivePanel, selectedLeftDrivePanel, unselectedRightDrivePanel, selectedRightDrivePanel;
    GO selectedSteering, unSelectedSteering, selectedArrows, UnselectedArrows;

    // Panels and texts.
    GO startGameObjectivePanel, onFirstTriggerObjectivePanel, onSecondTriggerObjectivePanel;
    TextRef startGameObjectiveText, firstTriggerObjectiveText, secondTriggerObjectiveText, levelNumberText;
    GO LoadUnloadPanel, LoadButton, UnloadButton, FlashPanel;
    GO levelCompletePanel, innerPanelOnLevelComplete, doubleRewardPanel, modeCompleteScreen, levelFailedPanel;
    GO levelFailed60SecondPanel, modeSelectionScreen, rateUsPanel, unlockEverythingPanel;
    std::vector<GO> stars;
    GO CurrentXRewardButton;
    TextRef levelRewardText, LevelFixedRewardText, RemainingTimeText, totalCashOnLevelComplete;
    TextRef totalCashOnLevelFailedPanel, newLevelRewardText, totalCashTextOnDoubleRewardPanel;
    GO pausePanel, pauseButton, LeftInd, RightInd, HeadLightbutton;
    GO wariningPAnnal, OffersPanel;
    GO ADNot;

    // Sounds.
    SoundRef buttonClickSound, moneyEarnedSound, letsGoSound, Indicators, horn, PressureBrakes;
    std::vector<engine::AudioClipPtr> gamePlayBGMusics;
    SoundRef bgMusicSource;

    // Values.
    int LevelFixedReward = 500;
    int levelReward = 0;
    bool isLevelFailed = false;
    // Set once the level is complete, failed or out of time; the clock stays stopped.
    bool rideEnded = false;
    engine::Color colorAfterGivenLife = engine::Color::White();
    engine::CoroutineHandle musicCoroutine;

    // Switches for testing.
    bool customLevels = false;
    int levelToPlay = 0, modeToPlay = 0, carsToPlay = 0, numberOfLevelsCompleted = 0;
    bool deleteAllPreferences = false;
    bool notInDevMode = true;

    void Awake() override;
    void Start() override;

    void weatherselect(int w);
    void Day();
    void Snow();
    void Night();
    void PlayRandomMusic();
    void PlayRandomMusicRewarded();
    void SettingsDrivingPreference();
    void onLeftDriveRadioClick();
    void onRightDriveRadioClick();
    void onSteeringModeClick();
    void onArrowsModeClick();
    void checkDrivingModePreference();
    void StartButtonFun();
    void VehicleExhaust();
    void playCarSounds();
    void stopCarSound();
    void ShowInter(const std::string& remoteKey);

    // The ride: stops, passengers and objective panels.
    void OnFirstTriggerLoadPanel();
    void On2ndTriggerUnLoadPanel();
    void onFirstTrigger();
    void onSecondTrigger();
    void characterInteractWithCarDoorFunction();
    void onStartGameObjectiveOkButtonClick();
    void onFirstTriggerObjectiveOkButtonClick();
    void onSecondTriggerObjectiveOkButtonClick();
    void LevelComplete();

    // Level end, rewards and progress.
    void GameOver();
    void showExtraLifePanelFunction();
    void lifeAfterLevelFailed();
    void noButtonAtExtraLifeFunction();
    void noButtonOnExtraLife();
    void doubleCoinsOnRewardedAd();
    void DoubleXRewardOnVedio();
    void TrippleXRewardOnVedio();
    void FourXRewardOnVedio();
    void DisableXRewardButton();
    void hideNextLevelButton();
    void onNextLevelButtonClick();
    void onSelectModeButtonClick();
    void showRatingPanel();
    void onRateUsYesButtonClick();
    void onRateUsNoButtonClick();
    void rateUsAnimation(int starNumber);
    void resetAllStarsColor();
    void showInAppPanel();
    void onUnlockEveryThingNoButtonClick();
    void WatchAd500Coin();
    void linkOpener(const std::string& linkToOpen);
    // The game's store page, opened by the rating prompt's Yes.
    std::string storePageUrl;

    // In-ride controls.
    void onPauseButtonClick();
    void onResumeButtonClick();
    void playHorn();
    void stopHorn();
    void PlayReverseSound();
    void TurnOnAndOffHeadLights();
    void Pressurebrakesplay();
    void RadioButtonOn();
    void RadioButtonOff();
    void Sound(float i);
    void playButtonClickSound();
    // Raised by the indicator buttons, used up by PlayReverseSound.
    static inline bool SoundIsPlaying = false, LeftIndBool = false, RightIndBool = false;

    // Fuel refill paid in coins.
    void RefillBtnClick();

    // Saved choices, checked against the scene's arrays: a damaged store reads as 0.
    int LevelIndex() const;
    int ModeIndex() const;
    int BusIndex() const;
    engine::GameObject* Bus() const;
    engine::Rigidbody* BusBody() const;
    engine::VehicleController* BusController() const;

private:
    engine::Coroutine Boarding();
    engine::Coroutine DropOff();
    engine::Coroutine BoardingWalk();
    engine::Coroutine CompleteSequence();
    engine::Coroutine FailedSequence();
    engine::Coroutine ExtraLifeOffer();
    engine::Coroutine DeclineExtraLife();
    engine::Coroutine ModeCompleteByButton();
    engine::Coroutine PauseSequence();
    engine::Coroutine NotEnoughCoins();
    void CloseObjective(const GO& panel, std::function<void()> after);
    void HoldBus(bool held);
    void EndRide();
    void MultiplyRewards(int factor);
    void ShowPassengers(int level, bool on);
    void ADnotShow();
    engine::Coroutine MusicLoop();
    engine::Coroutine ExhaustBurst();
    engine::Coroutine ShowNotice();
};
