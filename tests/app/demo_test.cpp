#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/demo.h"
#include "app/scenario.h"
#include "platform/prefs.h"
#include "scenes/content.h"
#include "scenes/scenes.h"

using namespace engine;

// The demo is what `scripts/play` shows a new player: it must pass on a fresh
// store and again on the store its first run left behind.
TEST(Demo, PlaysOnAFreshStoreAndAgainAfterItsFirstRun) {
    scenes::Content content;
    std::string error;
    ASSERT_TRUE(scenes::LoadContent(scenes::DefaultContentDir(), content, error)) << error;
    auto saved = std::make_shared<PrefMap>();
    for (int run = 1; run <= 2; ++run) {
        EngineConfig config;
        config.prefs = MakeMemoryPrefsBackend(saved);
        Engine eng(std::move(config));
        scenes::RegisterGameScenes(content);
        std::istringstream script(app::DemoScript());
        std::ostringstream out, err;
        EXPECT_EQ(app::RunScenario(eng, script, "demo", out, err), 0) << "run " << run << ": " << err.str();
        EXPECT_EQ(eng.Prefs().GetInt("DayLevelsCompleted"), 1) << "run " << run;
    }
}
