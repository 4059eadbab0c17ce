/*
 * Moves an agent straight over the ground: SetDestination stores a flattened target, and each
 * Update takes one step towards it, turns the agent and derives its velocity.
 */
#include "nav.h"

#include <cmath>

#include "time.h"

namespace engine {

namespace {
Vector3 Ground(Vector3 v) {
    v.y = 0;
    return v;
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

bool NavMeshAgent::SetDestination(const Vector3& target) {
    if (!Finite(target)) return false;
    destination_ = Ground(target);
    hasPath_ = true;
    return true;
}

Vector3 NavMeshAgent::destination() const { return hasPath_ ? destination_ : Ground(transform().position()); }

float NavMeshAgent::remainingDistance() const {
    return hasPath_ ? Vector3::Distance(Ground(transform().position()), destination_) : 0.0f;
}

void NavMeshAgent::Update() {
    // Cleared before the early returns, so a frame without a step reads as standing still.
    velocity_ = {};
    if (!hasPath_ || isStopped) return;
    const float dt = Time::DeltaTime();
    // Written as !(speed > 0) so that a NaN speed is refused too.
    if (dt <= 0 || !(speed > 0)) return;
    Transform& t = transform();
    const Vector3 at = Ground(t.position());
    const Vector3 to = destination_ - at;
    const float left = to.Magnitude() - std::max(0.0f, stoppingDistance);
    if (left <= 0) return;
    const Vector3 dir = to / to.Magnitude();
    // Never oversteps: with 0.02 m left, 3.5 m/s over 0.02 s would be 0.07, so it moves 0.02.
    const float step = std::min(left, speed * dt);
    t.SetPositionAndRotation(at + dir * step, Quaternion::Euler(0, std::atan2(dir.x, dir.z) * kRadToDeg, 0));
    velocity_ = dir * (step / dt);
}

}  // namespace engine
