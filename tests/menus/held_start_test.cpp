// Saved progress that another program holds through the whole start, through
// the real launch and menu scenes: the splash waits and says so, and the menu
// opens on the player's own progress, never on a first run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenes/scenes.h"
#include "tests/platform/prefs_obstacles.h"
#include "tests/platform/prefs_test_support.h"
#include "tests/support/game_scenes.h"
#include "tests/support/harness.h"

namespace {

using namespace engine;
using prefs_test::TempDir;
namespace fs = std::filesystem;

// The fixture seeds a finished player's store in the constructor, and StartHeld then locks the
// file and starts the game on it. The seeding store is a local, so it is destroyed before the lock
// is taken.
class HeldStart : public ::testing::Test {
protected:
    HeldStart() {
        // A player well past the first run.
        PrefsStore seed(OpenSqlitePrefsBackend(dir_.path()));
        seed.SetInt("FirstTime", 1);
        seed.SetInt("ProfileDone", 1);
        seed.SetInt("start", 1);
        // Nonzero on purpose: an absent number reads 0, so a menu opened on an empty store could
        // not show 7777.
        seed.SetInt("TotalCash", 7777);
        seed.SetString("ProfileName", "Ada");
        seed.SetInt("DayLevelsCompleted", 3);
    }

    fs::path File() const { return dir_ / "prefs.sqlite"; }

    // Starts the game on the held store and plays well past the splash's time.
    void StartHeld() {
        // Read before the lock and before the game starts, so the later comparisons are against
        // bytes neither has touched.
        before_ = prefs_test::ReadFile(File());
        locked_.emplace(File());
        ASSERT_TRUE(locked_->Holding());
        // Cleared before the engine exists, so LinesWith counts the log lines of this start alone.
        Debug::Clear();
        SqliteStoreTimings t;
        t.startWait = std::chrono::milliseconds(0);
        t.retryEvery = std::chrono::milliseconds(20);
        EngineConfig config;
        config.prefs = OpenSqlitePrefsBackend(dir_.path(), t);
        // Built only now, with the file already held. It is optional so that a test can end the
        // game midway with reset().
        h_.emplace(std::move(config));
        testing_support::RegisterGameScenes();
        SceneManager::LoadScene(scenes::kLaunchScene);
        h_->Run(8.0);
    }

    // Frames with real time between them, for the store's retries off the main thread.
    bool PlayUntil(const std::function<bool()>& done) {
        // A deadline in real time, so a store that never opens fails the test instead of hanging
        // it. Retries every 20 ms fit about a thousand times into these 20 seconds.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > giveUp) return false;
            h_->Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static bool Shown(const std::string& path) {
        // A missing object counts as not shown and is no failure, because PlayUntil asks for the
        // menu while the launch scene is still up.
        GameObject* g = GameObject::FindByPath(path);
        return g && g->activeInHierarchy();
    }
    static std::string TextAt(const std::string& path) {
        GameObject* g = GameObject::FindByPath(path);
        Text* t = g ? g->GetComponent<Text>() : nullptr;
        return t ? t->text : "(no text at " + path + ")";
    }
    static int ActiveScene() { return SceneManager::GetActiveScene().buildIndex; }
    static size_t LinesWith(std::string_view part) {
        size_t n = 0;
        // Counts log entries and not occurrences: an entry holding the part twice adds one.
        for (const LogEntry& e : Debug::Entries()) n += e.text.find(part) != std::string::npos;
        return n;
    }

    void ExpectHeld() {
        EXPECT_EQ(ActiveScene(), scenes::kLaunchScene);
        EXPECT_TRUE(Shown("Splash/WaitingForProgress"));
        EXPECT_EQ(TextAt("Splash/WaitingForProgress"), "Waiting for saved progress...");
        EXPECT_EQ(GameObject::FindByPath("Menu"), nullptr) << "no first-run page, no menu";
        EXPECT_EQ(LinesWith("the start waits for it"), 1u) << "said once why";
        EXPECT_EQ(prefs_test::ReadFile(File()), before_) << "nothing written over the file";
    }

    // Members are destroyed in reverse order: the game ends first, then the lock goes, then the
    // directory.
    TempDir dir_;
    std::string before_;
    std::optional<prefs_obstacles::LockedByAnotherProcess> locked_;
    std::optional<testing_support::Harness> h_;
};

TEST_F(HeldStart, TheSplashWaitsForTheStoreThenTheMenuOpensOnThePlayersProgress) {
    StartHeld();
    ExpectHeld();

    locked_->Release();
    ASSERT_TRUE(PlayUntil([] { return Shown("Menu/MainMenu"); }));
    // One more second, so that a first-run page opening late over the menu would be caught below.
    h_->Run(1.0);
    EXPECT_FALSE(Shown("Menu/AvatarScreen"));
    EXPECT_FALSE(Shown("Menu/ProfilePages"));
    EXPECT_EQ(TextAt("Menu/MainMenu/Coins"), "7777");
    EXPECT_EQ(TextAt("Menu/MainMenu/ProfileCard/Name"), "Ada");
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 7777);

    // Played on from there, and saved.
    PlayerPrefs::SetInt("TotalCash", 7800);
    h_->Frame();
    // The game must be gone before the store is opened again, so the values below come from the
    // file and not from the running game.
    h_.reset();
    PrefsStore reopened(OpenSqlitePrefsBackend(dir_.path()));
    EXPECT_EQ(reopened.GetInt("TotalCash"), 7800);
    EXPECT_EQ(reopened.GetString("ProfileName"), "Ada");
    EXPECT_EQ(reopened.GetInt("DayLevelsCompleted"), 3);
}

TEST_F(HeldStart, ClosingWhileHeldLosesAndOverwritesNothing) {
    StartHeld();
    ExpectHeld();

    // Closed before the lock is released; the other way round a retry could reach the file, and
    // the held case would not be tested.
    h_.reset();  // the player closes the window
    locked_->Release();
    // The bytes are compared before the store is reopened, so the test's own opening cannot have
    // changed them.
    EXPECT_EQ(prefs_test::ReadFile(File()), before_);
    PrefsStore reopened(OpenSqlitePrefsBackend(dir_.path()));
    EXPECT_EQ(reopened.GetInt("TotalCash"), 7777);
    EXPECT_EQ(reopened.GetInt("FirstTime"), 1);
}

}  // namespace
