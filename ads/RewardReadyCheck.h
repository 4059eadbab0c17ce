#pragma once
// Sits on a reward button: keeps it not interactable, with its decorations
// hidden (its caption stays), until a rewarded ad is ready, checking every RecheckTime seconds of
// real time (so it goes on while game time is frozen). While it waits it asks
// for an empty, idle rewarded slot with back-off, so a no-fill at start-up does
// not leave the button dead for the run.
#include <vector>

#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class RewardReadyCheck : public engine::Component {
public:
    ENGINE_COMPONENT(RewardReadyCheck)
    engine::Ref<engine::Button> RewardedBtn;
    float RecheckTime = 2;
    // The button's own object first, then every object below it, inactive ones
    // too; weak handles, so a child destroyed while the check waits is skipped.
    std::vector<engine::Ref<engine::GameObject>> heirarchy;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Coroutine Check();
    bool Ready() const;
    engine::CoroutineHandle check_;
};
