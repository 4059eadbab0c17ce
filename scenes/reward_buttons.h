#pragma once
// Reward buttons: each asks the ads facade for a rewarded ad, pays from the ad's
// reward callback (through the reward dispatcher for numbered rewards), says
// "not available" from the failure callback, and carries a readiness check that
// keeps it off until an ad is ready. A button never pays without an ad.
#include <functional>

#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/build.h"

class GameManager;

namespace scenes {

// The readiness check on `b`.
void GateOnRewardedAd(engine::Button* b);
// A call that asks for a rewarded ad paying reward number `reward` of the
// dispatcher; `failed` runs when no ad is ready.
Call RewardedAdCall(int reward, Call failed);
// The dispatcher of the gameplay scene with its wait panel, paying through
// GameManager.instance and carRigidBody.Instance (found when a reward is paid).
engine::GameObject* BuildRewardDispatcher(const UiBuilder& ui, engine::GameObject* parent);

}  // namespace scenes
