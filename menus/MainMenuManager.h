#pragma once
// The main menu (module 0 of the menu scene): coins, the chosen avatar under the
// orbiting camera, settings, free coins with one-time social gifts, offers, about,
// links out, the share sheet, the support mail and the exit dialog. The menu
// scene's instance also owns the background music.
#include <functional>
#include <string>
#include <vector>

#include "menus/SavedProgress.h"
#include "platform/audio.h"
#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/orbit_camera.h"
#include "platform/scene.h"
#include "platform/ui.h"

class MainMenuManager : public engine::Component {
public:
    ENGINE_COMPONENT(MainMenuManager)
    using GO = engine::Ref<engine::GameObject>;
    using TextRef = engine::Ref<engine::Text>;

    GO settingsPanel, coinsPanel, offersPanel, aboutUsPanel, exitConfirmationPanel;
    GO selectedLeftDrivePanel, unselectedLeftDrivePanel, selectedRightDrivePanel, unselectedRightDrivePanel;
    GO selectedSteering, unSelectedSteering, selectedArrows, UnselectedArrows;
    GO soundButtonOn, soundButtonOff;
    TextRef totalCashText, totalCashText1, totalCashText2;
    GO facebooktext1, facebooktext2, facebooktext3;
    GO twittertext1, twittertext2, twittertext3;
    GO sharetext1, sharetext2, sharetext3;
    GO youtubetext1, youtubetext2, youtubetext3;
    std::string rateUsLink, moreAppsLink, privacyPolicyLink;
    engine::Ref<engine::AudioSource> backgroundSound;
    engine::AudioClipPtr MainAudio;
    engine::Ref<engine::Slider> volumeSlider, fxSlider;
    bool InMainScene = true;
    std::vector<GO> Avatars;  // avatars 1 to 4
    // The menu's orbiting camera, the support address and the store page of the share text.
    engine::Ref<engine::OrbitCamera> orbitCamera;
    std::string supportMail, storePageLink;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;

    void Sound(float i);
    void setMusicVolume(int valueToSet);
    void setFxVolume(int valueToSet);
    void onLeftDriveRadioClick();
    void onRightDriveRadioClick();
    void onSteeringModeClick();
    void onArrowsModeClick();
    void checkDrivingPreference();
    void onSoundOnButtonClick();
    void onSoundOffButtonClick();
    void onSettingsPanelClick();
    void adsloading();
    void adsloadingof();
    void backFromSettingsPanel();
    void onCoinsPanelClick();
    void backFromCoinsPanel();
    void onOffersPanelClick();
    void backFromOffersPanel();
    void onAboutUsClick();
    void onAboutUsBackClick();
    void onRateUsButtonClick();
    void onMoreAppsButtonClick();
    void onPrivacyPolicyButtonClick();
    void linkOpener(const std::string& linkToOpen);
    void shareGameButton();
    void SendEmail(const std::string& subjectOfMail);
    void OnExitButtonClick();
    void adsloadingset();
    void adsloadingofset();
    void onYesButtonClick();
    void onNoButtonClick();
    void facebookLikeButton();
    void twitterFollowButton();
    void shareButton();
    void youtubeSubscribeButton();
    void checkIfOfferAvailedOrNot();

    // The share sheet with `text`, as every menu screen starts it.
    static void StartShareSheet(const std::string& text);
    // URL encoding in UTF-8 with spaces as "%20", as mail links need.
    static std::string EscapeURL(const std::string& text);
    // Plays the panel's closing animation, then `whenDone`; at once when it has none.
    static void PlayOutro(const GO& panel, std::function<void()> whenDone);

private:
    static void PlayOutroThenHide(const GO& panel);
    void SocialGift(const SavedProgress::IntKey& flag);
    void ShowAvatar();
    engine::Coroutine RefreshGiftsLater();
    engine::Coroutine CloseSettings();
    engine::CoroutineHandle closingSettings_;
};
