/*
 * Runs the garage on top of saved values: the chosen bus number, an owned flag for each bus and
 * the coin total. Stepping with the arrows saves a new number, shows that bus and then refreshes
 * the sliders and the lock state from storage, so the screen follows the store and not a member
 * variable. Buying and the rewarded advert both end by setting the owned flag to 1. Gerage is 1
 * while the garage is open and 0 while a purchase result panel covers it.
 */
#include "menus/BusSelection.h"

#include "ads/AdsController.h"
#include "menus/MainMenuManager.h"
#include "menus/SavedProgress.h"
#include "menus/SocialGift.h"
#include "menus/dontDestryOnLoad.h"
#include "platform/device.h"
#include "platform/log.h"

using namespace engine;
using namespace SavedProgress;

namespace {

void SetCash(const BusSelection::TextRef& t) { SetText(t, std::to_string(TotalCash.Get())); }

// Only a stored 1 counts as owned; other values do not.
bool Owned(int bus) { return BusPurchased(bus).Get() == 1; }

// Gives a pointer into the list, or null for a negative or too large index, so lists of unequal
// length can share one bus number. The pointer is valid only while the vector is not resized.
template <class T>
const T* Entry(const std::vector<T>& list, int i) {
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

void SetSlider(const BusSelection::SliderRef& s, const std::vector<float>& values, int bus) {
    Slider* slider = s.get();
    const float* v = Entry(values, bus);
    if (slider && v) slider->SetValue(*v);
}

}  // namespace

// Bus 0 and numbers above 3 cost 0, which onBuyButtonClick takes as not for sale.
int BusSelection::Price(int bus) {
    switch (bus) {
        case 1: return 3000;
        case 2: return 6000;
        case 3: return 9000;
        default: return 0;
    }
}

// The methods here that need the current bus go through this check before indexing or selling.
// With four buses a saved 7 logs a warning and yields 0. An empty list also yields 0, so callers
// must still check the list itself, as Entry does.
int BusSelection::ShownBus() const {
    const int i = BusToPlay.Get();
    if (i >= 0 && static_cast<size_t>(i) < buses.size()) return i;
    Debug::LogWarning("Saved \"" + std::string(BusToPlay.name()) + "\" is " + std::to_string(i) + ", out of range 0.." +
                      std::to_string(buses.empty() ? 0 : buses.size() - 1) + "; showing bus 0");
    return 0;
}

// The first garage to wake is kept as the shared instance; a later one does not replace it while
// it is set.
void BusSelection::Awake() {
    if (!instance) instance = this;
}

void BusSelection::Start() {
    if (GameObject* price = busPriceImage.get())
        if (auto* b = price->GetComponent<Button>()) b->interactable = true;
}

void BusSelection::OnEnable() {
    Gerage.Set(1);
    BusToPlay.Set(0);
    ShowBus(0);
    Debug::Log("Vehicle Selection Enabled");
    // The wipe comes before the owned flags are written below, so the flags set by unlockAllCars
    // and the one for bus 0 survive it.
    if (deleteallpreferences) PlayerPrefs::DeleteAll();
    if (unlockAllCars) {
        for (int bus = 1; bus <= 3; ++bus) BusPurchased(bus).Set(1);
    }
    UserDidNotClickAnyButtonOnOfferPanel.Set(0);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    SetCash(totalCash);
    // Bus 0 has no price and cannot be bought, so it must be marked as owned before the two lock
    // checks run, or it could show as locked.
    BusPurchased(0).Set(1);
    busLocking();
    busUnLocking();
}

void BusSelection::OnDisable() { Gerage.Set(0); }

void BusSelection::Update() {
    SetCash(totalCash);
    SetCash(totalCash1);
}

// Hides the whole list first, so at most one bus is visible. A number outside the list leaves them
// all hidden and CurrentActiveTruck unchanged.
void BusSelection::ShowBus(int bus) {
    for (auto& b : buses) Show(b, false);
    if (const GO* g = Entry(buses, bus)) {
        CurrentActiveTruck = *g;
        Show(*g, true);
    }
}

void BusSelection::onNextButtonClick() { StepBus(1); }
void BusSelection::onPreviousButtonClick() { StepBus(-1); }

// The arrows step through the list with wrap-around.
void BusSelection::StepBus(int step) {
    if (buses.empty()) return;
    const int n = static_cast<int>(buses.size());
    // Adding n keeps the sum from going negative, since % keeps the sign in C++. With n = 4,
    // stepping back from bus 0 gives (4 + 0 - 1) % 4 = 3, and stepping on from bus 3 gives 8 % 4 =
    // 0.
    const int bus = (n + ShownBus() + step) % n;
    // Saved before the refresh, because the lock checks and sliders read the bus number back from
    // the store.
    BusToPlay.Set(bus);
    Debug::Log("Current Bus: " + std::to_string(bus));
    ShowBus(bus);
    busLocking();
    busUnLocking();
}

void BusSelection::SetSliders() {
    const int bus = ShownBus();
    SetSlider(accelerationSlider, accelerationSliderValue, bus);
    SetSlider(handlingSlider, handlingSliderValue, bus);
    SetSlider(brakeSlider, brakeSliderValue, bus);
    SetSlider(PowerSlider, PowerSliderValue, bus);
}

// Works as a pair with busUnLocking: callers run both, and the stored flag decides which one
// changes the buttons. A flag of 0 locks here and 1 unlocks there; the other call only refreshes
// the sliders and logs.
void BusSelection::busLocking() {
    SetSliders();
    if (BusPurchased(ShownBus()).Get() == 0)
        lockingLines();
    else
        Debug::Log("Default");
}

void BusSelection::busUnLocking() {
    SetSliders();
    if (Owned(ShownBus()))
        UnlockingLines();
    else
        Debug::Log("Default");
}

void BusSelection::lockingLines() { ShowLock(true); }
void BusSelection::UnlockingLines() { ShowLock(false); }

// A locked bus shows its price, its own Buy button and the advert unlock in place
// of Play. Only the shown bus's Buy button may be on screen: one left over from
// the bus shown before would sell that bus again.
void BusSelection::ShowLock(bool locked) {
    const int bus = ShownBus();
    Show(playButton, !locked);
    for (size_t i = 0; i < buyBusButtons.size(); ++i)
        Show(buyBusButtons[i], locked && static_cast<int>(i) == bus);
    Show(UnlockTrucksBtn, locked);
    Show(busPriceImage, locked);
    // A bus without an entry in busPrices keeps the text shown before.
    if (const std::string* price = Entry(busPrices, bus)) SetText(busPriceText, *price);
}

void BusSelection::onBuyButtonClick() {
    const int bus = ShownBus();
    const int price = Price(bus);
    // A bus is sold once: a press that reaches an owned bus charges nothing.
    if (price == 0 || Owned(bus)) return;
    // The owned flag is set only after SpendCoins succeeds. With bus 2 on show the charge is 6000,
    // and a refusal leaves the flag as it was.
    if (SpendCoins(price)) {
        BusPurchased(bus).Set(1);
        SetCash(totalCash);
        Show(successfulPurchasePanel, true);
    } else {
        Show(UnSuccessfulPurchasePanel, true);
    }
    // Both outcomes open a result panel, so the garage flag drops here and is set again when that
    // panel is closed.
    Gerage.Set(0);
}

void BusSelection::onSuccessfulPanelOkButtonClick() {
    Show(successfulPurchasePanel, false);
    Gerage.Set(1);
    // The bus shown has just become owned, so this pair swaps its Buy button for Play.
    busLocking();
    busUnLocking();
}

void BusSelection::onUnSuccessfulPanelOkButtonClick() {
    // Further taps during the wait are ignored, so only one closing coroutine runs at a time.
    if (IsRunning(closingFailure_)) return;
    closingFailure_ = StartCoroutine(CloseUnSuccessfulPanel());
}

Coroutine BusSelection::CloseUnSuccessfulPanel() {
    co_await WaitSeconds{2};
    Show(UnSuccessfulPurchasePanel, false);
    Gerage.Set(1);
}

void BusSelection::onUnlockButtonClick() {
    AdsController* ads = AdsController::Instance.get();
    if (!ads) return;
    // The bus the advert was watched for, even if the garage has gone when it pays.
    const int bus = ShownBus();
    // The reward arrives in a callback, so it holds a Ref to test, not a bare this. The purchase
    // itself needs only the copied bus number.
    Ref<BusSelection> self(this);
    ads->ShowRewardedAd_Admob([self, bus] {
        // Only buses 1 to 3 can be earned.
        if (bus < 1 || bus > 3) return;
        BusPurchased(bus).Set(1);
        if (BusSelection* s = self.get())
            if (s->ShownBus() == bus) s->UnlockingLines();
    });
}

void BusSelection::WatchAdCoin(int coins) {
    // Captures only the amount, so the coins can be paid without this screen.
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob([coins] { EarnCoins(coins); });
}

// Copies the checked number, so an out-of-range saved choice reaches the game as 0.
void BusSelection::onPlayButtonClick() { BusToPlayInGame.Set(ShownBus()); }

void BusSelection::setFromGarageBool() {
    if (dontDestryOnLoad* flags = dontDestryOnLoad::instance.get()) flags->comingFromGarage = true;
}

void BusSelection::resetCarsPositions() {
    for (int i = 0; i < 4; ++i) {
        const GO* bus = Entry(buses, i);
        const GO* marker = Entry(busesResetPositions, i);
        // A bus is moved only if both it and its marker exist; a gap in either list skips that
        // index and the rest still move.
        if (!bus || !marker || !*bus || !*marker) continue;
        const Transform& m = (*marker)->transform();
        (*bus)->transform().SetPositionAndRotation(m.position(), m.rotation());
    }
}

void BusSelection::UnlockAllVehicelsButtonClick() {
    // The offer is put away only once buses 1, 2 and 3 are all owned; until then the press does
    // nothing.
    if (!Owned(1) || !Owned(2) || !Owned(3)) return;
    Show(UnlockAllVehicelsButton, false);
    Show(unlockAllCarsArrowsPanel, false);
    busLocking();
    busUnLocking();
}

void BusSelection::purchaseAllCarArrowsPanelBackButtonClick() { Show(unlockAllCarsArrowsPanel, false); }
void BusSelection::onExitPanelBackButtonClick() { Show(unlockAllCarsBackPanel, false); }
void BusSelection::userClickedOnAButtonInOfferPanel() { UserDidNotClickAnyButtonOnOfferPanel.Set(1); }

void BusSelection::BackButton() {
    if (Button* b = leftArrowButton.get()) b->interactable = true;
    if (Button* b = rightArrowButton.get()) b->interactable = true;
}

void BusSelection::onFreeCoinsPanelClick() { Show(freeCoinsPanel, true); }
void BusSelection::onOffersPanelClick() { Show(offersPanel, true); }
void BusSelection::onFreeCoinsPanelBackClick() {
    Show(freeCoinsPanel, false);
    SetCash(totalCash);
}
void BusSelection::onOffersPanelBackClick() {
    Show(offersPanel, false);
    SetCash(totalCash);
}

void BusSelection::facebookLikeButton() { PaySocialGift(CoinsGivenOnFaceBookClick); }
void BusSelection::twitterFollowButton() { PaySocialGift(CoinsGivenOnTwitterClick); }
void BusSelection::shareButton() { PaySocialGift(CoinsGivenOnShareClick); }
void BusSelection::youtubeSubscribeButton() { PaySocialGift(CoinsGivenOnYoutubeClick); }

// Here the texts of an unpaid gift are shown, whereas the main menu leaves them untouched.
void BusSelection::checkIfOfferAvailedOrNot() { RefreshGiftTexts(*this, UnpaidGiftTexts::Show); }

void BusSelection::playButtonSound() { Play(buttonClickSound); }

void BusSelection::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
void BusSelection::shareGameButton() { MainMenuManager::StartShareSheet(storePageLink); }
