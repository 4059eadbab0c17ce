#pragma once
// The loading screen of the menu scene: shows its panel for a while, then loads
// the level's scene in the background.
#include <memory>

#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"

class loading : public engine::Component {
public:
    ENGINE_COMPONENT(loading)

    engine::Ref<engine::GameObject> load;             // the loading panel
    std::shared_ptr<engine::AsyncOperation> asyn;    // the background load, once started

    void load_screen(int Sean);

private:
    engine::Coroutine LoadScreen(int Sean);
    engine::CoroutineHandle sequence_;
};
