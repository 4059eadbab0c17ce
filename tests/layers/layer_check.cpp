// Reads the #includes of every source file in the layered folders and fails on an
// include that points against the layers of docs/architecture.md, printing
// file:line and the rule it breaks. Usage: layer_check SOURCE_ROOT
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 9> kChecked = {"platform", "gameplay", "menus", "world", "ads",
                                                      "services", "scenes",   "host",  "app"};
constexpr std::array<std::string_view, 5> kGame = {"gameplay", "menus", "world", "ads", "services"};
// The scene flow of menus/, which gameplay may use: the flags object, the switcher
// and the saved-progress keys.
constexpr std::array<std::string_view, 3> kSceneFlow = {"dontDestryOnLoad.h", "sceneSwitchManager.h",
                                                        "SavedProgress.h"};

template <size_t N>
bool In(const std::array<std::string_view, N>& set, std::string_view s) {
    return std::find(set.begin(), set.end(), s) != set.end();
}

// Why `from` may not include `file` in folder `to`; empty when it may.
std::string Broken(std::string_view from, std::string_view to, const fs::path& file) {
    if (from == to) return {};
    const bool game = In(kGame, from), toGame = In(kGame, to);
    if (from == "platform" && (toGame || to == "scenes" || to == "host" || to == "app"))
        return "platform knows nothing of the game: it includes no game folder, scenes/, host/ or app/";
    if ((from == "menus" || from == "ads" || from == "services") && to == "gameplay")
        return "menus, ads and services never include gameplay";
    if (from == "gameplay" && to == "menus" && !In(kSceneFlow, file.filename().string()))
        return "gameplay includes only the scene-flow headers of menus (dontDestryOnLoad.h, "
               "sceneSwitchManager.h, SavedProgress.h)";
    if (game && (to == "host" || to == "app")) return "no game folder includes host/ or app/";
    if (game && to == "scenes") return "game folders are assembled by scenes/, never the other way";
    if (from == "scenes" && (to == "host" || to == "app")) return "scenes never include host/ or app/";
    if (from == "host" && to == "app") return "host never includes app/";
    return {};
}

// The folder under `root` that a quoted include names: beside the including file
// first, then from the root (as the build's include path does). A file that does
// not exist yet is placed by its spelling.
std::string TargetFolder(const fs::path& root, const fs::path& file, const std::string& inc, fs::path& resolved) {
    const fs::path beside = (file.parent_path() / inc).lexically_normal();
    const fs::path fromRoot = (root / inc).lexically_normal();
    fs::path p = fs::exists(beside)     ? beside
                 : fs::exists(fromRoot) ? fromRoot
                 : inc.starts_with(".") ? beside
                                        : fromRoot;
    resolved = p.lexically_relative(root);
    if (resolved.empty() || *resolved.begin() == ".." || std::distance(resolved.begin(), resolved.end()) < 2) return {};
    return resolved.begin()->string();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layer_check SOURCE_ROOT\n");
        return 2;
    }
    const fs::path root = fs::weakly_canonical(argv[1]);
    std::vector<std::string> found;
    int files = 0;
    for (std::string_view folder : kChecked) {
        const fs::path dir = root / folder;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            const fs::path& file = entry.path();
            const std::string ext = file.extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".hpp" && ext != ".cpp" && ext != ".cc")) continue;
            ++files;
            std::ifstream in(file);
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                size_t i = line.find_first_not_of(" \t");
                if (i == std::string::npos || line[i] != '#') continue;
                i = line.find_first_not_of(" \t", i + 1);
                if (i == std::string::npos || line.compare(i, 7, "include") != 0) continue;
                const size_t open = line.find('"', i + 7);
                const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
                if (close == std::string::npos) continue;  // <system> headers
                fs::path resolved;
                const std::string to = TargetFolder(root, file, line.substr(open + 1, close - open - 1), resolved);
                const std::string why = Broken(folder, to, resolved);
                if (why.empty()) continue;
                found.push_back(file.lexically_relative(root).string() + ":" + std::to_string(n) + ": includes " +
                                resolved.string() + ": " + why);
            }
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "layer_check: no source files under %s\n", root.c_str());
        return 2;
    }
    // Sorted, so the report reads the same whatever order the folders are walked in.
    std::sort(found.begin(), found.end());
    for (const std::string& f : found) std::printf("%s\n", f.c_str());
    if (!found.empty()) std::printf("%zu include(s) break the layers\n", found.size());
    return found.empty() ? 0 : 1;
}
