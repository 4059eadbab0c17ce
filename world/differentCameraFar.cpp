/*
 * Gives its object's camera a cull distance per scenery layer.
 */
#include "world/differentCameraFar.h"

#include "platform/render.h"
#include "world/SceneryLayers.h"

using namespace engine;

std::array<float, 32> differentCameraFar::Distances() {
    // The braces zero every entry, so layers unset below keep the far plane.
    std::array<float, 32> d{};
    d[SceneryLayer::Leaves] = 200;
    d[SceneryLayer::Trees] = 300;
    d[SceneryLayer::Pedestrians] = 200;
    return d;
}

void differentCameraFar::Start() {
    // Without a Camera, nothing happens.
    if (auto* cam = GetComponent<Camera>()) cam->layerCullDistances = Distances();
}
