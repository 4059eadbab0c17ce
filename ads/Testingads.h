#pragma once
// Buttons of an ads test scene: banners by slot, the absent second SDK's
// interstitial and a rewarded ad that logs its reward.
#include "platform/scene.h"

class Testingads : public engine::Component {
public:
    ENGINE_COMPONENT(Testingads)
    void ShowBanner(int index);
    void HideBanner(int index);
    void DestroyBanner(int index);
    void ShowInterStitial();
    void ShowRewarded();
    void REWARD();
};
