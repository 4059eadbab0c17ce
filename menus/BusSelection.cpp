#include "menus/BusSelection.h"
#include "menus/SocialGift.h"

#include "ads/AdsController.h"
#include "menus/MainMenuManager.h"
#include "menus/dontDestryOnLoad.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"

using namespace engine;

namespace {

void Show(const BusSelection::GO& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}

void SetCash(const BusSelection::TextRef& t) {
    if (Text* x = t.get()) x->text = std::to_string(PlayerPrefs::GetInt("TotalCash"));
}

std::string UnlockKey(int bus) { return "Bus" + std::to_string(bus) + "Purchased"; }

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

int BusSelection::Price(int bus) {
    switch (bus) {
        case 1: return 3000;
        case 2: return 6000;
        case 3: return 9000;
        default: return 0;
    }
}

int BusSelection::ShownBus() const {
    const int i = PlayerPrefs::GetInt("BusToPlay");
    if (i >= 0 && static_cast<size_t>(i) < buses.size()) return i;
    Debug::LogWarning("Saved \"BusToPlay\" is " + std::to_string(i) + ", out of range 0.." +
                      std::to_string(buses.empty() ? 0 : buses.size() - 1) + "; showing bus 0");
    return 0;
}

void BusSelection::Awake() {
    if (!instance) instance = this;
}

void BusSelection::Start() {
    if (GameObject* price = busPriceImage.get())
        if (auto* b = price->GetComponent<Button>()) b->interactable = true;
}

void BusSelection::OnEnable() {
    PlayerPrefs::SetInt("Gerage", 1);
    PlayerPrefs::SetInt("BusToPlay", 0);
    ShowBus(0);
    Debug::Log("Vehicle Selection Enabled");
    if (deleteallpreferences) PlayerPrefs::DeleteAll();
    if (unlockAllCars) {
        PlayerPrefs::SetInt("Bus1Purchased", 1);
        PlayerPrefs::SetInt("Bus2Purchased", 1);
        PlayerPrefs::SetInt("Bus3Purchased", 1);
    }
    PlayerPrefs::SetInt("UserDidNotClickAnyButtonOnOfferPanel", 0);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    SetCash(totalCash);
    PlayerPrefs::SetInt("Bus0Purchased", 1);
    busLocking();
    busUnLocking();
}

void BusSelection::OnDisable() { PlayerPrefs::SetInt("Gerage", 0); }

void BusSelection::Update() {
    SetCash(totalCash);
    SetCash(totalCash1);
}

void BusSelection::ShowBus(int bus) {
    for (auto& b : buses) Show(b, false);
    if (const GO* g = Entry(buses, bus)) {
        CurrentActiveTruck = *g;
        Show(*g, true);
    }
}

void BusSelection::onNextButtonClick() {
    if (buses.empty()) return;
    const int n = static_cast<int>(buses.size());
    const int next = (ShownBus() + 1) % n;
    PlayerPrefs::SetInt("BusToPlay", next);
    Debug::Log("Current Bus: " + std::to_string(next));
    ShowBus(next);
    busLocking();
    busUnLocking();
}

void BusSelection::onPreviousButtonClick() {
    if (buses.empty()) return;
    const int n = static_cast<int>(buses.size());
    const int prev = (n + ShownBus() - 1) % n;
    PlayerPrefs::SetInt("BusToPlay", prev);
    Debug::Log("Current Bus: " + std::to_string(prev));
    ShowBus(prev);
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

void BusSelection::busLocking() {
    SetSliders();
    if (PlayerPrefs::GetInt(UnlockKey(ShownBus())) == 0)
        lockingLines();
    else
        Debug::Log("Default");
}

void BusSelection::busUnLocking() {
    SetSliders();
    if (PlayerPrefs::GetInt(UnlockKey(ShownBus())) == 1)
        UnlockingLines();
    else
        Debug::Log("Default");
}

void BusSelection::lockingLines() {
    const int bus = ShownBus();
    Show(playButton, false);
    if (const GO* buy = Entry(buyBusButtons, bus)) Show(*buy, true);
    Show(UnlockTrucksBtn, true);
    Show(busPriceImage, true);
    if (const std::string* price = Entry(busPrices, bus))
        if (Text* t = busPriceText.get()) t->text = *price;
}

void BusSelection::UnlockingLines() {
    const int bus = ShownBus();
    Show(playButton, true);
    if (const GO* buy = Entry(buyBusButtons, bus)) Show(*buy, false);
    Show(UnlockTrucksBtn, false);
    Show(busPriceImage, false);
    if (const std::string* price = Entry(busPrices, bus))
        if (Text* t = busPriceText.get()) t->text = *price;
}

void BusSelection::onBuyButtonClick() {
    const int bus = ShownBus();
    const int price = Price(bus);
    if (price == 0) return;
    const int cash = PlayerPrefs::GetInt("TotalCash");
    if (cash >= price) {
        PlayerPrefs::SetInt(UnlockKey(bus), 1);
        PlayerPrefs::SetInt("TotalCash", cash - price);
        SetCash(totalCash);
        Show(successfulPurchasePanel, true);
    } else {
        Show(UnSuccessfulPurchasePanel, true);
    }
    PlayerPrefs::SetInt("Gerage", 0);
}

void BusSelection::onSuccessfulPanelOkButtonClick() {
    Show(successfulPurchasePanel, false);
    PlayerPrefs::SetInt("Gerage", 1);
    busLocking();
    busUnLocking();
}

void BusSelection::onUnSuccessfulPanelOkButtonClick() {
    if (IsRunning(closingFailure_)) return;
    closingFailure_ = StartCoroutine(CloseUnSuccessfulPanel());
}

Coroutine BusSelection::CloseUnSuccessfulPanel() {
    co_await WaitSeconds{2};
    Show(UnSuccessfulPurchasePanel, false);
    PlayerPrefs::SetInt("Gerage", 1);
}

void BusSelection::onUnlockButtonClick() {
    AdsController* ads = AdsController::Instance.get();
    if (!ads) return;
    // The bus the advert was watched for, even if the garage has gone when it pays.
    const int bus = ShownBus();
    Ref<BusSelection> self(this);
    ads->ShowRewardedAd_Admob([self, bus] {
        if (bus < 1 || bus > 3) return;
        PlayerPrefs::SetInt(UnlockKey(bus), 1);
        if (BusSelection* s = self.get())
            if (s->ShownBus() == bus) s->UnlockingLines();
    });
}

void BusSelection::WatchAdCoin(int coins) {
    if (AdsController* ads = AdsController::Instance.get())
        ads->ShowRewardedAd_Admob([coins] { PlayerPrefs::SetInt("TotalCash", PlayerPrefs::GetInt("TotalCash") + coins); });
}

void BusSelection::onPlayButtonClick() { PlayerPrefs::SetInt("BusToPlayInGame", ShownBus()); }

void BusSelection::setFromGarageBool() {
    if (dontDestryOnLoad* flags = dontDestryOnLoad::instance.get()) flags->comingFromGarage = true;
}

void BusSelection::resetCarsPositions() {
    for (int i = 0; i < 4; ++i) {
        const GO* bus = Entry(buses, i);
        const GO* marker = Entry(busesResetPositions, i);
        if (!bus || !marker || !*bus || !*marker) continue;
        const Transform& m = (*marker)->transform();
        (*bus)->transform().SetPositionAndRotation(m.position(), m.rotation());
    }
}

void BusSelection::UnlockAllVehicelsButtonClick() {
    if (PlayerPrefs::GetInt("Bus1Purchased") != 1 || PlayerPrefs::GetInt("Bus2Purchased") != 1 ||
        PlayerPrefs::GetInt("Bus3Purchased") != 1)
        return;
    Show(UnlockAllVehicelsButton, false);
    Show(unlockAllCarsArrowsPanel, false);
    busLocking();
    busUnLocking();
}

void BusSelection::purchaseAllCarArrowsPanelBackButtonClick() { Show(unlockAllCarsArrowsPanel, false); }
void BusSelection::onExitPanelBackButtonClick() { Show(unlockAllCarsBackPanel, false); }
void BusSelection::userClickedOnAButtonInOfferPanel() { PlayerPrefs::SetInt("UserDidNotClickAnyButtonOnOfferPanel", 1); }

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

void BusSelection::facebookLikeButton() { PaySocialGift("CoinsGivenOnFaceBookClick"); }
void BusSelection::twitterFollowButton() { PaySocialGift("CoinsGivenOnTwitterClick"); }
void BusSelection::shareButton() { PaySocialGift("CoinsGivenOnShareClick"); }
void BusSelection::youtubeSubscribeButton() { PaySocialGift("CoinsGivenOnYoutubeClick"); }

void BusSelection::checkIfOfferAvailedOrNot() {
    struct Gift {
        const char* flag;
        const GO *t1, *t2, *t3;
    };
    const Gift gifts[] = {{"CoinsGivenOnFaceBookClick", &facebooktext1, &facebooktext2, &facebooktext3},
                          {"CoinsGivenOnTwitterClick", &twittertext1, &twittertext2, &twittertext3},
                          {"CoinsGivenOnShareClick", &sharetext1, &sharetext2, &sharetext3},
                          {"CoinsGivenOnYoutubeClick", &youtubetext1, &youtubetext2, &youtubetext3}};
    for (const Gift& g : gifts) {
        const int flag = PlayerPrefs::GetInt(g.flag);
        if (flag != 0 && flag != 1) continue;
        Show(*g.t1, flag == 0);
        Show(*g.t2, flag == 0);
        Show(*g.t3, flag == 1);
    }
}

void BusSelection::playButtonSound() {
    if (AudioSource* s = buttonClickSound.get()) s->Play();
}

void BusSelection::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
void BusSelection::shareGameButton() { MainMenuManager::StartShareSheet(storePageLink); }
