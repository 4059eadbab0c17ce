#pragma once
// Navigation agents on the flat ground at y = 0. The city has no obstacles an agent
// must walk round, so a path is the straight line to the destination: the agent
// walks it at `speed` on game time (it stands while the time scale is 0), turns to
// face the way it goes, and stops `stoppingDistance` short of the destination.
#include "math.h"
#include "scene.h"

namespace engine {

class NavMeshAgent : public Component {
public:
    ENGINE_COMPONENT(NavMeshAgent)
    float speed = 3.5f;          // m/s
    float stoppingDistance = 0;  // m
    bool isStopped = false;      // holds the agent where it is, keeping the path

    // Heads for `target` laid on the ground. False, and the path unchanged, if the
    // target is not a finite point.
    bool SetDestination(const Vector3& target);
    void ResetPath() { hasPath_ = false; }
    bool hasPath() const { return hasPath_; }
    // The destination on the ground; the agent's own ground point without a path.
    Vector3 destination() const;
    // Ground distance left to the destination; 0 without a path.
    float remainingDistance() const;
    // The agent's velocity in the last frame it moved (m/s, on the ground).
    Vector3 velocity() const { return velocity_; }

    void Update() override;

private:
    Vector3 destination_;
    Vector3 velocity_;
    bool hasPath_ = false;
};

}  // namespace engine
