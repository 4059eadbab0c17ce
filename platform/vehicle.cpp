#include "vehicle.h"

#include "engine.h"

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

void FollowCamera::LateUpdate() {
    VehicleController* v = target.get();
    if (!v) return;
    Transform& t = v->transform();
    Vector3 back = t.forward() * -distance;
    transform().SetPosition(t.position() + back + Vector3{0, height, 0});
    transform().SetRotation(t.rotation());
}

}  // namespace engine
