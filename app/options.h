#pragma once
// The busgame command line.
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
    bool quiet = false;        // keep the game's log off the terminal
    bool memoryStore = false;  // saved progress in memory only: every run starts fresh
    std::filesystem::path dataDir;     // resolved: --data-dir, else the user's data folder
    std::filesystem::path contentDir;  // resolved: --content-dir, else beside the executable
    std::filesystem::path script;      // --script: run this scenario instead of the game
    bool list = false;                 // --list: print scene trees instead of running
    std::optional<int> listScene;      // one build index, or every registered scene
    std::string error;                 // non-empty when the command line is wrong
};

// `env` looks up an environment variable (empty when unset), so tests can pass their own.
Options ParseOptions(const std::vector<std::string>& args, std::string (*env)(const char*));
std::string DefaultEnv(const char* name);
const char* UsageText();

}  // namespace app
