#pragma once
// What the garage's stat bars (content/buses.json, 0..1 each) make of a bus on the
// road: the scene builder tunes each bus's controller with it, so the bars are what
// the bus does. Every bus stays a playable 12 m city bus: 0 to 50 km/h in 6 to 8 s,
// a top speed of 60 to 90 km/h, a stop from 50 km/h in about 3 s, a circle of about
// 11 m at full lock.
#include "platform/vehicle.h"
#include "scenes/content.h"

namespace scenes {

void TuneBus(engine::VehicleController& vc, const BusData& bus);

}  // namespace scenes
