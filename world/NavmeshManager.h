#pragma once
// Sends one navigation agent to where one target stands when the scene starts. The
// destination is taken once: a target that moves later is not followed.
#include "platform/nav.h"
#include "platform/object.h"
#include "platform/scene.h"

class NavmeshManager : public engine::Component {
public:
    ENGINE_COMPONENT(NavmeshManager)
    engine::Ref<engine::GameObject> navmeshAgent;  // carries a NavMeshAgent
    engine::Ref<engine::GameObject> target;

    void Start() override;
};
