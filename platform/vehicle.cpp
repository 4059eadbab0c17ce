#include "vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine.h"
#include "physics.h"
#include "time.h"

namespace engine {

namespace {
struct PlayerVehicleState {
    Ref<VehicleController> current;
};
}  // namespace

VehicleController* PlayerVehicle::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetOrAddService<PlayerVehicleState>().current.get() : nullptr;
}
void PlayerVehicle::Set(VehicleController* v) {
    if (Engine* e = Engine::Current()) e->GetOrAddService<PlayerVehicleState>().current = v;
}

void VehicleController::OnEnable() { PlayerVehicle::Set(this); }
void VehicleController::OnDisable() {
    if (PlayerVehicle::Current() == this) PlayerVehicle::Set(nullptr);
}

void VehicleController::FixedUpdate() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    Rigidbody* rb = body_.get();
    if (!rb) return;
    if (rb->isKinematic || !rb->isActiveAndEnabled()) {
        speed_ = 0;
        return;
    }
    Vector3 fwd = transform().forward();
    fwd.y = 0;
    fwd = fwd.Normalized();
    if (fwd.SqrMagnitude() == 0) return;  // nose straight up or down: nothing to steer
    const float dt = Time::FixedDeltaTime();
    float s = Vector3::Dot(rb->velocity, fwd);  // m/s, negative when backing
    speed_ = std::fabs(s) * 3.6f;

    const bool drive = engineRunning_ && canControl;
    auto pedal = [&](float v) { return drive ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float gas = pedal(gasInput), brake = pedal(brakeInput), hand = pedal(handbrakeInput);
    const float steer = drive ? std::clamp(steerInput, -1.0f, 1.0f) : 0.0f;

    // Along the way the bus goes: backing, or about to back when the brake is held at a standstill.
    constexpr float kStanding = 0.3f;  // m/s
    const bool backward = s < -kStanding || (std::fabs(s) <= kStanding && brake > 0 && gas == 0);
    const float dir = backward ? -1.0f : 1.0f;
    const float push = backward ? brake : gas;  // pedal that drives on
    const float hold = backward ? gas : brake;  // pedal that stops
    const float limit = (backward ? reverseTopSpeed : topSpeed) / 3.6f;
    float v = s * dir;
    if (push > 0 && v < limit) v = std::min(limit, v + (backward ? reverseAcceleration : acceleration) * push * dt);
    const float stop = hold * brakeDeceleration + hand * handbrakeDeceleration + (push > 0 ? 0 : coastDeceleration);
    if (stop > 0) v = v > 0 ? std::max(0.0f, v - stop * dt) : std::min(0.0f, v + stop * dt);
    s = v * dir;

    float yaw = 0;
    if (steer != 0 && minTurnRadius > 0) {
        const float rate = std::min(maxYawRate, std::fabs(s) / minTurnRadius * kRadToDeg);
        yaw = steer * rate * (s < 0 ? -1.0f : 1.0f);
    }
    // Tyres grip: the bus goes where it points; sideways speed from a knock is lost.
    rb->velocity = fwd * s + Vector3{0, rb->velocity.y, 0};
    rb->angularVelocity = {0, yaw, 0};
}

void VehicleInputPanel::Update() {
    VehicleController* v = PlayerVehicle::Current();
    if (!v || !v->canControl) {
        if (v) v->gasInput = v->brakeInput = v->steerInput = v->handbrakeInput = 0;
        return;
    }
    auto in = [&](Slot s) {
        PedalControl* p = slots[s].get();
        return p ? p->input() : 0.0f;
    };
    v->gasInput = in(Gas);
    v->brakeInput = in(Brake);
    v->handbrakeInput = in(Handbrake);
    if (mode == VehicleInputMode::SteeringWheel) {
        SteeringWheelControl* w = steeringWheel.get();
        v->steerInput = w ? w->input() : 0.0f;
    } else {
        v->steerInput = in(Right) - in(Left);
    }
}

namespace {

// How far along the arm from `pivot` towards `end` the camera may stand: up to the
// first scenery in the way less `clearance`. Bodies (traffic, other vehicles) are
// looked through: they come and go, and a camera that hopped at each would shake.
float ClearArm(const Vector3& pivot, const Vector3& end, float clearance, const Rigidbody* ignore) {
    const Vector3 arm = end - pivot;
    const float length = arm.Magnitude();
    if (!(length > 0)) return 0;
    const Vector3 dir = arm / length;
    float from = 0;
    for (int tries = 0; tries < 8 && from < length; ++tries) {
        RaycastHit hit;
        if (!Physics::Raycast(pivot + dir * from, dir, length + clearance - from, hit, ignore)) return length;
        const float at = from + hit.distance;
        if (!hit.collider->attachedRigidbody()) return std::clamp(at - clearance, 0.0f, length);
        from = at + 0.05f;  // past the near face of a body: look on behind it
        // A ray from inside a body meets that body at once; step out of it.
        if (hit.distance == 0) {
            const Bounds b = hit.collider->bounds();
            from = at + 2 * b.extents.Magnitude();
        }
    }
    return length;
}

// The signed difference b - a between two headings, in (-180, 180].
float AngleTo(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

// The share of the way a smoothed value goes in `dt` with time constant `tau`.
float Follow(float dt, float tau) { return tau > 0 ? 1 - std::exp(-dt / tau) : 1.0f; }

}  // namespace

void FollowCamera::Listen(VehicleController* v) {
    if (heard_.get() == v) return;
    if (VehicleController* old = heard_.get()) old->onBump.RemoveListener(bumpToken_);
    heard_ = v;
    bumpToken_ = 0;
    if (!v) return;
    Ref<FollowCamera> self(this);
    bumpToken_ = v->onBump.AddListener([self](float lost) {
        if (FollowCamera* c = self.get()) c->Shake(lost);
    });
}

void FollowCamera::OnDisable() {
    Listen(nullptr);
    placed_ = false;  // shown again, it starts behind the vehicle, not swinging in from afar
}

void FollowCamera::Shake(float lostSpeed) {
    const float amp = std::min(maxShake, std::fabs(lostSpeed) * shakePerSpeed);
    if (amp <= shakeSize()) return;
    shakeAmp_ = amp;
    shakeFrom_ = Time::GameTime();
}

float FollowCamera::shakeSize() const {
    if (shakeFrom_ < 0 || shakeTime <= 0) return 0;
    const float t = static_cast<float>(Time::GameTime() - shakeFrom_);
    return t >= shakeTime ? 0.0f : shakeAmp_ * (1 - t / shakeTime);
}

void FollowCamera::LateUpdate() {
    VehicleController* v = target.get();
    Listen(v);
    if (!v) return;
    Transform& t = v->transform();
    Vector3 fwd = t.forward();
    fwd.y = 0;
    const float heading = fwd.SqrMagnitude() > 0 ? std::atan2(fwd.x, fwd.z) * kRadToDeg : yaw_;
    const Vector3 at = t.position();
    // The turn the vehicle is making, as a share of its full rate.
    float turning = 0;
    if (const Rigidbody* rb = v->GetComponent<Rigidbody>(); rb && v->maxYawRate > 0)
        turning = std::clamp(rb->angularVelocity.y / v->maxYawRate, -1.0f, 1.0f);

    const float dt = Time::DeltaTime();
    // A first frame, or a vehicle put somewhere else (a level's start, a stop): no swing.
    const bool jump = !placed_ || Vector3::Distance(at, last_) > 30;
    if (jump) {
        yaw_ = heading;
        turn_ = 0;
    } else {
        yaw_ += AngleTo(yaw_, heading) * Follow(dt, followTime);
        turn_ += (turning * lookIntoTurn - turn_) * Follow(dt, followTime * 2);
    }
    last_ = at;

    const float view = yaw_ + turn_;
    const Quaternion rot = Quaternion::Euler(pitch, view, 0);
    const Vector3 back = Quaternion::Euler(0, view, 0) * Vector3{0, 0, -distance};
    const Vector3 pivot = at + Vector3{0, pivotHeight, 0};
    const Vector3 rest = at + back + Vector3{0, height, 0};
    const Vector3 arm = rest - pivot;
    const float full = arm.Magnitude();
    const float clear = ClearArm(pivot, rest, clearance, v->GetComponent<Rigidbody>());
    // In at once, so it is never inside anything; out again gently.
    if (jump || clear < arm_) arm_ = clear;
    else arm_ += (clear - arm_) * Follow(dt, releaseTime);
    arm_ = std::min(arm_, full);

    Vector3 pos = full > 0 ? pivot + arm * (arm_ / full) : pivot;
    if (const float s = shakeSize(); s > 0) {
        const float k = static_cast<float>(Time::GameTime() - shakeFrom_);
        Vector3 wobble{std::sin(k * 83.0f), std::sin(k * 61.0f + 1.3f), 0};
        if (const float m = wobble.Magnitude(); m > 1) wobble = wobble / m;
        pos += rot * wobble * s;
    }
    transform().SetPosition(pos);
    transform().SetRotation(rot);
    placed_ = true;
}

void ClearViewCamera::Start() {
    rest_ = transform().localPosition();
    rested_ = true;
}

void ClearViewCamera::LateUpdate() {
    if (!rested_) Start();
    Transform* parent = transform().parent();
    if (!parent) return;
    const Vector3 pivotWorld = parent->TransformPoint(pivot);
    const Vector3 restWorld = parent->TransformPoint(rest_);
    const float full = Vector3::Distance(pivotWorld, restWorld);
    const Rigidbody* own = parent->gameObject()->GetComponent<Rigidbody>();
    arm_ = ClearArm(pivotWorld, restWorld, clearance, own);
    const Vector3 local = full > 0 ? pivot + (rest_ - pivot) * (arm_ / full) : rest_;
    transform().SetLocalPosition(local);
}

}  // namespace engine
