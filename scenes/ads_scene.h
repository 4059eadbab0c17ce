#pragma once
// The persistent advertising object of the launch scene: the facade, the ad
// manager and the consent controller, with the facade's countdown panel and
// black backdrop as its own UI. Later copies (the launch scene loaded again)
// give way to the first. Also the placement helpers other scenes use.
#include "platform/scene.h"
#include "scenes/build.h"
#include "scenes/content.h"

namespace scenes {

engine::GameObject* BuildAdvertising(const Content& content);
// The cross-promotion strip with its seven buttons (hidden until its screen shows
// it), under `parent`, laid out by `ui`.
engine::GameObject* BuildCrossPromotionStrip(const Content& content, const UiBuilder& ui, engine::GameObject* parent);

}  // namespace scenes
