// busgame: picks the data folder and a host (a window when a display is there,
// else headless), then runs the frame loop; or, as a QA tool, runs a scenario on
// the game's scenes, in a window or headless, or lists them.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/autopilot.h"
#include "app/demo.h"
#include "app/options.h"
#include "app/scenario.h"
#include "app/scene_list.h"
#include "app/ads_setup.h"
#include "app/services_setup.h"
#include "host/window_host.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/present.h"
#include "platform/random.h"
#include "platform/stop_signal.h"
#include "scenes/content.h"
#include "scenes/scenes.h"

namespace {

// How long the headless demo waits for saved progress another program holds.
constexpr std::chrono::seconds kDemoStoreWait{60};

bool MakeDataDir(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "busgame: cannot create data folder %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

std::unique_ptr<engine::PrefsBackend> OpenStore(const app::Options& opt) {
    if (opt.memoryStore) return engine::MakeMemoryPrefsBackend();
    return engine::OpenSqlitePrefsBackend(opt.dataDir);
}

// Seeds the engine that has just started, and says so in its log.
void Seed(uint32_t seed) {
    engine::Random::InitState(seed);
    engine::Debug::Log("Random seed " + std::to_string(seed));
}

uint32_t LaunchSeed(const app::Options& opt) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return app::RunSeed(opt, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

host::WindowOptions WindowOptionsFor(const app::Options& opt, bool scripted) {
    host::WindowOptions w;
    w.screenshotDir = opt.screenshotDir;
    // A scenario runs at its own fixed step: no need to wait for the screen,
    w.vsync = !scripted;
    // and its screenshots must not depend on how busy the machine is: the world at
    // full resolution (or the scale asked for), never scaled down for slow frames.
    w.worldScale = opt.worldScale > 0 ? opt.worldScale : scripted ? 1 : 0;
    return w;
}

// Headless frames still drain what the game asks of the device.
app::ScenarioHost Headless(engine::NullHost& null) {
    app::ScenarioHost h;
    h.frame = [&null](double step) {
        engine::Engine::Current()->Tick(step);
        null.Frame();
    };
    return h;
}

app::ScenarioHost Windowed(host::WindowHost& w) {
    app::ScenarioHost h;
    h.frame = [&w](double step) { w.Frame(*engine::Engine::Current(), step); };
    h.screenshot = [&w](const std::string& name) { return w.Screenshot(name); };
    return h;
}

int RunTool(const app::Options& opt) {
    scenes::Content content;
    std::string error;
    if (!scenes::LoadContent(opt.contentDir, content, error)) {
        std::fprintf(stderr, "busgame: %s\n", error.c_str());
        return 2;  // bad content: refused before any scene is built
    }
    const uint32_t seed = LaunchSeed(opt);
    // Each engine the run starts (again after a scenario's restart) gets the seed
    // and the command line's say over the services.
    auto registerScenes = [&content, &opt, seed] {
        scenes::RegisterGameScenes(content);
        Seed(seed);
        app::ApplyServiceOptions(opt, false);
    };
    if (opt.list)
        return app::ListScenes(opt.listScene, [&content] { scenes::RegisterGameScenes(content); }, std::cout, std::cerr);
    // The ad network too; its consent answer outlives each engine of the run.
    auto consent = std::make_shared<std::string>();
    auto setUp = [&, consent] {
        registerScenes();
        app::ApplyAdOptions(opt, "headless", std::cerr);
        app::UseConsentStore(consent);
    };

    // A bad knobs file is refused before anything runs, like bad content.
    if (!app::CheckAdOptions(opt, "headless", std::cerr)) return 2;
    if (!opt.memoryStore && !MakeDataDir(opt.dataDir)) return 1;
    engine::EngineConfig config;
    config.prefs = OpenStore(opt);
    if (opt.autoplay) {
        app::AutopilotSummary summary;
        return app::RunCampaign(app::ScenarioGame{std::move(config), setUp}, {opt.firstLevel, opt.lastLevel},
                                summary, std::cout, std::cerr,
                                opt.rookie ? app::AutopilotDriving::Rookie : app::AutopilotDriving::Regular);
    }
    if (opt.window) {
        std::string why;
        auto window = host::WindowHost::Open(WindowOptionsFor(opt, true), why);
        if (!window) {
            std::fprintf(stderr, "busgame: cannot open a window: %s\n", why.c_str());
            return 1;
        }
        return app::RunScenarioFile(opt.script, std::move(config), setUp, std::cout, std::cerr,
                                    Windowed(*window));
    }
    engine::NullHost null;
    return app::RunScenarioFile(opt.script, std::move(config), setUp, std::cout, std::cerr, Headless(null));
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts: every mode stops the same way on Ctrl+C.
    engine::StopSignal::Install();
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
    engine::Debug::SetEcho(!opt.quiet);
    if (opt.analyticsTail) return app::PrintAnalyticsTail(opt.dataDir, std::cout, std::cerr);
    if (opt.list || opt.autoplay || !opt.script.empty()) return RunTool(opt);

    if (!opt.memoryStore && !MakeDataDir(opt.dataDir)) return 1;
    scenes::Content content;
    std::string error;
    if (!scenes::LoadContent(opt.contentDir, content, error)) {
        std::fprintf(stderr, "busgame: %s\n", error.c_str());
        return 2;  // bad content: refused before any scene is built
    }

    // A window when there is a display, unless told to stay headless.
    std::unique_ptr<host::WindowHost> window;
    if (!opt.headless) {
        std::string why;
        window = host::WindowHost::Open(WindowOptionsFor(opt, false), why);
        if (!window && opt.window) {
            std::fprintf(stderr, "busgame: cannot open a window: %s\n", why.c_str());
            return 1;
        }
        if (!window) std::printf("busgame: %s; running headless\n", why.c_str());
    }
    engine::EngineConfig config;
    config.prefs = OpenStore(opt);
    if (opt.memoryStore)
        std::puts("busgame: saved progress in memory only");
    else
        std::printf("busgame: saved progress in %s\n", opt.dataDir.c_str());

    engine::Engine eng(std::move(config));
    scenes::RegisterGameScenes(content);
    Seed(LaunchSeed(opt));
    app::ApplyServiceOptions(opt, true);
    // A player's window keeps an advert up until it is closed; headless, adverts
    // close themselves so the demo runs on.
    if (!app::ApplyAdOptions(opt, window ? "window" : "headless", std::cerr)) return 2;
    auto consent = std::make_shared<std::string>();
    if (!opt.memoryStore) app::RestoreConsent(opt.dataDir, *consent);
    app::UseConsentStore(consent);
    int status = 0;
    if (window) {
        // The game itself, played by hand: the launch scene first, as on a phone.
        engine::SceneManager::LoadScene(0);
        window->Run(eng);
        window.reset();
    } else {
        // No window: play the built-in demo on the player's own progress.
        if (!app::AwaitSavedProgress(eng.Prefs(), kDemoStoreWait)) {
            std::fprintf(stderr, "busgame: the saved progress could not be read within %lld s; nothing was written\n",
                         static_cast<long long>(kDemoStoreWait.count()));
            return 1;
        }
        engine::NullHost null;
        std::istringstream demo(app::DemoScript());
        status = app::RunScenario(eng, demo, "demo", std::cout, std::cerr, Headless(null));
    }
    if (!opt.memoryStore) app::SaveConsent(opt.dataDir, *consent);
    eng.Prefs().Flush();
    return status;
}
