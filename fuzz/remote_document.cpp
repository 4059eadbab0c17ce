// The remote configuration document, as a server (or a file) hands it over.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/remote_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::ParseRemoteDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
