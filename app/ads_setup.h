#pragma once
// The command line's say over the simulated ad network: the knobs of
// content/ad_network.json (the "headless" section for scenarios, the demo and
// --headless; "window" for a played window), then --sim-config, --sim-seed and
// --ads-debug on top. The consent answer is kept in the data folder, apart from
// saved progress, as a phone keeps it apart from the game's own data.
#include <filesystem>
#include <iosfwd>
#include <string_view>

#include "app/options.h"

namespace app {

// For the running engine; false with a message on `err` when a file is unreadable or wrong.
bool ApplyAdOptions(const Options& opt, std::string_view section, std::ostream& err);

// The stored consent answer, read at start and written at the end of a run.
void RestoreConsent(const std::filesystem::path& dataDir);
void SaveConsent(const std::filesystem::path& dataDir);

}  // namespace app
