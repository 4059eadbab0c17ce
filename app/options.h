#pragma once
// The busgame command line.
#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct Options {
    bool help = false;
    bool headless = false;
    std::filesystem::path dataDir;  // resolved: --data-dir, else the user's data folder
    std::string error;              // non-empty when the command line is wrong
};

// `env` looks up an environment variable (empty when unset), so tests can pass their own.
Options ParseOptions(const std::vector<std::string>& args, std::string (*env)(const char*));
std::string DefaultEnv(const char* name);
const char* UsageText();

}  // namespace app
