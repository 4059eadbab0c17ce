#pragma once
// The garage (module 1 of the menu scene): one bus at a time with its stats, the
// arrows through the list, buying or unlocking a locked bus for an advert, Play,
// and the free-coins and offers panels.
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class BusSelection : public engine::Component {
public:
    ENGINE_COMPONENT(BusSelection)
    using GO = engine::Ref<engine::GameObject>;
    using TextRef = engine::Ref<engine::Text>;
    using SliderRef = engine::Ref<engine::Slider>;

    static inline engine::Ref<BusSelection> instance;

    // Per bus (index = bus number).
    std::vector<GO> buses, busesResetPositions;
    std::vector<float> accelerationSliderValue, handlingSliderValue, brakeSliderValue, PowerSliderValue;
    std::vector<std::string> busPrices;
    std::vector<GO> buyBusButtons;

    SliderRef accelerationSlider, handlingSlider, brakeSlider, PowerSlider;
    TextRef busPriceText;
    GO busPriceImage;  // carries the price button
    GO UnlockTrucksBtn, playButton;
    engine::Ref<engine::Button> leftArrowButton, rightArrowButton;
    GO successfulPurchasePanel, UnSuccessfulPurchasePanel;
    GO UnlockAllVehicelsButton, unlockAllCarsArrowsPanel, unlockAllCarsBackPanel;
    GO freeCoinsPanel, offersPanel;
    TextRef totalCash, totalCash1;
    GO facebooktext1, facebooktext2, facebooktext3;
    GO twittertext1, twittertext2, twittertext3;
    GO sharetext1, sharetext2, sharetext3;
    GO youtubetext1, youtubetext2, youtubetext3;
    engine::Ref<engine::AudioSource> buttonClickSound;
    bool deleteallpreferences = false;
    bool unlockAllCars = false;
    GO CurrentActiveTruck;
    // The store page the share text names.
    std::string storePageLink;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void onNextButtonClick();
    void onPreviousButtonClick();
    void busLocking();
    void busUnLocking();
    void lockingLines();
    void UnlockingLines();
    void onBuyButtonClick();
    void onSuccessfulPanelOkButtonClick();
    void onUnSuccessfulPanelOkButtonClick();
    void onUnlockButtonClick();
    void WatchAdCoin(int coins);
    void onPlayButtonClick();
    void setFromGarageBool();
    void resetCarsPositions();
    void UnlockAllVehicelsButtonClick();
    void purchaseAllCarArrowsPanelBackButtonClick();
    void onExitPanelBackButtonClick();
    void userClickedOnAButtonInOfferPanel();
    void BackButton();
    void onFreeCoinsPanelClick();
    void onOffersPanelClick();
    void onFreeCoinsPanelBackClick();
    void onOffersPanelBackClick();
    void facebookLikeButton();
    void twitterFollowButton();
    void shareButton();
    void youtubeSubscribeButton();
    void checkIfOfferAvailedOrNot();
    void playButtonSound();
    void linkOpener(const std::string& linkToOpen);
    void shareGameButton();

    // The price of bus `bus` in coins, 0 for a bus that is not for sale.
    static int Price(int bus);
    // "BusToPlay", checked against the list: a damaged store shows bus 0.
    int ShownBus() const;

private:
    void ShowBus(int bus);
    void StepBus(int step);  // +1 or -1
    void ShowLock(bool locked);
    void SetSliders();
    engine::Coroutine CloseUnSuccessfulPanel();
    engine::CoroutineHandle closingFailure_;
};
