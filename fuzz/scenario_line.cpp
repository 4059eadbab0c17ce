// One line of a scenario as the runner reads it: split into its command and
// arguments, numbers parsed, the line quoted for a failure message.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace app::scenario;
    const std::string_view line = Trim(std::string_view(reinterpret_cast<const char*>(data), size));
    auto [command, args] = SplitWord(line);
    app::DefaultScenarioCommands().Find(command);
    auto [rest, last] = SplitLastWord(args);
    double d = 0;
    int i = 0;
    float f = 0;
    ParseNumber(last, d);
    ParseNumber(last, i);
    ParseNumber(rest, f);
    Quote(line);
    Excerpt(args, 20);
    return 0;
}
