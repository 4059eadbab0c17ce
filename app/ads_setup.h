#pragma once
// The command line's say over the simulated ad network: the knobs of
// content/ad_network.json (the "headless" section for scenarios, the demo and
// --headless; "window" for a played window), then --sim-config, --sim-seed and
// --ads-debug on top. The consent answer is kept in the data folder, apart from
// saved progress, as a phone keeps it apart from the game's own data.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "app/options.h"

namespace app {

// For the running engine; false with a message on `err` when a file is unreadable or wrong.
bool ApplyAdOptions(const Options& opt, std::string_view section, std::ostream& err);
// Reads the same files without configuring anything: false, with one line on
// `err`, when one of them is bad.
bool CheckAdOptions(const Options& opt, std::string_view section, std::ostream& err);

// The consent answer of the run: kept across the engines of one run (a
// scenario's restart) in `store`, and in the data folder between runs.
void UseConsentStore(const std::shared_ptr<std::string>& store);
void RestoreConsent(const std::filesystem::path& dataDir, std::string& store);
void SaveConsent(const std::filesystem::path& dataDir, const std::string& store);

}  // namespace app
