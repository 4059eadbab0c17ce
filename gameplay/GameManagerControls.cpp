// The in-ride controls beside the pedals, and paying for fuel.
#include "gameplay/CarCollisionController.h"
#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "menus/SavedProgress.h"
#include "platform/time.h"

using namespace engine;
using namespace SavedProgress;

void GameManager::onPauseButtonClick() {
    if (rideEnded) return;  // the end panels have their own buttons
    StartCoroutine(PauseSequence());
}

Coroutine GameManager::PauseSequence() {
    // The time scale stays as it is: traffic and running sequences go on.
    Show(pausePanel, true);
    HoldBus(true);
    TimeManager::SetRunning(false);
    ShowInter("Pause");
    co_await WaitSeconds{0.1};
}

void GameManager::onResumeButtonClick() {
    Time::SetTimeScale(1);
    Show(pausePanel, false);
    // A finished level stays finished: its clock and its bus stay as they are.
    if (!rideEnded) {
        TimeManager::SetRunning(true);
        HoldBus(false);
    }
    ShowInter("Resume");
}

void GameManager::playHorn() { Play(horn); }
void GameManager::stopHorn() {
    if (AudioSource* s = horn.get()) s->Stop();
}

void GameManager::PlayReverseSound() {
    if (AudioSource* s = Indicators.get()) {
        if (SoundIsPlaying) s->Play();
        else s->Stop();
    }
    SoundIsPlaying = false;
    auto blink = [](const GO& lamp, bool& flag) {
        if (GameObject* o = lamp.get())
            if (auto* a = o->GetComponent<Animator>()) a->SetEnabled(flag);
        flag = false;
    };
    blink(LeftInd, LeftIndBool);
    blink(RightInd, RightIndBool);
}

void GameManager::TurnOnAndOffHeadLights() {
    if (HeadLights.empty()) return;
    GameObject* lights = HeadLights[static_cast<size_t>(BusIndex())].get();
    if (!lights) return;
    Image* img = nullptr;
    if (GameObject* b = HeadLightbutton.get()) img = b->GetComponent<Image>();
    if (lights->activeInHierarchy()) {
        lights->SetActive(false);
        if (img) img->SetColor(Color::White());
    } else {
        lights->SetActive(true);
        if (img) img->SetColor(Color::Grey());
    }
}

void GameManager::Pressurebrakesplay() { Play(PressureBrakes); }

void GameManager::RadioButtonOn() {
    if (GameObject* m = GameObject::FindWithTag("Background Music"))
        if (auto* s = m->GetComponent<AudioSource>()) s->Play();
}
void GameManager::RadioButtonOff() {
    if (GameObject* m = GameObject::FindWithTag("Background Music"))
        if (auto* s = m->GetComponent<AudioSource>()) s->Stop();
}

void GameManager::Sound(float i) {
    Volume.Set(i);
    AudioListener::SetVolume(i);
}

void GameManager::playButtonClickSound() { Play(buttonClickSound); }

void GameManager::RefillBtnClick() {
    // Paid only once the refill has a price (G90); without the coins, the offers.
    if (carRigidBody::G90 && SpendCoins(carRigidBody::CashToPay)) {
        CarCollisionController::fuelchk = true;
        // The gauge fills from what is left in the tank, not from an old level.
        if (CarCollisionController* ccc = CarCollisionController::Instance.get())
            if (carRigidBody* fuel = carRigidBody::Instance.get()) ccc->currentamount = fuel->currentamount;
        return;
    }
    StartCoroutine(NotEnoughCoins());
}

Coroutine GameManager::NotEnoughCoins() {
    Show(wariningPAnnal, true);
    co_await WaitSeconds{1.5};
    Show(wariningPAnnal, false);
    Show(OffersPanel, true);
}
