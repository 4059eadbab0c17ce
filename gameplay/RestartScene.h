#pragma once
#include "platform/scene.h"

// Reloads the scene that is loaded now.
class RestartScene : public engine::Component {
public:
    ENGINE_COMPONENT(RestartScene)
    void Restart();
};
