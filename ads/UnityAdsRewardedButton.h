#pragma once
// Pays rewards by number (0: 100 coins; 1 to 6: the level's and the bus's
// reward actions, wired by the scene) while a short wait panel shows. It shows
// no advert: a reward button asks the facade for a rewarded ad and calls
// showRewarded from the ad's reward callback.
#include <array>
#include <functional>

#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"

class UnityAdsRewardedButton : public engine::Component {
public:
    ENGINE_COMPONENT(UnityAdsRewardedButton)
    static inline engine::Ref<UnityAdsRewardedButton> instance;

    engine::Ref<engine::GameObject> WaitForAdpanel;
    // What numbers 1 to 6 pay, set by the scene: each finds its target when it
    // runs and does nothing when the target is not in the current scene.
    std::array<std::function<void()>, 7> Rewards;

    void Awake() override;
    void showRewarded(int rewardedIndex);
    void HandleShowResult(int result);
    void AdVidShow() {}

private:
    engine::Coroutine WaitPanel();
};
