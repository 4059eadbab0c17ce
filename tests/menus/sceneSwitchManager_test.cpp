/*
 * Builds a small menu scene of four modules and checks which of them are visible after the
 * switcher's operations, its start and a reload. The fixture registers that scene, loads it and
 * runs a frame, so the switcher's static instance is set before a test reaches it through sw().
 * Tests that need the return flags create their object before loading the menu, because the
 * switcher reads them as it starts. Outcomes are read from the modules' active state, the log and
 * the saved preferences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menus/dontDestryOnLoad.h"
#include "menus/sceneSwitchManager.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "services/RemoteConfigManager.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Doubles as the first index past the end: modules run from 0 to 3, so turnOnModule(4) has to
// leave the view as it was.
constexpr int kModules = 4;
constexpr int kFixtureMenu = 1;
// Has to match the logged text to the last character, trailing space included, since LoggedExactly
// compares whole entries once the key is appended.
const std::string kDisabled = "🚫 Interstitial disabled via Remote Config for key: ";

using Shown = std::vector<int>;

// A menu scene of four modules with `shown` visible, as a scene would give them.
void BuildFixtureMenu(Shown shown, bool deletePrefs) {
    GameObject* menu = GameObject::Create("Menu");
    auto* sw = GameObject::Create("SceneSwitcher", menu)->AddComponent<sceneSwitchManager>();
    // Set after AddComponent has returned, so the erase works only because the switcher reads its
    // fields in a later start step. The same holds for allModules.
    sw->deleteAllPreferences = deletePrefs;
    for (int i = 0; i < kModules; ++i) {
        bool on = std::find(shown.begin(), shown.end(), i) != shown.end();
        // A module's index is its position in this list, so the order of creation makes Module2
        // the one that turnOnModule(2) shows.
        sw->allModules.push_back(GameObject::Create("Module" + std::to_string(i), menu, on));
    }
    // loop is not set here, yet MenuStartTest finds this source by its tag and expects it on, so
    // the menu's start has to do it.
    GameObject* music = GameObject::Create("Music", menu);
    music->SetTag("Background Music");
    music->AddComponent<AudioSource>()->clip = AudioClip::Create("menu", 60);
}

bool LoggedExactly(const std::string& line) {
    for (const auto& e : Debug::Entries())
        if (e.text == line) return true;
    return false;
}

class SwitcherTest : public ::testing::Test {
protected:
    // The member h is built before this body runs, so entries logged while the engine is set up
    // are dropped too.
    SwitcherTest() { Debug::Clear(); }

    // The flags object of the launch scene, already moved to the surviving scene.
    dontDestryOnLoad& MakeFlags() {
        auto* f = GameObject::Create("Flags")->AddComponent<dontDestryOnLoad>();
        // The component gets its first frame before any menu load, because the returned reference
        // is used after LoadMenu and the object has to outlive the scene change.
        h.Frame();
        return *f;
    }
    void LoadMenu(Shown shown = {0}, bool deletePrefs = false) {
        // Registering the same index again replaces the builder, so one test can load menus that
        // differ. The lambda copies its arguments because it runs from LoadScene, and again on any
        // later load.
        SceneManager::RegisterScene(kFixtureMenu, "Menu", [=] { BuildFixtureMenu(shown, deletePrefs); });
        SceneManager::LoadScene(kFixtureMenu);
        h.Frame();
        ASSERT_TRUE(sceneSwitchManager::instance);
    }
    sceneSwitchManager& sw() { return *sceneSwitchManager::instance; }
    // Indexes come out in ascending order, so expected lists must be written that way: {0, 1}, not
    // {1, 0}.
    Shown Visible() {
        Shown out;
        for (int i = 0; i < static_cast<int>(sw().allModules.size()); ++i)
            if (sw().allModules[static_cast<size_t>(i)]->activeInHierarchy()) out.push_back(i);
        return out;
    }
    // Sets the modules directly, bypassing the switcher, so a case can start from a mix such as
    // {0, 2}.
    void ShowOnly(const Shown& shown) {
        for (int i = 0; i < kModules; ++i)
            sw().allModules[static_cast<size_t>(i)]->SetActive(std::find(shown.begin(), shown.end(), i) != shown.end());
    }

    Harness h;
};

struct SwitchCase {
    const char* name;
    Shown before;
    bool fromGarage;
    // A plain function pointer, so the lambdas in the table cannot capture; what they need comes
    // through the switcher argument.
    void (*op)(sceneSwitchManager&);
    Shown after;
    bool fromGarageAfter;
    bool warns;
};

class SwitchTest : public SwitcherTest, public ::testing::WithParamInterface<SwitchCase> {};

}  // namespace

TEST_P(SwitchTest, ShowsTheModulesTheOperationNames) {
    const SwitchCase& c = GetParam();
    dontDestryOnLoad& flags = MakeFlags();
    LoadMenu();
    // Forced after the menu has started, since the start itself may choose a module. The flag is
    // set after it for the same reason, and the log is cleared last so that `warns` reflects the
    // operation alone.
    ShowOnly(c.before);
    flags.comingFromGarage = c.fromGarage;
    Debug::Clear();

    c.op(sw());

    EXPECT_EQ(Visible(), c.after);
    EXPECT_EQ(flags.comingFromGarage, c.fromGarageAfter);
    EXPECT_EQ(Debug::Contains("sceneSwitchManager: no module"), c.warns);
}

// The mode-back button shows 0 and hides 2 but touches nothing else: {1, 2} becomes {0, 1}, and
// {3} becomes {0, 3}. turnOnModuleFromMode(0) with the garage flag set opens 1 instead of 0 and
// clears the flag. A bad index such as 9 is rejected before the flag is used up, so both the view
// and the flag stay.
INSTANTIATE_TEST_SUITE_P(
    Operations, SwitchTest,
    ::testing::Values(
        SwitchCase{"TurnOffHidesEvery", {0, 2}, false,
                   [](sceneSwitchManager& s) { s.turnOffAllModules(); }, {}, false, false},
        SwitchCase{"TurnOnShowsOnlyThatOne", {0, 2}, false,
                   [](sceneSwitchManager& s) { s.turnOnModule(3); }, {3}, false, false},
        SwitchCase{"ModeBackLeavesOthersAlone", {1, 2}, false,
                   [](sceneSwitchManager& s) { s.ModeSelectionBackButton(); }, {0, 1}, false, false},
        SwitchCase{"ModeBackWithLevelSelectionShown", {3}, false,
                   [](sceneSwitchManager& s) { s.ModeSelectionBackButton(); }, {0, 3}, false, false},
        SwitchCase{"FromModeReturnsToGarage", {2}, true,
                   [](sceneSwitchManager& s) { s.turnOnModuleFromMode(0); }, {1}, false, false},
        SwitchCase{"FromModeWithoutGarage", {2}, false,
                   [](sceneSwitchManager& s) { s.turnOnModuleFromMode(0); }, {0}, false, false},
        SwitchCase{"PlayOpensTheGarage", {0}, false,
                   [](sceneSwitchManager& s) { s.Playmenu(); }, {1}, false, false},
        SwitchCase{"IndexPastTheEndChangesNothing", {2}, true,
                   [](sceneSwitchManager& s) { s.turnOnModule(kModules); }, {2}, true, true},
        SwitchCase{"NegativeIndexChangesNothing", {2}, false,
                   [](sceneSwitchManager& s) { s.turnOnModule(-1); }, {2}, false, true},
        SwitchCase{"FromModeBadIndexKeepsTheFlag", {2}, true,
                   [](sceneSwitchManager& s) { s.turnOnModuleFromMode(9); }, {2}, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitcherTest, BackFromModeReturnsToTheGarageOnceThenToTheMainMenu) {
    dontDestryOnLoad& flags = MakeFlags();
    LoadMenu({2});
    flags.comingFromGarage = true;

    // Both calls ask for module 0. The flag diverts the first to module 1 and is cleared by it, so
    // the second goes where it was told.
    sw().turnOnModuleFromMode(0);
    EXPECT_EQ(Visible(), Shown{1});
    EXPECT_FALSE(flags.comingFromGarage);

    sw().turnOnModuleFromMode(0);
    EXPECT_EQ(Visible(), Shown{0});
}

TEST_F(SwitcherTest, WithoutAFlagsObjectTheModeBackStepGoesWhereItIsTold) {
    LoadMenu({2});
    sw().turnOnModuleFromMode(0);
    EXPECT_EQ(Visible(), Shown{0});
}

TEST_F(SwitcherTest, GateLogsTheKeyAndTheCallerCarriesOn) {
    // The pass without switches has to come first: the second pass sets
    // RemoteConfigManager::Instance, and nothing in the loop resets it.
    for (bool withSwitches : {false, true}) {
        SCOPED_TRACE(withSwitches ? "switches loaded without the key" : "no switches object");
        LoadMenu({0});
        if (withSwitches) {
            RemoteConfigManager::Instance = GameObject::Create("RemoteConfig")->AddComponent<RemoteConfigManager>();
            h.Frame();
        }
        Debug::Clear();

        // Playmenu passes through the gate with its own key, MM_Play, and still opens module 1;
        // the direct ShowInter call shows that the logged key follows the argument.
        sw().Playmenu();
        sw().ShowInter("Garage_Back");

        EXPECT_TRUE(LoggedExactly(kDisabled + "MM_Play"));
        EXPECT_TRUE(LoggedExactly(kDisabled + "Garage_Back"));
        EXPECT_FALSE(Debug::Contains("🎬"));
        EXPECT_EQ(Visible(), Shown{1}) << "the gate never holds the switch back";
    }
}

struct StartCase {
    const char* name;
    bool hasFlags, fromGamePlay, afterMode;
    Shown opened;
};

class MenuStartTest : public SwitcherTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MenuStartTest, ReturnFlagsPickTheFirstModule) {
    const StartCase& c = GetParam();
    dontDestryOnLoad* flags = nullptr;
    if (c.hasFlags) {
        flags = &MakeFlags();
        // The flags must be in place before LoadMenu, as the switcher looks at them while the menu
        // starts.
        flags->comingFromGamePlay = c.fromGamePlay;
        flags->comingFromGamePlayAfterCompletingMode = c.afterMode;
    }
    // The scene itself shows module 2, so a result of {0} can only come from the flags.
    LoadMenu({2});
    EXPECT_EQ(Visible(), c.opened);
    EXPECT_TRUE(GameObject::FindWithTag("Background Music")->GetComponent<AudioSource>()->loop);

    // The completed-mode return is used up; the plain return holds for the run.
    LoadMenu({2});
    // With only the completed-mode flag, the first load opens 0 and clears it, so the second stays
    // on 2. With the plain flag both loads open 0.
    EXPECT_EQ(Visible(), c.fromGamePlay ? Shown{0} : Shown{2});
    if (flags) {
        EXPECT_EQ(flags->comingFromGamePlay, c.fromGamePlay);
        EXPECT_FALSE(flags->comingFromGamePlayAfterCompletingMode);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flags, MenuStartTest,
    ::testing::Values(StartCase{"NoFlagsObject", false, false, false, {2}},
                      StartCase{"NoFlagSet", true, false, false, {2}},
                      StartCase{"FromGamePlay", true, true, false, {0}},
                      StartCase{"AfterCompletingMode", true, false, true, {0}},
                      StartCase{"Both", true, true, true, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwitcherTest, EraseSwitchClearsSavedProgressAtTheMenuStart) {
    for (bool erase : {false, true}) {
        SCOPED_TRACE(erase ? "erase on" : "erase off");
        // Both keys are written afresh on each pass, one int and one string, so the erase is
        // checked against both kinds of value.
        PlayerPrefs::SetInt("TotalCash", 700);
        PlayerPrefs::SetString("ProfileName", "Ana");
        LoadMenu({0}, erase);
        EXPECT_EQ(PlayerPrefs::HasKey("TotalCash"), !erase);
        EXPECT_EQ(PlayerPrefs::HasKey("ProfileName"), !erase);
    }
}

TEST_F(SwitcherTest, FirstSwitcherStaysTheInstanceUntilItsSceneGoes) {
    LoadMenu({0});
    // A Ref turns false once its object is destroyed, which the check after the reload depends on;
    // a raw pointer could not tell.
    Ref<sceneSwitchManager> first = sceneSwitchManager::instance;
    GameObject::Create("Second")->AddComponent<sceneSwitchManager>();
    // Gives the second switcher its start, the point at which it could have taken over the
    // instance.
    h.Frame();
    EXPECT_EQ(sceneSwitchManager::instance, first);

    LoadMenu({0});
    EXPECT_FALSE(first);
    EXPECT_TRUE(sceneSwitchManager::instance) << "the reloaded menu scene's switcher takes over";
}
