#pragma once
// On a camera: small scenery is drawn only near it (see SceneryLayer), the rest up to the far plane.
#include <array>

#include "platform/scene.h"

class differentCameraFar : public engine::Component {
public:
    ENGINE_COMPONENT(differentCameraFar)
    // Per layer, metres; 0 = the far plane.
    static std::array<float, 32> Distances();

    void Start() override;
};
