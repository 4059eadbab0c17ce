/*
 * Hands the engine one builder per scene; each applies the device settings first, and the pad is
 * bound only after its screen is built.
 */
#include "scenes/scenes.h"

#include <memory>

#include "platform/scene.h"
#include "scenes/device_controls.h"

namespace scenes {

void RegisterGameScenes(const Content& content) {
    // The builders share this copy, so the caller's content need not outlive the call.
    auto data = std::make_shared<const Content>(content);
    engine::SceneManager::RegisterScene(kLaunchScene, "Launch", [data] {
        ApplyDeviceSettings();
        BuildLaunchScene(*data);
    });
    engine::SceneManager::RegisterScene(kMenuScene, "Menu", [data] {
        ApplyDeviceSettings();
        BuildMenuScene(*data);
        BindPadInMenu();
    });
    engine::SceneManager::RegisterScene(kGameplayScene, "Gameplay", [data] {
        ApplyDeviceSettings();
        BuildGameplayScene(*data);
        BindPadInLevel();
    });
}

}  // namespace scenes
