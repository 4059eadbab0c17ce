/*
 * Plays a new player's first run through the menus and checks what is shown, what PlayerPrefs
 * keeps and what the next start makes of it. The tests find objects by scene path and press
 * buttons in page order: avatar screen, player panel, picture selection, country panel, main menu.
 * PlayerPrefs is the state that links one start to the next, so a test writes or erases keys,
 * loads the menu again and looks at which screen opens. Keys that the opening screens read must be
 * set before LoadMenu.
 */
#include <gtest/gtest.h>

#include <string>

#include "menus/Avatarselection.h"
#include "menus/PlayerProfile.h"
#include "menus/Setting.h"
#include "menus/sceneSwitchManager.h"
#include "tests/menus/menu_fixture.h"

using namespace engine;
using testing_support::GameContent;
using testing_support::MenuTest;

namespace {

const std::string P = "Menu/ProfilePages/";
const std::string Card = "Menu/MainMenu/ProfileCard/";

class FirstRunTest : public MenuTest {
public:
    // Through the avatar screen and the first profile page, as a new player.
    void SaveFirstPage() {
        LoadMenu();
        Press("Menu/AvatarScreen/NextButton");
        Press(P + "PlayerPanel/SaveButton");
        h.Run(0.5);
    }
    // Stands for closing and reopening the game: the menu is loaded again in the same process,
    // with PlayerPrefs as the test left them.
    void Restart() { LoadMenu(); }
};

}  // namespace

TEST_F(FirstRunTest, AvatarThenProfileThenMainMenuEndingWithFiveHundredCoins) {
    LoadMenu();
    EXPECT_TRUE(Shown("Menu/AvatarScreen"));
    EXPECT_FALSE(Shown("Menu/ProfilePages"));
    EXPECT_FALSE(Shown("Menu/MainMenu"));
    Press("Menu/AvatarScreen/NextButton");
    EXPECT_TRUE(Shown(P + "PlayerPanel"));
    EXPECT_FALSE(Shown("Menu/MainMenu"));
    // The coins already read 500 before any page is saved. If the profile pages added their 500
    // instead of setting it, the balance checked at the end would be 1000.
    EXPECT_EQ(Get<Text>(P + "Coins")->text, "500");
    Press(P + "PlayerPanel/SaveButton");
    h.Run(0.5);
    Press(P + "PlayerSelection/SaveButton");
    h.Run(0.5);
    Press(P + "CountryPanel/SaveButton");
    h.Run(0.5);
    EXPECT_FALSE(Shown("Menu/ProfilePages"));
    EXPECT_TRUE(Shown("Menu/MainMenu"));
    EXPECT_EQ(Cash(), 500) << "both first-run screens set 500; they do not add up";
    EXPECT_EQ(Get<Text>("Menu/MainMenu/Coins")->text, "500");
}

TEST_F(FirstRunTest, ErasingEverythingRepeatsTheFirstRunOnTheNextStart) {
    SaveFirstPage();
    // A balance unlike 500, so that one surviving the erase would show in the last check.
    PlayerPrefs::SetInt("TotalCash", 4321);
    PlayerPrefs::DeleteAll();
    Restart();
    EXPECT_TRUE(Shown("Menu/AvatarScreen"));
    EXPECT_EQ(Cash(), 500);
}

TEST_F(FirstRunTest, OnlyAvatarsOneToFourAreStored) {
    LoadMenu();
    auto* av = Get<Avatarselection>("Menu/AvatarScreen");
    // 0 and 5 lie just outside the valid 1 to 4. A refused number must leave the key absent, not
    // store the nearest avatar.
    for (int bad : {0, 5, -1}) av->Avatarsel(bad);
    EXPECT_FALSE(PlayerPrefs::HasKey("Avatarr"));
    Press("Menu/AvatarScreen/Avatar4");
    EXPECT_EQ(PlayerPrefs::GetInt("Avatarr"), 4);
    av->Avatarsel(5);
    EXPECT_EQ(PlayerPrefs::GetInt("Avatarr"), 4);
}

TEST_F(FirstRunTest, TheNameIsStoredWhenEditingEnds) {
    LoadMenu();
    auto* field = Get<InputField>("Menu/AvatarScreen/NameField");
    field->TypeText("Rosa");
    h.Frame();  // the screen notices the edit and listens for its end, once
    h.Frame();
    field->EndEdit();
    EXPECT_EQ(PlayerPrefs::GetString("NameAvatar"), "Rosa");
    EXPECT_EQ(Avatarselection::namee, "Rosa");
    // An exact count, because a listener added again on a later frame would still store the right
    // name and go unnoticed above.
    EXPECT_EQ(field->onEndEdit.ListenerCount(), 2u);
}

// `typed` goes into the age field and is stored unchanged; `shown` is the card's text, where an
// empty age still leaves " Years" with its leading space.
struct AgeCase {
    const char* name;
    std::string typed, shown;
};

class AgeTest : public FirstRunTest, public ::testing::WithParamInterface<AgeCase> {};

TEST_P(AgeTest, TheSummaryShowsTheAgeWithYears) {
    LoadMenu();
    Press("Menu/AvatarScreen/NextButton");
    Get<InputField>(P + "PlayerPanel/NameField")->TypeText("Ana");
    Get<InputField>(P + "PlayerPanel/AgeField")->TypeText(GetParam().typed);
    Press(P + "PlayerPanel/SaveButton");
    EXPECT_EQ(Get<Text>(Card + "Age")->text, GetParam().shown);
    EXPECT_EQ(Get<Text>(Card + "Name")->text, "Ana");
    EXPECT_EQ(PlayerPrefs::GetString("ProfileAge"), GetParam().typed);
}

INSTANTIATE_TEST_SUITE_P(Ages, AgeTest,
                         ::testing::Values(AgeCase{"Typed", "27", "27 Years"}, AgeCase{"Empty", "", " Years"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FirstRunTest, TheStoredGenderIsMarkedWhenTheFirstPageOpens) {
    // -1 means no stored gender, and then neither button may be outlined.
    for (int stored : {-1, 0, 1}) {
        SCOPED_TRACE(stored);
        // Also erases the progress of the round before, so that the avatar screen opens again.
        PlayerPrefs::DeleteAll();
        if (stored >= 0) PlayerPrefs::SetInt("PlayerGender", stored);
        LoadMenu();
        Press("Menu/AvatarScreen/NextButton");
        EXPECT_EQ(Shown(P + "PlayerPanel/MaleButton/Outline"), stored == 0);
        EXPECT_EQ(Shown(P + "PlayerPanel/FemaleButton/Outline"), stored == 1);
    }
}

TEST_F(FirstRunTest, LeavingAfterTheFirstPageOpensTheMainMenuNextTime) {
    SaveFirstPage();
    // The picture is chosen but its page is never saved, yet the restart below must still show it.
    // Button names count from 1 and the content from 0, so Picture3 is entry 2.
    Press(P + "PlayerSelection/Picture3");
    EXPECT_EQ(Get<Image>(P + "PlayerSelection/Preview")->sprite(), GameContent().menus.playerPictures[2]);
    Restart();
    EXPECT_TRUE(Shown("Menu/MainMenu"));
    EXPECT_FALSE(Shown("Menu/AvatarScreen"));
    EXPECT_FALSE(Shown("Menu/ProfilePages"));
    EXPECT_EQ(Get<Image>(Card + "Icon")->sprite(), GameContent().menus.playerPictures[2]);
    // No country was ever chosen, so the card falls back to entry 0.
    EXPECT_EQ(Get<Image>(Card + "Flag")->sprite(), GameContent().menus.countries[0].flag);
    EXPECT_EQ(Cash(), 500);
}

TEST_F(FirstRunTest, SavingTheFirstPageTwiceNeverSavesItTwice) {
    LoadMenu();
    Press("Menu/AvatarScreen/NextButton");
    // NextButton has already opened the profile. Opening it again must not add a second
    // PlayerComplete to the button, which comparing the whole label list would reveal.
    Get<PlayerProfile>("Menu/ProfilePages")->OpenProfile();
    auto* save = Get<Button>(P + "PlayerPanel/SaveButton");
    EXPECT_EQ(save->onClick.Labels(), std::vector<std::string>{"PlayerProfile.PlayerComplete"});
    Press(P + "PlayerPanel/SaveButton");
    h.Run(0.5);
    Press(P + "PlayerSelection/SaveButton");
    EXPECT_EQ(Get<Button>(P + "CountryPanel/SaveButton")->onClick.Labels(),
              std::vector<std::string>{"PlayerProfile.CountryComplete"});
}

// Indexes in a hand-edited store name no entry: the menu still opens, with the
// first picture, flag and avatar, and the log says what was wrong.
TEST_F(FirstRunTest, DamagedStoredIndexesDoNotCrash) {
    FirstRunDone();
    PlayerPrefs::SetInt("PlayerIcon", 99);
    PlayerPrefs::SetInt("Country", -3);
    PlayerPrefs::SetInt("Avatarr", 42);
    PlayerPrefs::SetInt("DriveModeToPlay", 7);
    PlayerPrefs::SetInt("SteeringModeToPlay", -1);
    LoadMenu();
    EXPECT_TRUE(Shown("Menu/MainMenu"));
    EXPECT_EQ(Get<Image>(Card + "Icon")->sprite(), GameContent().menus.playerPictures[0]);
    EXPECT_EQ(Get<Image>(Card + "Flag")->sprite(), GameContent().menus.countries[0].flag);
    // Avatars are treated unlike pictures and flags: 42 goes to 4, the near end of 1 to 4, while
    // icon 99 and country -3 both fall back to entry 0.
    EXPECT_TRUE(Shown("Menu/MainMenu/AvatarStage/Avatars/Avatar4")) << "the nearest avatar";
    for (const char* key : {"\"PlayerIcon\" is 99", "\"Country\" is -3", "\"Avatarr\" is 42"})
        EXPECT_TRUE(Logged(key)) << key;

    Press("Menu/MainMenu/PlayButton");
    // Changed while the garage is open, so the arrow press has to cope with the bad index.
    PlayerPrefs::SetInt("BusToPlay", 12);
    Press("Menu/Garage/LeftArrowButton");
    EXPECT_TRUE(Logged("\"BusToPlay\" is 12"));
    EXPECT_TRUE(Shown("Menu/Garage/Showroom/Bus3"));

    // With the profile marked unfinished, the menu opens straight on the first page, where the bad
    // gender is read.
    PlayerPrefs::SetInt("ProfileDone", 0);
    PlayerPrefs::SetInt("PlayerGender", 7);
    LoadMenu();
    EXPECT_TRUE(Shown(P + "PlayerPanel"));
    EXPECT_TRUE(Logged("\"PlayerGender\" is 7"));
    EXPECT_FALSE(Shown(P + "PlayerPanel/MaleButton/Outline"));
}

TEST_F(FirstRunTest, TheControlsPanelSavesAtOnceAndTheMainMenuShowsItNextTime) {
    FirstRunDone();
    LoadMenu();
    Press("Menu/MainMenu/PlayButton");
    Press("Menu/Garage/ControlsButton");
    const std::string C = "Menu/Garage/ControlsPanel/";
    Press(C + "Arrows");
    EXPECT_EQ(PlayerPrefs::GetInt("SteeringModeToPlay"), 0);
    Press(C + "SteeringWheel");
    // A second press on the chosen control must keep it chosen, not toggle it back to 0.
    Press(C + "SteeringWheel");
    EXPECT_EQ(PlayerPrefs::GetInt("SteeringModeToPlay"), 1);
    EXPECT_TRUE(Shown(C + "SteeringWheel/Selected"));
    EXPECT_TRUE(Shown(C + "Arrows/Unselected"));
    EXPECT_FALSE(Shown(C + "Arrows/Selected"));
    EXPECT_TRUE(Logged("steer1q"));
    Press(C + "RightDrive");
    EXPECT_EQ(PlayerPrefs::GetInt("DriveModeToPlay"), 1);
    Press(C + "BackButton");
    Press("Menu/Garage/BackButton");
    // activeSelf asks for the marker's own flag, since nothing here has opened the settings panel.
    EXPECT_TRUE(At("Menu/MainMenu/SettingsPanel/RightDrive/Selected")->activeSelf());
    EXPECT_FALSE(At("Menu/MainMenu/SettingsPanel/LeftDrive/Selected")->activeSelf());
}
