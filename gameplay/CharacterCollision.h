#pragma once
// On a passenger: reaching the bus's door volume starts the boarding walk.
#include "platform/physics.h"
#include "platform/scene.h"

class CharacterCollision : public engine::Component {
public:
    ENGINE_COMPONENT(CharacterCollision)
    void OnTriggerEnter(engine::Collider* other) override;
};
