/*
 * Runs the game's own scenes, built from its content directory, and follows the way from the
 * splash through the menu's screens to the level. The fixture registers the scenes and offers
 * helpers that find objects by path, press buttons and list the menu modules on show. The tests
 * then check the two timed waits, on the splash and on the loading screen, the object carrying
 * flags between scenes, and the layout of the menu scene itself. Scene changes take effect as
 * frames run, so a test loads, steps, and then looks.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "menus/SceneLoad.h"
#include "menus/dontDestryOnLoad.h"
#include "menus/loading.h"
#include "menus/sceneSwitchManager.h"
#include "platform/ad_network.h"
#include "platform/audio.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// The game's own scenes, built from content/.
class GameScenesTest : public ::testing::Test {
protected:
    // The harness member is ready before this body, so the scenes are registered with its engine
    // in place. The content check is an EXPECT because an ASSERT returns from its function and
    // cannot be used in a constructor.
    GameScenesTest() {
        Debug::Clear();
        scenes::Content content;
        std::string error;
        EXPECT_TRUE(scenes::LoadContent(scenes::DefaultContentDir(), content, error)) << error;
        scenes::RegisterGameScenes(content);
    }

    // Steps one frame so that the load takes effect. A failed ASSERT here ends only this helper,
    // so the calling test goes on after it.
    void Load(int index) {
        SceneManager::LoadScene(index);
        h.Frame();
        ASSERT_EQ(ActiveScene(), index);
    }
    static int ActiveScene() { return SceneManager::GetActiveScene().buildIndex; }
    // A player past the first-run pages, whom the menu scene opens on the main menu.
    static void FirstRunDone() {
        PlayerPrefs::SetInt("FirstTime", 1);
        PlayerPrefs::SetInt("ProfileDone", 1);
    }
    // Records a failure and still returns null for an unknown path. Shown and Press allow for
    // that; a test that uses the result directly relies on the path being there.
    static GameObject* At(const std::string& path) {
        GameObject* g = GameObject::FindByPath(path);
        EXPECT_NE(g, nullptr) << path;
        return g;
    }
    static bool Shown(const std::string& path) {
        GameObject* g = At(path);
        return g && g->activeInHierarchy();
    }
    // Fails for a button that is not on show, so a test cannot press its way through a hidden
    // screen.
    static void Press(const std::string& path) {
        GameObject* g = At(path);
        Button* b = g ? g->GetComponent<Button>() : nullptr;
        ASSERT_NE(b, nullptr) << path;
        ASSERT_TRUE(b->Press()) << path << " is not shown";
    }
    // Which of the menu's modules are shown.
    static std::vector<std::string> Modules() {
        // Adds names in a fixed order and checks all four, so comparing with a single name also
        // proves the other three are hidden.
        std::vector<std::string> out;
        for (const char* m : {"MainMenu", "Garage", "ModeSelection", "LevelSelection"})
            if (Shown(std::string("Menu/") + m)) out.push_back(m);
        return out;
    }
    // Looks at root objects alone and skips those already destroyed but still listed, so the size
    // is the number of living flags objects.
    std::vector<GameObject*> FlagsObjects() {
        std::vector<GameObject*> out;
        for (GameObject* root : h.engine().Roots())
            if (root->IsAlive() && root->GetComponent<dontDestryOnLoad>()) out.push_back(root);
        return out;
    }

    Harness h;
};

using Names = std::vector<std::string>;

}  // namespace

// Also goes back from the mode screen and from the levels, because each back button must land on
// the page the player came from and not on the main menu.
TEST_F(GameScenesTest, ARunFromLaunchToTheLevel) {
    FirstRunDone();
    Load(scenes::kLaunchScene);
    EXPECT_TRUE(Shown("Splash"));
    EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
    // The splash's 5 s of game time, held for the 2 s of the app-open advert over it.
    ASSERT_TRUE(h.RunUntil([] { return ActiveScene() == scenes::kMenuScene; }, 8.0));
    ASSERT_TRUE(dontDestryOnLoad::instance) << "the flags object came along";
    EXPECT_EQ(Modules(), Names{"MainMenu"});
    auto* music = At("Menu/BackgroundMusic")->GetComponent<AudioSource>();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop);

    Press("Menu/MainMenu/PlayButton");
    EXPECT_EQ(Modules(), Names{"Garage"});
    EXPECT_TRUE(Debug::Contains("Interstitial disabled via Remote Config for key: MM_Play"));
    // One press gives one click sound, even though it also passes the interstitial check and
    // changes the module.
    EXPECT_EQ(sceneSwitchManager::instance->buttonClickSound->playCount(), 1);

    Press("Menu/Garage/PlayButton");
    EXPECT_EQ(Modules(), Names{"ModeSelection"});
    EXPECT_TRUE(dontDestryOnLoad::instance->comingFromGarage);

    Press("Menu/ModeSelection/ModePanel/BackButton");
    EXPECT_EQ(Modules(), Names{"Garage"}) << "back from the mode screen returns to the garage";
    // The flag is set by the garage's play button and must be cleared on the way back, or it would
    // claim a visit that has ended.
    EXPECT_FALSE(dontDestryOnLoad::instance->comingFromGarage);
    Press("Menu/Garage/PlayButton");

    Press("Menu/ModeSelection/ModePanel/CareerButton");
    Press("Menu/ModeSelection/WeatherPanel/DayButton");
    EXPECT_EQ(Modules(), Names{"LevelSelection"});
    Press("Menu/LevelSelection/BackButton");
    EXPECT_EQ(Modules(), Names{"ModeSelection"});
    EXPECT_TRUE(Shown("Menu/ModeSelection/WeatherPanel")) << "back from the levels returns to the weathers";
    Press("Menu/ModeSelection/WeatherPanel/DayButton");

    EXPECT_FALSE(Shown("Menu/LoadingScreen/LoadingPanel"));
    Press("Menu/LevelSelection/DayLevels/Level01");
    EXPECT_TRUE(Shown("Menu/LoadingScreen/LoadingPanel"));
    ASSERT_TRUE(h.RunUntil([] { return ActiveScene() == scenes::kGameplayScene; }, 5.0));
    // The launch, menu and level scenes have all been loaded by now, and the flags object must
    // still be a single one.
    EXPECT_EQ(FlagsObjects().size(), 1u);
}

TEST_F(GameScenesTest, GarageBackReturnsToTheMainMenu) {
    FirstRunDone();
    Load(scenes::kMenuScene);
    Press("Menu/MainMenu/PlayButton");
    Press("Menu/Garage/BackButton");
    EXPECT_EQ(Modules(), Names{"MainMenu"});
}

// Game time: the splash stands still while the time scale is 0. No app-open advert
// comes up here: game time would stand still under it as well.
class SplashTest : public GameScenesTest, public ::testing::WithParamInterface<double> {};

TEST_P(SplashTest, LeavesForTheMenuAfterFiveSecondsOfGameTime) {
    const double frozen = GetParam();
    // A fill of 0 keeps the app-open advert away, so the time scale set by the test is all that
    // holds the splash.
    ads::AdNetwork::Config().formats[static_cast<size_t>(ads::AdFormat::AppOpen)].fill = 0;
    // Stopped before the load, so the frame inside Load uses up none of the five seconds.
    Time::SetTimeScale(0);
    Load(scenes::kLaunchScene);
    h.Run(frozen);
    Time::SetTimeScale(1);
    // 4.9 s must leave the splash standing and 0.2 s more, 5.1 s in all, must bring the menu; the
    // pair fixes the wait from both sides.
    h.Run(4.9);
    EXPECT_EQ(ActiveScene(), scenes::kLaunchScene);
    h.Run(0.2);
    EXPECT_EQ(ActiveScene(), scenes::kMenuScene);
}

// Ten seconds frozen is longer than the wait itself, so a timer running on real time would leave
// early and fail; 0.0 is the plain case.
INSTANTIATE_TEST_SUITE_P(FrozenFor, SplashTest, ::testing::Values(0.0, 10.0));

class LoadingScreenTest : public GameScenesTest, public ::testing::WithParamInterface<double> {};

TEST_P(LoadingScreenTest, StartsTheBackgroundLoadAfterFourPointTwoSecondsOfGameTime) {
    const double frozen = GetParam();
    Load(scenes::kMenuScene);
    // Opens module 3, the level selection, directly instead of pressing through the screens before
    // it.
    sceneSwitchManager::instance->turnOnModule(3);
    auto* screen = At("Menu/LoadingScreen")->GetComponent<loading>();

    Press("Menu/LevelSelection/DayLevels/Level01");
    Time::SetTimeScale(0);  // as an interstitial countdown would
    h.Run(frozen);
    Time::SetTimeScale(1);
    h.Run(4.1);
    // The wait is fixed from both sides: no load after 4.1 s of game time, one under way after 4.3
    // s.
    EXPECT_EQ(screen->asyn, nullptr);
    h.Run(0.2);
    ASSERT_NE(screen->asyn, nullptr);
    EXPECT_EQ(screen->asyn->sceneIndex(), scenes::kGameplayScene);
    EXPECT_EQ(ActiveScene(), scenes::kMenuScene) << "the load runs in the background";
    EXPECT_TRUE(h.RunUntil([] { return ActiveScene() == scenes::kGameplayScene; }, 1.0));
}

// As with the splash, ten frozen seconds exceed the 4.2 s wait and would expose a timer on real
// time.
INSTANTIATE_TEST_SUITE_P(FrozenFor, LoadingScreenTest, ::testing::Values(0.0, 10.0));

TEST_F(GameScenesTest, DoubleTapOnPlayLoadsTheLevelOnce) {
    int builds = 0;
    // Takes the place of the real level registered by the fixture, with a builder that just counts
    // how often the scene is built.
    SceneManager::RegisterScene(scenes::kGameplayScene, "Gameplay", [&] { ++builds; });
    Load(scenes::kMenuScene);
    sceneSwitchManager::instance->turnOnModule(3);
    Press("Menu/LevelSelection/DayLevels/Level01");
    // The button can still be pressed while the loading screen is up, so ignoring the second tap
    // is up to the loading code.
    Press("Menu/LevelSelection/DayLevels/Level01");
    // Well past the 4.2 s wait, which leaves room for a second load to show up in the count.
    h.Run(6.0);
    EXPECT_EQ(ActiveScene(), scenes::kGameplayScene);
    EXPECT_EQ(builds, 1);
}

TEST_F(GameScenesTest, ImmediateLoaderGoesToTheMenuWithoutWaiting) {
    // Has to be an index the game's scenes do not use, since registering under a used one would
    // replace that scene.
    constexpr int kBareScene = 7;
    SceneManager::RegisterScene(kBareScene, "Bare", [] { GameObject::Create("Loader")->AddComponent<SceneLoad>(); });
    Load(kBareScene);
    // Load has already checked that the bare scene was active after its own frame; this next frame
    // is the one that must bring the menu.
    h.Frame();
    EXPECT_EQ(ActiveScene(), scenes::kMenuScene);
}

TEST_F(GameScenesTest, ReloadingTheLaunchSceneKeepsTheFirstFlagsObject) {
    FirstRunDone();
    Load(scenes::kLaunchScene);
    h.Frame();
    Ref<dontDestryOnLoad> first = dontDestryOnLoad::instance;
    ASSERT_TRUE(first);
    // Marks the first object, so that a fresh one taking its place would be noticed by its unset
    // flags.
    first->comingFromGarage = true;
    first->comingFromGamePlayAfterCompletingMode = true;

    Load(scenes::kLaunchScene);
    h.Frame();
    // Loading the launch scene again brings its own flags object; that newcomer must go and the
    // marked one must stay.
    ASSERT_EQ(FlagsObjects().size(), 1u);
    EXPECT_EQ(FlagsObjects()[0], first->gameObject());
    EXPECT_EQ(dontDestryOnLoad::instance, first);
    EXPECT_TRUE(first->comingFromGarage);

    // After a completed mode: the splash again (and its app-open advert), then the main
    // menu, with the flag used up.
    ASSERT_TRUE(h.RunUntil([] { return ActiveScene() == scenes::kMenuScene; }, 8.0));
    EXPECT_EQ(Modules(), Names{"MainMenu"});
    EXPECT_FALSE(first->comingFromGamePlayAfterCompletingMode);
    EXPECT_EQ(FlagsObjects().size(), 1u);
}

// Every object of the menu scene is reachable by its own path, and every button
// says what it calls, for the tools that list them. The profile pages' save
// buttons get their calls when their pages open.
TEST_F(GameScenesTest, MenuSceneObjectsHaveUniquePathsAndLabelledButtons) {
    Load(scenes::kMenuScene);
    // These two are excused from having a listener now, but any label they do carry is still
    // checked.
    const std::set<std::string> wiredWhenOpened = {"Menu/ProfilePages/PlayerPanel/SaveButton",
                                                   "Menu/ProfilePages/CountryPanel/SaveButton"};
    std::set<std::string> paths;
    int buttons = 0;
    // A lambda cannot name itself, so it is handed itself as the first argument in order to
    // descend into the children.
    auto walk = [&](auto& self, GameObject* g) -> void {
        EXPECT_TRUE(paths.insert(g->Path()).second) << "two objects at " << g->Path();
        if (auto* b = g->GetComponent<Button>()) {
            ++buttons;
            if (!wiredWhenOpened.contains(g->Path())) {
                EXPECT_GT(b->onClick.ListenerCount(), 0u) << g->Path();
            }
            for (const auto& label : b->onClick.Labels()) EXPECT_FALSE(label.empty()) << g->Path();
        }
        // Goes through the transforms, so children of closed panels are visited too.
        for (int i = 0; i < g->transform().childCount(); ++i) self(self, g->transform().GetChild(i)->gameObject());
    };
    for (GameObject* root : h.engine().Roots()) walk(walk, root);
    // Guards against a walk that finds nothing, in which case all the checks inside it would pass
    // unseen.
    EXPECT_GT(buttons, 0);
    EXPECT_EQ(At("Menu/LevelSelection/DayLevels/Level01")->GetComponent<Button>()->onClick.Labels().back(),
              "loading.load_screen(2)");
}
