#pragma once
// The speedometer on the level's screen: the player's bus's speed in whole km/h,
// written only when the figure changes.
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class Speedometer : public engine::Component {
public:
    ENGINE_COMPONENT(Speedometer)
    engine::Ref<engine::Text> reading;
    void Update() override;

private:
    int shown_ = -1;
};
