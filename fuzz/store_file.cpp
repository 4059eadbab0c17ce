// A store file as the game finds it at start: opened, read, written once and
// closed, the way the game opens it (damage moved aside, the rest kept).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/log.h"
#include "platform/prefs.h"

namespace {
namespace fs = std::filesystem;
fs::path g_dir;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetEcho(false);
    std::string tmpl = (fs::temp_directory_path() / "fuzz-store-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) return 1;
    g_dir = tmpl;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (g_dir.empty()) return 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(g_dir, ec)) fs::remove_all(e.path(), ec);
    {
        std::ofstream out(g_dir / "prefs.sqlite", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    engine::SqliteStoreTimings timings;
    timings.startWait = std::chrono::milliseconds(0);
    {
        engine::PrefsStore store(engine::OpenSqlitePrefsBackend(g_dir, timings));
        int64_t sum = 0;
        for (const auto& [key, value] : store.All()) sum += static_cast<int64_t>(key.size()) + value.i;
        store.SetInt("TotalCash", static_cast<int32_t>(sum & 0xffff));
        store.EndFrame(1);
        store.Flush();
    }
    engine::Debug::Clear();
    return 0;
}
