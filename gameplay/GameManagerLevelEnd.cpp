// How a level ends: the time reward, progress per weather, the next weather, the
// failed level and the extra life, multiplied rewards, the rating prompt.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "ads/AdsController.h"
#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "menus/SavedProgress.h"
#include "menus/dontDestryOnLoad.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/minimap.h"
#include "platform/time.h"
#include "platform/tween.h"
#include "platform/vehicle.h"

using namespace engine;
using namespace SavedProgress;

namespace {
std::string Cash() { return std::to_string(TotalCash.Get()); }
// Coins paid, as a row of the complete panel reads them: "+1000".
std::string Gain(int32_t coins) {
    std::string s = std::to_string(coins);
    s.insert(s.begin(), '+');
    return s;
}
bool IsOneOf(int v, std::initializer_list<int> set) {
    for (int x : set)
        if (x == v) return true;
    return false;
}
void LeaveForNextWeather() {
    if (dontDestryOnLoad* flags = dontDestryOnLoad::instance.get()) flags->comingFromGamePlayAfterCompletingMode = true;
}

// Stored numbers can be anything a damaged store holds: a step up stops at the
// top of the value's range instead of overflowing, and never lowers it.
int32_t RaisedBy1(int32_t v, int32_t top) { return v < top ? v + 1 : v; }
int32_t Saturated(int64_t v) {
    using Limits = std::numeric_limits<int32_t>;
    return static_cast<int32_t>(std::clamp<int64_t>(v, Limits::min(), Limits::max()));
}

// The level's place within weather m, 0 to 9. A stored level outside the weather
// counts as its first, with a warning, as the other range checks do.
int LevelInMode(int m) {
    const int32_t v = LevelToPlay.Get();
    if (v >= 10 * m && v <= 10 * m + 9) return v - 10 * m;
    Debug::LogWarning("Saved \"LevelToPlay\" is " + std::to_string(v) + ", outside weather " + std::to_string(m) +
                      "'s levels " + std::to_string(10 * m) + ".." + std::to_string(10 * m + 9) + "; using " +
                      std::to_string(10 * m));
    return 0;
}
}  // namespace

Coroutine GameManager::CompleteSequence() {
    const int level = LevelIndex();
    const auto li = static_cast<size_t>(level);
    const auto bi = static_cast<size_t>(BusIndex());
    // The time left pays 20 coins a whole second, at once; the bus stops at the
    // finish and the finish camera takes over.
    carRigidBody::checkk = false;
    TimeManager::SetRunning(false);
    EndRide();
    TimeManager* timer = TimeManager::instance.get();
    const float left = timer ? timer->totalTime : 0.0f;
    levelReward = left > 0 ? Saturated(static_cast<int64_t>(std::min(left, 1e9f)) * 20) : 0;
    SetText(levelRewardText, std::to_string(levelReward));
    // The fixed reward is paid only with the x2 advert: the panel shows what that pays.
    SetText(LevelFixedRewardText, Gain(Saturated(2 * (int64_t{levelReward} + LevelFixedReward))));
    SetText(RemainingTimeText, std::to_string(RemainingTime) + "s");
    EarnCoins(levelReward);
    SetText(totalCashOnLevelComplete, Cash());
    if (GameObject* finish = thirdTriggerCube[li].get()) {
        if (auto* m = finish->GetComponent<MinimapMarker>()) {
            m->SetEnabled(false);
            m->Remove();
        }
        finish->SetActive(false);
    }
    HoldBus(true);
    stopCarSound();
    Play(moneyEarnedSound);
    Show(drivingControls, false);
    Show(completeMiniMap, false);
    Show(drivingCamera, false);
    Show(canvas, false);
    Show(levelCompleteCameras[bi], true);
    if (GameObject* route = arrowPrintsOnEachLevel[li].get(); route && route->transform().childCount() > 2)
        route->transform().GetChild(2)->gameObject()->SetActive(false);
    co_await WaitSeconds{3};
    // The complete panel, behind the gate's interstitial if its switch is on.
    ShowInter("levelComplete");
    Show(canvas, true);
    Show(levelCompletePanel, true);
    // Progress is saved as the panel shows: its buttons reload the scene at once,
    // and a quick tap must not lose the level. It counts only the first completion
    // of a level: replaying an earlier one adds nothing.
    const int m = ModeIndex();
    const int k = LevelInMode(m);
    const IntKey& counter = ModeLevelsCompleted(m);
    if (k >= counter.Get()) {
        LevelsCompleted.Set(RaisedBy1(LevelsCompleted.Get(), 40));
        counter.Set(RaisedBy1(counter.Get(), 10));
    }
    co_await WaitSeconds{1};
    // The last level of day, autumn and snow leads to the next weather.
    const int stored = LevelToPlay.Get();
    if (IsOneOf(stored, {9, 19, 29})) {
        Time::SetTimeScale(1);
        Show(levelCompletePanel, false);
        Show(modeCompleteScreen, true);
        co_await WaitSeconds{2};
        Show(modeCompleteScreen, false);
        LeaveForNextWeather();
        ModeToPlay.Set(stored / 10 + 1);
        SceneManager::LoadScene(0);
    }
}

// From here the level's clock never runs again, and the in-ride pause is gone:
// only an extra life lifts this.
void GameManager::EndRide() {
    // While this is set, TimeManager::SetRunning refuses to start the clock, and the pause button
    // does nothing.
    rideEnded = true;
    Show(pauseButton, false);
    Show(pausePanel, false);
}

// Called from carRigidBody::Update when the tank is empty. Once the complete panel is up the level
// is won, and running dry can no longer fail it.
void GameManager::GameOver() {
    GameObject* panel = levelCompletePanel.get();
    if (panel && panel->activeInHierarchy()) return;
    StartCoroutine(FailedSequence());
}

Coroutine GameManager::FailedSequence() {
    // The flag is set after the last wait below, so this turns away calls that come once a failure
    // has played out; lifeAfterLevelFailed clears it again.
    if (isLevelFailed) co_return;
    const auto bi = static_cast<size_t>(BusIndex());
    // Besides stopping fuel use, this ends the calls from carRigidBody::Update, which asks for
    // GameOver on each frame with checkk set and no fuel.
    carRigidBody::checkk = false;
    TimeManager::SetRunning(false);
    EndRide();
    HoldBus(true);
    stopCarSound();
    SetText(totalCashOnLevelFailedPanel, Cash());
    Show(drivingControls, false);
    Show(completeMiniMap, false);
    Show(drivingCamera, false);
    Show(levelCompleteCameras[bi], true);
    co_await WaitSeconds{3};
    ShowInter("levelFailed");
    Show(levelFailedPanel, true);
    co_await WaitSeconds{1.1};
    Show(modeSelectionScreen, true);
    co_await WaitSeconds{1};
    Show(modeSelectionScreen, false);
    isLevelFailed = true;
}

void GameManager::showExtraLifePanelFunction() { StartCoroutine(ExtraLifeOffer()); }

// Started when the clock reaches zero. It brings the ride to the same standstill as FailedSequence
// but leaves isLevelFailed alone, because the player may still go on through lifeAfterLevelFailed
// or give up through DeclineExtraLife.
Coroutine GameManager::ExtraLifeOffer() {
    const auto bi = static_cast<size_t>(BusIndex());
    TimeManager::SetRunning(false);
    EndRide();
    HoldBus(true);
    stopCarSound();
    Show(drivingControls, false);
    Show(completeMiniMap, false);
    Show(drivingCamera, false);
    Show(levelCompleteCameras[bi], true);
    co_await WaitSeconds{1};
    Show(levelFailed60SecondPanel, true);
}

// Undoes ExtraLifeOffer step by step: clock, bus, sounds, controls and cameras. Fuel use stays off
// until reduceDrag sets checkk again.
void GameManager::lifeAfterLevelFailed() {
    // The extra life puts the player back on the road, with the pause button.
    rideEnded = false;
    Show(pauseButton, true);
    if (TimeManager* t = TimeManager::instance.get()) {
        // levelTime keeps the value drawn at the start, so the gauge does not refill: 60 seconds
        // of a 200 second level show 60 / 200 = 0.3.
        t->totalTime = 60;
        t->istimerstart = true;
        if (Text* display = t->timer.get()) display->color = colorAfterGivenLife;
    }
    HoldBus(false);
    playCarSounds();
    Show(drivingControls, true);
    Show(completeMiniMap, true);
    Show(drivingCamera, true);
    Show(levelCompleteCameras[static_cast<size_t>(BusIndex())], false);
    Show(levelFailed60SecondPanel, false);
    isLevelFailed = false;
}

void GameManager::noButtonAtExtraLifeFunction() { StartCoroutine(DeclineExtraLife()); }

// modeSelectionScreen is up while the offer gives way to the failed panel, and goes 0.1 seconds
// later. The ride was already ended by ExtraLifeOffer, so nothing is stopped here.
Coroutine GameManager::DeclineExtraLife() {
    co_await WaitSeconds{0};
    Show(modeSelectionScreen, true);
    Show(levelFailed60SecondPanel, false);
    // The failed panel shows the balance, as after a failed level.
    SetText(totalCashOnLevelFailedPanel, Cash());
    Show(levelFailedPanel, true);
    co_await WaitSeconds{0.1};
    Show(modeSelectionScreen, false);
}

// Closes the offer without leading on to the failed panel, unlike noButtonAtExtraLifeFunction.
void GameManager::noButtonOnExtraLife() { Show(levelFailed60SecondPanel, false); }

// CompleteSequence has already paid levelReward once, so one more payment makes the doubled sum on
// the panel true: for 1660 the text says 3320 and 1660 is added.
void GameManager::doubleCoinsOnRewardedAd() {
    Show(innerPanelOnLevelComplete, false);
    Show(doubleRewardPanel, true);
    SetText(newLevelRewardText, std::to_string(2 * levelReward));
    EarnCoins(levelReward);
    SetText(totalCashTextOnDoubleRewardPanel, Cash());
}

void GameManager::MultiplyRewards(int factor) {
    levelReward = Saturated(int64_t{levelReward} * factor);
    LevelFixedReward = Saturated(int64_t{LevelFixedReward} * factor);
    const int32_t paid = Saturated(int64_t{levelReward} + LevelFixedReward);
    // The time bonus row keeps what was paid at the finish; the multiplier's row
    // what it paid, so the rows add up to the coins the player got.
    SetText(LevelFixedRewardText, Gain(paid));
    EarnCoins(paid);
    SetText(totalCashOnLevelComplete, Cash());
}

void GameManager::DoubleXRewardOnVedio() { MultiplyRewards(2); }
void GameManager::TrippleXRewardOnVedio() { MultiplyRewards(3); }
void GameManager::FourXRewardOnVedio() { MultiplyRewards(4); }

void GameManager::DisableXRewardButton() {
    if (GameObject* b = CurrentXRewardButton.get())
        if (auto* btn = b->GetComponent<Button>()) btn->interactable = false;
}

void GameManager::hideNextLevelButton() {
    if (IsOneOf(LevelToPlay.Get(), {9, 19, 29, 39})) StartCoroutine(ModeCompleteByButton());
}

Coroutine GameManager::ModeCompleteByButton() {
    Show(levelCompletePanel, false);
    Show(modeCompleteScreen, true);
    co_await WaitSeconds{2};
    Show(modeCompleteScreen, false);
    LeaveForNextWeather();
    const int done = LevelsCompleted.Get();
    if (done == 9) ModeToPlay.Set(1);
    else if (done == 29) ModeToPlay.Set(3);
    else if (done == 19) ModeToPlay.Set(2);
    SceneManager::LoadScene(0);
}

void GameManager::onNextLevelButtonClick() {
    LevelToPlay.Set(RaisedBy1(LevelToPlay.Get(), 39));
    ShowInter("Complete_Next");
}

void GameManager::onSelectModeButtonClick() { SceneManager::LoadScene(1); }

// Until the player has said yes, the prompt comes at each level listed here. After a yes the store
// holds 1, and only the last level of a weather asks again: level 14 stays quiet, level 19 shows
// the panel.
void GameManager::showRatingPanel() {
    Time::SetTimeScale(1);
    const int level = LevelToPlay.Get();
    const int rated = RateUsButtonClicked.Get();
    bool show = false;
    if (IsOneOf(level, {0, 4, 14, 24, 34})) show = rated == 0;
    else if (IsOneOf(level, {9, 19, 29, 39})) show = rated == 0 || rated == 1;
    if (show) Show(rateUsPanel, true);
}

void GameManager::onRateUsYesButtonClick() {
    Application::OpenURL(storePageUrl);
    RateUsButtonClicked.Set(1);
    Show(rateUsPanel, false);
}

// Nothing is stored on a no, so the prompt returns at the next listed level.
void GameManager::onRateUsNoButtonClick() { Show(rateUsPanel, false); }

// Stars count from 0; a number outside the list is ignored.
void GameManager::rateUsAnimation(int starNumber) {
    if (starNumber < 0 || static_cast<size_t>(starNumber) >= stars.size()) return;
    if (GameObject* s = stars[static_cast<size_t>(starNumber)].get())
        if (auto* t = s->GetComponent<Tween>()) t->Play();
}

void GameManager::resetAllStarsColor() {
    for (auto& star : stars) {
        GameObject* s = star.get();
        if (!s) continue;
        if (auto* img = s->GetComponent<Image>()) img->SetColor(Color::White());
        if (auto* t = s->GetComponent<Tween>()) t->Rewind();
    }
    // The first star plays only after the loop, which would otherwise rewind the animation just
    // started.
    rateUsAnimation(0);
}

void GameManager::showInAppPanel() {
    if (IsOneOf(LevelToPlay.Get(), {1, 5, 10, 15, 20, 25, 30, 35})) Show(unlockEverythingPanel, true);
}

void GameManager::onUnlockEveryThingNoButtonClick() { Show(unlockEverythingPanel, false); }

void GameManager::WatchAd500Coin() {
    // The 500 coins are paid inside a callback handed to the ad, not by the click itself. Without
    // an AdsController the click does nothing.
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob([] { EarnCoins(500); }, Bind(this, &GameManager::ADnotShow));
}

void GameManager::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
