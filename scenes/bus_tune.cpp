#include "scenes/bus_tune.h"

#include <algorithm>

namespace scenes {

void TuneBus(engine::VehicleController& vc, const BusData& bus) {
    auto bar = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    vc.topSpeed = 60 + 30 * bar(bus.speed);
    vc.acceleration = 2.2f + 0.3f * bar(bus.acceleration);  // the pull from a standstill
    vc.enginePower = 25 + 14 * bar(bus.power);              // the pull at speed: enough for the top speed
    vc.brakeDeceleration = 2.6f + 0.8f * bar(bus.braking);
    vc.maxLateralAcceleration = 3 + 2 * bar(bus.handling);
    vc.steerTime = 0.9f - 0.2f * bar(bus.handling);
    vc.minTurnRadius = 11.4f - 0.6f * bar(bus.handling);
}

}  // namespace scenes
