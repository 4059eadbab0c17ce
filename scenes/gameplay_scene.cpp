// The gameplay scene: every level of every weather and every bus, all parked or
// hidden until GameManager turns one of each on.
#include <cstdio>
#include <string>

#include "gameplay/CarCollisionController.h"
#include "gameplay/CharacterCollision.h"
#include "gameplay/GameManager.h"
#include "gameplay/RestartScene.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/physics.h"
#include "menus/SavedProgress.h"
#include "platform/traffic.h"
#include "platform/tween.h"
#include "platform/ui_anim.h"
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

std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

// A trigger volume on the road, its box standing on the ground.
BoxCollider* Volume(GameObject* g, Vector3 size) {
    auto* box = g->AddComponent<BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    box->center = {0, size.y / 2, 0};
    return box;
}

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
    Volume(g, {10, 4, 10});
    return g;
}

GameObject* Panel(const std::string& name, GameObject* parent, bool active = false) {
    GameObject* g = UiObj(name, parent, {0.2f, 0.2f}, {0.8f, 0.8f}, active);
    g->AddComponent<Image>()->SetSprite("panel");
    return g;
}

// A panel that leaves with the UI animation package's outro.
GameObject* AnimatedPanel(const std::string& name, GameObject* parent) {
    GameObject* g = Panel(name, parent);
    g->AddComponent<UIAnimation>();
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
        auto* body = passenger->AddComponent<Rigidbody>();
        body->isKinematic = true;
        passenger->AddComponent<BoxCollider>()->size = {0.6f, 1.8f, 0.6f};
        passenger->AddComponent<CharacterCollision>();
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
        auto* body = bus->AddComponent<Rigidbody>();
        body->mass = 12000;
        body->drag = 0.3f;
        auto* shell = bus->AddComponent<BoxCollider>();
        shell->size = {2.5f, 3.2f, 12};
        shell->center = {0, 1.6f, 0};
        auto* vc = bus->AddComponent<VehicleController>();
        vc->topSpeed = 60 + 25 * c.buses[i].speed;
        bus->AddComponent<CarCollisionController>();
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
        auto* doorZone = door->AddComponent<BoxCollider>();
        doorZone->isTrigger = true;
        doorZone->size = {1, 2.5f, 1.5f};
        doorZone->center = {0, 1.25f, 0};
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
    // Fills the controls strip along the bottom of the screen (the strip has the height).
    GameObject* root = UiObj(name, parent, {0, 0}, {1, 1}, false);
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

void BuildCity(const Content& c) {
    GameObject* stations = Obj("FuelStations");
    for (size_t i = 0; i < c.fuelStations.size(); ++i) {
        GameObject* s = At("Station" + std::to_string(i + 1), stations, c.fuelStations[i]);
        s->SetTag("Fuelpump");
        Volume(s, {10, 4, 14});
    }
    // Traffic goes round the blocks; each car carries a zone the bus reacts to.
    GameObject* traffic = Obj("Traffic");
    int n = 0;
    for (size_t l = 0; l < c.traffic.loops.size(); ++l) {
        const auto& loop = c.traffic.loops[l];
        auto* road = Obj("Loop" + std::to_string(l + 1), traffic)->AddComponent<TrafficLoop>();
        road->points = loop;
        for (int k = 0; k < c.traffic.carsPerLoop; ++k) {
            GameObject* car = Obj("Car" + Two(++n), traffic);
            const size_t from = (static_cast<size_t>(k) * loop.size() / static_cast<size_t>(c.traffic.carsPerLoop)) % loop.size();
            car->transform().SetPosition(loop[from]);
            car->AddComponent<Rigidbody>()->mass = 1200;
            auto* box = car->AddComponent<BoxCollider>();
            box->size = {1.8f, 1.5f, 4.2f};
            box->center = {0, 0.75f, 0};
            auto* ai = car->AddComponent<TrafficCar>();
            ai->loop = road;
            ai->cruiseSpeed = c.traffic.cruiseKmh;
            GameObject* zone = Obj("Zone", car);
            zone->SetTag("TrafficCar");
            Volume(zone, {2.6f, 2, 6});
        }
    }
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
    BuildCity(c);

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

    // The clock and its gauge.
    GameObject* timerObj = UiObj("Timer", hud, {0.4f, 0.85f}, {0.6f, 0.92f});
    auto* timer = timerObj->AddComponent<TimeManager>();
    timer->timer = Label("Clock", timerObj, "00:00", {0, 0.4f}, {1, 1});
    timer->TimeSlider = Picture("Gauge", timerObj, "time_gauge", {0, 0}, {1, 0.35f});
    timer->timeoutAudio = Sound("TimeoutSound", timerObj, AudioClip::Create("Timeout", 2.0f));

    // The fuel gauge and the refill panel, one panel for both fuel fields.
    GameObject* fuelObj = UiObj("Fuel", hud, {0.02f, 0.92f}, {0.22f, 0.98f});
    auto* fuel = fuelObj->AddComponent<carRigidBody>();
    GameObject* fuelGauge = Picture("Gauge", fuelObj, "fuel_gauge", {0.2f, 0}, {1, 1})->gameObject();
    fuel->loadingbar = fuelGauge;
    fuel->currentamount = 100;
    fuel->speed = 1.0f;  // a full tank lasts 100 s of throttle: long levels need a station
    fuel->warinigpnl = Panel("LowFuelWarning", hud);
    Label("Message", fuel->warinigpnl.get(), "Fuel is running low. Find a fuel station!");
    GameObject* refill = Panel("RefillPanel", hud);
    fuel->FuelPannal = refill;
    Label("Title", refill, "Fuel station", {0.1f, 0.75f}, {0.9f, 0.9f});
    fuel->fuelcash = Label("Price", refill, "0", {0.3f, 0.5f}, {0.7f, 0.65f});
    Btn("PayButton", refill, "PAY", Bind(gm, &GameManager::RefillBtnClick), "GameManager.RefillBtnClick", {0.1f, 0.15f},
        {0.45f, 0.35f});
    Btn("CloseButton", refill, "CLOSE", Bind(fuel, &carRigidBody::Pannaloff), "carRigidBody.Pannaloff", {0.55f, 0.15f},
        {0.9f, 0.35f});
    for (GameObject* bus : [&] {
             std::vector<GameObject*> v;
             for (auto& b : gm->carToPlay) v.push_back(b.get());
             return v;
         }()) {
        auto* ccc = bus->GetComponent<CarCollisionController>();
        ccc->loadingbar = fuelGauge;
        ccc->FuelPannal = refill;
    }
    // The accelerator drives the fuel: lighter drag and consumption while held.
    for (auto& entry : gm->controllableButtonsToAssign) {
        if (entry->name() != "Gas") continue;
        auto* pedal = entry->GetComponent<PedalControl>();
        pedal->onPressed.AddListener(Bind(fuel, &carRigidBody::reduceDrag), "carRigidBody.reduceDrag");
        pedal->onReleased.AddListener(Bind(fuel, &carRigidBody::IncreaseDrag), "carRigidBody.IncreaseDrag");
    }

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

    // The dashboard beside the pedals.
    GameObject* dash = UiObj("Dashboard", hud, {0.88f, 0.35f}, {0.99f, 0.6f});
    Btn("PauseButton", hud, "II", Bind(gm, &GameManager::onPauseButtonClick), "GameManager.onPauseButtonClick",
        {0.94f, 0.92f}, {0.99f, 0.99f});
    GameObject* hornObj = UiObj("HornButton", dash, {0, 0.8f}, {1, 1});
    hornObj->AddComponent<Image>()->SetSprite("horn");
    auto* hornPedal = hornObj->AddComponent<PedalControl>();
    hornPedal->onPressed.AddListener(Bind(gm, &GameManager::playHorn), "GameManager.playHorn");
    hornPedal->onReleased.AddListener(Bind(gm, &GameManager::stopHorn), "GameManager.stopHorn");
    Button* headlight = Btn("HeadLightButton", dash, "", Bind(gm, &GameManager::TurnOnAndOffHeadLights),
                            "GameManager.TurnOnAndOffHeadLights", {0, 0.6f}, {1, 0.78f});
    headlight->targetGraphic->SetSprite("headlight");
    gm->HeadLightbutton = headlight->gameObject();
    Btn("AirBrakeButton", dash, "", Bind(gm, &GameManager::Pressurebrakesplay), "GameManager.Pressurebrakesplay",
        {0, 0.4f}, {1, 0.58f});
    Btn("RadioOnButton", dash, "ON", Bind(gm, &GameManager::RadioButtonOn), "GameManager.RadioButtonOn", {0, 0.2f},
        {0.48f, 0.38f});
    Btn("RadioOffButton", dash, "OFF", Bind(gm, &GameManager::RadioButtonOff), "GameManager.RadioButtonOff",
        {0.52f, 0.2f}, {1, 0.38f});
    // The indicator buttons raise their flags when they switch a side on; pressed
    // again, they only ask for the sound and the lamps to stop.
    auto indicator = [gmRef = Ref<GameManager>(gm)](bool left) {
        return [gmRef, left] {
            GameManager* g = gmRef.get();
            if (!g) return;
            AudioSource* sound = g->Indicators.get();
            if (!(sound && sound->isPlaying())) {
                GameManager::SoundIsPlaying = true;
                (left ? GameManager::LeftIndBool : GameManager::RightIndBool) = true;
            }
            g->PlayReverseSound();
        };
    };
    Btn("LeftIndicatorButton", dash, "<", indicator(true), "GameManager.PlayReverseSound (left)", {0, 0}, {0.48f, 0.18f});
    Btn("RightIndicatorButton", dash, ">", indicator(false), "GameManager.PlayReverseSound (right)", {0.52f, 0},
        {1, 0.18f});
    auto lamp = [&](const char* name, const char* sprite, Vector2 a, Vector2 b) {
        GameObject* g = Picture(name, hud, sprite, a, b)->gameObject();
        g->AddComponent<Animator>()->SetEnabled(false);
        return g;
    };
    gm->LeftInd = lamp("LeftIndicator", "indicator_left", {0.4f, 0.8f}, {0.45f, 0.85f});
    gm->RightInd = lamp("RightIndicator", "indicator_right", {0.55f, 0.8f}, {0.6f, 0.85f});

    // Stops. The Load button starts the boarding cut-scene and, at the same moment,
    // the passenger's walk to the door: the walk's 7 s of game time outlast the
    // cut-scene (5.5 s of real time at half speed for 5 s of it, 3 s of game time),
    // so the pick-up objective opens about 4 s after the bus drives on.
    GameObject* loadUnload = UiObj("LoadUnloadPanel", hud, {0.4f, 0.4f}, {0.6f, 0.55f}, false);
    gm->LoadUnloadPanel = loadUnload;
    Button* load = Btn("LoadButton", loadUnload, "LOAD", Bind(gm, &GameManager::onFirstTrigger),
                       "GameManager.onFirstTrigger", {0, 0}, {1, 1}, false);
    Wire(load, Bind(gm, &GameManager::characterInteractWithCarDoorFunction),
         "GameManager.characterInteractWithCarDoorFunction");
    gm->LoadButton = load->gameObject();
    gm->UnloadButton = Btn("UnloadButton", loadUnload, "UNLOAD", Bind(gm, &GameManager::onSecondTrigger),
                           "GameManager.onSecondTrigger", {0, 0}, {1, 1}, false)
                           ->gameObject();

    // Objective panels.
    auto objective = [&](const std::string& name, Ref<Text>& text, void (GameManager::*ok)(), const char* what) {
        GameObject* p = AnimatedPanel(name, hud);
        text = Label("Objective", p, "", {0.1f, 0.4f}, {0.9f, 0.8f});
        Btn("OkButton", p, "OK", Bind(gm, ok), what, {0.4f, 0.1f}, {0.6f, 0.25f});
        return p;
    };
    gm->startGameObjectivePanel = objective("StartObjectivePanel", gm->startGameObjectiveText,
                                            &GameManager::onStartGameObjectiveOkButtonClick,
                                            "GameManager.onStartGameObjectiveOkButtonClick");
    gm->onFirstTriggerObjectivePanel = objective("PickupObjectivePanel", gm->firstTriggerObjectiveText,
                                                 &GameManager::onFirstTriggerObjectiveOkButtonClick,
                                                 "GameManager.onFirstTriggerObjectiveOkButtonClick");
    gm->onSecondTriggerObjectivePanel = objective("DropoffObjectivePanel", gm->secondTriggerObjectiveText,
                                                  &GameManager::onSecondTriggerObjectiveOkButtonClick,
                                                  "GameManager.onSecondTriggerObjectiveOkButtonClick");

    // Level end.
    GameObject* ends = Obj("LevelEnd", managerObj);
    auto* restart = ends->AddComponent<RestartScene>();
    gm->storePageUrl = c.links.storePage;

    GameObject* complete = Panel("LevelCompletePanel", hud);
    gm->levelCompletePanel = complete;
    // The rating prompt and the offer come up with the complete panel.
    auto* onShown = complete->AddComponent<ShownHook>();
    onShown->shown.AddListener(Bind(gm, &GameManager::showRatingPanel), "GameManager.showRatingPanel");
    onShown->shown.AddListener(Bind(gm, &GameManager::showInAppPanel), "GameManager.showInAppPanel");
    GameObject* inner = UiObj("Inner", complete);
    gm->innerPanelOnLevelComplete = inner;
    gm->levelRewardText = Label("LevelReward", inner, "", {0.1f, 0.55f}, {0.9f, 0.65f});
    gm->LevelFixedRewardText = Label("FixedReward", inner, "", {0.1f, 0.45f}, {0.9f, 0.55f});
    gm->RemainingTimeText = Label("RemainingTime", inner, "", {0.1f, 0.35f}, {0.9f, 0.45f});
    gm->totalCashOnLevelComplete = Label("TotalCash", inner, "", {0.1f, 0.25f}, {0.9f, 0.35f});
    gm->CurrentXRewardButton = Btn("MultiplyRewardButton", inner, "x2", {}, "", {0.35f, 0.12f}, {0.65f, 0.22f})->gameObject();
    auto next = [gmRef = Ref<GameManager>(gm), restartRef = Ref<RestartScene>(restart)] {
        GameManager* g = gmRef.get();
        if (!g) return;
        // After a weather's last level the mode-complete screen takes over.
        const int level = SavedProgress::LevelToPlay.Get();
        if (level % 10 == 9) {
            g->hideNextLevelButton();
            return;
        }
        g->onNextLevelButtonClick();
        if (RestartScene* r = restartRef.get()) r->Restart();
    };
    Btn("NextButton", inner, "NEXT", next, "GameManager.onNextLevelButtonClick + RestartScene.Restart", {0.68f, 0.02f},
        {0.95f, 0.1f});
    Btn("MenuButton", inner, "MENU", Bind(gm, &GameManager::onSelectModeButtonClick),
        "GameManager.onSelectModeButtonClick", {0.05f, 0.02f}, {0.32f, 0.1f});
    Btn("RestartButton", inner, "RETRY", Bind(restart, &RestartScene::Restart), "RestartScene.Restart", {0.36f, 0.02f},
        {0.64f, 0.1f});
    Btn("CoinsButton", inner, "+500", Bind(gm, &GameManager::WatchAd500Coin), "GameManager.WatchAd500Coin",
        {0.75f, 0.25f}, {0.95f, 0.35f});

    GameObject* doubleReward = Panel("DoubleRewardPanel", hud);
    gm->doubleRewardPanel = doubleReward;
    gm->newLevelRewardText = Label("NewReward", doubleReward, "", {0.1f, 0.55f}, {0.9f, 0.7f});
    gm->totalCashTextOnDoubleRewardPanel = Label("TotalCash", doubleReward, "", {0.1f, 0.35f}, {0.9f, 0.5f});
    Btn("NextButton", doubleReward, "NEXT", next, "GameManager.onNextLevelButtonClick + RestartScene.Restart",
        {0.6f, 0.05f}, {0.9f, 0.2f});

    GameObject* modeComplete = Panel("ModeCompleteScreen", hud);
    Label("Message", modeComplete, "Weather complete! A new one awaits.");
    gm->modeCompleteScreen = modeComplete;

    GameObject* failed = Panel("LevelFailedPanel", hud);
    gm->levelFailedPanel = failed;
    Label("Title", failed, "Level failed", {0.1f, 0.7f}, {0.9f, 0.85f});
    gm->totalCashOnLevelFailedPanel = Label("TotalCash", failed, "", {0.1f, 0.35f}, {0.9f, 0.5f});
    Btn("RestartButton", failed, "RETRY", Bind(restart, &RestartScene::Restart), "RestartScene.Restart", {0.1f, 0.05f},
        {0.45f, 0.2f});
    Btn("MenuButton", failed, "MENU", Bind(gm, &GameManager::onSelectModeButtonClick),
        "GameManager.onSelectModeButtonClick", {0.55f, 0.05f}, {0.9f, 0.2f});

    GameObject* extraLife = Panel("ExtraLifePanel", hud);
    gm->levelFailed60SecondPanel = extraLife;
    Label("Message", extraLife, "Out of time! Watch an advert for 60 more seconds?", {0.1f, 0.5f}, {0.9f, 0.8f});
    Btn("NoButton", extraLife, "NO THANKS", Bind(gm, &GameManager::noButtonAtExtraLifeFunction),
        "GameManager.noButtonAtExtraLifeFunction", {0.55f, 0.1f}, {0.9f, 0.3f});

    gm->modeSelectionScreen = Panel("ModeSelectionScreen", hud);

    GameObject* rate = Panel("RateUsPanel", hud);
    gm->rateUsPanel = rate;
    Label("Message", rate, "Enjoying the ride? Rate us!", {0.1f, 0.7f}, {0.9f, 0.85f});
    for (int st = 0; st < 5; ++st) {
        const float x = 0.1f + 0.16f * static_cast<float>(st);
        Button* b = Btn("Star" + std::to_string(st + 1), rate, "", Bind(gm, &GameManager::rateUsAnimation, st),
                        "GameManager.rateUsAnimation(" + std::to_string(st) + ")", {x, 0.45f}, {x + 0.14f, 0.6f});
        b->targetGraphic->SetSprite("star");
        auto* tw = b->gameObject()->AddComponent<Tween>();
        tw->from = {1, 1, 1};
        tw->to = {1.3f, 1.3f, 1};
        gm->stars.push_back(b->gameObject());
    }
    Btn("YesButton", rate, "RATE", Bind(gm, &GameManager::onRateUsYesButtonClick), "GameManager.onRateUsYesButtonClick",
        {0.1f, 0.1f}, {0.45f, 0.3f});
    Btn("NoButton", rate, "LATER", Bind(gm, &GameManager::onRateUsNoButtonClick), "GameManager.onRateUsNoButtonClick",
        {0.55f, 0.1f}, {0.9f, 0.3f});

    GameObject* offer = Panel("UnlockEverythingPanel", hud);
    gm->unlockEverythingPanel = offer;
    Label("Message", offer, "Unlock every bus and weather!", {0.1f, 0.6f}, {0.9f, 0.8f});
    Btn("NoButton", offer, "NO THANKS", Bind(gm, &GameManager::onUnlockEveryThingNoButtonClick),
        "GameManager.onUnlockEveryThingNoButtonClick", {0.55f, 0.1f}, {0.9f, 0.3f});

    // Pause, with the control preferences and the master volume.
    GameObject* pause = Panel("PausePanel", hud);
    gm->pausePanel = pause;
    Btn("ResumeButton", pause, "RESUME", Bind(gm, &GameManager::onResumeButtonClick), "GameManager.onResumeButtonClick",
        {0.1f, 0.05f}, {0.35f, 0.2f});
    Btn("RestartButton", pause, "RETRY", Bind(restart, &RestartScene::Restart), "RestartScene.Restart", {0.38f, 0.05f},
        {0.62f, 0.2f});
    Btn("MenuButton", pause, "MENU", Bind(gm, &GameManager::onSelectModeButtonClick),
        "GameManager.onSelectModeButtonClick", {0.65f, 0.05f}, {0.9f, 0.2f});
    auto* volume = UiObj("Volume", pause, {0.1f, 0.75f}, {0.9f, 0.85f})->AddComponent<Slider>();
    volume->onValueChanged.AddListener(
        [gmRef = Ref<GameManager>(gm)](float v) {
            if (GameManager* g = gmRef.get()) g->Sound(v);
        },
        "GameManager.Sound");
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

    // Coins and notices.
    GameObject* noCoins = Panel("NotEnoughCoinsWarning", hud);
    Label("Message", noCoins, "Not enough coins.");
    gm->wariningPAnnal = noCoins;
    GameObject* offers = Panel("OffersPanel", hud);
    Label("Message", offers, "Get more coins: finish levels or watch an advert.", {0.1f, 0.5f}, {0.9f, 0.8f});
    Btn("CoinsButton", offers, "+500", Bind(gm, &GameManager::WatchAd500Coin), "GameManager.WatchAd500Coin",
        {0.1f, 0.1f}, {0.45f, 0.3f});
    Btn("CloseButton", offers, "CLOSE", Bind(offers, &GameObject::SetActive, false), "OffersPanel.SetActive(false)",
        {0.55f, 0.1f}, {0.9f, 0.3f});
    gm->OffersPanel = offers;
    gm->FlashPanel = Panel("FlashPanel", hud);
    GameObject* notice = Panel("AdNotAvailable", hud);
    Label("Message", notice, "No advert is available right now. Please try again later.");
    gm->ADNot = notice;

    // Every button of the level clicks.
    for (Button* b : [&] {
             std::vector<Button*> all;
             auto walk = [&](auto& self, GameObject* g) -> void {
                 if (auto* btn = g->GetComponent<Button>()) all.push_back(btn);
                 for (int i = 0; i < g->transform().childCount(); ++i) self(self, g->transform().GetChild(i)->gameObject());
             };
             walk(walk, hud);
             return all;
         }())
        Wire(b, Bind(gm, &GameManager::playButtonClickSound), "GameManager.playButtonClickSound");

    DressGameplayScene(c);
}

}  // namespace scenes
