#include "gameplay/CarCollisionController.h"

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui.h"

using namespace engine;

namespace {
Rigidbody* BusBody() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->BusBody() : nullptr;
}
}  // namespace

void CarCollisionController::Awake() { Instance = this; }

void CarCollisionController::Update() {
    if (!fuelchk) return;
    if (currentamount < 100) {
        currentamount += speed * Time::DeltaTime();
    } else {
        fuelchk = false;
        if (carRigidBody* fuel = carRigidBody::Instance.get()) fuel->RefilFuel();
    }
    if (GameObject* g = loadingbar.get())
        if (auto* img = g->GetComponent<Image>()) img->SetFillAmount(currentamount / 100);
}

void CarCollisionController::OnTriggerEnter(Collider* other) {
    if (!other) return;
    GameObject* o = other->gameObject();
    GameManager* gm = GameManager::instance.get();
    if (o->CompareTag("Fuelpump")) {
        if (carRigidBody::CurrentFuel <= 94) {
            if (carRigidBody* fuel = carRigidBody::Instance.get()) fuel->CashCalculation();
            Show(FuelPannal, true);
            TimeManager::SetRunning(false);
            if (Rigidbody* rb = BusBody()) rb->constraints = RigidbodyConstraints::FreezeAll;
        }
    }
    if (o->CompareTag("First Trigger") && gm) gm->OnFirstTriggerLoadPanel();
    if (o->CompareTag("Second Trigger") && gm) gm->On2ndTriggerUnLoadPanel();
    if (o->CompareTag("Third Trigger") && gm) gm->LevelComplete();
    if (o->CompareTag("TrafficCar"))
        if (Rigidbody* rb = other->attachedRigidbody()) rb->isKinematic = true;
}

void CarCollisionController::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("TrafficCar")) return;
    Debug::Log("AI Car Exited");
    if (Rigidbody* rb = other->attachedRigidbody()) rb->isKinematic = false;
}

void CarCollisionController::pannalof() {
    Show(FuelPannal, false);
    TimeManager::SetRunning(true);
    if (Rigidbody* rb = BusBody()) rb->constraints = RigidbodyConstraints::None;
}

void CarCollisionController::FreezPlayer() {
    if (Rigidbody* rb = BusBody()) rb->constraints = RigidbodyConstraints::FreezeAll;
    TimeManager::SetRunning(false);
}
