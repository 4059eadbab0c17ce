// busgame: picks the data folder and a host, then runs the frame loop.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/options.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::Options opt = app::ParseOptions(args, &app::DefaultEnv);
    if (opt.help) {
        std::fputs(app::UsageText(), stdout);
        return 0;
    }
    if (!opt.error.empty()) {
        std::fprintf(stderr, "busgame: %s\n\n%s", opt.error.c_str(), app::UsageText());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(opt.dataDir, ec);
    if (ec) {
        std::fprintf(stderr, "busgame: cannot create data folder %s: %s\n", opt.dataDir.c_str(), ec.message().c_str());
        return 1;
    }

    engine::Debug::SetEcho(true);
    engine::EngineConfig config;
    config.prefs = engine::OpenSqlitePrefsBackend(opt.dataDir);
    engine::Engine eng(std::move(config));
    if (!opt.headless) std::puts("busgame: no window host yet; running headless");
    std::printf("busgame: saved progress in %s\n", opt.dataDir.c_str());

    // No scenes are built yet: run an empty engine for a moment.
    constexpr int kFrames = 120;
    for (int i = 0; i < kFrames; ++i) eng.Tick(1.0 / 60.0);
    eng.Prefs().Flush();
    std::printf("busgame: ran an empty engine for %d frames (%.1f s); the game's scenes come next\n", kFrames,
                engine::Time::RealTime());
    return 0;
}
