#pragma once
// The persistent advertising object of the launch scene: the facade, the ad
// manager and the consent controller, with the facade's countdown panel and
// black backdrop as its own UI. Later copies (the launch scene loaded again)
// give way to the first. Also the placement helpers other scenes use.
#include "platform/scene.h"
#include "scenes/ads_content.h"

namespace scenes {

engine::GameObject* BuildAdvertising(const AdsData& ads);
// The cross-promotion strip with its seven buttons, under `parent`.
engine::GameObject* BuildCrossPromotionStrip(const AdsData& ads, engine::GameObject* parent, engine::Vector2 anchorMin,
                                             engine::Vector2 anchorMax);

}  // namespace scenes
