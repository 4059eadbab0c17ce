/*
 * Lets the player choose a mode and weather and decides whether night is available. NightMode is
 * the stored answer: both the purchase and the progress check set it to 1, and OnEnable reads it
 * to restore the unlocked button. Each opening also shows one cross-promotion, which OnDisable
 * hides again. Coins are read from the store every update.
 */
#include "menus/ModeSelection.h"

#include "menus/MainMenuManager.h"
#include "menus/SavedProgress.h"
#include "menus/SocialGift.h"
#include "menus/sceneSwitchManager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/random.h"

using namespace engine;
using namespace SavedProgress;

namespace {

// Null past the end of the list, so a scene with fewer buttons or locks skips the step.
const ModeSelection::GO* Entry(const std::vector<ModeSelection::GO>& list, size_t i) {
    return i < list.size() ? &list[i] : nullptr;
}

// Without a scene switch manager the step simply goes on.
void Gate(const char* key) {
    if (sceneSwitchManager* sw = sceneSwitchManager::instance.get()) sw->ShowInter(key);
}

}  // namespace

void ModeSelection::Awake() {
    if (!instance) instance = this;
}

void ModeSelection::SetCash() {
    SetText(totalCoinsText, std::to_string(TotalCash.Get()));
}

void ModeSelection::OnEnable() {
    // Runs before the NightMode test below, so night earned through progress is unlocked on the
    // same opening.
    UnlockAllModesClickButton();
    // With customPrefs on, the inspector's counts replace the saved progress at every opening.
    if (customPrefs) {
        ModeLevelsCompleted(0).Set(daylevelscompleted);
        ModeLevelsCompleted(1).Set(autumnlevelscompleted);
        ModeLevelsCompleted(2).Set(snowlevelscompleted);
        ModeLevelsCompleted(3).Set(nightlevelscompleted);
        LevelsCompleted.Set(totalLevelsCompleted);
    }
    if (NightMode.Get() == 1) UnlockNight();
    SetCash();
    crossPromoAdToShow = Random::Range(0, 3);
    Debug::Log("Now showing the cross promo Ad number: " + std::to_string(crossPromoAdToShow));
    if (const GO* ad = Entry(CrossPromoAds, static_cast<size_t>(crossPromoAdToShow))) Show(*ad, true);
    // Comes after the customPrefs block, so levelsCompleted wins over totalLevelsCompleted when
    // both switches are on.
    if (customLevelsCompletedPreferences) LevelsCompleted.Set(levelsCompleted);
    if (deleteAllPreferences) PlayerPrefs::DeleteAll();
    Debug::Log("The No Of Levels Completed " + std::to_string(LevelsCompleted.Get()));
}

void ModeSelection::OnDisable() {
    // Hides the entire list, not just the last pick, so the next opening starts with none showing.
    for (auto& ad : CrossPromoAds) Show(ad, false);
}

void ModeSelection::Update() { SetCash(); }

void ModeSelection::CareerMode() {
    Gate("Career_Mode");
    Show(ModePanel, false);
    Show(WeatherPanel, true);
}

void ModeSelection::modeToPlay(int modeToPlay) {
    // The choice is stored before the gate is called, so it is in place whatever the gate leads
    // to.
    ModeToPlay.Set(modeToPlay);
    Gate("Weather_Select");
}

void ModeSelection::InapforNightMood() {
    // The purchase panel opens only while night is not yet unlocked.
    if (NightMode.Get() != 1) Show(NightMoodPannal, true);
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
    // When the 10000 coins cannot be spent, the offers panel takes the place of the purchase panel
    // and night stays locked.
    if (!SpendCoins(10000)) {
        Show(offersPanel, true);
        Show(NightMoodPannal, false);
        return;
    }
    NightMode.Set(1);
    UnlockNight();
}

void ModeSelection::Onbackbtn() { Show(NightMoodPannal, false); }

// Nine in each of day, autumn and snow: a finished weather (10) no longer counts.
void ModeSelection::UnlockAllModesClickButton() {
    // Counts of 9, 9 and 9 unlock night, while 9, 9 and 10 do not.
    if (ModeLevelsCompleted(2).Get() != 9 || ModeLevelsCompleted(1).Get() != 9 || ModeLevelsCompleted(0).Get() != 9)
        return;
    Show(UnlockAllModes, false);
    // Stored for good, so night stays unlocked after one of the counts moves on to 10.
    NightMode.Set(1);
    UnlockNight();
}

void ModeSelection::onFreeCoinsPanelClick() { Show(freeCoinsPanel, true); }
void ModeSelection::onFreeCoinsPanelBackClick() {
    Show(freeCoinsPanel, false);
    SetCash();
}
void ModeSelection::onOffersPanelClick() { Show(offersPanel, true); }
void ModeSelection::onOffersPanelBackButtonClick() { Show(offersPanel, false); }

void ModeSelection::facebookLikeButton() { PaySocialGift(CoinsGivenOnFaceBookClick); }
void ModeSelection::twitterFollowButton() { PaySocialGift(CoinsGivenOnTwitterClick); }
void ModeSelection::shareButton() { PaySocialGift(CoinsGivenOnShareClick); }
void ModeSelection::youtubeSubscribeButton() { PaySocialGift(CoinsGivenOnYoutubeClick); }

void ModeSelection::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
void ModeSelection::shareGameButton() { MainMenuManager::StartShareSheet(storePageLink); }
