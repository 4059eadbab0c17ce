#pragma once
// Traffic: cars that drive round closed loops of waypoints at a cruise speed.
// A car sits on an object tagged "TrafficCar" with a Rigidbody and a BoxCollider;
// it steers its body toward the next point and the physics world moves it. While
// the body is kinematic the car stands still (the game holds a car that way).
#include <vector>

#include "math.h"
#include "object.h"
#include "physics.h"
#include "scene.h"

namespace engine {

// A closed road loop in world space, shared by the cars that drive it.
class TrafficLoop : public Component {
public:
    ENGINE_COMPONENT(TrafficLoop)
    std::vector<Vector3> points;
};

class TrafficCar : public Component {
public:
    ENGINE_COMPONENT(TrafficCar)
    // The loop to follow; without one, the car's own points (world space).
    Ref<TrafficLoop> loop;
    std::vector<Vector3> waypoints;

    float cruiseSpeed = 30;    // km/h
    float acceleration = 2.5f;  // m/s²
    float braking = 6;          // m/s²
    float turnRate = 60;        // degrees/s at most
    float arriveDistance = 4;   // m: close enough to a point to head for the next
    // Stops for a solid collider ahead: it looks lookAhead metres past its nose, and
    // further at speed, so that it can always stop short.
    bool stopForObstacles = true;
    float lookAhead = 8;

    float speed() const { return speed_; }  // km/h
    int targetIndex() const { return target_; }
    bool blocked() const { return blocked_; }

    void FixedUpdate() override;

private:
    const std::vector<Vector3>& Points() const;
    bool ObstacleAhead(float metersPerSecond);
    Ref<Rigidbody> body_;
    Ref<BoxCollider> box_;
    int target_ = -1;  // chosen on the first step: the nearest point
    float speed_ = 0;
    bool blocked_ = false;
};

}  // namespace engine
