#pragma once
// The mode and weather screen (module 2 of the menu scene): career mode leads to
// the weather buttons; night is locked until bought or earned by progress. Also
// the coins, one cross-promotion, free coins with the social gifts, and offers.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class ModeSelection : public engine::Component {
public:
    ENGINE_COMPONENT(ModeSelection)
    using GO = engine::Ref<engine::GameObject>;

    static inline engine::Ref<ModeSelection> instance;

    std::vector<GO> modesButtons;  // entry 2 is the night mode's
    std::vector<GO> lockImages;    // entry 2 locks the night mode
    GO inAppOnSnow, UnlockAllModes, NightMoodPannal;
    GO ModePanel, WeatherPanel;
    std::vector<GO> CrossPromoAds;  // at least three
    GO freeCoinsPanel, offersPanel;
    engine::Ref<engine::Text> totalCoinsText;
    bool customPrefs = false;
    int daylevelscompleted = 0, autumnlevelscompleted = 0, snowlevelscompleted = 0, nightlevelscompleted = 0;
    int totalLevelsCompleted = 0;
    bool customLevelsCompletedPreferences = false;
    int levelsCompleted = 0;
    bool deleteAllPreferences = false;
    int crossPromoAdToShow = 0;
    // The store page the share text names.
    std::string storePageLink;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    void CareerMode();
    void modeToPlay(int modeToPlay);
    void InapforNightMood();
    void OnBuybtnclick();
    void Onbackbtn();
    void UnlockAllModesClickButton();
    void onFreeCoinsPanelClick();
    void onFreeCoinsPanelBackClick();
    void onOffersPanelClick();
    void onOffersPanelBackButtonClick();
    void facebookLikeButton();
    void twitterFollowButton();
    void shareButton();
    void youtubeSubscribeButton();
    void linkOpener(const std::string& linkToOpen);
    void shareGameButton();

private:
    void UnlockNight();
    void SetCash();
};
