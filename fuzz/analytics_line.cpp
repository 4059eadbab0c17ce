// One line of an analytics file, as --analytics-tail reads it back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/analytics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::AnalyticsEvent event;
    engine::DecodeAnalyticsLine(std::string_view(reinterpret_cast<const char*>(data), size), event);
    return 0;
}
