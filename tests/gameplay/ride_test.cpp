/*
 * Plays the bus's ride through a level: boarding at the pick-up stop, the drop-off, and the
 * traffic and passenger it meets on the way. Each test builds its own Level, moves objects or
 * presses controls, then lets frames run before it looks at the result. Contacts show up only once
 * physics has stepped, so a check made straight after a move would see the old state. The
 * cut-scenes run in slow motion, which is why their length is measured in real time and not in
 * game time.
 */
#include <gtest/gtest.h>

#include "gameplay/CarCollisionController.h"
#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/log.h"
#include "platform/minimap.h"
#include "platform/physics.h"
#include "platform/time.h"
#include "platform/vehicle.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

namespace {

// Sets the bus down inside a volume; the next physics step reports the contact.
void PlaceBusIn(Level& l, const Ref<GameObject>& volume) {
    GameObject* bus = l.gm->Bus();
    bus->transform().SetPositionAndRotation(volume->transform().position(), volume->transform().rotation());
    l.h.Frames(2);
}

// Reads the static instance at each call, so no pointer is kept from one test's level to the next.
TimeManager* Timer() { return TimeManager::instance.get(); }

// Presses a stop's button and runs through its slow-motion cut-scene: the real
// seconds from the press until the time scale is back to 1 (which applies from
// the frame after the sequence sets it).
double CutSceneRealSeconds(Level& l, const char* button) {
    const double t0 = Time::RealTime();
    l.Press(button);
    // The slow motion has to be seen first: right after the press the scale is still 1, and the
    // second wait would end at once.
    l.h.RunUntil([] { return Time::FrameTimeScale() == 0.5f; }, 5);
    l.h.RunUntil([] { return Time::FrameTimeScale() == 1.0f; }, 20);
    // The scale of 1 is seen one frame after it was set, so one frame of 1/60 s is taken off.
    return Time::RealTime() - t0 - 1.0 / 60;
}

}  // namespace

TEST(Ride, PickUpHoldsTheBusAndBoardingTakesFiveAndAHalfSeconds) {
    // Bus 3 is also the index of the door checked at the end of this test.
    Level l([] { PlayerPrefs::SetInt("BusToPlayInGame", 3); });
    GameManager* gm = l.gm;
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.h.Run(1);
    EXPECT_TRUE(Timer()->istimerstart) << "the objective's OK runs the timer once the panel has left";

    PlaceBusIn(l, gm->firstTriggerCube[0]);
    // A kinematic body is not moved by forces, so the bus stays at the stop until the cut-scene
    // lets it go.
    EXPECT_TRUE(gm->BusBody()->isKinematic);
    EXPECT_TRUE(Level::Shown(gm->LoadButton));
    EXPECT_TRUE(Timer()->istimerstart) << "the timer runs while the bus waits at the stop";

    // The handlers are called directly and no frame runs before the next wait, so the checks below
    // see what the calls themselves changed.
    gm->onFirstTrigger();
    gm->characterInteractWithCarDoorFunction();
    EXPECT_FALSE(Level::Shown(gm->LoadButton));
    EXPECT_FALSE(Timer()->istimerstart);
    EXPECT_FALSE(carRigidBody::checkk);
    const Vector3 lifted = gm->firstTriggerCarPositionOnEachLevel[0]->transform().position() + Vector3{0, 3, 0};
    EXPECT_LT(Vector3::Distance(gm->Bus()->transform().position(), lifted), 1e-3f) << "hangs 3 units above the stop";
    EXPECT_FALSE(Level::Shown(gm->firstTriggerCube[0]));
    EXPECT_TRUE(Level::Shown(gm->secondTriggerCube[0]));
    // The scale alone would not do: it is still 1 until the frame after the slow motion is set.
    // The game time condition keeps the wait from ending there.
    l.h.RunUntil([] { return Time::FrameTimeScale() == 1.0f && Time::GameTime() > 4; }, 20);
    // The figures are numbered from 1 and the buses from 0, so bus 3 goes with
    // characterToExitFromCar4.
    EXPECT_TRUE(Level::Shown(gm->characterToExitFromCar4[0]));
    EXPECT_FALSE(Level::Shown(gm->characterToExitFromCar1[0]));
    EXPECT_FALSE(gm->firstTriggerCube[0]->GetComponent<MinimapMarker>()) << "marker removed";
    EXPECT_FALSE(gm->BusBody()->isKinematic);
    EXPECT_TRUE(gm->Bus()->GetComponent<VehicleController>()->canControl);
    EXPECT_TRUE(Timer()->istimerstart);
    EXPECT_EQ(gm->Bus()->GetComponent<VehicleController>()->audioType, VehicleAudioType::Off);
    EXPECT_TRUE(gm->arrowPrintsOnEachLevel[0]->transform().GetChild(1)->gameObject()->activeSelf());

    // The passenger's walk ends later and opens the pick-up objective, once.
    l.h.Run(4.5);
    EXPECT_TRUE(Level::Shown(gm->onFirstTriggerObjectivePanel));
    EXPECT_FALSE(Level::Shown(gm->characterOnEachLevel[0]));
    EXPECT_TRUE(gm->carRightDoorOnEachLevel[3]->GetComponent<Animator>()->GetBool("Open Car Door"));
}

TEST(Ride, DropOffTakesEightAndAHalfSecondsAndTheTimerWaitsForTheOk) {
    Level l([] { PlayerPrefs::SetInt("BusToPlayInGame", 3); });
    GameManager* gm = l.gm;
    // Gets the pick-up over without placing the bus at its stop; the 6 seconds let what it started
    // finish before the bus is moved to the second stop.
    gm->onFirstTrigger();
    l.h.Run(6);
    PlaceBusIn(l, gm->secondTriggerCube[0]);
    EXPECT_TRUE(Level::Shown(gm->UnloadButton));
    // The tolerance is one and a half frames, 0.025 s: a result one frame off passes, two frames
    // off fails.
    EXPECT_NEAR(CutSceneRealSeconds(l, "HUD/LoadUnloadPanel/UnloadButton"), 8.5, 1.5 / 60);
    EXPECT_FALSE(Level::Shown(gm->UnloadButton)) << "goes like the Load button";
    EXPECT_TRUE(Level::Shown(gm->thirdTriggerCube[0]));
    EXPECT_FALSE(Level::Shown(gm->characterToExitFromCar4[0]));
    EXPECT_TRUE(Level::Shown(gm->ObjectsOnSecondTriger[0]));
    EXPECT_TRUE(Level::Shown(gm->onSecondTriggerObjectivePanel));
    EXPECT_FALSE(Timer()->istimerstart);
    l.h.Run(3);
    EXPECT_FALSE(Timer()->istimerstart) << "stopped until the panel's OK";

    l.Press("HUD/DropoffObjectivePanel/OkButton");
    EXPECT_FALSE(Timer()->istimerstart) << "still stopped while the panel leaves";
    l.h.Run(1);
    EXPECT_TRUE(Timer()->istimerstart);
    EXPECT_FALSE(Level::Shown(gm->onSecondTriggerObjectivePanel));
    EXPECT_TRUE(Debug::Contains("for key: SecondTriggerObjective_Continue"));
}

TEST(Ride, BoardingTakesFiveAndAHalfSecondsOfRealTime) {
    Level l;
    PlaceBusIn(l, l.gm->firstTriggerCube[0]);
    // At a scale of 0.5 throughout, 5.5 real seconds would be only 2.75 seconds of game time, so
    // the two must not be mixed up here.
    EXPECT_NEAR(CutSceneRealSeconds(l, "HUD/LoadUnloadPanel/LoadButton"), 5.5, 1.5 / 60);
}

TEST(Ride, TrafficCarMetByTheBusIsHeldUntilItLeaves) {
    Level l;
    GameObject* car = GameObject::FindByPath("Traffic/Car01");
    ASSERT_NE(car, nullptr);
    GameObject* bus = l.gm->Bus();
    // On the car's own position the two are sure to overlap, whichever way either of them faces.
    bus->transform().SetPosition(car->transform().position());
    l.h.Frames(2);
    EXPECT_TRUE(car->GetComponent<Rigidbody>()->isKinematic);
    // Emptied here so that the message looked for below can only come from the bus leaving.
    Debug::Clear();
    bus->transform().SetPosition(car->transform().position() + Vector3{0, 0, 60});
    l.h.Frames(2);
    EXPECT_FALSE(car->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(Debug::Contains("AI Car Exited"));
}

TEST(Ride, PassengerReachingTheDoorStartsTheBoardingWalk) {
    Level l;
    GameManager* gm = l.gm;
    // The door and the passenger end up deactivated, not destroyed, so both pointers can still be
    // read afterwards.
    GameObject* door = gm->carRightDoorOnEachLevel[0].get();
    GameObject* passenger = gm->characterOnEachLevel[0].get();
    // Puts the passenger at the door instead of waiting for a walk there; the contact with the
    // door volume is what starts the boarding.
    passenger->transform().SetPosition(door->transform().position());
    l.h.Frames(2);
    EXPECT_FALSE(door->activeSelf()) << "the door volume is used up";
    EXPECT_TRUE(passenger->GetComponent<Animator>()->GetBool("Walk To Enter Car"));
    l.h.Run(7.1);
    EXPECT_TRUE(Level::Shown(gm->onFirstTriggerObjectivePanel));
    EXPECT_FALSE(passenger->activeSelf());
}

// A car the bus runs into stands still; the bus can always back away, and the car
// drives on once the bus no longer touches it.
TEST(Ride, ABusAgainstAHeldCarBacksAwayAndTheCarDrivesOn) {
    Level l;
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.Press("HUD/StartButton");
    GameObject* car = GameObject::FindByPath("Traffic/Car01");
    ASSERT_NE(car, nullptr);
    auto* carBody = car->GetComponent<Rigidbody>();
    GameObject* bus = l.gm->Bus();
    // The bus stands right behind the car, facing it.
    const Vector3 ahead = car->transform().forward();
    // Taking the car's rotation as well makes the gas pedal push the bus straight into the car's
    // back.
    bus->transform().SetPositionAndRotation(car->transform().position() - ahead * 8.5f, car->transform().rotation());
    auto* input = l.gm->canvas->GetComponent<VehicleInputPanel>();
    PedalControl* gas = input->slots[VehicleInputPanel::Gas].get();
    // The same pedal that brakes also reverses: holding it is what moves the bus back off the car.
    PedalControl* brake = input->slots[VehicleInputPanel::Brake].get();
    gas->SetPressed(true);
    l.h.Run(4);
    EXPECT_TRUE(carBody->isKinematic) << "the car stands while the bus touches it";
    // Taken while the bus still pushes against the car, so the distance below measures only the
    // way back.
    const Vector3 against = bus->transform().position();
    gas->SetPressed(false);
    brake->SetPressed(true);
    l.h.Run(4);
    brake->SetPressed(false);
    EXPECT_GT(Vector3::Distance(bus->transform().position(), against), 3) << "the bus backed away";
    EXPECT_FALSE(carBody->isKinematic);
    // Measured from here, the car has to cover more than 3 units in 3 seconds, an average above 1
    // unit per second; a car merely nudged would not.
    const Vector3 carAt = car->transform().position();
    l.h.Run(3);
    EXPECT_GT(Vector3::Distance(car->transform().position(), carAt), 3) << "the car drove on";
}

TEST(Ride, AHeldCarIsLetGoWhenTheBusStopsSensingIt) {
    Level l;
    GameObject* car = GameObject::FindByPath("Traffic/Car01");
    GameObject* bus = l.gm->Bus();
    bus->transform().SetPosition(car->transform().position());
    l.h.Frames(2);
    // An assertion that ends the test, since a car that was never held would make the last check
    // pass without proving anything.
    ASSERT_TRUE(car->GetComponent<Rigidbody>()->isKinematic);
    // The bus is switched off where it stands and not driven away, so the car has to be released
    // without the bus ever moving off.
    bus->SetActive(false);
    l.h.Frames(2);
    EXPECT_FALSE(car->GetComponent<Rigidbody>()->isKinematic) << "no car is left standing for a bus that is gone";
}

// The passenger waiting at the stop is not in the bus's way.
TEST(Ride, TheWaitingPassengerDoesNotBlockTheBus) {
    Level l;
    GameObject* passenger = l.gm->characterOnEachLevel[0].get();
    GameObject* bus = l.gm->Bus();
    const Vector3 at = passenger->transform().position();
    // Standing right on the passenger, two solid bodies would be pushed apart within these few
    // frames.
    bus->transform().SetPosition(at);
    l.h.Frames(3);
    Vector3 moved = bus->transform().position() - at;
    // Height is left out, because the bus may rise or settle on its own; only a sideways push
    // counts.
    moved.y = 0;
    EXPECT_LT(moved.Magnitude(), 0.01f) << "the bus was pushed aside by the passenger";
}

// The flash of a cut-scene is seen: shown while the level's screen is hidden, on
// the screen drawn over every other.
TEST(Ride, TheCutSceneFlashShowsAboveEverything) {
    Level l;
    PlaceBusIn(l, l.gm->firstTriggerCube[0]);
    l.Press("HUD/LoadUnloadPanel/LoadButton");
    // Early enough to catch the flash while the cut-scene is still running.
    l.h.Run(0.3);
    GameObject* flash = l.gm->FlashPanel.get();
    ASSERT_NE(flash, nullptr);
    EXPECT_FALSE(Level::Shown(l.gm->canvas)) << "the cut-scene hides the level's screen";
    EXPECT_TRUE(flash->activeInHierarchy());
    // The flash may sit several levels deep, so the climb goes up to the object without a parent,
    // where the canvas is expected.
    Transform* root = &flash->transform();
    while (root->parent()) root = root->parent();
    auto* top = root->gameObject()->GetComponent<Canvas>();
    ASSERT_NE(top, nullptr);
    for (GameObject* r : Engine::Current()->Roots())
        if (auto* c = r->GetComponent<Canvas>(); c && c != top) {
            // Strictly greater, because with equal orders nothing here would say which canvas is
            // drawn on top.
            EXPECT_GT(top->sortOrder, c->sortOrder) << r->name();
        }
}
