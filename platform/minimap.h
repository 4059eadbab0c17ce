#pragma once
// The minimap: a view that follows a target, markers on objects it shows and a way
// drawn on it.
#include <string>
#include <vector>

#include "math.h"
#include "object.h"
#include "scene.h"

namespace engine {

class MinimapView : public Component {
public:
    ENGINE_COMPONENT(MinimapView)
    Ref<GameObject> target;
    // North stays at the top; otherwise the map turns so the target heads up.
    bool northUp = false;
    // The map follows the target's heading within about this long, so a turn of the
    // bus turns the map with it rather than swinging it round at once.
    float turnSeconds = 0.4f;
    void SetTarget(GameObject* t);
    // The heading the map is turned to, in degrees (0 while north is up).
    float heading() const { return northUp ? 0.0f : heading_; }
    void LateUpdate() override;

private:
    float heading_ = 0;
    bool settled_ = false;  // heading_ has been taken from the target
};

class MinimapMarker : public Component {
public:
    ENGINE_COMPONENT(MinimapMarker)
    std::string icon;
    // Takes the marker off the map for good.
    void Remove() { Destroy(this); }
};

// A way drawn on the minimap: a polyline on the ground, in a colour. The last one
// shown is drawn.
class MinimapRoute : public Component {
public:
    ENGINE_COMPONENT(MinimapRoute)
    std::vector<Vector3> points;
    Color color = Color::White();
};

}  // namespace engine
