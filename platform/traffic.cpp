#include "traffic.h"

#include <algorithm>
#include <cmath>

#include "time.h"

namespace engine {

namespace {
Vector3 Flat(Vector3 v) {
    v.y = 0;
    return v;
}
// Signed angle in degrees from `from` to `to` about +y (positive turns right).
float YawBetween(const Vector3& from, const Vector3& to) {
    return std::atan2(from.z * to.x - from.x * to.z, from.x * to.x + from.z * to.z) * kRadToDeg;
}
}  // namespace

const std::vector<Vector3>& TrafficCar::Points() const {
    if (TrafficLoop* l = loop.get()) return l->points;
    return waypoints;
}

bool TrafficCar::ObstacleAhead(float metersPerSecond) {
    if (!box_) box_ = GetComponent<BoxCollider>();
    BoxCollider* box = box_.get();
    if (!box || lookAhead <= 0) return false;
    // A box the width and height of the car, from its nose out to where it could stop, and a metre more.
    const float stopping = braking > 0 ? metersPerSecond * metersPerSecond / (2 * braking) + 1 : 0;
    const OrientedBox self = box->worldBox();
    OrientedBox probe = self;
    probe.half.z = std::max(lookAhead, stopping) * 0.5f;
    probe.center = self.center + self.axis[2] * (self.half.z + probe.half.z);
    return Physics::CheckBox(probe, body_.get());
}

void TrafficCar::FixedUpdate() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    Rigidbody* rb = body_.get();
    const auto& pts = Points();
    if (!rb || pts.empty()) return;
    if (rb->isKinematic) {
        // Held: stands, and pulls away gently once released.
        speed_ = 0;
        rb->velocity = {};
        rb->angularVelocity = {};
        return;
    }
    const float dt = Time::FixedDeltaTime();
    const Vector3 pos = transform().position();
    const auto n = static_cast<int>(pts.size());
    if (target_ < 0 || target_ >= n) {
        target_ = 0;
        for (int i = 1; i < n; ++i)
            if ((Flat(pts[i] - pos)).SqrMagnitude() < Flat(pts[target_] - pos).SqrMagnitude()) target_ = i;
    }
    if (n > 1 && Flat(pts[target_] - pos).Magnitude() <= arriveDistance) target_ = (target_ + 1) % n;

    const Vector3 fwd = Flat(transform().forward()).Normalized();
    const Vector3 to = Flat(pts[target_] - pos);
    const float error = to.SqrMagnitude() > 1e-6f ? YawBetween(fwd, to) : 0.0f;
    const float yaw = std::clamp(error / dt, -turnRate, turnRate);

    // Ease off for sharp turns, stop for what is ahead.
    float s = std::max(0.0f, Vector3::Dot(rb->velocity, fwd));
    blocked_ = stopForObstacles && ObstacleAhead(s);
    float want = cruiseSpeed / 3.6f * std::clamp(1.0f - std::fabs(error) / 120.0f, 0.35f, 1.0f);
    if (blocked_) want = 0;
    s = s < want ? std::min(want, s + acceleration * dt) : std::max(want, s - braking * dt);
    speed_ = s * 3.6f;
    rb->velocity = fwd * s + Vector3{0, rb->velocity.y, 0};
    rb->angularVelocity = {0, yaw, 0};
}

}  // namespace engine
