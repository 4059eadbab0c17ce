#include "menus/ModeSelection.h"
#include "menus/SocialGift.h"

#include "menus/MainMenuManager.h"
#include "menus/sceneSwitchManager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/random.h"

using namespace engine;

namespace {

void Show(const ModeSelection::GO& g, bool on) {
    if (GameObject* o = g.get()) o->SetActive(on);
}

const ModeSelection::GO* Entry(const std::vector<ModeSelection::GO>& list, size_t i) {
    return i < list.size() ? &list[i] : nullptr;
}

void Gate(const char* key) {
    if (sceneSwitchManager* sw = sceneSwitchManager::instance.get()) sw->ShowInter(key);
}

}  // namespace

void ModeSelection::Awake() {
    if (!instance) instance = this;
}

void ModeSelection::SetCash() {
    if (Text* t = totalCoinsText.get()) t->text = std::to_string(PlayerPrefs::GetInt("TotalCash"));
}

void ModeSelection::OnEnable() {
    UnlockAllModesClickButton();
    if (customPrefs) {
        PlayerPrefs::SetInt("DayLevelsCompleted", daylevelscompleted);
        PlayerPrefs::SetInt("AutumnLevelsCompleted", autumnlevelscompleted);
        PlayerPrefs::SetInt("SnowLevelsCompleted", snowlevelscompleted);
        PlayerPrefs::SetInt("NightLevelsCompleted", nightlevelscompleted);
        PlayerPrefs::SetInt("LevelsCompleted", totalLevelsCompleted);
    }
    if (PlayerPrefs::GetInt("NightMode") == 1) UnlockNight();
    SetCash();
    crossPromoAdToShow = Random::Range(0, 3);
    Debug::Log("Now showing the cross promo Ad number: " + std::to_string(crossPromoAdToShow));
    if (const GO* ad = Entry(CrossPromoAds, static_cast<size_t>(crossPromoAdToShow))) Show(*ad, true);
    if (customLevelsCompletedPreferences) PlayerPrefs::SetInt("LevelsCompleted", levelsCompleted);
    if (deleteAllPreferences) PlayerPrefs::DeleteAll();
    Debug::Log("The No Of Levels Completed " + std::to_string(PlayerPrefs::GetInt("LevelsCompleted")));
}

void ModeSelection::OnDisable() {
    for (auto& ad : CrossPromoAds) Show(ad, false);
}

void ModeSelection::Update() { SetCash(); }

void ModeSelection::CareerMode() {
    Gate("Career_Mode");
    Show(ModePanel, false);
    Show(WeatherPanel, true);
}

void ModeSelection::modeToPlay(int modeToPlay) {
    PlayerPrefs::SetInt("ModeToPlay", modeToPlay);
    Gate("Weather_Select");
}

void ModeSelection::InapforNightMood() {
    if (PlayerPrefs::GetInt("NightMode") != 1) Show(NightMoodPannal, true);
}

// The night button pressable, its lock and badge gone.
void ModeSelection::UnlockNight() {
    if (const GO* night = Entry(modesButtons, 2))
        if (GameObject* g = night->get())
            if (auto* b = g->GetComponent<Button>()) b->interactable = true;
    if (const GO* lock = Entry(lockImages, 2)) Show(*lock, false);
    Show(inAppOnSnow, false);
}

void ModeSelection::OnBuybtnclick() {
    const int cash = PlayerPrefs::GetInt("TotalCash");
    if (cash < 10000) {
        Show(offersPanel, true);
        Show(NightMoodPannal, false);
        return;
    }
    PlayerPrefs::SetInt("TotalCash", cash - 10000);
    PlayerPrefs::SetInt("NightMode", 1);
    UnlockNight();
}

void ModeSelection::Onbackbtn() { Show(NightMoodPannal, false); }

// Nine in each of day, autumn and snow: a finished weather (10) no longer counts.
void ModeSelection::UnlockAllModesClickButton() {
    if (PlayerPrefs::GetInt("SnowLevelsCompleted") != 9 || PlayerPrefs::GetInt("AutumnLevelsCompleted") != 9 ||
        PlayerPrefs::GetInt("DayLevelsCompleted") != 9)
        return;
    Show(UnlockAllModes, false);
    PlayerPrefs::SetInt("NightMode", 1);
    UnlockNight();
}

void ModeSelection::onFreeCoinsPanelClick() { Show(freeCoinsPanel, true); }
void ModeSelection::onFreeCoinsPanelBackClick() {
    Show(freeCoinsPanel, false);
    SetCash();
}
void ModeSelection::onOffersPanelClick() { Show(offersPanel, true); }
void ModeSelection::onOffersPanelBackButtonClick() { Show(offersPanel, false); }

void ModeSelection::facebookLikeButton() { PaySocialGift("CoinsGivenOnFaceBookClick"); }
void ModeSelection::twitterFollowButton() { PaySocialGift("CoinsGivenOnTwitterClick"); }
void ModeSelection::shareButton() { PaySocialGift("CoinsGivenOnShareClick"); }
void ModeSelection::youtubeSubscribeButton() { PaySocialGift("CoinsGivenOnYoutubeClick"); }

void ModeSelection::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
void ModeSelection::shareGameButton() { MainMenuManager::StartShareSheet(storePageLink); }
