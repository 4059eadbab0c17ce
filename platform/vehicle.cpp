#include "vehicle.h"

#include <algorithm>
#include <cmath>

#include "engine.h"
#include "physics.h"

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
    if (const float analog = AnalogSteer::Value(); analog != 0) v->steerInput = analog;
}

void FollowCamera::LateUpdate() {
    VehicleController* v = target.get();
    if (!v) return;
    Transform& t = v->transform();
    Vector3 back = t.forward() * -distance;
    transform().SetPosition(t.position() + back + Vector3{0, height, 0});
    transform().SetRotation(pitch != 0 ? (t.rotation() * Quaternion::Euler(pitch, 0, 0)).Normalized() : t.rotation());
}

}  // namespace engine
