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
// first, then from the root (as the build's include path does).
std::string TargetFolder(const fs::path& root, const fs::path& file, const std::string& inc, fs::path& resolved) {
    for (const fs::path& base : {file.parent_path(), root}) {
        fs::path p = (base / inc).lexically_normal();
        if (!fs::exists(p)) continue;
        fs::path rel = p.lexically_relative(root);
        resolved = rel;
        if (rel.empty() || *rel.begin() == "..") return {};
        return rel.begin()->string();
    }
    // Not found: read the first part of the path as a folder of the root.
    fs::path rel = fs::path(inc).lexically_normal();
    resolved = rel;
    return std::distance(rel.begin(), rel.end()) > 1 ? rel.begin()->string() : std::string{};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: layer_check SOURCE_ROOT\n");
        return 2;
    }
    const fs::path root = fs::weakly_canonical(argv[1]);
    int broken = 0, files = 0;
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
                ++broken;
                std::printf("%s:%d: includes %s: %s\n", file.lexically_relative(root).c_str(), n, resolved.c_str(),
                            why.c_str());
            }
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "layer_check: no source files under %s\n", root.c_str());
        return 2;
    }
    if (broken) std::printf("%d include(s) break the layers\n", broken);
    return broken ? 1 : 0;
}
