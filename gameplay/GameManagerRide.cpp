// The ride: the pick-up and drop-off stops, the passengers and the objective panels.
#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/device.h"
#include "platform/minimap.h"
#include "platform/time.h"
#include "platform/ui_anim.h"
#include "platform/vehicle.h"

using namespace engine;

namespace {
// Gives null for a missing object and for an index past the last child, so callers can ask for a
// part that a level may not have. With two children, index 2 fails the test 2 > 2.
GameObject* Child(const Ref<GameObject>& g, int i) {
    GameObject* o = g.get();
    return o && o->transform().childCount() > i ? o->transform().GetChild(i)->gameObject() : nullptr;
}
void RemoveMarker(const Ref<GameObject>& g) {
    if (GameObject* o = g.get())
        if (auto* m = o->GetComponent<MinimapMarker>()) m->Remove();
}
}  // namespace

// Showing and hiding pick the bus differently: passengers appear in whichever bus object is active
// in the scene, but disappear from the bus that BusIndex() names. The level indexes the chosen set
// without a check, so each set used needs an entry for it.
void GameManager::ShowPassengers(int level, bool on) {
    const auto li = static_cast<size_t>(level);
    const std::vector<GO>* sets[] = {&characterToExitFromCar1, &characterToExitFromCar2, &characterToExitFromCar3,
                                     &characterToExitFromCar4};
    // Both bounds matter: there are four passenger sets, and carToPlay may hold fewer or more
    // buses than that.
    for (size_t i = 0; i < 4 && i < carToPlay.size(); ++i) {
        GameObject* bus = carToPlay[i].get();
        if (on ? (bus && bus->activeInHierarchy()) : static_cast<int>(i) == BusIndex()) Show((*sets[i])[li], on);
    }
}

void GameManager::OnFirstTriggerLoadPanel() {
    // A kinematic body is not moved by forces, so the bus stays at the stop while the button waits
    // for the player.
    if (Rigidbody* rb = BusBody()) rb->isKinematic = true;
    Show(LoadUnloadPanel, true);
    Show(LoadButton, true);
}

void GameManager::On2ndTriggerUnLoadPanel() {
    Show(LoadUnloadPanel, true);
    if (Rigidbody* rb = BusBody()) rb->isKinematic = true;
    Show(UnloadButton, true);
}

void GameManager::onFirstTrigger() { StartCoroutine(Boarding()); }

// Runs from the Load button to the second leg. The level and bus indices are read once, before the
// first wait, so the later steps undo what the earlier ones did on the same objects. The raw bus
// pointer is used only before that wait, since the object could be gone afterwards.
Coroutine GameManager::Boarding() {
    const auto li = static_cast<size_t>(LevelIndex());
    const auto bi = static_cast<size_t>(BusIndex());
    GameObject* bus = Bus();
    // The bus parks at the stop with the clock and the engine sound stopped; the
    // interstitial gate is asked first and never waits.
    ShowInter("FirstLoad_Btn");
    Show(LoadButton, false);
    Show(canvas, false);
    carRigidBody::checkk = false;
    TimeManager::SetRunning(false);
    stopCarSound();
    if (VehicleController* v = BusController()) v->audioType = VehicleAudioType::Off;
    SetText(firstTriggerObjectiveText, firstTriggerObjective[li]);
    // The bus takes the pose's rotation and a position 3 units above it: a pose at height 2 puts
    // the bus at 5. A level whose pose object is missing leaves the bus where it stopped.
    if (GameObject* pose = firstTriggerCarPositionOnEachLevel[li].get(); pose && bus)
        bus->transform().SetPositionAndRotation(pose->transform().position() + Vector3{0, 3, 0},
                                                pose->transform().rotation());
    // The stops hand over here, before the cut-scene: the pick-up goes and the drop-off takes its
    // place. DropOff does the same with the second and third.
    Show(firstTriggerCube[li], false);
    Show(secondTriggerCube[li], true);
    Show(FlashPanel, true);
    co_await WaitSeconds{0.5};
    // The cut-scene: slow motion, seen from the bus's boarding camera.
    Time::SetTimeScale(0.5f);
    Show(drivingCamera, false);
    Show(carAnimationCamera[bi], true);
    co_await WaitSeconds{2};
    // The passenger at the stop is now on board.
    Show(characterOnEachLevel[li], false);
    ShowPassengers(static_cast<int>(li), true);
    Handheld::Vibrate(Handheld::kBoardingMs);
    co_await WaitSeconds{0.5};
    // The route moves on to its second leg and the player drives again.
    RemoveMarker(firstTriggerCube[li]);
    // The children of the arrow prints are the legs of the route in order: 0 leads to the pick-up,
    // 1 to the drop-off, 2 onwards from there. One is switched off as the next comes on.
    if (GameObject* c = Child(arrowPrintsOnEachLevel[li], 0)) c->SetActive(false);
    if (GameObject* c = Child(arrowPrintsOnEachLevel[li], 1)) c->SetActive(true);
    Show(canvas, true);
    Show(FlashPanel, false);
    Show(drivingCamera, true);
    // Slow motion has lasted since before the cut-scene. Leaving the coroutine between the two
    // calls would keep the game at half speed.
    Time::SetTimeScale(1);
    Show(carAnimationCamera[bi], false);
    // Pairs with the stop at the beginning. TimeManager ignores this start if the ride has ended
    // in the meantime.
    TimeManager::SetRunning(true);
    playCarSounds();
    HoldBus(false);
}

void GameManager::onSecondTrigger() { StartCoroutine(DropOff()); }

// Follows the steps of Boarding, but leaves the bus where it stands and does not restart the clock
// itself: that happens in CloseObjective, when the panel shown near the end is dismissed.
Coroutine GameManager::DropOff() {
    const auto li = static_cast<size_t>(LevelIndex());
    // Kept signed for the range test further down; the unsigned copy serves as the index.
    const int bus = BusIndex();
    const auto bi = static_cast<size_t>(bus);
    // The Unload button goes as the Load button did; the clock stops for the stop.
    Show(UnloadButton, false);
    carRigidBody::checkk = false;
    TimeManager::SetRunning(false);
    SetText(secondTriggerObjectiveText, secondTriggerObjective[li]);
    stopCarSound();
    Show(secondTriggerCube[li], false);
    Show(thirdTriggerCube[li], true);
    Show(FlashPanel, true);
    co_await WaitSeconds{0.5};
    // The cut-scene: slow motion, seen from the drop-off camera.
    Time::SetTimeScale(0.5f);
    Show(drivingCamera, false);
    Show(canvas, false);
    Show(SecondTriggerAnimCamera[bi], true);
    co_await WaitSeconds{2};
    // The passengers leave; the stop's scenery appears for the buses that have it.
    ShowPassengers(static_cast<int>(li), false);
    RemoveMarker(secondTriggerCube[li]);
    // A bus with index 4 or above gets no scenery, just as ShowPassengers has no passenger set for
    // it.
    if (bus >= 0 && bus <= 3) Show(ObjectsOnSecondTriger[li], true);
    co_await WaitSeconds{2};
    // Back to driving towards the finish; the timer waits for the panel's OK.
    Show(FlashPanel, false);
    Show(onSecondTriggerObjectivePanel, true);
    Show(drivingCamera, true);
    Show(canvas, true);
    Time::SetTimeScale(1);
    Show(SecondTriggerAnimCamera[bi], false);
    HoldBus(false);
    playCarSounds();
    if (GameObject* c = Child(arrowPrintsOnEachLevel[li], 1)) c->SetActive(false);
    if (GameObject* c = Child(arrowPrintsOnEachLevel[li], 2)) c->SetActive(true);
}

void GameManager::characterInteractWithCarDoorFunction() { StartCoroutine(BoardingWalk()); }

// Boarding played by animation: the door opens, the passenger walks, and after a fixed wait the
// objective panel and the driving view come up. The clock is not touched here; closing the panel
// starts it.
Coroutine GameManager::BoardingWalk() {
    const auto li = static_cast<size_t>(LevelIndex());
    const auto bi = static_cast<size_t>(BusIndex());
    if (GameObject* door = carRightDoorOnEachLevel[bi].get())
        if (auto* a = door->GetComponent<Animator>()) a->SetBool("Open Car Door", true);
    if (GameObject* p = characterOnEachLevel[li].get())
        if (auto* a = p->GetComponent<Animator>()) a->SetBool("Walk To Enter Car", true);
    // The wait does not ask the animations whether they have finished. The passenger is hidden
    // after it, so a walk longer than this would be cut short.
    co_await WaitSeconds{7};
    Show(onFirstTriggerObjectivePanel, true);
    Show(drivingCamera, true);
    Show(carAnimationCamera[bi], false);
    Show(canvas, true);
    HoldBus(false);
    playCarSounds();
    Show(characterOnEachLevel[li], false);
}

// Hides the panel, then starts the clock, then runs the optional follow-up, in that order. With an
// outro these steps wait until it has played, so the callback owns copies of the panel reference
// and the follow-up instead of pointing at this call's arguments.
void GameManager::CloseObjective(const GO& panel, std::function<void()> after) {
    Ref<GameObject> p = panel;
    auto done = [p, after = std::move(after)] {
        Show(p, false);
        TimeManager::SetRunning(true);
        if (after) after();
    };
    GameObject* o = panel.get();
    UIAnimation* anim = o ? o->GetComponent<UIAnimation>() : nullptr;
    // Without an active animation the steps run at once, so the clock starts either way.
    if (anim && anim->isActiveAndEnabled()) anim->PlayOutro(done);
    else done();
}

void GameManager::onStartGameObjectiveOkButtonClick() {
    CloseObjective(startGameObjectivePanel, {});
    // Asked for right after the closing begins, so an outro may still be playing.
    ShowInter("StartGameObjective_Continue");
}

void GameManager::onFirstTriggerObjectiveOkButtonClick() {
    // The sound is copied into the callback, which then needs nothing from this object when it
    // runs after the outro.
    SoundRef lets = letsGoSound;
    CloseObjective(onFirstTriggerObjectivePanel, [lets] {
        Play(lets);
    });
}

void GameManager::onSecondTriggerObjectiveOkButtonClick() {
    CloseObjective(onSecondTriggerObjectivePanel, {});
    ShowInter("SecondTriggerObjective_Continue");
}

void GameManager::LevelComplete() { StartCoroutine(CompleteSequence()); }
