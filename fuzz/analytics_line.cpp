// One line of an analytics file, as --analytics-tail reads it back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/analytics.h"
#include "platform/device_clock.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AnalyticsEvent event;
    if (!engine::DecodeAnalyticsLine(std::string_view(reinterpret_cast<const char*>(data), size), event)) return 0;
    // What the tail prints of it.
    engine::DeviceClock::Format(event.wallTime);
    engine::LogQuote(event.name, 200);
    for (const auto& p : event.parameters) engine::LogQuote(p.value, 200);
    return 0;
}
