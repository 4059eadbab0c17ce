/*
 * Drives the main menu: it restores saved volume, controls and avatar when it opens, then answers
 * button presses by showing panels, opening links or paying gifts. Awake, OnEnable and Start each
 * redo part of the setup, and InMainScene keeps the music and first-run work to the menu scene's
 * instance. Panels that close with an animation go through PlayOutro, which the other menu screens
 * also use. Coin texts are rewritten from the store in Update, so a payment made elsewhere appears
 * without a message.
 */
#include "menus/MainMenuManager.h"

#include <cstdio>

#include "ads/AdsController.h"
#include "menus/SavedProgress.h"
#include "menus/SocialGift.h"
#include "menus/sceneSwitchManager.h"
#include "platform/android_intent.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/time.h"
#include "platform/ui_anim.h"

using namespace engine;
using namespace SavedProgress;

namespace {

std::string Cash() { return std::to_string(TotalCash.Get()); }

// Null when no object has the tag or the object has no AudioSource; callers test for it.
AudioSource* TaggedMusic() {
    GameObject* g = GameObject::FindWithTag("Background Music");
    return g ? g->GetComponent<AudioSource>() : nullptr;
}

}  // namespace

void MainMenuManager::Awake() {
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
    // An instance outside the menu scene leaves the music alone and keeps whatever backgroundSound
    // was set to.
    if (!InMainScene) return;
    backgroundSound = TaggedMusic();
    if (AudioSource* s = backgroundSound.get()) s->volume = 0.5f;
}

void MainMenuManager::OnEnable() {
    if (InMainScene) {
        checkDrivingPreference();
        Music.Set(0);
        Time::SetTimeScale(1);
        SetText(totalCashText, Cash());
    } else {
        Time::SetTimeScale(1);
        checkDrivingPreference();
    }
    ShowAvatar();
    if (OrbitCamera* cam = orbitCamera.get()) cam->ResetToStart();
}

// "Avatarr" names an entry of Avatars; a damaged store shows the scene's default.
void MainMenuManager::ShowAvatar() {
    const int a = Avatarr.Get();
    // 0 means no avatar was chosen, so the scene stays as it is and no warning is logged.
    if (a == 0) return;
    // Saved numbers start at 1 and the list at 0, hence the two limits: the number must be at most
    // 4 and also within the list. With three entries, a saved 4 is rejected.
    if (a < 1 || a > 4 || static_cast<size_t>(a) > Avatars.size()) {
        Debug::LogWarning("Saved \"" + std::string(Avatarr.name()) + "\" is " + std::to_string(a) +
                          ", out of range 1..4; showing the default avatar");
        return;
    }
    if (a == 1) {
        Show(Avatars[0], true);
        return;
    }
    // A saved 3 shows Avatars[2] and hides Avatars[0], the default. Avatar 1 is handled above
    // because this pair would show it and hide it again.
    Show(Avatars[static_cast<size_t>(a - 1)], true);
    Show(Avatars[0], false);
}

void MainMenuManager::Start() {
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->HideAllBanners_Admob();
        ads->ShowBanner_TopAdaptive();
    }
    if (!InMainScene) return;
    Music.Set(0);
    backgroundSound = TaggedMusic();
    if (AudioSource* s = backgroundSound.get()) {
        s->volume = 0.5f;
        s->clip = MainAudio;
        s->Play();
    }
    Time::SetTimeScale(1);
    // Started separates a returning player, whose saved volume is applied, from a first run, which
    // stores full volume and steering mode 1.
    if (Started.Get() == 1) {
        const float v = Volume.Get();
        AudioListener::SetVolume(v);
        if (Slider* s = volumeSlider.get()) s->SetValue(v);
    } else {
        AudioListener::SetVolume(1);
        Started.Set(1);
        Volume.Set(1.0f);
        if (Slider* s = volumeSlider.get()) s->SetValue(1.0f);
        SteeringModeToPlay.Set(1);
    }
    // Must follow the first-run block, so that the controls display reflects the steering mode
    // just stored.
    checkDrivingPreference();
}

void MainMenuManager::Update() {
    const std::string cash = Cash();
    SetText(totalCashText, cash);
    SetText(totalCashText1, cash);
    SetText(totalCashText2, cash);
}

// Saves the volume and applies it to the listener at once; Start reads the saved value back on the
// next run.
void MainMenuManager::Sound(float i) {
    Volume.Set(i);
    AudioListener::SetVolume(i);
}

// Unlike Sound, this also moves the slider, since the value does not come from it. As the argument
// is an int, no fractional volume can be set this way.
void MainMenuManager::setMusicVolume(int valueToSet) {
    const auto v = static_cast<float>(valueToSet);
    Volume.Set(v);
    AudioListener::SetVolume(v);
    if (Slider* s = volumeSlider.get()) s->SetValue(v);
}

// Moves the slider only; nothing is saved here.
void MainMenuManager::setFxVolume(int valueToSet) {
    if (Slider* s = fxSlider.get()) s->SetValue(static_cast<float>(valueToSet));
}

void MainMenuManager::onLeftDriveRadioClick() { ChooseDriveSide(*this, 0); }
void MainMenuManager::onRightDriveRadioClick() { ChooseDriveSide(*this, 1); }
void MainMenuManager::onSteeringModeClick() { ChooseSteering(*this, 1); }
void MainMenuManager::onArrowsModeClick() { ChooseSteering(*this, 0); }
void MainMenuManager::checkDrivingPreference() { ShowStoredControls(*this); }

// The switch also mutes the menu music, which is what a player expects of it.
void MainMenuManager::onSoundOnButtonClick() {
    Music.Set(1);
    Show(soundButtonOn, false);
    Show(soundButtonOff, true);
    if (AudioSource* s = backgroundSound.get()) s->mute = false;
}

void MainMenuManager::onSoundOffButtonClick() {
    Music.Set(0);
    Show(soundButtonOn, true);
    Show(soundButtonOff, false);
    if (AudioSource* s = backgroundSound.get()) s->mute = true;
}

// The settings panel opens at the end of a chain of two zero-delay invokes, through adsloading to
// adsloadingof. The exit dialog uses the same pattern.
void MainMenuManager::onSettingsPanelClick() { Invoke(Bind(this, &MainMenuManager::adsloading), 0); }
void MainMenuManager::adsloading() { Invoke(Bind(this, &MainMenuManager::adsloadingof), 0); }
void MainMenuManager::adsloadingof() { Show(settingsPanel, true); }

void MainMenuManager::backFromSettingsPanel() {
    // A second tap while the panel is closing would play its outro twice.
    if (IsRunning(closingSettings_)) return;
    closingSettings_ = StartCoroutine(CloseSettings());
}

Coroutine MainMenuManager::CloseSettings() {
    // The handle counts as running during this wait, which is what makes backFromSettingsPanel
    // ignore repeated taps.
    co_await WaitSeconds{2};
    GO panel = settingsPanel;
    PlayOutroThenHide(panel);
}

void MainMenuManager::onCoinsPanelClick() { Show(coinsPanel, true); }
void MainMenuManager::backFromCoinsPanel() {
    Show(coinsPanel, false);
    SetText(totalCashText, Cash());
}
void MainMenuManager::onOffersPanelClick() { Show(offersPanel, true); }
void MainMenuManager::backFromOffersPanel() {
    Show(offersPanel, false);
    SetText(totalCashText, Cash());
}
void MainMenuManager::onAboutUsClick() { Show(aboutUsPanel, true); }
void MainMenuManager::onAboutUsBackClick() { Show(aboutUsPanel, false); }

void MainMenuManager::onRateUsButtonClick() { Application::OpenURL(rateUsLink); }
void MainMenuManager::onMoreAppsButtonClick() { Application::OpenURL(moreAppsLink); }
void MainMenuManager::onPrivacyPolicyButtonClick() { Application::OpenURL(privacyPolicyLink); }
void MainMenuManager::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }

// Builds a plain-text Android send intent and wraps it in a chooser, so the player picks the app
// that receives the text.
void MainMenuManager::StartShareSheet(const std::string& text) {
    AndroidJavaClass intentClass("android.content.Intent");
    AndroidJavaObject intent("android.content.Intent");
    intent.Call("setAction", intentClass.GetStatic("ACTION_SEND"));
    intent.Call("putExtra", intentClass.GetStatic("EXTRA_TEXT"), text);
    intent.Call("setType", "text/plain");
    AndroidJavaObject chooser = intentClass.CallStatic("createChooser", intent, "Share");
    AndroidJavaObject::CurrentActivity().Call("startActivity", chooser);
}

void MainMenuManager::shareGameButton() { StartShareSheet(storePageLink); }

std::string MainMenuManager::EscapeURL(const std::string& text) {
    std::string out;
    // Reading bytes as unsigned keeps UTF-8 bytes above 127 from turning negative, which would
    // print more than two hex digits. The letter é is the bytes C3 A9 and becomes "%C3%A9".
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain) {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += "%20";  // never "+": mail programs show a "+" as it is
        } else {
            // Room for the percent sign, two digits and the terminating null.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

void MainMenuManager::SendEmail(const std::string& subjectOfMail) {
    const std::string body = "\r\nTolvaren :";
    // Subject and body are escaped separately, so an "&" in the subject becomes "%26" and cannot
    // start a new mail field. The line break in the body becomes "%0D%0A".
    Application::OpenURL("mailto:" + supportMail + "?subject=" + EscapeURL(subjectOfMail) + "&body=" + EscapeURL(body));
}

void MainMenuManager::OnExitButtonClick() { Invoke(Bind(this, &MainMenuManager::adsloadingset), 0); }
void MainMenuManager::adsloadingset() { Invoke(Bind(this, &MainMenuManager::adsloadingofset), 0); }
void MainMenuManager::adsloadingofset() { Show(exitConfirmationPanel, true); }

void MainMenuManager::onYesButtonClick() { Application::Quit(); }

void MainMenuManager::onNoButtonClick() {
    if (sceneSwitchManager* sw = sceneSwitchManager::instance.get()) sw->ShowInter("Exit_No");
    PlayOutroThenHide(exitConfirmationPanel);
}

// Pays first and refreshes the gift texts two seconds later, so the refresh sees the result of the
// payment.
void MainMenuManager::SocialGift(const IntKey& flag) {
    PaySocialGift(flag);
    StartCoroutine(RefreshGiftsLater());
}

Coroutine MainMenuManager::RefreshGiftsLater() {
    co_await WaitSeconds{2};
    checkIfOfferAvailedOrNot();
}

void MainMenuManager::facebookLikeButton() { SocialGift(CoinsGivenOnFaceBookClick); }
void MainMenuManager::twitterFollowButton() { SocialGift(CoinsGivenOnTwitterClick); }
void MainMenuManager::shareButton() { SocialGift(CoinsGivenOnShareClick); }
void MainMenuManager::youtubeSubscribeButton() { SocialGift(CoinsGivenOnYoutubeClick); }

// The main menu leaves the advertising texts alone while a gift is unpaid.
void MainMenuManager::checkIfOfferAvailedOrNot() { RefreshGiftTexts(*this, UnpaidGiftTexts::Leave); }

void MainMenuManager::PlayOutroThenHide(const GO& panel) {
    // The Ref is captured by value because the animation may finish after the caller's variable
    // has gone.
    PlayOutro(panel, [panel] { Show(panel, false); });
}

void MainMenuManager::PlayOutro(const GO& panel, std::function<void()> whenDone) {
    GameObject* p = panel.get();
    UIAnimation* anim = p ? p->GetComponent<UIAnimation>() : nullptr;
    // A missing panel, a missing animation or a disabled one runs whenDone at once. Callers hide
    // or switch panels in that callback, so without this branch the page would stay open.
    if (anim && anim->isActiveAndEnabled())
        anim->PlayOutro(std::move(whenDone));
    else
        whenDone();
}
