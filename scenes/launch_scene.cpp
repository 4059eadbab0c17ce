#include "menus/SplashLoading.h"
#include "menus/dontDestryOnLoad.h"
#include "scenes/ads_scene.h"
#include "scenes/build.h"
#include "scenes/scenes.h"
#include "scenes/services_scene.h"

namespace scenes {

using namespace engine;

void BuildLaunchScene(const Content& content) {
    // The flags object first, so it is in place before anything of the run reads it.
    Obj("Flags")->AddComponent<dontDestryOnLoad>();
    BuildServiceObjects();
    BuildAdvertising(content.ads);

    GameObject* splash = Screen("Splash");
    Picture("Logo", splash, "logo", {0.3f, 0.4f}, {0.7f, 0.8f});
    Label("Caption", splash, "City Bus Driver", {0.2f, 0.25f}, {0.8f, 0.35f});
    splash->AddComponent<SplashLoading>();
}

}  // namespace scenes
