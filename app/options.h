#pragma once
// The busgame command line.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool headless = false;
    bool window = false;       // --window: a window even for a scenario, or fail
    std::filesystem::path screenshotDir;  // --screenshot-dir: where a scenario's screenshots go
    float worldScale = 0;      // --world-scale K: the world at K of the window's resolution; 0: from the frame time
    bool quiet = false;        // keep the game's log off the terminal
    bool memoryStore = false;  // saved progress in memory only: every run starts fresh
    std::filesystem::path dataDir;     // resolved: --data-dir, else the user's data folder
    std::filesystem::path contentDir;  // resolved: --content-dir, else beside the executable
    std::filesystem::path script;      // --script: run this scenario instead of the game
    bool list = false;                 // --list: print scene trees instead of running
    std::optional<int> listScene;      // one build index, or every registered scene
    std::string remoteConfig;          // --remote-config: the remote switches' document, a path or an http(s) address
    bool offline = false;              // --offline: the device reports no network
    bool analyticsTail = false;        // --analytics-tail: print the recorded analytics events and exit
    std::filesystem::path simConfig;   // --sim-config: knobs of the simulated ad network
    std::optional<int> simSeed;        // --sim-seed
    bool adsDebug = false;             // --ads-debug: the advertising status lines
    bool autoplay = false;             // --autoplay: the autopilot plays the campaign
    int firstLevel = 1, lastLevel = 40;  // --levels A-B: the autopilot's levels, 1 to 40
    bool rookie = false;                 // --driver rookie: the autopilot drives as a new player
    std::optional<uint32_t> seed;      // --seed N: the random numbers of the run
    std::string error;                 // non-empty when the command line is wrong
};

// `env` looks up an environment variable (empty when unset), so tests can pass their own.
Options ParseOptions(const std::vector<std::string>& args, std::string (*env)(const char*));
std::string DefaultEnv(const char* name);
const char* UsageText();

// The seed of the run's random numbers: --seed when given; else fixed for the
// tools (scenarios, the autopilot, listings), so their runs repeat; else drawn
// from `clockTicks`, so each launch of the game plays differently.
constexpr uint32_t kFixedSeed = 20261223u;
uint32_t RunSeed(const Options& options, uint64_t clockTicks);

}  // namespace app
