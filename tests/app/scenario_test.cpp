#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/scenario.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Writes the number of frames it has seen, so waits can be checked in frames.
class FrameCounter : public Component {
public:
    ENGINE_COMPONENT(FrameCounter)
    int frames = 0;
    void Update() override { PlayerPrefs::SetInt("Frames", ++frames); }
};

class StartLogger : public Component {
public:
    ENGINE_COMPONENT(StartLogger)
    std::string text;
    void Start() override { Debug::Log(text); }
};

Button* AddButton(const char* name, GameObject* parent, std::function<void()> call) {
    auto* b = GameObject::Create(name, parent)->AddComponent<Button>();
    if (call) b->onClick.AddListener(std::move(call), name);
    return b;
}

// Scene 0: a menu with a button for each thing a scenario can observe.
// Scene 1: a garage that logs when it is up.
void RegisterFixtureScenes() {
    SceneManager::RegisterScene(0, "Start", [] {
        GameObject::Create("Clock")->AddComponent<FrameCounter>();
        auto* menu = GameObject::Create("Menu");
        menu->AddComponent<Canvas>();
        menu->AddComponent<StartLogger>()->text = "menu started";
        auto* panel = GameObject::Create("Panel", menu, /*active=*/false);
        AddButton("PlayButton", menu, [] { SceneManager::LoadScene(1); });
        AddButton("CoinButton", menu, [] { PlayerPrefs::SetInt("Coins", PlayerPrefs::GetInt("Coins") + 10); });
        AddButton("HelloButton", menu, [] { Debug::Log("hello from the menu"); });
        AddButton("NoiseButton", menu, [] {
            for (int i = 0; i < 10; ++i) Debug::Log("noise " + std::to_string(i));
        });
        AddButton("OpenButton", menu, [panel] { panel->SetActive(true); });
        AddButton("CloseButton", panel, [panel] { panel->SetActive(false); });
        AddButton("LockedButton", menu, nullptr)->interactable = false;
        AddButton("OffButton", menu, nullptr)->SetEnabled(false);
        GameObject::Create("Title", menu)->AddComponent<Text>()->text = "Bus";
    });
    SceneManager::RegisterScene(1, "Garage", [] {
        GameObject::Create("Garage")->AddComponent<StartLogger>()->text = "garage ready";
    });
}

struct Outcome {
    int status = -1;
    std::string out, err;
};

Outcome RunScript(const std::string& script, Harness& h) {
    RegisterFixtureScenes();
    std::istringstream in(script);
    std::ostringstream out, err;
    Outcome o;
    o.status = app::RunScenario(h.engine(), in, "fixture.scenario", out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

Outcome RunScript(const std::string& script) {
    Harness h;
    return RunScript(script, h);
}

struct ScriptCase {
    const char* name;
    std::string script;
    std::string error;  // the whole message; empty when the scenario passes
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class ScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTest, PassesOrStopsWithTheLineAndWhatWasFound) {
    const ScriptCase& c = GetParam();
    Outcome o = RunScript(c.script);
    if (c.error.empty()) {
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
    } else {
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, "fixture.scenario:" + c.error + "\n");
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, ScriptTest, ::testing::Values(
    // The first scene is up before the first line; every frame of a wait counts.
    ScriptCase{"StartsInSceneZero", "expect-scene 0\nexpect-pref Frames 1", ""},
    ScriptCase{"WaitAdvancesWholeFrames", "wait 1\nexpect-pref Frames 61\nwait 0.5\nexpect-pref Frames 91", ""},
    ScriptCase{"WaitZero", "wait 0\nexpect-pref Frames 1", ""},
    ScriptCase{"WaitNotANumber", "wait soon", "1: wait soon: expected seconds from 0 to 3600, found \"soon\""},
    ScriptCase{"WaitNegative", "wait -1", "1: wait -1: expected seconds from 0 to 3600, found \"-1\""},
    ScriptCase{"WaitTooLong", "wait 4000", "1: wait 4000: expected seconds from 0 to 3600, found \"4000\""},
    ScriptCase{"WaitNothing", "wait", "1: wait: expected seconds from 0 to 3600, found nothing"},

    ScriptCase{"ClickPressesAndAdvancesAFrame", "click Menu/CoinButton\nexpect-pref Coins 10\nexpect-pref Frames 2", ""},
    ScriptCase{"ClickedLoadIsDoneAfterTheClick", "click Menu/PlayButton\nexpect-scene 1", ""},
    ScriptCase{"ClickShownAfterOpening", "click Menu/OpenButton\nclick Menu/Panel/CloseButton\nexpect-hidden Menu/Panel", ""},
    ScriptCase{"ClickMissing", "click Menu/Nope",
               "1: click Menu/Nope: expected a shown, interactable button, found no object"},
    ScriptCase{"ClickNoButton", "click Menu/Title",
               "1: click Menu/Title: expected a shown, interactable button, found an object without a Button"},
    ScriptCase{"ClickHidden", "click Menu/Panel/CloseButton",
               "1: click Menu/Panel/CloseButton: expected a shown, interactable button, found hidden"},
    ScriptCase{"ClickNotInteractable", "click Menu/LockedButton",
               "1: click Menu/LockedButton: expected a shown, interactable button, found not interactable"},
    ScriptCase{"ClickDisabled", "click Menu/OffButton",
               "1: click Menu/OffButton: expected a shown, interactable button, found its Button disabled"},
    ScriptCase{"ClickNothing", "click", "1: click: expected an object path, found nothing"},

    ScriptCase{"PrefKinds",
               "set-pref Coins int -3\nset-pref Volume float 0.7\nset-pref Name text  Bob  the Driver \n"
               "expect-pref Coins -3\nexpect-pref Volume 0.70001\nexpect-pref Name Bob  the Driver", ""},
    ScriptCase{"PrefEmptyText", "set-pref Name text\nexpect-pref Name", ""},
    ScriptCase{"PrefComparedByStoredKind", "set-pref Coins text 10\nexpect-pref Coins 10", ""},
    ScriptCase{"PrefIntIsNotAFloat", "set-pref Coins int 10\nexpect-pref Coins 10.0",
               "2: expect-pref Coins 10.0: expected 10.0, found int 10"},
    ScriptCase{"PrefIntDiffers", "click Menu/CoinButton\nexpect-pref Coins 20",
               "2: expect-pref Coins 20: expected 20, found int 10"},
    ScriptCase{"PrefFloatOutsideTolerance", "set-pref Volume float 0.7\nexpect-pref Volume 0.71",
               "2: expect-pref Volume 0.71: expected 0.71, found float 0.7"},
    ScriptCase{"PrefTextDiffers", "set-pref Name text Bob\nexpect-pref Name Bo",
               "2: expect-pref Name Bo: expected \"Bo\", found text \"Bob\""},
    ScriptCase{"PrefEmptyIsNotANumber", "set-pref Coins int 0\nexpect-pref Coins",
               "2: expect-pref Coins: expected an empty value, found int 0"},
    ScriptCase{"PrefAbsent", "expect-pref Ghost 1", "1: expect-pref Ghost 1: expected 1, found absent"},
    ScriptCase{"SetPrefBadKind", "set-pref Coins bool 1",
               "1: set-pref Coins bool 1: expected int, float or text, found \"bool\""},
    ScriptCase{"SetPrefBadInt", "set-pref Coins int 1.5",
               "1: set-pref Coins int 1.5: expected an int value, found \"1.5\""},
    ScriptCase{"SetPrefIntOutOfRange", "set-pref Coins int 9999999999",
               "1: set-pref Coins int 9999999999: expected an int value, found \"9999999999\""},
    ScriptCase{"SetPrefNoValue", "set-pref Volume float",
               "1: set-pref Volume float: expected a float value, found nothing"},
    ScriptCase{"SetPrefNoKind", "set-pref Coins",
               "1: set-pref Coins: expected KEY int|float|text VALUE, found \"Coins\""},

    ScriptCase{"ShownAndHidden", "expect-shown Menu/PlayButton\nexpect-hidden Menu/Panel\n"
               "expect-hidden Menu/Panel/CloseButton", ""},
    ScriptCase{"ShownButHidden", "expect-shown Menu/Panel/CloseButton",
               "1: expect-shown Menu/Panel/CloseButton: expected shown, found hidden"},
    ScriptCase{"HiddenButShown", "expect-hidden Menu/Title", "1: expect-hidden Menu/Title: expected hidden, found shown"},
    ScriptCase{"ShownMissing", "expect-shown Menu/Garage", "1: expect-shown Menu/Garage: expected shown, found no object"},
    ScriptCase{"HiddenMissingIsATypo", "expect-hidden Menu/Pannel",
               "1: expect-hidden Menu/Pannel: expected hidden, found no object"},

    ScriptCase{"LogFromTheFirstScene", "expect-log menu started", ""},
    ScriptCase{"LogEachMatchMovesOn", "click Menu/HelloButton\nclick Menu/HelloButton\nexpect-log hello\nexpect-log hello", ""},
    ScriptCase{"LogLineMatchesOnce", "click Menu/HelloButton\nexpect-log hello\nexpect-log hello",
               "3: expect-log hello: expected a log line containing \"hello\" after the match on line 2, found none in 0 lines"},
    ScriptCase{"LogOnlyNewerThanTheMatch", "click Menu/HelloButton\nexpect-log hello\nexpect-log menu started",
               "3: expect-log menu started: expected a log line containing \"menu started\" after the match on line 2, "
               "found none in 0 lines"},
    ScriptCase{"LogNeverWritten", "click Menu/HelloButton\nexpect-log goodbye",
               "2: expect-log goodbye: expected a log line containing \"goodbye\" since the start, found none in 2 lines"},
    ScriptCase{"LogNothing", "expect-log", "1: expect-log: expected the text of a log line, found nothing"},

    ScriptCase{"SceneDiffers", "expect-scene 1", "1: expect-scene 1: expected scene 1, found scene 0"},
    ScriptCase{"SceneNotANumber", "expect-scene menu", "1: expect-scene menu: expected a scene build index, found \"menu\""},
    ScriptCase{"LoadScene", "load-scene 1\nexpect-scene 1\nexpect-log garage ready\nexpect-log garage ready\n",
               "4: expect-log garage ready: expected a log line containing \"garage ready\" after the match on line 3, "
               "found none in 0 lines"},
    ScriptCase{"LoadSceneUnregistered", "load-scene 7", "1: load-scene 7: expected a registered scene (0, 1), found 7"},

    ScriptCase{"PrintPrefsTakesNothing", "print-prefs all", "1: print-prefs all: expected nothing after print-prefs, found \"all\""},
    ScriptCase{"UnknownCommand", "fly Menu/PlayButton", "1: fly Menu/PlayButton: unknown command \"fly\""},
    ScriptCase{"CommandsAreWholeWords", "expect-scenes 0", "1: expect-scenes 0: unknown command \"expect-scenes\""},
    // Comments and blank lines still count for line numbers; spaces around a line do not matter.
    ScriptCase{"CommentsBlanksAndSpaces", "# title\n\n   \t\n  expect-scene 0  \r\n\t# indented\nexpect-scene 2",
               "6: expect-scene 2: expected scene 2, found scene 0"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Scenario, StopsAtTheFirstFailure) {
    Harness h;
    Outcome o = RunScript("set-pref Before int 1\nexpect-scene 1\nset-pref After int 1\nfly", h);
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(h.engine().Prefs().HasKey("Before"));
    EXPECT_FALSE(h.engine().Prefs().HasKey("After"));
    EXPECT_EQ(o.out, "") << "no summary after a failure";
}

TEST(Scenario, SummaryOnSuccess) {
    Outcome o = RunScript("# two commands\nwait 1\nexpect-scene 0\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out, "fixture.scenario: passed, 2 commands, 61 frames (1.02 s)\n");
}

TEST(Scenario, PrintPrefsListsEveryKeySortedWithItsKind) {
    Outcome o = RunScript(
        "set-pref b.Name text Bob the Driver\nset-pref a.Volume float 0.25\nset-pref c.Coins int 42\nprint-prefs");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out.substr(0, o.out.find("fixture.scenario:")),
              "Frames int 1\na.Volume float 0.25\nb.Name text Bob the Driver\nc.Coins int 42\n");
}

TEST(Scenario, ScriptTextIsNeverAFormat) {
    Outcome o = RunScript("set-pref %s%n text %s%n%d\nexpect-pref %s%n %s%n%x");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "fixture.scenario:2: expect-pref %s%n %s%n%x: expected \"%s%n%x\", found text \"%s%n%d\"\n");
}

TEST(Scenario, LinesLoggedBeforeTheRunDoNotCount) {
    Debug::Log("left over from before");
    Outcome o = RunScript("expect-log left over");
    EXPECT_EQ(o.status, 1);
}

// The log drops its oldest half when full; matches must still only move forward.
TEST(Scenario, ExpectLogFollowsTheLogThroughTrims) {
    Debug::SetCapacity(8);
    Outcome pass = RunScript(
        "click Menu/NoiseButton\nexpect-log noise 9\nclick Menu/NoiseButton\nclick Menu/HelloButton\n"
        "expect-log noise 9\nexpect-log hello");
    Outcome fail = RunScript("click Menu/NoiseButton\nexpect-log noise 9\nclick Menu/NoiseButton\nexpect-log noise 9\n"
                             "expect-log noise 9");
    Debug::SetCapacity(100000);
    EXPECT_EQ(pass.status, 0) << pass.err;
    EXPECT_EQ(fail.status, 1);
    EXPECT_NE(fail.err.find("fixture.scenario:5:"), std::string::npos) << fail.err;
}

TEST(ScenarioFile, RunsOnAFreshEngineAndNamesTheFile) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "scenario_file_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "garage.scenario";
    std::ofstream(file) << "click Menu/PlayButton\nexpect-scene 1\nexpect-pref Coins 10\n";
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenarioFile(file, {}, RegisterFixtureScenes, out, err), 1);
    EXPECT_EQ(err.str(), file.string() + ":3: expect-pref Coins 10: expected 10, found absent\n");
    EXPECT_EQ(Engine::Current(), nullptr);
}

TEST(ScenarioFile, KeepsWhatTheScenarioSavedInTheStore) {
    const auto dir = std::filesystem::path(::testing::TempDir()) / "scenario_file_test";
    std::filesystem::create_directories(dir);
    const auto file = dir / "coins.scenario";
    std::ofstream(file) << "click Menu/CoinButton\n";
    auto durable = std::make_shared<PrefMap>();
    EngineConfig config;
    config.prefs = MakeMemoryPrefsBackend(durable);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenarioFile(file, std::move(config), RegisterFixtureScenes, out, err), 0) << err.str();
    ASSERT_EQ(durable->count("Coins"), 1u);
    EXPECT_EQ(durable->at("Coins"), PrefValue::Int(10));
}

TEST(ScenarioFile, UnreadableFileFails) {
    std::ostringstream out, err;
    const auto missing = std::filesystem::path(::testing::TempDir()) / "no_such.scenario";
    EXPECT_EQ(app::RunScenarioFile(missing, {}, RegisterFixtureScenes, out, err), 1);
    EXPECT_NE(err.str().find("no_such.scenario"), std::string::npos);
    EXPECT_EQ(app::RunScenarioFile(::testing::TempDir(), {}, RegisterFixtureScenes, out, err), 1) << "a folder";
}

}  // namespace
