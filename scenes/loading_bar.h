#pragma once
// The loading screen's progress bar: an image filled left to right while the
// loading panel is up, over the wait before the level's load and then the load
// itself, so the player sees the game is working and how far it has come.
#include "menus/loading.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace scenes {

class LoadingBar : public engine::Component {
public:
    ENGINE_COMPONENT(LoadingBar)
    engine::Ref<engine::Image> fill;
    engine::Ref<loading> loader;
    // Game seconds the panel waits before the load starts (as loading does).
    double waitSeconds = 4.2;

    void OnEnable() override;
    void Update() override;

private:
    double shownAt_ = 0;
};

}  // namespace scenes
