#pragma once
// The minimap: a view that follows a target, and markers on objects it shows.
#include "object.h"
#include "scene.h"

namespace engine {

class MinimapView : public Component {
public:
    ENGINE_COMPONENT(MinimapView)
    Ref<GameObject> target;
    void SetTarget(GameObject* t) { target = t; }
};

class MinimapMarker : public Component {
public:
    ENGINE_COMPONENT(MinimapMarker)
    std::string icon;
    // Takes the marker off the map for good.
    void Remove() { Destroy(this); }
};

}  // namespace engine
