// The gameplay scene: every level of every weather and every bus, all parked or
// hidden until GameManager turns one of each on.
#include <cstdio>
#include <string>

#include "gameplay/CarCollisionController.h"
#include "gameplay/CharacterCollision.h"
#include "gameplay/CutSceneFlash.h"
#include "gameplay/GameManager.h"
#include "gameplay/ObjectiveStrip.h"
#include "gameplay/Speedometer.h"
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
#include "ads/BannerPlacements.h"
#include "scenes/build.h"
#include "scenes/bus_tune.h"
#include "scenes/reward_buttons.h"
#include "scenes/scenes.h"
#include "scenes/world_build.h"
#include "world/RouteGuide.h"

namespace scenes {

using namespace engine;

namespace {

// Pads to at least two digits, so 1 gives "01" and 12 gives "12"; 100 would give "100", as the
// width is a minimum and cuts nothing off. The buffer has room for the longest 32-bit int, sign
// included.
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
    // The centre is lifted by half the height because a box is measured outwards from its centre.
    // A height of 4 gives a centre at 2, and the box then spans 0 to 4 above the object's origin.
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
    // The stop's own name doubles as its minimap icon, so renaming a stop also changes the icon it
    // asks for. The tag, not the name, is what separates pick-up, drop-off and finish for code
    // that checks tags.
    GameObject* g = At(name, parent, p, active);
    g->SetTag(tag);
    g->AddComponent<MinimapMarker>()->icon = name;
    Volume(g, {10, 4, 10});
    return g;
}

// One leg of a level's route guidance, shown while the bus is on its way to `stop`.
constexpr int kTurnMarkings = 6;
// The leg itself starts hidden while its arrow is active inside it, so turning the leg on shows
// the arrow at once. The turn markings are hidden one by one as well, and have to be switched on
// separately through turnArrows, which holds them in the order Turn1 to Turn6.
GameObject* Leg(const std::string& name, GameObject* route, GameObject* stop) {
    GameObject* g = Obj(name, route, false);
    auto* guide = g->AddComponent<RouteGuide>();
    guide->target = stop;
    g->AddComponent<MinimapRoute>();
    guide->arrow = Obj("Arrow", g);
    for (int k = 0; k < kTurnMarkings; ++k) {
        GameObject* mark = Obj("Turn" + std::to_string(k + 1), g, false);
        Obj("Head", mark);
        guide->turnArrows.push_back(mark);
    }
    return g;
}

// Panels start hidden unless the caller asks otherwise, so a new panel stays invisible until
// something activates it. The hidden state is also what lets a full set of panels lie over one
// another on the same HUD.
GameObject* Panel(const UiBuilder& ui, const std::string& name, GameObject* parent, bool active = false) {
    GameObject* g = ui.Ui(name, parent, active);
    g->AddComponent<Image>()->SetSprite("panel");
    return g;
}

// A panel that leaves with the UI animation package's outro.
GameObject* AnimatedPanel(const UiBuilder& ui, const std::string& name, GameObject* parent) {
    GameObject* g = Panel(ui, name, parent);
    g->AddComponent<UIAnimation>();
    return g;
}

// Fills GameManager's per-level lists in step: one pass of the loop adds one entry to each of
// them, so index i means the same level in all. Skipping an entry for some level, or adding one
// twice, would shift the later levels against each other. The levels themselves start hidden.
void BuildLevels(const Content& c, GameManager* gm, GameObject* root) {
    for (size_t i = 0; i < c.levels.size(); ++i) {
        const LevelData& d = c.levels[i];
        GameObject* level = Obj("Level" + Two(static_cast<int>(i) + 1), root, false);
        gm->levels.push_back(level);
        gm->taxiStartPositions.push_back(At("StartPose", level, d.start));
        // Of the three stops, the pick-up alone is active within its level. Drop-off and finish
        // start switched off, so a bus that drives over them early meets no trigger until they
        // have been turned on.
        gm->firstTriggerCube.push_back(Stop("PickupStop", level, d.pickup, "First Trigger", true));
        gm->secondTriggerCube.push_back(Stop("DropoffStop", level, d.dropoff, "Second Trigger", false));
        gm->thirdTriggerCube.push_back(Stop("Finish", level, d.finish, "Third Trigger", false));
        gm->firstTriggerCarPositionOnEachLevel.push_back(At("PickupBusPose", level, d.pickupBusPose));

        // The waiting passenger stands on the kerb beside the stop. Its box only
        // senses the bus's door: a solid one would stop the bus short of the stop.
        Pose kerb = d.pickup;
        // The offset is turned by the stop's yaw, so it points to the stop's own side whichever
        // way the road runs; at yaw 0 it is simply 6 along x. The stop's volume is 10 wide and
        // reaches 5 from its centre, which leaves the passenger one unit beyond its edge.
        kerb.position += Quaternion::Euler(0, d.pickup.yaw, 0) * Vector3{6, 0, 0};
        GameObject* passenger = At("Passenger", level, kerb);
        passenger->AddComponent<Animator>();
        auto* body = passenger->AddComponent<Rigidbody>();
        // A kinematic body is not moved by gravity or by collisions, so the passenger stays where
        // it was put until code or animation moves it.
        body->isKinematic = true;
        auto* sensor = passenger->AddComponent<BoxCollider>();
        sensor->size = {0.6f, 1.8f, 0.6f};
        sensor->isTrigger = true;
        passenger->AddComponent<CharacterCollision>();
        gm->characterOnEachLevel.push_back(passenger);

        GameObject* riders = Obj("Riders", level);
        // The riders are kept in four separate lists instead of one list per bus, so their number
        // does not follow c.buses: a further group needs a new field in GameManager as well as a
        // line here. All four start hidden, and every level adds one entry to each list.
        gm->characterToExitFromCar1.push_back(Obj("Bus1", riders, false));
        gm->characterToExitFromCar2.push_back(Obj("Bus2", riders, false));
        gm->characterToExitFromCar3.push_back(Obj("Bus3", riders, false));
        gm->characterToExitFromCar4.push_back(Obj("Bus4", riders, false));
        Pose crowd = d.dropoff;
        crowd.position += Quaternion::Euler(0, d.dropoff.yaw, 0) * Vector3{6, 0, 0};
        // The crowd takes the same sideways step of 6 from the drop-off as the passenger does from
        // the pick-up, and stays hidden until the drop-off is played.
        gm->ObjectsOnSecondTriger.push_back(At("DropoffCrowd", level, crowd, false));

        GameObject* route = Obj("Route", level, false);
        // The targets are read with back(), which means the stops pushed earlier in this same
        // pass. Moved above those pushes, these lines would aim at the previous level's stops, and
        // in the first pass would read from empty lists.
        Leg("ToPickup", route, gm->firstTriggerCube.back().get());
        Leg("ToDropoff", route, gm->secondTriggerCube.back().get());
        Leg("ToFinish", route, gm->thirdTriggerCube.back().get());
        // The three legs must remain direct children of this object: BuildGameplayScene later goes
        // through its children to give each guide the distance label, and does not look deeper.
        gm->arrowPrintsOnEachLevel.push_back(route);

        gm->levelNumberString.push_back(d.caption);
        gm->startGameObjective.push_back(d.objectiveStart);
        gm->firstTriggerObjective.push_back(d.objectivePickup);
        gm->secondTriggerObjective.push_back(d.objectiveDropoff);
    }
}

// Fills GameManager's per-bus lists in step, so index i is one bus with its cameras, door, lights
// and exhaust. The buses are built before the HUD, so their collision controllers still lack the
// fuel gauge and the refill panel here; BuildGameplayScene hands those over once they exist.
void BuildBuses(const Content& c, GameManager* gm, GameObject* root) {
    for (size_t i = 0; i < c.buses.size(); ++i) {
        GameObject* bus = Obj("Bus" + std::to_string(i), root, false);
        bus->SetTag("Player");
        auto* body = bus->AddComponent<Rigidbody>();
        body->mass = 12000;
        body->drag = 0.3f;
        auto* shell = bus->AddComponent<BoxCollider>();
        // The box sets the measure for the parts placed below. With its centre at 1.6 it stands
        // from 0 to 3.2 high, its sides lie at x = 1.25 and -1.25, and its ends at z = 6 and -6,
        // which is where the headlights and the exhaust sit. A change of size has to be carried
        // over to them.
        shell->size = {2.5f, 3.2f, 12};
        shell->center = {0, 1.6f, 0};
        auto* vc = bus->AddComponent<VehicleController>();
        TuneBus(*vc, c.buses[i]);
        bus->AddComponent<CarCollisionController>();
        gm->carToPlay.push_back(bus);

        // Makes a hidden camera that rides along with the bus. Its depth of 1 draws it over a
        // camera of lower depth, so it can take over the picture while the driving camera, whose
        // depth is left at its default, is still on.
        auto camera = [&](const std::string& name, Vector3 at) {
            GameObject* g = Obj(name, bus, false);
            g->transform().SetLocalPosition(at);
            g->AddComponent<Camera>()->depth = 1;
            // It looks at the door side's middle; scenery in the way pulls it closer.
            g->AddComponent<ClearViewCamera>()->pivot = {0, 1.6f, 1};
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
        // The zone is 1 wide around x = 1.4, so it runs from 0.9 to 1.9 and stands out 0.65 beyond
        // the bus's side at 1.25. A passenger at the door is therefore sensed before touching the
        // solid shell.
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
// The layout puts the pedals on the driver's chosen side, steering on the other.
GameObject* Layout(const UiBuilder& ui, const std::string& name, GameObject* parent, bool wheel, GameManager* gm) {
    // Controls are appended in a fixed order: Gas, Brake, then Right and Left or the wheel, then
    // Handbrake. A button layout adds five entries and a wheel layout four, so the four calls in
    // BuildGameplayScene give 18. Reordering the pedals or the calls moves the indices of the
    // list.
    GameObject* root = ui.Ui(name, parent, false);
    auto pedal = [&](const std::string& n) {
        GameObject* g = ui.Ui(n, root);
        // The control's name is also its sprite name, and BuildGameplayScene looks for "Gas" by
        // name to connect the fuel, so these names are more than labels.
        g->AddComponent<Image>()->SetSprite(n);
        g->AddComponent<PedalControl>();
        gm->controllableButtonsToAssign.push_back(g);
    };
    pedal("Gas");
    pedal("Brake");
    if (!wheel) {
        pedal("Right");
        pedal("Left");
    } else {
        GameObject* w = ui.Ui("SteeringWheel", root);
        w->AddComponent<Image>()->SetSprite("SteeringWheel");
        w->AddComponent<SteeringWheelControl>();
        gm->controllableButtonsToAssign.push_back(w);
    }
    pedal("Handbrake");
    return root;
}

void BuildCity(const Content& c) {
    GameObject* stations = Obj("FuelStations");
    for (size_t i = 0; i < c.fuelStations.size(); ++i) {
        // The tagged trigger and the solid parts are kept on different objects: the station
        // carries the tag and the zone, the untagged Frame child the solid boxes. Bumping into a
        // post is thus not a contact with an object tagged as a pump.
        GameObject* s = At("Station" + std::to_string(i + 1), stations, c.fuelStations[i]);
        s->SetTag("Fuelpump");
        Volume(s, {10, 4, 14});
        // Its posts, pump and canopy are solid; the bus drives in between.
        GameObject* frame = Obj("Frame", s);
        auto solid = [frame](Vector3 size, Vector3 center) {
            auto* box = frame->AddComponent<BoxCollider>();
            box->size = size;
            box->center = center;
        };
        // k % 2 picks the side and k / 2 the end, so k = 0 to 3 gives (-6.6, -6.5), (6.6, -6.5),
        // (-6.6, 6.5) and (6.6, 6.5). The posts rise from 0 to 5.
        for (int k = 0; k < 4; ++k) solid({0.35f, 5, 0.35f}, {k % 2 ? 6.6f : -6.6f, 2.5f, k / 2 ? 6.5f : -6.5f});
        solid({0.7f, 1.8f, 1.1f}, {6.1f, 0.9f, 0});
        // The canopy is 0.5 thick around 5.2, so its underside is at 4.95. That rests on the
        // posts, which end at 5, and clears the bus's box of 3.2 with room to spare.
        solid({13.6f, 0.5f, 14}, {0, 5.2f, 0});
    }
    // Traffic goes round the blocks; each car carries a zone the bus reacts to.
    GameObject* traffic = Obj("Traffic");
    // The count runs on across the loops, so car names do not repeat: with three cars per loop,
    // the second loop starts at Car04.
    int n = 0;
    for (size_t l = 0; l < c.traffic.loops.size(); ++l) {
        const auto& loop = c.traffic.loops[l];
        auto* road = Obj("Loop" + std::to_string(l + 1), traffic)->AddComponent<TrafficLoop>();
        road->points = loop;
        for (int k = 0; k < c.traffic.carsPerLoop; ++k) {
            GameObject* car = Obj("Car" + Two(++n), traffic);
            // Spreads the cars over the loop's points. Eight points and three cars give 0, 8 / 3 =
            // 2 and 16 / 3 = 5; dividing before multiplying would give 0, 2 and 4 and leave a
            // wider gap at the end. A loop needs at least one point, and at least as many points
            // as cars if no two are to start on the same spot.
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
            // The zone is larger than the car's solid box of 1.8 by 4.2: it reaches 0.4 further on
            // each side and 0.9 further at front and rear. The bus thus enters the zone before it
            // hits the car. The tag is on the zone, not on the car itself.
            Volume(zone, {2.6f, 2, 6});
        }
    }
}

}  // namespace

// Builds the scene in an order that later steps rely on. Levels and buses come first, because the
// HUD code then loops over the routes and buses already stored in GameManager. The control layouts
// precede the fuel wiring, which searches their pedals. The click sound comes near the end, as it
// reaches the buttons that exist by then. Through it all GameManager is the hub: objects are
// stored in its fields, and buttons are bound to its methods.
void BuildGameplayScene(const Content& c) {
    const UiBuilder ui(c.ui.gameplay);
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
    // Scenery and sky are pushed together, so one weather index picks both. The weather buttons
    // further down follow the order of c.weathers too.
    for (const WeatherData& w : c.weathers) {
        gm->modesToPlay.push_back(Obj(w.scenery, scenery, false));
        gm->skyBoxes.push_back(Material::Create(w.skybox));
    }
    BuildLevels(c, gm, Obj("Levels"));
    BuildBuses(c, gm, Obj("Buses"));
    BuildCity(c);

    // One driving camera serves all the buses and is not a child of any, unlike the cut-scene
    // cameras, of which every bus has its own set.
    GameObject* drivingCam = Obj("DrivingCamera");
    drivingCam->SetTag("MainCamera");
    drivingCam->AddComponent<Camera>();
    drivingCam->AddComponent<FollowCamera>();
    gm->drivingCamera = drivingCam;
    BuildWorld(c);

    // Sound.
    GameObject* music = Obj("BackgroundMusic");
    music->SetTag("Background Music");
    // The source is given no clip here. The music goes into GameManager's list instead, and the
    // source is found through its tag.
    music->AddComponent<AudioSource>();
    for (const MusicData& m : c.gameplayMusic) gm->gamePlayBGMusics.push_back(AudioClip::Create(m.name, m.seconds));
    GameObject* sounds = Obj("Sounds");
    auto sfx = [&](const std::string& name, float seconds, bool loop = false) {
        return Sound(name, sounds, AudioClip::Create(name, seconds), loop);
    };
    gm->buttonClickSound = sfx("ButtonClick", 0.2f);
    gm->moneyEarnedSound = sfx("MoneyEarned", 1.5f);
    gm->letsGoSound = sfx("LetsGo", 1.2f);
    // This is the one sound here that loops, since it has to go on until it is stopped. The
    // indicator buttons below read whether it is playing to tell if a side is already on, so
    // making it a one-shot would break their second press.
    gm->Indicators = sfx("Indicators", 0.8f, true);
    gm->horn = sfx("Horn", 1.0f);
    gm->PressureBrakes = sfx("PressureBrakes", 1.1f);

    // The level's screen.
    GameObject* hud = ui.Screen("HUD");
    hud->AddComponent<VehicleInputPanel>();
    gm->canvas = hud;
    gm->levelNumberText = ui.Label("LevelNumber", hud);

    GameObject* controls = ui.Ui("DrivingControls", hud);
    gm->drivingControls = controls;
    gm->controllableButtonsLeft = Layout(ui, "ButtonsLeft", controls, false, gm);
    gm->controllableButtonsRight = Layout(ui, "ButtonsRight", controls, false, gm);
    gm->steeringModeLeft = Layout(ui, "SteeringLeft", controls, true, gm);
    gm->steeringModeRight = Layout(ui, "SteeringRight", controls, true, gm);

    Button* start = ui.Btn("StartButton", hud, BIND(gm, &GameManager::StartButtonFun));
    gm->HandImageOnstartButton = ui.Picture("Hand", start->gameObject(), "pointing_hand", false)->gameObject();
    // Once the engine runs the button has done its job: it steps aside with its hand.
    Wire(start, Call{[startRef = Ref<GameObject>(start->gameObject())] {
                         // The button is held through a Ref and looked up at the moment of the
                         // press, so the call does nothing if the object is gone by then.
                         if (GameObject* g = startRef.get()) g->SetActive(false);
                     },
                     "hides the start button"});

    GameObject* mapRoot = ui.Ui("MiniMap", hud);
    gm->completeMiniMap = mapRoot;
    GameObject* mapView = ui.Ui("View", mapRoot);
    // North up if the player chose so in the settings; else it turns with the bus.
    mapView->AddComponent<MinimapView>()->northUp = SavedProgress::MinimapNorthUp.Get() == 1;
    gm->miniMap = mapView;
    // The metres left to the next stop, along the way the guidance shows.
    Text* distance = ui.Label("Distance", mapRoot);
    // The guides were made in BuildLevels, before this label existed, so they receive it here. All
    // legs of all levels share the one label, which works as long as a single leg is shown at a
    // time. Children without a RouteGuide are passed over.
    for (auto& route : gm->arrowPrintsOnEachLevel)
        for (int leg = 0; leg < route->transform().childCount(); ++leg)
            if (auto* guide = route->transform().GetChild(leg)->gameObject()->GetComponent<RouteGuide>())
                guide->distanceText = distance;

    // The clock and its gauge.
    GameObject* timerObj = ui.Ui("Timer", hud);
    auto* timer = timerObj->AddComponent<TimeManager>();
    timer->timer = ui.Label("Clock", timerObj);
    timer->TimeSlider = ui.Picture("Gauge", timerObj, "time_gauge");
    timer->timeoutAudio = Sound("TimeoutSound", timerObj, AudioClip::Create("Timeout", 2.0f));

    // The fuel gauge and the refill panel, one panel for both fuel fields.
    GameObject* fuelObj = ui.Ui("Fuel", hud);
    auto* fuel = fuelObj->AddComponent<carRigidBody>();
    ui.Label("Label", fuelObj);
    GameObject* fuelGauge = ui.Picture("Gauge", fuelObj, "fuel_gauge")->gameObject();
    fuel->loadingbar = fuelGauge;
    fuel->currentamount = 100;
    fuel->speed = 1.0f;  // a full tank lasts 100 s of throttle: long levels need a station
    // The low-fuel warning is a badge by the gauge, off the road ahead.
    GameObject* lowFuel = ui.Ui("LowFuelWarning", hud, false);
    lowFuel->AddComponent<Image>()->SetSprite("warning_badge");
    fuel->warinigpnl = lowFuel;
    ui.Label("Message", lowFuel);
    GameObject* refill = Panel(ui, "RefillPanel", hud);
    fuel->FuelPannal = refill;
    ui.Label("Title", refill);
    fuel->fuelcash = ui.Label("Price", refill);
    ui.Btn("PayButton", refill, BIND(gm, &GameManager::RefillBtnClick));
    ui.Btn("CloseButton", refill, BIND(fuel, &carRigidBody::Pannaloff));
    GateOnRewardedAd(ui.Btn("WatchAdButton", refill, RewardedAdCall(3, BIND(gm, &GameManager::ADnotShow))));
    // Collects plain pointers from GameManager's list and completes the controllers that
    // BuildBuses left without gauge and panel. The component is used without a null check because
    // BuildBuses adds it to every bus; a bus put into the list by other means needs it too.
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
        // The match is by name, and each of the four layouts has a Gas pedal, so all four are
        // connected and the fuel reacts whichever layout the player uses. Renaming the pedal in
        // Layout would cut this link without any error.
        if (entry->name() != "Gas") continue;
        auto* pedal = entry->GetComponent<PedalControl>();
        Listen(pedal->onPressed, BIND(fuel, &carRigidBody::reduceDrag));
        Listen(pedal->onReleased, BIND(fuel, &carRigidBody::IncreaseDrag));
    }

    // Autumn has no weather call of its own.
    GameObject* weather = ui.Ui("WeatherButtons", hud);
    // The entries go by position and must keep the order of c.weathers: 0 is Day, 1 the empty
    // call, 2 Snow and 3 Night. A fifth weather would still get its button, but with an empty
    // call, as the w < 4 test below keeps the index inside the array.
    const Call weatherCalls[] = {BIND(gm, &GameManager::Day), Call{}, BIND(gm, &GameManager::Snow),
                                 BIND(gm, &GameManager::Night)};
    for (size_t w = 0; w < c.weathers.size(); ++w) {
        const UiBuilder item = ui.Item(static_cast<int>(w));
        // The badge is the button's first child: the level hides it on the current
        // weather's button, whose caption stays.
        Button* b = item.Btn(c.weathers[w].name, weather, std::string{}, w < 4 ? weatherCalls[w] : Call{});
        item.Picture("AdBadge", b->gameObject(), "ad_badge");
        ui.Label("Caption", b->gameObject(), c.weathers[w].name);
        gm->weatherAdbtns.push_back(b->gameObject());
    }

    // The dashboard beside the pedals.
    GameObject* dash = ui.Ui("Dashboard", hud);
    gm->pauseButton = ui.Btn("PauseButton", hud, BIND(gm, &GameManager::onPauseButtonClick))->gameObject();
    GameObject* hornObj = ui.Ui("HornButton", dash);
    hornObj->AddComponent<Image>()->SetSprite("horn");
    ui.Label("HornLabel", dash);
    // The horn is a PedalControl and not a Button because it sounds for as long as it is held:
    // press starts it, release stops it. Having no Button component, it is also passed over when
    // the click sound is added at the end.
    auto* hornPedal = hornObj->AddComponent<PedalControl>();
    Listen(hornPedal->onPressed, BIND(gm, &GameManager::playHorn));
    Listen(hornPedal->onReleased, BIND(gm, &GameManager::stopHorn));
    Button* headlight = ui.Btn("HeadLightButton", dash, BIND(gm, &GameManager::TurnOnAndOffHeadLights));
    headlight->targetGraphic->SetSprite("headlight");
    gm->HeadLightbutton = headlight->gameObject();
    ui.Label("HeadLightLabel", dash);
    ui.Btn("AirBrakeButton", dash, BIND(gm, &GameManager::Pressurebrakesplay));
    ui.Btn("RadioOnButton", dash, BIND(gm, &GameManager::RadioButtonOn));
    ui.Btn("RadioOffButton", dash, BIND(gm, &GameManager::RadioButtonOff));
    // The indicator buttons raise their flags when they switch a side on; pressed
    // again, they only ask for the sound and the lamps to stop.
    auto indicator = [gm, gmRef = Ref<GameManager>(gm)](bool left) {
        auto fn = [gmRef, left] {
            GameManager* g = gmRef.get();
            if (!g) return;
            // The sound's state has to be read before PlayReverseSound runs, since that call may
            // change it and the test is about the moment of the press.
            AudioSource* sound = g->Indicators.get();
            if (!(sound && sound->isPlaying())) {
                GameManager::SoundIsPlaying = true;
                (left ? GameManager::LeftIndBool : GameManager::RightIndBool) = true;
            }
            g->PlayReverseSound();
        };
        return Call{fn, BIND_LABEL(gm, &GameManager::PlayReverseSound) + (left ? " (left)" : " (right)")};
    };
    ui.Btn("LeftIndicatorButton", dash, indicator(true));
    ui.Btn("RightIndicatorButton", dash, indicator(false));
    auto lamp = [&](const char* name, const char* sprite) {
        GameObject* g = ui.Picture(name, hud, sprite)->gameObject();
        // The animator starts disabled, so the lamp does not animate until an indicator is
        // switched on.
        g->AddComponent<Animator>()->SetEnabled(false);
        return g;
    };
    gm->LeftInd = lamp("LeftIndicator", "indicator_left");
    gm->RightInd = lamp("RightIndicator", "indicator_right");

    // Stops. The Load button starts the boarding cut-scene and, at the same moment,
    // the passenger's walk to the door: the walk's 7 s of game time outlast the
    // cut-scene (5.5 s of real time at half speed for 5 s of it, 3 s of game time),
    // so the pick-up objective opens about 4 s after the bus drives on.
    GameObject* loadUnload = ui.Ui("LoadUnloadPanel", hud, false);
    gm->LoadUnloadPanel = loadUnload;
    Button* load = ui.Btn("LoadButton", loadUnload, BIND(gm, &GameManager::onFirstTrigger), false);
    Wire(load, BIND(gm, &GameManager::characterInteractWithCarDoorFunction));
    gm->LoadButton = load->gameObject();
    gm->UnloadButton = ui.Btn("UnloadButton", loadUnload, BIND(gm, &GameManager::onSecondTrigger), false)->gameObject();

    // The speedometer, below the bus between the pedals and the steering.
    GameObject* speedo = ui.Ui("Speedometer", hud);
    speedo->AddComponent<Image>()->SetSprite("dial");
    Text* reading = ui.Label("Speed", speedo);
    reading->color = Color::White();
    reading->fontSize = 28;
    ui.Label("Unit", speedo)->color = Color{0.8f, 0.85f, 0.9f, 1};
    speedo->AddComponent<Speedometer>()->reading = reading;

    // Objective panels. While the bus moves each one is a short line at the top,
    // in the places the empty ObjectiveLine holds.
    GameObject* lineAt = ui.Ui("ObjectiveLine", hud);
    // These two are empty places without text or picture of their own. All three objective panels
    // point to the same pair, so moving them moves the short line of every objective.
    auto* lineText = ui.Ui("Objective", lineAt)->GetComponent<RectTransform>();
    auto* lineButton = ui.Ui("OkButton", lineAt)->GetComponent<RectTransform>();
    // Builds one objective panel and hands back two things: the panel as the result, and its text
    // through the reference, which writes straight into GameManager's field. The strip gets the
    // shared places to move to, and the panel's own text and button as the parts to be moved.
    auto objective = [&](const std::string& name, Ref<Text>& text, Call ok) {
        GameObject* p = AnimatedPanel(ui, name, hud);
        text = ui.Label("Objective", p);
        Button* okButton = ui.Btn("OkButton", p, std::move(ok));
        auto* strip = p->AddComponent<ObjectiveStrip>();
        strip->line = lineAt->GetComponent<RectTransform>();
        strip->lineText = lineText;
        strip->lineButton = lineButton;
        strip->text = text->GetComponent<RectTransform>();
        strip->button = okButton->GetComponent<RectTransform>();
        return p;
    };
    gm->startGameObjectivePanel = objective("StartObjectivePanel", gm->startGameObjectiveText,
                                            BIND(gm, &GameManager::onStartGameObjectiveOkButtonClick));
    gm->onFirstTriggerObjectivePanel = objective("PickupObjectivePanel", gm->firstTriggerObjectiveText,
                                                 BIND(gm, &GameManager::onFirstTriggerObjectiveOkButtonClick));
    gm->onSecondTriggerObjectivePanel = objective("DropoffObjectivePanel", gm->secondTriggerObjectiveText,
                                                  BIND(gm, &GameManager::onSecondTriggerObjectiveOkButtonClick));

    // Level end.
    GameObject* ends = Obj("LevelEnd", managerObj);
    auto* restart = ends->AddComponent<RestartScene>();
    gm->storePageUrl = c.links.storePage;

    GameObject* complete = Panel(ui, "LevelCompletePanel", hud);
    gm->levelCompletePanel = complete;
    // The rating prompt and the offer come up with the complete panel.
    auto* onShown = complete->AddComponent<ShownHook>();
    Listen(onShown->shown, BIND(gm, &GameManager::showRatingPanel));
    Listen(onShown->shown, BIND(gm, &GameManager::showInAppPanel));
    GameObject* inner = ui.Ui("Inner", complete);
    gm->innerPanelOnLevelComplete = inner;
    // The numbers are written by the level; these say what each one is.
    for (const char* label : {"Title", "LevelRewardLabel", "FixedRewardLabel", "RemainingTimeLabel", "TotalCashLabel"})
        ui.Label(label, inner);
    gm->levelRewardText = ui.Label("LevelReward", inner);
    gm->LevelFixedRewardText = ui.Label("FixedReward", inner);
    gm->RemainingTimeText = ui.Label("RemainingTime", inner);
    gm->totalCashOnLevelComplete = ui.Label("TotalCash", inner);
    Button* multiply = ui.Btn("MultiplyRewardButton", inner, RewardedAdCall(4, BIND(gm, &GameManager::ADnotShow)));
    GateOnRewardedAd(multiply);
    gm->CurrentXRewardButton = multiply->gameObject();
    // One closure serves the Next button of both the complete panel and the double-reward panel,
    // so the two cannot drift apart. It holds Refs and looks them up when pressed, and does
    // nothing if GameManager is gone.
    auto next = [gmRef = Ref<GameManager>(gm), restartRef = Ref<RestartScene>(restart)] {
        GameManager* g = gmRef.get();
        if (!g) return;
        // After a weather's last level the mode-complete screen takes over.
        const int level = SavedProgress::LevelToPlay.Get();
        // Levels count from 0 with ten to a weather, so 9, 19 and 29 are last ones: 19 % 10 is 9
        // and stops here, without a restart, while 18 goes on to the next level.
        if (level % 10 == 9) {
            g->hideNextLevelButton();
            return;
        }
        // GameManager's step comes before the restart, so whatever it stores is in place when the
        // scene starts again.
        g->onNextLevelButtonClick();
        if (RestartScene* r = restartRef.get()) r->Restart();
    };
    const Call nextCall{next, BIND_LABEL(gm, &GameManager::onNextLevelButtonClick) + " + " +
                                  BIND_LABEL(restart, &RestartScene::Restart)};
    ui.Btn("NextButton", inner, nextCall);
    ui.Btn("MenuButton", inner, BIND(gm, &GameManager::onSelectModeButtonClick));
    ui.Btn("RestartButton", inner, BIND(restart, &RestartScene::Restart));
    GateOnRewardedAd(ui.Btn("CoinsButton", inner, BIND(gm, &GameManager::WatchAd500Coin)));

    GameObject* doubleReward = Panel(ui, "DoubleRewardPanel", hud);
    gm->doubleRewardPanel = doubleReward;
    ui.Label("Title", doubleReward);
    ui.Label("NewRewardLabel", doubleReward);
    ui.Label("TotalCashLabel", doubleReward);
    gm->newLevelRewardText = ui.Label("NewReward", doubleReward);
    gm->totalCashTextOnDoubleRewardPanel = ui.Label("TotalCash", doubleReward);
    ui.Btn("NextButton", doubleReward, nextCall);

    GameObject* modeComplete = Panel(ui, "ModeCompleteScreen", hud);
    ui.Label("Message", modeComplete);
    gm->modeCompleteScreen = modeComplete;

    GameObject* failed = Panel(ui, "LevelFailedPanel", hud);
    gm->levelFailedPanel = failed;
    ui.Label("Title", failed);
    ui.Label("TotalCashLabel", failed);
    gm->totalCashOnLevelFailedPanel = ui.Label("TotalCash", failed);
    ui.Btn("RestartButton", failed, BIND(restart, &RestartScene::Restart));
    ui.Btn("MenuButton", failed, BIND(gm, &GameManager::onSelectModeButtonClick));

    GameObject* extraLife = Panel(ui, "ExtraLifePanel", hud);
    gm->levelFailed60SecondPanel = extraLife;
    ui.Label("Message", extraLife);
    ui.Btn("NoButton", extraLife, BIND(gm, &GameManager::noButtonAtExtraLifeFunction));
    GateOnRewardedAd(ui.Btn("WatchAdButton", extraLife, RewardedAdCall(2, BIND(gm, &GameManager::ADnotShow))));

    gm->modeSelectionScreen = Panel(ui, "ModeSelectionScreen", hud);

    GameObject* rate = Panel(ui, "RateUsPanel", hud);
    gm->rateUsPanel = rate;
    ui.Label("Message", rate);
    for (int st = 0; st < 5; ++st) {
        // The names count from 1 but the bound value is st, from 0 to 4, the same as the button's
        // index in gm->stars. Star1 therefore calls rateUsAnimation with 0.
        Button* b = ui.Item(st).Btn("Star" + std::to_string(st + 1), rate, BIND(gm, &GameManager::rateUsAnimation, st));
        b->targetGraphic->SetSprite("star");
        auto* tw = b->gameObject()->AddComponent<Tween>();
        tw->from = {1, 1, 1};
        tw->to = {1.3f, 1.3f, 1};
        gm->stars.push_back(b->gameObject());
    }
    ui.Btn("YesButton", rate, BIND(gm, &GameManager::onRateUsYesButtonClick));
    ui.Btn("NoButton", rate, BIND(gm, &GameManager::onRateUsNoButtonClick));

    GameObject* offer = Panel(ui, "UnlockEverythingPanel", hud);
    gm->unlockEverythingPanel = offer;
    ui.Label("Message", offer);
    ui.Btn("NoButton", offer, BIND(gm, &GameManager::onUnlockEveryThingNoButtonClick));

    // Pause, with the control preferences and the master volume.
    GameObject* pause = Panel(ui, "PausePanel", hud);
    gm->pausePanel = pause;
    ui.Label("Title", pause);
    ui.Label("VolumeLabel", pause);
    ui.Btn("ResumeButton", pause, BIND(gm, &GameManager::onResumeButtonClick));
    ui.Btn("RestartButton", pause, BIND(restart, &RestartScene::Restart));
    ui.Btn("MenuButton", pause, BIND(gm, &GameManager::onSelectModeButtonClick));
    GateOnRewardedAd(ui.Btn("MusicButton", pause, BIND(gm, &GameManager::PlayRandomMusicRewarded)));
    // The medium rectangle shows while the game is paused or the level failed.
    pause->AddComponent<PauseAds>();
    failed->AddComponent<FAilPauseComp>();
    auto* volume = ui.Ui("Volume", pause)->AddComponent<Slider>();
    Listen(volume->onValueChanged, BIND_EVENT(gm, &GameManager::Sound));
    GameObject* prefs = ui.Ui("Controls", pause);
    // The radios' markers share one entry per kind.
    int radios = 0;
    // Both markers are written through references into GameManager's fields. Every radio starts
    // out showing its unselected marker, so the player's stored choice has to be applied
    // afterwards. The counter gives the radios 0 to 3 in the order of the calls below, and both
    // markers of a radio use the same number, so they share one place.
    auto radio = [&](const std::string& name, Call call, GameManager::GO& selected, GameManager::GO& unselected) {
        Button* btn = ui.Btn(name, prefs, std::move(call));
        const UiBuilder item = ui.Item(radios++);
        selected = item.Picture("Selected", btn->gameObject(), "radio_on", false)->gameObject();
        unselected = item.Picture("Unselected", btn->gameObject(), "radio_off")->gameObject();
    };
    radio("LeftDrive", BIND(gm, &GameManager::onLeftDriveRadioClick), gm->selectedLeftDrivePanel,
          gm->unselectedLeftDrivePanel);
    radio("RightDrive", BIND(gm, &GameManager::onRightDriveRadioClick), gm->selectedRightDrivePanel,
          gm->unselectedRightDrivePanel);
    radio("SteeringWheel", BIND(gm, &GameManager::onSteeringModeClick), gm->selectedSteering, gm->unSelectedSteering);
    radio("Arrows", BIND(gm, &GameManager::onArrowsModeClick), gm->selectedArrows, gm->UnselectedArrows);

    // Coins and notices.
    GameObject* noCoins = Panel(ui, "NotEnoughCoinsWarning", hud);
    ui.Label("Message", noCoins);
    gm->wariningPAnnal = noCoins;
    GameObject* offers = Panel(ui, "OffersPanel", hud);
    ui.Label("Message", offers);
    GateOnRewardedAd(ui.Btn("CoinsButton", offers, BIND(gm, &GameManager::WatchAd500Coin)));
    // The panel closes itself directly, with no GameManager method in between, so nothing else
    // happens on closing.
    ui.Btn("CloseButton", offers, BIND(offers, &GameObject::SetActive, false));
    gm->OffersPanel = offers;
    // The cut-scenes hide the level's screen, so their flash has a screen of its
    // own, drawn over every other.
    GameObject* overlay = ui.Screen("Overlay");
    overlay->GetComponent<Canvas>()->sortOrder = 100;
    GameObject* flash = ui.Ui("FlashPanel", overlay, false);
    flash->AddComponent<Image>()->SetSprite("flash");
    flash->AddComponent<CutSceneFlash>();
    gm->FlashPanel = flash;
    GameObject* notice = Panel(ui, "AdNotAvailable", hud);
    ui.Label("Message", notice);
    gm->ADNot = notice;
    // This comes before the walk below, so a button it places under the HUD would be given the
    // click sound as well.
    BuildRewardDispatcher(ui, hud);

    // Every button of the level clicks.
    for (Button* b : [&] {
             std::vector<Button*> all;
             // The lambda takes itself as an argument because it has no name to call itself by,
             // and the explicit void return type is needed for it to recurse. It goes by child
             // index and so also enters the panels that are still hidden, which hold most of the
             // buttons. A button added under the HUD after this point stays silent unless wired by
             // hand.
             auto walk = [&](auto& self, GameObject* g) -> void {
                 if (auto* btn = g->GetComponent<Button>()) all.push_back(btn);
                 for (int i = 0; i < g->transform().childCount(); ++i) self(self, g->transform().GetChild(i)->gameObject());
             };
             walk(walk, hud);
             return all;
         }())
        Wire(b, BIND(gm, &GameManager::playButtonClickSound));

    DressGameplayScene(c);
}

}  // namespace scenes
