#pragma once
// The ads facade: the one entry point through which the game asks for adverts.
// Reward callbacks may each be empty; a request to an absent facade does nothing,
// so callers reach it only through Instance.
#include <functional>

#include "platform/object.h"
#include "platform/scene.h"

class AdsController : public engine::Component {
public:
    ENGINE_COMPONENT(AdsController)
    static inline engine::Ref<AdsController> Instance;

    bool DebugMode = false;
    bool TestMode = true;

    // The first facade becomes Instance and survives scene loads; later copies
    // (the launch scene loaded again) destroy their object.
    void Awake() override;

    void ShowInterstitialAd_Loading_Admob();
    void ShowRewardedAd_Admob(std::function<void()> _reward, std::function<void()> _failed = {});
    void ShowBanner_TopAdaptive();
    void ShowBannerAd_Admob(int index);
    void HideBanner_Admob(int index);
    void HideBanner_TopLeft();
    void HideAllBanners_Admob();
};
