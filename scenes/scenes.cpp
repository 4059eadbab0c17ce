/*
 * Registers each scene's builder under its build index; the callbacks share one constant copy of
 * the content, so the caller's own may go away afterwards.
 */
#include "scenes/scenes.h"

#include <memory>

#include "platform/scene.h"

namespace scenes {

void RegisterGameScenes(const Content& content) {
    auto data = std::make_shared<const Content>(content);
    engine::SceneManager::RegisterScene(kLaunchScene, "Launch", [data] { BuildLaunchScene(*data); });
    engine::SceneManager::RegisterScene(kMenuScene, "Menu", [data] { BuildMenuScene(*data); });
    engine::SceneManager::RegisterScene(kGameplayScene, "Gameplay", [data] { BuildGameplayScene(*data); });
}

}  // namespace scenes
