#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/demo.h"
#include "app/options.h"
#include "app/scenario.h"
#include "platform/prefs.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "tests/support/scenario_ads.h"

using namespace engine;

using testing_support::ScenarioAdKnobs;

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
        ScenarioAdKnobs();
        std::istringstream script(app::DemoScript());
        std::ostringstream out, err;
        EXPECT_EQ(app::RunScenario(eng, script, "demo", out, err), 0) << "run " << run << ": " << err.str();
        EXPECT_EQ(eng.Prefs().GetInt("DayLevelsCompleted"), 1) << "run " << run;
    }
}

namespace {
// A store that can be read only at its Nth try, or never (0).
struct LateStore final : PrefsBackend {
    explicit LateStore(int readsAt) : readsAt(readsAt) {}
    int readsAt, tries = 0;
    bool taken = false;
    PrefMap Load() override { return {}; }
    void Commit(PrefBatch) override {}
    void Flush() override {}
    uint64_t CommittedFrame() const override { return 0; }
    bool TakeLateLoad(PrefMap& loaded) override {
        if (taken || readsAt == 0 || ++tries < readsAt) return false;
        loaded = {{"FirstTime", PrefValue::Int(1)}};
        taken = true;
        return true;
    }
    bool Unread() const override { return !taken; }
};
}  // namespace

// Headless, the demo is made from the progress, so it waits for a store that
// cannot be read yet, and gives up rather than play a first run over it.
TEST(Demo, WaitsForSavedProgressThatCannotBeReadYet) {
    PrefsStore late(std::make_unique<LateStore>(3));
    EXPECT_TRUE(app::AwaitSavedProgress(late, std::chrono::seconds(10)));
    EXPECT_EQ(late.GetInt("FirstTime"), 1);

    PrefsStore never(std::make_unique<LateStore>(0));
    EXPECT_FALSE(app::AwaitSavedProgress(never, std::chrono::milliseconds(60)));
    EXPECT_TRUE(never.Unread());
}
