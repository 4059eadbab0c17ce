/*
 * Checks the exact text that app::ListScenes writes for registered scenes. A fixture callback
 * registers two scenes whose objects cover hidden, disabled, labelled, unlabelled and persistent
 * cases, and ListScenes receives that callback along with the output and error streams. List wraps
 * the call, checks the status and returns the stream that matters. The expected strings follow the
 * order in which the fixtures create parents and children, so moving a Create call changes the
 * listing.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/scene_list.h"
#include "platform/engine.h"
#include "platform/ui.h"

using namespace engine;

namespace {

// Hides its object on Start: the listing shows a scene as it is after its first frame.
class HideOnStart : public Component {
public:
    ENGINE_COMPONENT(HideOnStart)
    void Start() override { gameObject()->SetActive(false); }
};

// Runs inside ListScenes, which gets it as a callback; the scene objects are built only by the
// nested lambdas.
void RegisterFixtureScenes() {
    SceneManager::RegisterScene(0, "Start", [] {
        auto* menu = GameObject::Create("Menu");
        menu->AddComponent<Canvas>();
        auto* play = GameObject::Create("PlayButton", menu)->AddComponent<Button>();
        play->onClick.AddListener([] {}, "Menu.Play");
        play->onClick.AddListener([] {}, "Audio.Click");
        GameObject::Create("Caption", play->gameObject())->AddComponent<Text>()->text = "Play";
        GameObject::Create("Notice", menu)->AddComponent<Text>()->text = "Say \"hi\"\non two lines";
        auto* panel = GameObject::Create("Panel", menu, /*active=*/false);
        // The button itself is active, but its parent Panel is not, so the listing must still mark
        // it hidden. Its listener has no label, which gives "(unlabelled)", unlike LockedButton
        // below, which has no listener and gives "(nothing)".
        GameObject::Create("CloseButton", panel)->AddComponent<Button>()->onClick.AddListener([] {});
        GameObject::Create("LockedButton", menu)->AddComponent<Button>()->interactable = false;
        GameObject::Create("Title", menu)->AddComponent<Text>()->SetEnabled(false);
        DontDestroyOnLoad(GameObject::Create("Music"));
    });
    SceneManager::RegisterScene(1, "Garage", [] {
        auto* garage = GameObject::Create("Garage");
        GameObject::Create("Intro", garage)->AddComponent<HideOnStart>();
    });
}

// Returns the error text instead of the listing when a failure status is expected, so one helper
// serves both kinds of test.
std::string List(std::optional<int> scene, int expectedStatus = 0) {
    std::ostringstream out, err;
    EXPECT_EQ(app::ListScenes(scene, RegisterFixtureScenes, out, err), expectedStatus) << err.str();
    return expectedStatus == 0 ? out.str() : err.str();
}

}  // namespace

TEST(SceneList, OneLinePerObjectWithPathsMarksComponentsAndButtonCalls) {
    EXPECT_EQ(List(0),
              "== scene 0: Start ==\n"
              "Menu  [Canvas]\n"
              "Menu/PlayButton  [Button]  onClick: Menu.Play | Audio.Click\n"
              "Menu/PlayButton/Caption  [Text]  text: \"Play\"\n"
              "Menu/Notice  [Text]  text: \"Say \\\"hi\\\"\\non two lines\"\n"
              "Menu/Panel  (hidden)\n"
              "Menu/Panel/CloseButton  (hidden)  [Button]  onClick: (unlabelled)\n"
              "Menu/LockedButton  [Button (not interactable)]  onClick: (nothing)\n"
              "Menu/Title  [Text (disabled)]\n"
              "Music  (kept across loads)\n");
}

// The full listing must begin with scene 0's own listing; cutting off that many characters leaves
// the blank separator line and scene 1.
TEST(SceneList, EveryRegisteredSceneEachInAFreshEngine) {
    // No "Music" under scene 1: it survived loads in scene 0's engine, not in this one.
    EXPECT_EQ(List(std::nullopt).substr(List(0).size()),
              "\n"
              "== scene 1: Garage ==\n"
              "Garage\n"
              "Garage/Intro  (hidden)  [HideOnStart]\n");
    // No engine may stay current once the listing has returned.
    EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(SceneList, UnregisteredSceneIsAnError) {
    EXPECT_EQ(List(5, 1), "no scene with build index 5 (registered: 0 1)\n");
}

// Calls ListScenes directly because List is tied to the fixture scenes.
TEST(SceneList, EmptyScene) {
    std::ostringstream out, err;
    EXPECT_EQ(app::ListScenes(3, [] { SceneManager::RegisterScene(3, "Blank", [] {}); }, out, err), 0);
    EXPECT_EQ(out.str(), "== scene 3: Blank ==\n(no objects)\n");
}
