#pragma once
// Goes straight to the menu scene, for a scene that needs no splash.
#include "platform/scene.h"

class SceneLoad : public engine::Component {
public:
    ENGINE_COMPONENT(SceneLoad)

    void Awake() override;
};
