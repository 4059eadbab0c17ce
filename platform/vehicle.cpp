#include "vehicle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine.h"
#include "physics.h"
#include "present.h"
#include "time.h"

namespace engine {

namespace {
struct PlayerVehicleState {
    Ref<VehicleController> current;
};
struct AnalogSteerState {
    std::array<float, AnalogSteer::kSources> value{};
};
}  // namespace

void AnalogSteer::Set(Source source, float value) {
    Engine* e = Engine::Current();
    if (!e || source < 0 || source >= kSources) return;
    e->GetOrAddService<AnalogSteerState>().value[source] = std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}
float AnalogSteer::Value() {
    Engine* e = Engine::Current();
    if (!e) return 0;
    float sum = 0;
    for (float v : e->GetOrAddService<AnalogSteerState>().value) sum += v;
    return std::clamp(sum, -1.0f, 1.0f);
}

VehicleController* PlayerVehicle::Current() {
    Engine* e = Engine::Current();
    return e ? e->GetOrAddService<PlayerVehicleState>().current.get() : nullptr;
}
void PlayerVehicle::Set(VehicleController* v) {
    if (Engine* e = Engine::Current()) e->GetOrAddService<PlayerVehicleState>().current = v;
}

void VehicleController::OnEnable() { PlayerVehicle::Set(this); }
void VehicleController::OnDisable() {
    // Another controller may have been enabled since; its place is left alone.
    if (PlayerVehicle::Current() == this) PlayerVehicle::Set(nullptr);
}

namespace {

constexpr float kGravity = 9.81f;
constexpr float kCentreHeight = 1.2f;  // m, the bus's weight above the road
constexpr float kYawInertia = 12.5f;   // m², per kg: a box 12 m by 2.5 m
constexpr float kBumpSpeed = 1;     // m/s lost to one knock: less is a scrape
constexpr float kRubSpeed = 0.2f;   // m/s a step: pressing on against a wall, not knocking

float Toward(float from, float to, float step) { return from < to ? std::min(to, from + step) : std::max(to, from - step); }

}  // namespace

void VehicleController::FixedUpdate() {
    if (!body_) body_ = GetComponent<Rigidbody>();
    Rigidbody* rb = body_.get();
    if (!rb) return;
    const float dt = Time::FixedDeltaTime();
    const bool drive = engineRunning_ && canControl;
    const float target = drive ? std::clamp(steerInput, -1.0f, 1.0f) : 0.0f;
    if (steerAnalog) {
        steer_ = target;
    } else {
        // A key turns the wheel at the driver's pace, and lets it run back to the centre.
        const bool back = target == 0 || (steer_ != 0 && (target > 0) != (steer_ > 0));
        steer_ = Toward(steer_, target, dt / std::max(back ? steerReturnTime : steerTime, 1e-3f));
    }
    if (rb->isKinematic || !rb->isActiveAndEnabled()) {
        speed_ = 0;
        return;
    }
    // A knock may take a few steps (a corner meets first, then the side): its cost is
    // added up while the contact takes more than a rub's worth, and told once it eases.
    const Vector3 knock = rb->contactVelocityChange();
    const float lost = std::sqrt(knock.x * knock.x + knock.z * knock.z);
    if (lost > kRubSpeed) {
        knock_ += lost;
    } else if (knock_ > 0) {
        const float total = std::exchange(knock_, 0.0f);
        if (total >= kBumpSpeed) {
            if (bumpClip && audioType != VehicleAudioType::Off)
                HostRequests::Get().oneShots.Push({bumpClip, std::clamp(total / 8, 0.2f, 1.0f) * AudioListener::volume()});
            onBump.Invoke(total);
        }
    }

    Vector3 fwd = transform().forward();
    fwd.y = 0;
    fwd = fwd.Normalized();
    if (fwd.SqrMagnitude() == 0) return;  // nose straight up or down: nothing to steer
    const Vector3 right{fwd.z, 0, -fwd.x};
    float u = Vector3::Dot(rb->velocity, fwd);  // m/s, negative when backing
    float w = Vector3::Dot(rb->velocity, right);
    speed_ = std::fabs(u) * 3.6f;  // as the last step moved it
    float yaw = rb->angularVelocity.y * kDegToRad;  // rad/s, positive turns right

    auto pedal = [&](float v) { return drive ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float gas = pedal(gasInput), brake = pedal(brakeInput), hand = pedal(handbrakeInput);

    // Full lock for this speed: the walking-pace circle, narrowed so the tyres are never
    // asked for more than the bus may lean on them.
    const float half = wheelbase * 0.5f;
    const float rearRadius = std::sqrt(std::max(minTurnRadius * minTurnRadius - half * half, 1.0f));
    float lock = std::atan(wheelbase / rearRadius);
    const float v2 = u * u;
    if (v2 > 1e-4f) {
        lock = std::min(lock, std::atan(wheelbase * maxLateralAcceleration / v2));
        lock = std::min(lock, std::atan(wheelbase * maxYawRate * kDegToRad / std::fabs(u)));
    }
    const float delta = steer_ * lock;
    steerAngle_ = delta * kRadToDeg;

    // Along the way the bus goes: backing, or about to back when the brake is held at a standstill.
    constexpr float kStanding = 0.3f;  // m/s
    const bool backward = u < -kStanding || (std::fabs(u) <= kStanding && brake > 0 && gas == 0);
    const float dir = backward ? -1.0f : 1.0f;
    const float push = backward ? brake : gas;  // pedal that drives on
    const float hold = backward ? gas : brake;  // pedal that stops
    const float along = u * dir;
    float pull = 0;
    if (push > 0) {
        if (backward) {
            pull = along < reverseTopSpeed / 3.6f ? reverseAcceleration * push : 0;
        } else {
            const float top = topSpeed / 3.6f;
            const float governor = std::clamp((top - along) / 0.1f, 0.0f, 1.0f);
            pull = push * governor * std::min(acceleration, enginePower / std::max(along, 0.1f));
        }
    }
    // Rolling resistance only while the bus rolls and the pedal is off.
    const float stop = hold * brakeDeceleration + hand * handbrakeDeceleration + (push > 0 ? 0 : coastDeceleration);

    // The springs carry the weight forward under braking and back as it pulls away.
    const float accelNow = (pull - (along > 0 ? stop : 0)) * dir;
    const float settled = 0.5f - kCentreHeight * accelNow / (kGravity * wheelbase);
    const float w0 = 2 * std::numbers::pi_v<float> * suspensionHz;
    loadRate_ += (w0 * w0 * (settled - frontLoad_) - 2 * w0 * loadRate_) * dt;
    frontLoad_ = std::clamp(frontLoad_ + loadRate_ * dt, 0.1f, 0.9f);

    // The tyres: each axle's sideways slip taken up to its grip, worked through a few
    // times because the two axles share one body (per kg of bus, in the bus's frame).
    const float axle[2] = {half, -half};
    const float limit[2] = {grip * kGravity * frontLoad_ * dt, grip * kGravity * (1 - frontLoad_) * dt};
    const float sn[2] = {std::sin(delta), 0}, cs[2] = {std::cos(delta), 1};
    float taken[2] = {0, 0};
    for (int it = 0; it < 6; ++it)
        for (int k = 0; k < 2; ++k) {
            // Sideways along the wheel: (-sin, cos) in (forward, right).
            const float slip = -sn[k] * u + cs[k] * (w + yaw * axle[k]);
            const float arm = axle[k] * cs[k];
            const float mass = 1.0f / (1.0f + arm * arm / kYawInertia);
            const float before = taken[k];
            taken[k] = std::clamp(before - slip * mass, -limit[k], limit[k]);
            const float j = taken[k] - before;
            u += -sn[k] * j;
            w += cs[k] * j;
            yaw += arm * j / kYawInertia;
        }

    // Engine and brakes along the bus, the brakes never past a standstill; all
    // within the grip left over, so a full stop keeps the bus straight.
    float v = u * dir;
    const float spare = grip * kGravity;
    if (pull > 0) v += std::min(pull, spare) * dt;
    if (stop > 0 && v > 0) v = std::max(0.0f, v - std::min(stop, spare) * dt);
    u = v * dir;
    if (std::fabs(u) < 1e-3f && push == 0) u = 0;
    if (std::fabs(u) < 0.05f && std::fabs(w) < 0.05f && push == 0) {
        // At rest the tyres hold it where it stands.
        u = w = yaw = 0;
    }
    rb->velocity = fwd * u + right * w + Vector3{0, rb->velocity.y, 0};
    rb->angularVelocity = {0, yaw * kRadToDeg, 0};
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
        v->steerAnalog = true;
    } else {
        v->steerInput = in(Right) - in(Left);
        v->steerAnalog = false;
    }
    // A stick or the tilt goes straight to the wheels, as the on-screen wheel does.
    if (const float analog = AnalogSteer::Value(); analog != 0) {
        v->steerInput = analog;
        v->steerAnalog = true;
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
        yaw_ += DeltaAngle(yaw_, heading) * Follow(dt, followTime);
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
