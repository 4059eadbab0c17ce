// Random play through the real scenes on a real store: a button the player
// can see is pressed every few frames, whatever it is. Under the sanitizers
// this finds what no scripted path does. The suite plays a short stretch;
// scripts/soak plays a long one (BUSGAME_SOAK_FRAMES).
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "tests/platform/prefs_test_support.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

long FramesToPlay() {
    const char* v = std::getenv("BUSGAME_SOAK_FRAMES");
    return v ? std::max(1L, std::atol(v)) : 20000;
}

void ShownButtons(Transform* t, std::vector<Button*>& out) {
    GameObject* g = t->gameObject();
    if (!g->activeInHierarchy()) return;
    if (auto* b = g->GetComponent<Button>(); b && b->interactable) out.push_back(b);
    for (int i = 0; i < t->childCount(); ++i) ShownButtons(t->GetChild(i), out);
}

TEST(PlaySoak, RandomPressesThroughTheRealScenesKeepTheStoreWhole) {
    std::string tmpl = (fs::temp_directory_path() / "soak-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    const uint64_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 rng(seed);

    {
        EngineConfig config;
        config.prefs = OpenSqlitePrefsBackend(dir);
        testing_support::Harness h(std::move(config));
        testing_support::RegisterGameScenes();
        SceneManager::LoadScene(0);
        std::vector<Button*> shown;
        const long frames = FramesToPlay();
        for (long f = 0; f < frames; ++f) {
            h.Frame();
            if (f % 15 != 0) continue;
            shown.clear();
            for (GameObject* root : h.engine().Roots()) ShownButtons(&root->transform(), shown);
            if (!shown.empty()) shown[std::uniform_int_distribution<size_t>(0, shown.size() - 1)(rng)]->Press();
            // No purchase may take the balance below zero.
            ASSERT_GE(h.engine().Prefs().GetInt("TotalCash"), 0) << "frame " << f;
        }
        // Everything played so far is on disk, read by a second opener while
        // the game still runs (closing the scenes writes a few keys more).
        h.engine().Prefs().Flush();
        const PrefMap& played = h.engine().Prefs().All();
        const PrefMap durable = OpenSqlitePrefsBackend(dir)->Load();
        EXPECT_EQ((std::map<std::string, PrefValue>{durable.begin(), durable.end()}),
                  (std::map<std::string, PrefValue>{played.begin(), played.end()}));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
