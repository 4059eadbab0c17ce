/*
 * Turns the command line's ad options into one network configuration and keeps the consent answer
 * in a small text file between runs. ReadAdOptions fills a configuration from the defaults file
 * and then from the optional override file; CheckAdOptions stops there, while ApplyAdOptions adds
 * the seed and the status log and hands the result to the ad network. The consent functions work
 * on a string the caller owns and move it to and from the data folder.
 */
#include "app/ads_setup.h"

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ad_network.h"

namespace app {

namespace sdk = engine::ads;

namespace {

// On failure `out` keeps its old contents; a file that exists but is empty succeeds with an empty
// string.
bool ReadText(const std::filesystem::path& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::filesystem::path ConsentFile(const std::filesystem::path& dataDir) { return dataDir / "consent.txt"; }

}  // namespace

namespace {

bool ReadAdOptions(const Options& opt, std::string_view section, std::ostream& err, sdk::AdNetworkConfig& config) {
    std::string text, error;
    const std::filesystem::path defaults = opt.contentDir / "ad_network.json";
    // A missing defaults file is no error and leaves the configuration as constructed, whereas an
    // override file that was named must be readable.
    if (ReadText(defaults, text)) {
        // With exceptions turned off, malformed JSON comes back as a discarded value, which the
        // next line tests.
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object() || !j.contains(section)) {
            err << "busgame: " << defaults.string() << ": no \"" << section << "\" section\n";
            return false;
        }
        if (!sdk::ParseAdNetworkConfig(j[std::string(section)].dump(), config, error)) {
            err << "busgame: " << defaults.string() << ": " << error << '\n';
            return false;
        }
    }
    if (!opt.simConfig.empty()) {
        if (!ReadText(opt.simConfig, text)) {
            err << "busgame: cannot read " << opt.simConfig.string() << '\n';
            return false;
        }
        if (!sdk::ParseAdNetworkConfig(text, config, error)) {
            err << "busgame: " << opt.simConfig.string() << ": " << error << '\n';
            return false;
        }
    }
    return true;
}

}  // namespace

bool CheckAdOptions(const Options& opt, std::string_view section, std::ostream& err) {
    sdk::AdNetworkConfig config;
    return ReadAdOptions(opt, section, err, config);
}

bool ApplyAdOptions(const Options& opt, std::string_view section, std::ostream& err) {
    sdk::AdNetworkConfig config;
    if (!ReadAdOptions(opt, section, err, config)) return false;
    // Set after both files, so a seed on the command line wins. The cast keeps the low 32 bits:
    // 4294967297 becomes 1.
    if (opt.simSeed) config.seed = static_cast<uint32_t>(*opt.simSeed);
    config.statusLog = opt.adsDebug;
    sdk::AdNetwork::Configure(config);
    return true;
}

void UseConsentStore(const std::shared_ptr<std::string>& store) { sdk::Consent::UseStore(store); }

void RestoreConsent(const std::filesystem::path& dataDir, std::string& store) {
    std::string text;
    // Without a folder or a file the caller's store stays as it was. Otherwise the line end that
    // SaveConsent adds is stripped, so the answer comes back as it was saved.
    if (dataDir.empty() || !ReadText(ConsentFile(dataDir), text)) return;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    store = text;
}

void SaveConsent(const std::filesystem::path& dataDir, const std::string& store) {
    if (dataDir.empty()) return;
    std::ofstream out(ConsentFile(dataDir), std::ios::binary | std::ios::trunc);
    out << store << '\n';
}

}  // namespace app
