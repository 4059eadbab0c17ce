#pragma once
// A trigger zone on the road that hands traffic cars back to physics as they leave
// it: a car that is still held (kinematic) drives on from here. Entering or standing
// in the zone changes nothing: a held car stands still, so freezing cars here would
// keep them in the zone for good.
#include "platform/physics.h"
#include "platform/scene.h"

class TrafficAICollision : public engine::Component {
public:
    ENGINE_COMPONENT(TrafficAICollision)
    void OnTriggerExit(engine::Collider* other) override;
};
