/*
 * Wall time here is a stored base plus the engine's real time. The system clock is read once per
 * engine, on first use, so later changes to it do not show; setting or advancing the clock moves
 * only the base.
 */
#include "device_clock.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine.h"
#include "per_engine.h"
#include "time.h"

namespace engine {

namespace {

struct ClockState {
    bool started = false;
    double base = 0;  // wall time at real time 0 of this engine, plus every advance
};

ClockState& Clock() {
    ClockState& c = PerEngine<ClockState>();
    if (!c.started) {
        c.started = true;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        // With the system at 1000 and real time at 5 the base is 995, so Now() starts at 1000.
        c.base = std::chrono::duration<double>(now).count() - Time::RealTime();
    }
    return c;
}

}  // namespace

double DeviceClock::Now() { return Clock().base + Time::RealTime(); }

void DeviceClock::Set(double unixSeconds) { Clock().base = unixSeconds - Time::RealTime(); }

void DeviceClock::Advance(double seconds) {
    if (seconds > 0) Clock().base += seconds;
}

std::string DeviceClock::Format(double unixSeconds) {
    // Years 0 to 9999 only: a time read from a hand-edited file may be anything.
    constexpr double kFirst = -62167219200.0, kPastLast = 253402300800.0;
    // Written as a negated range so that NaN, which fails both comparisons, gives "?" too.
    if (!(unixSeconds >= kFirst && unixSeconds < kPastLast)) return "?";
    double whole = std::floor(unixSeconds);
    int ms = static_cast<int>(std::lround((unixSeconds - whole) * 1000));
    // Rounding can reach a full second: 9.9996 gives 9 and 1000 ms, carried to 10.000.
    if (ms == 1000) {
        whole += 1;
        ms = 0;
    }
    const auto t = static_cast<std::time_t>(whole);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return "?";
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

}  // namespace engine
