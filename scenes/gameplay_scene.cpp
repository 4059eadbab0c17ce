// The gameplay scene: every level of every weather and every bus, all parked or
// hidden until GameManager turns one of each on.
#include <string>

#include "gameplay/GameManager.h"
#include "platform/audio.h"
#include "platform/minimap.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "scenes/build.h"
#include "scenes/scenes.h"

namespace scenes {

using namespace engine;

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

GameObject* At(const std::string& name, GameObject* parent, const Pose& p, bool active = true) {
    GameObject* g = Obj(name, parent, active);
    g->transform().SetPositionAndRotation(p.position, p.rotation());
    return g;
}

// A stop volume with its minimap marker.
GameObject* Stop(const std::string& name, GameObject* parent, const Pose& p, const char* tag, bool active) {
    GameObject* g = At(name, parent, p, active);
    g->SetTag(tag);
    g->AddComponent<MinimapMarker>()->icon = name;
    return g;
}

GameObject* Panel(const std::string& name, GameObject* parent, bool active = false) {
    GameObject* g = UiObj(name, parent, {0.2f, 0.2f}, {0.8f, 0.8f}, active);
    g->AddComponent<Image>()->SetSprite("panel");
    return g;
}

void BuildLevels(const Content& c, GameManager* gm, GameObject* root) {
    for (size_t i = 0; i < c.levels.size(); ++i) {
        const LevelData& d = c.levels[i];
        GameObject* level = Obj("Level" + Two(static_cast<int>(i) + 1), root, false);
        gm->levels.push_back(level);
        gm->taxiStartPositions.push_back(At("StartPose", level, d.start));
        gm->firstTriggerCube.push_back(Stop("PickupStop", level, d.pickup, "First Trigger", true));
        gm->secondTriggerCube.push_back(Stop("DropoffStop", level, d.dropoff, "Second Trigger", false));
        gm->thirdTriggerCube.push_back(Stop("Finish", level, d.finish, "Third Trigger", false));
        gm->firstTriggerCarPositionOnEachLevel.push_back(At("PickupBusPose", level, d.pickupBusPose));

        // The waiting passenger stands on the kerb beside the stop.
        Pose kerb = d.pickup;
        kerb.position += Quaternion::Euler(0, d.pickup.yaw, 0) * Vector3{6, 0, 0};
        GameObject* passenger = At("Passenger", level, kerb);
        passenger->AddComponent<Animator>();
        gm->characterOnEachLevel.push_back(passenger);

        GameObject* riders = Obj("Riders", level);
        gm->characterToExitFromCar1.push_back(Obj("Bus1", riders, false));
        gm->characterToExitFromCar2.push_back(Obj("Bus2", riders, false));
        gm->characterToExitFromCar3.push_back(Obj("Bus3", riders, false));
        gm->characterToExitFromCar4.push_back(Obj("Bus4", riders, false));
        Pose crowd = d.dropoff;
        crowd.position += Quaternion::Euler(0, d.dropoff.yaw, 0) * Vector3{6, 0, 0};
        gm->ObjectsOnSecondTriger.push_back(At("DropoffCrowd", level, crowd, false));

        GameObject* route = Obj("Route", level, false);
        Obj("ToPickup", route, false);
        Obj("ToDropoff", route, false);
        Obj("ToFinish", route, false);
        gm->arrowPrintsOnEachLevel.push_back(route);

        gm->levelNumberString.push_back(d.caption);
        gm->startGameObjective.push_back(d.objectiveStart);
        gm->firstTriggerObjective.push_back(d.objectivePickup);
        gm->secondTriggerObjective.push_back(d.objectiveDropoff);
    }
}

void BuildBuses(const Content& c, GameManager* gm, GameObject* root) {
    for (size_t i = 0; i < c.buses.size(); ++i) {
        GameObject* bus = Obj("Bus" + std::to_string(i), root, false);
        bus->SetTag("Player");
        bus->AddComponent<VehicleController>();
        gm->carToPlay.push_back(bus);

        auto camera = [&](const std::string& name, Vector3 at) {
            GameObject* g = Obj(name, bus, false);
            g->transform().SetLocalPosition(at);
            g->AddComponent<Camera>()->depth = 1;
            return g;
        };
        gm->carAnimationCamera.push_back(camera("BoardingCamera", {8, 3, 4}));
        gm->SecondTriggerAnimCamera.push_back(camera("DropoffCamera", {8, 3, -4}));
        gm->levelCompleteCameras.push_back(camera("CompleteCamera", {0, 6, 14}));

        GameObject* door = Obj("Door", bus);
        door->SetTag("Car Door");
        door->transform().SetLocalPosition({1.4f, 0, 4});
        door->AddComponent<Animator>();
        gm->carRightDoorOnEachLevel.push_back(door);

        GameObject* lights = Obj("HeadLights", bus, false);
        lights->transform().SetLocalPosition({0, 1, 6});
        auto* beam = lights->AddComponent<Light>();
        beam->type = LightType::Spot;
        beam->intensity = 2;
        gm->HeadLights.push_back(lights);

        GameObject* exhaust = Obj("Exhaust", bus, false);
        exhaust->transform().SetLocalPosition({-0.8f, 0.4f, -6});
        for (int k = 0; k < 2; ++k) {
            auto* ps = Obj("Smoke" + std::to_string(k), exhaust)->AddComponent<ParticleSystem>();
            ps->startSize = 3;
            ps->Play();
        }
        gm->Exhausts.push_back(exhaust);
    }
}

// One of the four control layouts; its controls join controllableButtonsToAssign.
GameObject* Layout(const std::string& name, GameObject* parent, bool left, bool wheel, GameManager* gm) {
    GameObject* root = UiObj(name, parent, {0, 0}, {1, 0.35f}, false);
    auto pedal = [&](const std::string& n, Vector2 a, Vector2 b) {
        GameObject* g = UiObj(n, root, a, b);
        g->AddComponent<Image>()->SetSprite(n);
        g->AddComponent<PedalControl>();
        gm->controllableButtonsToAssign.push_back(g);
    };
    // Pedals on the driver's chosen side, steering on the other.
    const float p0 = left ? 0.02f : 0.72f, s0 = left ? 0.62f : 0.02f;
    pedal("Gas", {p0 + 0.14f, 0.1f}, {p0 + 0.26f, 0.9f});
    pedal("Brake", {p0, 0.1f}, {p0 + 0.12f, 0.7f});
    if (!wheel) {
        pedal("Right", {s0 + 0.18f, 0.1f}, {s0 + 0.34f, 0.6f});
        pedal("Left", {s0, 0.1f}, {s0 + 0.16f, 0.6f});
    } else {
        GameObject* w = UiObj("SteeringWheel", root, {s0, 0.05f}, {s0 + 0.34f, 0.95f});
        w->AddComponent<Image>()->SetSprite("SteeringWheel");
        w->AddComponent<SteeringWheelControl>();
        gm->controllableButtonsToAssign.push_back(w);
    }
    pedal("Handbrake", {p0 + 0.28f, 0.1f}, {p0 + 0.36f, 0.5f});
    return root;
}

}  // namespace

void BuildGameplayScene(const Content& c) {
    GameObject* managerObj = Obj("GameManager");
    auto* gm = managerObj->AddComponent<GameManager>();
    gm->notInDevMode = true;

    // World.
    GameObject* world = Obj("World");
    Obj("Ground", world);
    GameObject* sun = Obj("Directional Light");
    sun->transform().SetRotation(Quaternion::Euler(50, -30, 0));
    sun->AddComponent<Light>()->intensity = 1;
    GameObject* scenery = Obj("Scenery", world);
    for (const WeatherData& w : c.weathers) {
        gm->modesToPlay.push_back(Obj(w.scenery, scenery, false));
        gm->skyBoxes.push_back(Material::Create(w.skybox));
    }
    BuildLevels(c, gm, Obj("Levels"));
    BuildBuses(c, gm, Obj("Buses"));

    GameObject* drivingCam = Obj("DrivingCamera");
    drivingCam->SetTag("MainCamera");
    drivingCam->AddComponent<Camera>();
    drivingCam->AddComponent<FollowCamera>();
    gm->drivingCamera = drivingCam;

    // Sound.
    GameObject* music = Obj("BackgroundMusic");
    music->SetTag("Background Music");
    music->AddComponent<AudioSource>();
    for (const MusicData& m : c.gameplayMusic) gm->gamePlayBGMusics.push_back(AudioClip::Create(m.name, m.seconds));
    GameObject* sounds = Obj("Sounds");
    auto sfx = [&](const std::string& name, float seconds, bool loop = false) {
        return Sound(name, sounds, AudioClip::Create(name, seconds), loop);
    };
    gm->buttonClickSound = sfx("ButtonClick", 0.2f);
    gm->moneyEarnedSound = sfx("MoneyEarned", 1.5f);
    gm->letsGoSound = sfx("LetsGo", 1.2f);
    gm->Indicators = sfx("Indicators", 0.8f, true);
    gm->horn = sfx("Horn", 1.0f);
    gm->PressureBrakes = sfx("PressureBrakes", 1.1f);

    // The level's screen.
    GameObject* hud = Screen("HUD");
    hud->AddComponent<VehicleInputPanel>();
    gm->canvas = hud;
    gm->levelNumberText = Label("LevelNumber", hud, "", {0.35f, 0.92f}, {0.65f, 0.99f});

    GameObject* controls = UiObj("DrivingControls", hud, {0, 0}, {1, 0.35f});
    gm->drivingControls = controls;
    gm->controllableButtonsLeft = Layout("ButtonsLeft", controls, true, false, gm);
    gm->controllableButtonsRight = Layout("ButtonsRight", controls, false, false, gm);
    gm->steeringModeLeft = Layout("SteeringLeft", controls, true, true, gm);
    gm->steeringModeRight = Layout("SteeringRight", controls, false, true, gm);

    Button* start = Btn("StartButton", hud, "START", Bind(gm, &GameManager::StartButtonFun),
                        "GameManager.StartButtonFun", {0.45f, 0.4f}, {0.55f, 0.5f});
    gm->HandImageOnstartButton = Picture("Hand", start->gameObject(), "pointing_hand", {0.6f, -0.6f}, {1.2f, 0.2f}, false)
                                     ->gameObject();

    GameObject* mapRoot = UiObj("MiniMap", hud, {0.78f, 0.62f}, {0.99f, 0.9f});
    gm->completeMiniMap = mapRoot;
    GameObject* mapView = UiObj("View", mapRoot);
    mapView->AddComponent<MinimapView>();
    gm->miniMap = mapView;

    GameObject* weather = UiObj("WeatherButtons", hud, {0.02f, 0.62f}, {0.1f, 0.9f});
    const char* weatherOps[] = {"GameManager.Day", "", "GameManager.Snow", "GameManager.Night"};
    void (GameManager::*weatherFns[])() = {&GameManager::Day, nullptr, &GameManager::Snow, &GameManager::Night};
    for (size_t w = 0; w < c.weathers.size(); ++w) {
        auto fn = weatherFns[w] ? Bind(gm, weatherFns[w]) : std::function<void()>{};
        const float y = 0.75f - 0.25f * static_cast<float>(w);
        Button* b = Btn(c.weathers[w].name, weather, c.weathers[w].name, fn, weatherOps[w], {0, y}, {1, y + 0.22f});
        Picture("AdBadge", b->gameObject(), "ad_badge", {0.7f, 0.7f}, {1, 1});
        gm->weatherAdbtns.push_back(b->gameObject());
    }

    GameObject* headlight = UiObj("HeadLightButton", hud, {0.9f, 0.4f}, {0.98f, 0.5f});
    headlight->AddComponent<Image>()->SetSprite("headlight");
    headlight->AddComponent<Button>();
    gm->HeadLightbutton = headlight;
    gm->LeftInd = Picture("LeftIndicator", hud, "indicator_left", {0.4f, 0.85f}, {0.45f, 0.9f}, false)->gameObject();
    gm->RightInd = Picture("RightIndicator", hud, "indicator_right", {0.55f, 0.85f}, {0.6f, 0.9f}, false)->gameObject();

    // Stops.
    GameObject* loadUnload = UiObj("LoadUnloadPanel", hud, {0.4f, 0.4f}, {0.6f, 0.55f}, false);
    gm->LoadUnloadPanel = loadUnload;
    gm->LoadButton = Btn("LoadButton", loadUnload, "LOAD", {}, "", {0, 0}, {1, 1}, false)->gameObject();
    gm->UnloadButton = Btn("UnloadButton", loadUnload, "UNLOAD", {}, "", {0, 0}, {1, 1}, false)->gameObject();

    // Objective panels.
    auto objective = [&](const std::string& name, Ref<Text>& text) {
        GameObject* p = Panel(name, hud);
        text = Label("Objective", p, "", {0.1f, 0.4f}, {0.9f, 0.8f});
        Btn("OkButton", p, "OK", {}, "", {0.4f, 0.1f}, {0.6f, 0.25f});
        return p;
    };
    gm->startGameObjectivePanel = objective("StartObjectivePanel", gm->startGameObjectiveText);
    gm->onFirstTriggerObjectivePanel = objective("PickupObjectivePanel", gm->firstTriggerObjectiveText);
    gm->onSecondTriggerObjectivePanel = objective("DropoffObjectivePanel", gm->secondTriggerObjectiveText);

    // Level end.
    GameObject* complete = Panel("LevelCompletePanel", hud);
    gm->levelCompletePanel = complete;
    GameObject* inner = UiObj("Inner", complete);
    gm->innerPanelOnLevelComplete = inner;
    for (int s = 0; s < 3; ++s) {
        const float x = 0.3f + 0.15f * static_cast<float>(s);
        gm->stars.push_back(Picture("Star" + std::to_string(s + 1), inner, "star", {x, 0.75f}, {x + 0.12f, 0.9f}, false)
                                ->gameObject());
    }
    gm->levelRewardText = Label("LevelReward", inner, "", {0.1f, 0.55f}, {0.9f, 0.65f});
    gm->LevelFixedRewardText = Label("FixedReward", inner, "", {0.1f, 0.45f}, {0.9f, 0.55f});
    gm->RemainingTimeText = Label("RemainingTime", inner, "", {0.1f, 0.35f}, {0.9f, 0.45f});
    gm->totalCashOnLevelComplete = Label("TotalCash", inner, "", {0.1f, 0.25f}, {0.9f, 0.35f});
    gm->CurrentXRewardButton = Btn("MultiplyRewardButton", inner, "x2", {}, "", {0.35f, 0.05f}, {0.65f, 0.2f})->gameObject();

    GameObject* doubleReward = Panel("DoubleRewardPanel", hud);
    gm->doubleRewardPanel = doubleReward;
    gm->newLevelRewardText = Label("NewReward", doubleReward, "", {0.1f, 0.55f}, {0.9f, 0.7f});
    gm->totalCashTextOnDoubleRewardPanel = Label("TotalCash", doubleReward, "", {0.1f, 0.35f}, {0.9f, 0.5f});

    gm->modeCompleteScreen = Panel("ModeCompleteScreen", hud);
    GameObject* failed = Panel("LevelFailedPanel", hud);
    gm->levelFailedPanel = failed;
    gm->totalCashOnLevelFailedPanel = Label("TotalCash", failed, "", {0.1f, 0.35f}, {0.9f, 0.5f});
    gm->levelFailed60SecondPanel = Panel("ExtraLifePanel", hud);
    gm->modeSelectionScreen = Panel("ModeSelectionScreen", hud);
    gm->rateUsPanel = Panel("RateUsPanel", hud);
    gm->unlockEverythingPanel = Panel("UnlockEverythingPanel", hud);

    // Pause, with the control preferences.
    GameObject* pause = Panel("PausePanel", hud);
    gm->pausePanel = pause;
    GameObject* prefs = UiObj("Controls", pause, {0.1f, 0.3f}, {0.9f, 0.7f});
    auto radio = [&](const std::string& name, void (GameManager::*fn)(), const char* what, Vector2 a, Vector2 b,
                     GameManager::GO& selected, GameManager::GO& unselected) {
        Button* btn = Btn(name, prefs, name, Bind(gm, fn), what, a, b);
        selected = Picture("Selected", btn->gameObject(), "radio_on", {0, 0}, {0.2f, 1}, false)->gameObject();
        unselected = Picture("Unselected", btn->gameObject(), "radio_off", {0, 0}, {0.2f, 1})->gameObject();
    };
    radio("LeftDrive", &GameManager::onLeftDriveRadioClick, "GameManager.onLeftDriveRadioClick", {0, 0.55f},
          {0.45f, 0.95f}, gm->selectedLeftDrivePanel, gm->unselectedLeftDrivePanel);
    radio("RightDrive", &GameManager::onRightDriveRadioClick, "GameManager.onRightDriveRadioClick", {0.55f, 0.55f},
          {1, 0.95f}, gm->selectedRightDrivePanel, gm->unselectedRightDrivePanel);
    radio("SteeringWheel", &GameManager::onSteeringModeClick, "GameManager.onSteeringModeClick", {0, 0.05f},
          {0.45f, 0.45f}, gm->selectedSteering, gm->unSelectedSteering);
    radio("Arrows", &GameManager::onArrowsModeClick, "GameManager.onArrowsModeClick", {0.55f, 0.05f}, {1, 0.45f},
          gm->selectedArrows, gm->UnselectedArrows);

    // Fuel and notices.
    gm->wariningPAnnal = Panel("LowFuelWarning", hud);
    gm->OffersPanel = Panel("OffersPanel", hud);
    gm->FlashPanel = Panel("FlashPanel", hud);
    GameObject* notice = Panel("AdNotAvailable", hud);
    Label("Message", notice, "No advert is available right now. Please try again later.");
    gm->ADNot = notice;
}

}  // namespace scenes
