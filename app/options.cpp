#include "options.h"

#include <cstdlib>

namespace app {

std::string DefaultEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

const char* UsageText() {
    return "usage: busgame [options]\n"
           "\n"
           "  --help             show this text\n"
           "  --headless         run without a window, printing the game's log\n"
           "  --data-dir DIR     keep saved progress in DIR\n"
           "                     (default: $XDG_DATA_HOME/busgame, else ~/.local/share/busgame)\n";
}

Options ParseOptions(const std::vector<std::string>& args, std::string (*env)(const char*)) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--data-dir") {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                o.error = "--data-dir needs a folder";
                return o;
            }
            o.dataDir = args[++i];
        } else if (a.rfind("--data-dir=", 0) == 0 && a.size() > 11) {
            o.dataDir = a.substr(11);
        } else {
            o.error = "unknown option: " + a;
            return o;
        }
    }
    if (o.dataDir.empty()) {
        // Only an absolute XDG_DATA_HOME counts, as the base directory rules say.
        std::string xdg = env("XDG_DATA_HOME");
        if (!xdg.empty() && xdg.front() == '/') {
            o.dataDir = std::filesystem::path(xdg) / "busgame";
        } else {
            std::string home = env("HOME");
            if (home.empty()) {
                o.error = "cannot find a data folder: set HOME or pass --data-dir";
                return o;
            }
            o.dataDir = std::filesystem::path(home) / ".local" / "share" / "busgame";
        }
    }
    return o;
}

}  // namespace app
