/*
 * Reads the bus's speed each frame, rounds it to a whole number and rewrites the text only if that
 * number differs from the last one written.
 */
#include "gameplay/Speedometer.h"

#include <charconv>
#include <cmath>

#include "platform/vehicle.h"

using namespace engine;

void Speedometer::Update() {
    VehicleController* v = PlayerVehicle::Current();
    const float kmh = v ? std::fabs(v->speed()) : 0.0f;
    // Reversing counts as positive, 59.6 shows as 60, and a speed that is not finite shows as 0.
    // The cap comes before the rounding, so the figure never exceeds three digits.
    const int whole = std::isfinite(kmh) ? static_cast<int>(std::lround(std::min(kmh, 999.0f))) : 0;
    Text* t = reading.get();
    if (!t || whole == shown_) return;
    shown_ = whole;
    // In place: no allocation once the text has grown to three digits.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    t->text.assign(digits, static_cast<size_t>(end - digits));
}
