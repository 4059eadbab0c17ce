// The level's start, the weather, the music, the driving controls and the helpers
// the other GameManager files share.
#include "gameplay/GameManager.h"

#include <string>

#include "ads/AdsController.h"
#include "ads/InterstitialGate.h"
#include "menus/SavedProgress.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/minimap.h"
#include "platform/random.h"
#include "platform/time.h"
#include "platform/vehicle.h"

using namespace engine;
using namespace SavedProgress;

namespace {

// Gives null both for an empty reference and for an object without that component, so callers need
// a single test.
template <class T>
T* Get(const Ref<GameObject>& g) {
    GameObject* o = g.get();
    return o ? o->GetComponent<T>() : nullptr;
}

}  // namespace

// ---- Shared by the GameManager files ----

// The stored choices name array entries; a damaged or hand-edited store must not
// take the game down, so out of range reads as 0.
int GameManager::LevelIndex() const { return IndexInto(LevelToPlay, levels.size()); }
// Bounded by the number of weather roots, not by skyBoxes or weatherAdbtns, which weatherselect
// checks for itself.
int GameManager::ModeIndex() const { return IndexInto(ModeToPlay, modesToPlay.size()); }
int GameManager::BusIndex() const { return IndexInto(BusToPlayInGame, carToPlay.size()); }
// The empty test comes first because index 0, the fallback for a bad stored choice, does not exist
// in an empty array. The helpers below pass the null on.
GameObject* GameManager::Bus() const { return carToPlay.empty() ? nullptr : carToPlay[static_cast<size_t>(BusIndex())].get(); }

Rigidbody* GameManager::BusBody() const {
    GameObject* bus = Bus();
    return bus ? bus->GetComponent<Rigidbody>() : nullptr;
}

VehicleController* GameManager::BusController() const {
    GameObject* bus = Bus();
    return bus ? bus->GetComponent<VehicleController>() : nullptr;
}

// A held bus neither moves nor answers the controls: stops, panels and the end.
void GameManager::HoldBus(bool held) {
    // Body and controller are looked up separately, so a bus that lacks one of them still has the
    // other held.
    if (Rigidbody* rb = BusBody()) rb->isKinematic = held;
    if (VehicleController* v = BusController()) v->canControl = !held;
}

void GameManager::ShowInter(const std::string& remoteKey) { GatedInterstitial(remoteKey); }

// ---- The level's start ----

void GameManager::Awake() {
    if (!instance) {
        instance = this;
        // A new level starts from nothing the last one left behind.
        RemainingTime = 0;
        CurrentTruck = {};
        SoundIsPlaying = LeftIndBool = RightIndBool = false;
    }
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
}

// Runs in a fixed order: stored choices first, since every index below is read from them, then
// music, level, bus, weather and controls. The camera and minimap come after the bus because they
// need it as their target.
void GameManager::Start() {
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    RemainingTime = 0;
    AudioListener::SetVolume(Volume.Get());

    // The testers' switches: seed the choices first, then (if asked) erase it all.
    if (customLevels) {
        LevelToPlay.Set(levelToPlay);
        ModeToPlay.Set(modeToPlay);
        BusToPlayInGame.Set(carsToPlay);
        LevelsCompleted.Set(numberOfLevelsCompleted);
    }
    if (deleteAllPreferences) PlayerPrefs::DeleteAll();
    // Despite its name, the switch must be true for a playable level. When false, Start ends here
    // with no level, bus, weather or music set up.
    if (!notInDevMode) return;

    // The level's music: a random track, and another each time one ends.
    if (GameObject* music = GameObject::FindWithTag("Background Music")) bgMusicSource = music->GetComponent<AudioSource>();
    if (AudioSource* src = bgMusicSource.get()) {
        src->volume = 0.3f;
        // A looping source would repeat one track; MusicLoop picks the next one instead.
        src->loop = false;
    }
    PlayRandomMusic();
    // The check keeps a single loop alive; two would each change the track on their own timing.
    if (!IsRunning(musicCoroutine)) musicCoroutine = StartCoroutine(MusicLoop());

    // A level left in slow motion or paused starts at normal speed, with no reward yet.
    Time::SetTimeScale(1);
    levelReward = 0;

    const int level = LevelIndex();
    // LevelIndex is checked against levels alone, so the other per-level arrays read with li must
    // be at least as long.
    const auto li = static_cast<size_t>(level);
    // The level's route guidance from its first leg, the level itself and its number.
    if (GameObject* route = arrowPrintsOnEachLevel[li].get()) {
        route->SetActive(true);
        if (route->transform().childCount() > 0) route->transform().GetChild(0)->gameObject()->SetActive(true);
    }
    Show(levels[li], true);
    SetText(levelNumberText, levelNumberString[li]);

    // The chosen bus at the level's start.
    GameObject* bus = Bus();
    if (bus) {
        // The pose is applied before the bus is switched on, so a bus that was off does not first
        // appear somewhere else. Without a pose it stays where the scene put it.
        if (GameObject* pose = taxiStartPositions[li].get())
            bus->transform().SetPositionAndRotation(pose->transform().position(), pose->transform().rotation());
        bus->SetActive(true);
    }
    CurrentTruck = bus;

    // The stored weather and the stored control choices.
    weatherselect(ModeIndex());
    SettingsDrivingPreference();

    // The follow camera and the minimap follow that bus.
    if (auto* cam = Get<FollowCamera>(drivingCamera)) cam->SetTarget(bus ? bus->GetComponent<VehicleController>() : nullptr);
    if (auto* map = Get<MinimapView>(miniMap)) map->SetTarget(bus);

    // The level's first objective waits for its OK.
    SetText(startGameObjectiveText, startGameObjective[li]);
    Show(startGameObjectivePanel, true);

    // The player's engine is toggled: stopped if it runs, started if it does not.
    if (VehicleController* v = PlayerVehicle::Current()) v->ToggleEngine();

    // The pointing hand on the start button, for the first three level starts only.
    if (StartButtonHand.Get() <= 2) {
        // Stored values 0, 1 and 2 show the hand and are raised by one; once the value is 3 this
        // block is skipped.
        Show(HandImageOnstartButton, true);
        StartButtonHand.Set(StartButtonHand.Get() + 1);
    }

    // The top banner stays up while the level is played.
    if (AdsController* ads = AdsController::Instance.get()) ads->ShowBanner_TopAdaptive();
}

// Applies a weather to the running level: light, sky, scenery root and weather buttons. It does
// not write ModeToPlay, so a weather picked during the ride is not carried into the next Start.
void GameManager::weatherselect(int w) {
    if (w < 0 || static_cast<size_t>(w) >= modesToPlay.size()) {
        Debug::LogWarning("Weather " + std::to_string(w) + " does not exist; using 0");
        w = 0;
    }
    // Uses the bus's index, so HeadLights needs an entry for every bus in carToPlay.
    GameObject* lights = HeadLights.empty() ? nullptr : HeadLights[static_cast<size_t>(BusIndex())].get();
    Light* sun = nullptr;
    if (GameObject* d = GameObject::Find("Directional Light")) sun = d->GetComponent<Light>();
    // Only 0, 2 and 3 set the light. Weather 1 matches neither branch and keeps the lamps, sun and
    // ambient colour as they are, while its sky, root and button still change.
    if (w == 3) {
        if (lights) lights->SetActive(true);
        RenderSettings::SetAmbientSkyColor(Color{0, 0, 0, 1});
        if (sun) sun->intensity = 0.5f;
    } else if (w == 2 || w == 0) {
        // Weather 2 dims the sun to 0.1 and weather 0 gives it full strength; both share white
        // ambient light and lamps off.
        if (sun) sun->intensity = w == 2 ? 0.1f : 1.0f;
        if (lights) lights->SetActive(false);
        RenderSettings::SetAmbientSkyColor(Color{1, 1, 1, 1});
    }
    if (lights && lights->activeInHierarchy())
        if (auto* img = Get<Image>(HeadLightbutton)) img->SetColor(Color{0.5f, 0.5f, 0.5f, 1});

    const auto wi = static_cast<size_t>(w);
    // With fewer skies than weathers the present sky stays, rather than reading past the end.
    if (wi < skyBoxes.size()) RenderSettings::SetSkybox(skyBoxes[wi]);
    // Every root goes off before the chosen one comes on, so a change in mid-ride does not leave
    // two weathers showing.
    for (auto& m : modesToPlay) Show(m, false);
    Show(modesToPlay[wi], true);

    // All buttons are first made usable again, each with its first child shown. The current
    // weather's button is then disabled and its child hidden, so it cannot be asked for again.
    for (auto& b : weatherAdbtns) {
        if (auto* btn = Get<Button>(b)) btn->interactable = true;
        if (GameObject* o = b.get(); o && o->transform().childCount() > 0)
            o->transform().GetChild(0)->gameObject()->SetActive(true);
    }
    if (wi < weatherAdbtns.size()) {
        if (auto* btn = Get<Button>(weatherAdbtns[wi])) btn->interactable = false;
        if (GameObject* o = weatherAdbtns[wi].get(); o && o->transform().childCount() > 0)
            o->transform().GetChild(0)->gameObject()->SetActive(false);
    }
}

// Day, Snow and Night differ only in the number handed to weatherselect: 0, 2 and 3. Each passes
// the ad call two callbacks, the weather change and the ADnotShow notice. Without an AdsController
// the click does nothing.
void GameManager::Day() {
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob(Bind(this, &GameManager::weatherselect, 0), Bind(this, &GameManager::ADnotShow));
}
void GameManager::Snow() {
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob(Bind(this, &GameManager::weatherselect, 2), Bind(this, &GameManager::ADnotShow));
}
void GameManager::Night() {
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob(Bind(this, &GameManager::weatherselect, 3), Bind(this, &GameManager::ADnotShow));
}

void GameManager::PlayRandomMusic() {
    if (gamePlayBGMusics.empty()) return;
    // The draw does not look at the current clip, so the same track can come up twice running.
    int i = Random::Range(0, static_cast<int>(gamePlayBGMusics.size()));
    if (AudioSource* src = bgMusicSource.get()) {
        src->clip = gamePlayBGMusics[static_cast<size_t>(i)];
        src->Play();
    }
}

void GameManager::PlayRandomMusicRewarded() {
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob(Bind(this, &GameManager::PlayRandomMusic));
}

Coroutine GameManager::MusicLoop() {
    for (;;) {
        PlayRandomMusic();
        AudioSource* src = bgMusicSource.get();
        // Read after PlayRandomMusic, so the wait matches the clip just chosen. A missing source
        // or clip counts as 0 seconds.
        double length = src && src->clip ? src->clip->length() : 0.0;
        co_await WaitSeconds{length};
    }
}

// Side 0 is left and 1 is right, and for steering 0 is arrows and 1 is the wheel, the same coding
// that checkDrivingModePreference tests.
void GameManager::onLeftDriveRadioClick() { ChooseDriveSide(*this, 0); }
void GameManager::onRightDriveRadioClick() { ChooseDriveSide(*this, 1); }
void GameManager::onSteeringModeClick() { ChooseSteering(*this, 1); }
void GameManager::onArrowsModeClick() { ChooseSteering(*this, 0); }
void GameManager::SettingsDrivingPreference() { ShowStoredControls(*this); }

// Hides all four control layouts, then shows the one matching the stored drive side and steering
// mode and wires its controls into the input panel. Any other stored pair returns early with all
// four hidden.
void GameManager::checkDrivingModePreference() {
    for (auto* layout : {&controllableButtonsLeft, &controllableButtonsRight, &steeringModeLeft, &steeringModeRight})
        Show(*layout, false);

    struct Layout {
        GO* root;
        VehicleInputMode mode;
        // Positions in controllableButtonsToAssign. For right-side arrows, drive 1 and steer 0,
        // gas is 5, brake 6, right 7, left 8 and handbrake 9, with no wheel.
        int gas, brake, right, left, wheel, handbrake;  // -1: slot keeps what it held
    };
    const int drive = DriveModeToPlay.Get();
    const int steer = SteeringModeToPlay.Get();
    Layout l{};
    if (drive == 0 && steer == 0) l = {&controllableButtonsLeft, VehicleInputMode::TouchButtons, 0, 1, 2, 3, -1, 4};
    else if (drive == 1 && steer == 0) l = {&controllableButtonsRight, VehicleInputMode::TouchButtons, 5, 6, 7, 8, -1, 9};
    else if (drive == 0 && steer == 1) l = {&steeringModeLeft, VehicleInputMode::SteeringWheel, 10, 11, -1, -1, 12, 13};
    else if (drive == 1 && steer == 1) l = {&steeringModeRight, VehicleInputMode::SteeringWheel, 14, 15, -1, -1, 16, 17};
    else return;

    Show(*l.root, true);
    auto* input = Get<VehicleInputPanel>(canvas);
    if (!input) return;
    input->mode = l.mode;
    // The layouts use positions 0 to 17 without a bounds check, so the array must hold 18 entries.
    // An empty entry gives a null pedal.
    auto pedal = [&](int i) { return Get<PedalControl>(controllableButtonsToAssign[static_cast<size_t>(i)]); };
    auto assign = [&](VehicleInputPanel::Slot s, int i) {
        if (i >= 0) input->slots[s] = pedal(i);
    };
    assign(VehicleInputPanel::Gas, l.gas);
    assign(VehicleInputPanel::Brake, l.brake);
    assign(VehicleInputPanel::Right, l.right);
    assign(VehicleInputPanel::Left, l.left);
    assign(VehicleInputPanel::Handbrake, l.handbrake);
    if (l.wheel >= 0) input->steeringWheel = Get<SteeringWheelControl>(controllableButtonsToAssign[static_cast<size_t>(l.wheel)]);
}

void GameManager::StartButtonFun() {
    // The exhaust object is shown before VehicleExhaust resizes its particles. Exhausts is indexed
    // by bus and, unless empty, must cover all of them.
    if (!Exhausts.empty()) Show(Exhausts[static_cast<size_t>(BusIndex())], true);
    checkDrivingModePreference();
    VehicleExhaust();
    ShowInter("StartEngine");
}

void GameManager::VehicleExhaust() { StartCoroutine(ExhaustBurst()); }

// At a speed of 10 or less the smoke swells to size 20 for two seconds and then settles at 3; a
// faster bus goes straight to 3. No player vehicle counts as speed 0 and gets the burst.
Coroutine GameManager::ExhaustBurst() {
    auto setSize = [this](float size) {
        if (Exhausts.empty()) return;
        // Looked up again on each call, because the bus choice or the object may change during the
        // two-second wait.
        GameObject* ex = Exhausts[static_cast<size_t>(BusIndex())].get();
        if (!ex) return;
        // Only the first two children are resized, and a child without a particle system is passed
        // over.
        for (int c = 0; c < 2 && c < ex->transform().childCount(); ++c)
            if (auto* ps = ex->transform().GetChild(c)->gameObject()->GetComponent<ParticleSystem>()) ps->startSize = size;
    };
    VehicleController* v = PlayerVehicle::Current();
    if ((v ? v->speed() : 0.0f) <= 10) {
        setSize(20);
        co_await WaitSeconds{2};
        setSize(3);
    } else {
        setSize(3);
    }
}

// Restores the engine's pitch and volume ranges after stopCarSound, and puts the music back to the
// 0.3 that Start gives it.
void GameManager::playCarSounds() {
    if (GameObject* bus = Bus())
        if (auto* v = bus->GetComponent<VehicleController>()) {
            v->minEngineSoundPitch = 0.65f;
            v->maxEngineSoundPitch = 1.65f;
            v->minEngineSoundVolume = 0.05f;
            v->maxEngineSoundVolume = 0.6f;
        }
    if (AudioSource* src = bgMusicSource.get()) src->volume = 0.3f;
}

void GameManager::stopCarSound() {
    if (GameObject* bus = Bus())
        if (auto* v = bus->GetComponent<VehicleController>()) {
            // Zeroing both ends of each range leaves the engine no audible level at any speed. The
            // music is only lowered, to 0.05, and keeps playing.
            v->minEngineSoundPitch = v->maxEngineSoundPitch = 0;
            v->minEngineSoundVolume = v->maxEngineSoundVolume = 0;
        }
    if (AudioSource* src = bgMusicSource.get()) src->volume = 0.05f;
}

// A plain method, so that it can be bound as an ad callback; the timed part runs in the coroutine
// and the caller is not held up.
void GameManager::ADnotShow() { StartCoroutine(ShowNotice()); }

Coroutine GameManager::ShowNotice() {
    Show(ADNot, true);
    co_await WaitSeconds{1};
    Show(ADNot, false);
}
