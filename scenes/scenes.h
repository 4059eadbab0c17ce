#pragma once
// The game's scenes by build index, built from content/ as the editor would have.
#include "scenes/content.h"

namespace scenes {

constexpr int kLaunchScene = 0;
constexpr int kMenuScene = 1;
constexpr int kGameplayScene = 2;

// Registers the three scene builders with the running engine.
void RegisterGameScenes(const Content& content);

void BuildLaunchScene(const Content& content);
void BuildMenuScene(const Content& content);
void BuildGameplayScene(const Content& content);

}  // namespace scenes
