#pragma once
// The command line's say over the simulated services: where the remote switches
// come from, whether the phone has a network, where analytics are written.
#include <filesystem>
#include <iosfwd>

#include "app/options.h"

namespace app {

// For the running engine. `playing` is the game itself (the shipped remote
// document unless --remote-config names another); a scenario starts on an empty
// remote template unless --remote-config names one.
void ApplyServiceOptions(const Options& opt, bool playing);

// Prints the analytics events recorded under `dataDir`, oldest first, one a line;
// 0, or 1 when there are none to read.
int PrintAnalyticsTail(const std::filesystem::path& dataDir, std::ostream& out, std::ostream& err);

}  // namespace app
