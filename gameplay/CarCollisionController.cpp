#include "gameplay/CarCollisionController.h"

#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/device.h"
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

void CarCollisionController::Awake() {
    Instance = this;
    fuelchk = false;  // a refill paid in the last level does not go on in this one
}

// Whether the zone touches the bus: its body or a volume on it (the door).
bool CarCollisionController::Touches(const Collider& zone) const {
    const OrientedBox box = zone.worldBox();
    // Asked each step while a car is held: the components are walked, not listed.
    auto overlaps = [&](const GameObject& g) {
        for (const auto& comp : g.components())
            if (const auto* c = dynamic_cast<const Collider*>(comp.get());
                c && c->isActiveAndEnabled() && box.Overlaps(c->worldBox()))
                return true;
        return false;
    };
    if (overlaps(*gameObject())) return true;
    const Transform& t = gameObject()->transform();
    for (int i = 0; i < t.childCount(); ++i) {
        const GameObject& child = *t.GetChild(i)->gameObject();
        if (child.activeInHierarchy() && overlaps(child)) return true;
    }
    return false;
}

void CarCollisionController::FixedUpdate() {
    // The exit of a contact can be missed (the bus set down elsewhere, hidden,
    // held at a stop): a held car whose zone no longer touches the bus goes.
    for (size_t i = 0; i < held_.size();) {
        Collider* zone = held_[i].zone.get();
        const bool touching = zone && zone->gameObject()->activeInHierarchy() && Touches(*zone);
        if (touching) {
            // The index moves on only for a car that stays. After an erase the next entry slides
            // into slot i, so advancing there too would skip it.
            ++i;
            continue;
        }
        if (Rigidbody* rb = held_[i].body.get()) rb->isKinematic = false;
        held_.erase(held_.begin() + static_cast<long>(i));
    }
}

// A disabled component gets no more fixed steps to free its cars, so all of them are let go here.
void CarCollisionController::OnDisable() {
    for (auto& car : held_)
        if (Rigidbody* rb = car.body.get()) rb->isKinematic = false;
    held_.clear();
}

void CarCollisionController::Release(Collider* zone) {
    for (size_t i = 0; i < held_.size(); ++i) {
        if (held_[i].zone.get() != zone) continue;
        if (Rigidbody* rb = held_[i].body.get()) rb->isKinematic = false;
        held_.erase(held_.begin() + static_cast<long>(i));
        return;
    }
}

void CarCollisionController::Update() {
    if (!fuelchk) return;
    // At the default speed of 20, a gauge at 40 needs about 3 seconds to reach 100. The tank is
    // refilled on the update after that, and clearing fuelchk makes it happen once per refill.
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
    if (o->CompareTag("TrafficCar")) {
        // A knock the player feels, where the phone can buzz.
        Handheld::Vibrate(Handheld::kBumpMs);
        if (Rigidbody* rb = other->attachedRigidbody()) {
            rb->isKinematic = true;
            Release(other);
            held_.push_back({other, rb});
        }
    }
}

void CarCollisionController::OnTriggerExit(Collider* other) {
    if (!other || !other->gameObject()->CompareTag("TrafficCar")) return;
    Debug::Log("AI Car Exited");
    // Freed here directly as well, so the car moves again even if held_ has no entry for it.
    if (Rigidbody* rb = other->attachedRigidbody()) rb->isKinematic = false;
    Release(other);
}

// Undoes what the pump contact or FreezPlayer did. None clears every constraint on the body,
// including those set elsewhere.
void CarCollisionController::pannalof() {
    Show(FuelPannal, false);
    TimeManager::SetRunning(true);
    if (Rigidbody* rb = BusBody()) rb->constraints = RigidbodyConstraints::None;
}

void CarCollisionController::FreezPlayer() {
    if (Rigidbody* rb = BusBody()) rb->constraints = RigidbodyConstraints::FreezeAll;
    TimeManager::SetRunning(false);
}
