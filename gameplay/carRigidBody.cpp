/*
 * Burns fuel while checkk is on, and turns a low tank into warnings, a refill price and finally a
 * failed level. reduceDrag and IncreaseDrag switch consumption on and off; Update drains the tank,
 * and at 5 units it freezes the bus and shows the priced panel. RefilFuel fills the tank and
 * re-arms both warnings.
 */
#include "gameplay/carRigidBody.h"

#include <string>

#include "gameplay/CarCollisionController.h"
#include "gameplay/GameManager.h"
#include "platform/physics.h"
#include "platform/time.h"

using namespace engine;

Image* carRigidBody::Gauge() const {
    GameObject* g = loadingbar.get();
    return g ? g->GetComponent<Image>() : nullptr;
}

void carRigidBody::Awake() {
    // A refill price or consumption switch of the last level is not this one's.
    checkk = false;
    G90 = false;
    CurrentFuel = 0;
    CashToPay = 0;
}

void carRigidBody::Start() {
    Instance = this;
    // The starting fill is the level that CashCalculation prices a refill against.
    MaxFuel = currentamount;
}

void carRigidBody::Update() {
    Image* gauge = Gauge();
    if (checkk) {
        if (currentamount > 0) {
            currentamount -= speed * Time::DeltaTime();
            CurrentFuel = currentamount;
        } else if (GameManager* gm = GameManager::instance.get()) {
            gm->GameOver();
        }
        if (gauge) gauge->SetFillAmount(currentamount / 100);
    }
    if (currentamount == 100) {
        // amount is set once the low-fuel warning has been given; until a refill clears it, the
        // gauge keeps its colour.
        if (amount) return;
        if (gauge) gauge->SetColor(Color{14 / 255.0f, 226 / 255.0f, 0, 1});
    }
    if (currentamount <= 60 && !amount && gauge) gauge->SetColor(Color{1, 1, 0, 1});
    // Comes after the yellow test because 20 units pass both, and the last colour set wins.
    if (currentamount <= 30 && !amount && gauge) gauge->SetColor(Color{1, 0, 0, 1});
    if (currentamount <= 25 && !amount) {
        Show(warinigpnl, true);
        StartCoroutine(HideWarningLater());
        amount = true;
    }
    if (currentamount <= 5 && !amountend) {
        if (CarCollisionController* ccc = CarCollisionController::Instance.get()) ccc->FreezPlayer();
        CashCalculation();
        Show(FuelPannal, true);
        amountend = true;
        checkk = false;
    }
}

Coroutine carRigidBody::HideWarningLater() {
    co_await WaitSeconds{10};
    Show(warinigpnl, false);
}

void carRigidBody::reduceDrag() {
    GameManager* gm = GameManager::instance.get();
    if (Rigidbody* rb = gm ? gm->BusBody() : nullptr) rb->drag = 0.05f;
    checkk = true;
    if (gm) gm->VehicleExhaust();
}

void carRigidBody::IncreaseDrag() {
    GameManager* gm = GameManager::instance.get();
    if (Rigidbody* rb = gm ? gm->BusBody() : nullptr) rb->drag = 0.3f;
    checkk = false;
}

void carRigidBody::CashCalculation() {
    // Both amounts lose their fraction first: from 100 down to 4.9 costs (100 - 4) * 2 = 192.
    CashToPay = (static_cast<int>(MaxFuel) - static_cast<int>(currentamount)) * 2;
    SetText(fuelcash, std::to_string(CashToPay));
    G90 = true;
}

void carRigidBody::RefilFuel() {
    if (Image* g = Gauge()) g->SetFillAmount(1);
    currentamount = 100;
    Pannaloff();
    amount = false;
    amountend = false;
}

void carRigidBody::Pannaloff() {
    if (CarCollisionController* ccc = CarCollisionController::Instance.get()) ccc->pannalof();
}
