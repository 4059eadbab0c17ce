// Each content file through the content check: the first byte picks the file,
// the rest replaces it in a copy of the shipped content.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "scenes/content.h"

namespace {

namespace fs = std::filesystem;

// The order is part of the input format: the first byte modulo 12 is the index, so 14 picks
// buses.json. Reordering or adding names points saved inputs at other files.
constexpr const char* kFiles[] = {"levels.json",    "weathers.json",  "buses.json",      "music.json",
                                  "city.json",      "links.json",     "menus.json",      "ui/launch.json",
                                  "ui/menu.json",   "ui/gameplay.json", "ads.json",      "looks.json"};
constexpr size_t kCount = sizeof kFiles / sizeof kFiles[0];

fs::path g_dir;
std::string g_original[kCount];

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& p, const char* data, size_t size) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetEcho(false);
    // mkdtemp fills in the six X's in place, hence a writable string.
    std::string tmpl = (fs::temp_directory_path() / "fuzz-content-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    g_dir = tmpl;
    fs::copy(scenes::DefaultContentDir(), g_dir, fs::copy_options::recursive);
    // Taken before any input runs, so these are the shipped bytes that each run puts back.
    for (size_t i = 0; i < kCount; ++i) g_original[i] = Read(g_dir / kFiles[i]);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty g_dir would turn the path below into one relative to the working directory.
    if (size == 0 || g_dir.empty()) return 0;
    const size_t file = data[0] % kCount;
    // A one-byte input leaves nothing after the selector and empties the chosen file.
    Write(g_dir / kFiles[file], reinterpret_cast<const char*>(data + 1), size - 1);
    scenes::Content content;
    std::string error;
    scenes::LoadContent(g_dir, content, error);
    // Without this, changes would pile up across inputs and a finding would no longer replay from
    // its own bytes.
    Write(g_dir / kFiles[file], g_original[file].data(), g_original[file].size());
    return 0;
}
