#pragma once
// The phone's wall clock, as the services read it: fetch times, the remote
// throttle's end, analytics stamps, the app-open ad's age. Per engine: it starts
// at the system clock's time when first read (or where a test sets it), runs with
// the engine's real time, and tests and scenarios can move it on without
// running frames (a phone left alone for hours).
#include <cstdint>
#include <string>

namespace engine {

class DeviceClock {
public:
    // Seconds since 1970-01-01 UTC.
    static double Now();
    // Sets the clock to `unixSeconds` now; it runs on from there.
    static void Set(double unixSeconds);
    // Moves the clock on; negative values are ignored (the clock never goes back).
    static void Advance(double seconds);

    // "2026-12-24T09:00:00.000Z".
    static std::string Format(double unixSeconds);
};

}  // namespace engine
