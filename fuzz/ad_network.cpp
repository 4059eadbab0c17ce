// The ad network's knobs: content/ad_network.json and --sim-config files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ad_network.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both outputs are new for each input, so nothing parsed from one input carries over in them
    // to the next.
    engine::ads::AdNetworkConfig config;
    std::string error;
    engine::ads::ParseAdNetworkConfig(std::string_view(reinterpret_cast<const char*>(data), size), config, error);
    return 0;
}
