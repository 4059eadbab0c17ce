/*
 * Checks the mode and weather screens: how the night mode opens, what it costs, which cross
 * promotion shows and where the back buttons lead. Most cases seed PlayerPrefs and then call
 * OpenModes, which goes straight to the mode screen and on to the weather panel through the career
 * button. The night mode can come from level counters, an earlier unlock or a purchase, and
 * NightOpen judges all three by the same button.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "menus/ModeSelection.h"
#include "menus/sceneSwitchManager.h"
#include "tests/menus/menu_fixture.h"

using namespace engine;
using testing_support::MenuTest;

namespace {

const std::string W = "Menu/ModeSelection/WeatherPanel/";

class ModeTest : public MenuTest {
public:
    // Seeds must be in the store before this call. Module 2 is the mode selection; jumping to it
    // skips the garage.
    void OpenModes() {
        LoadMenu();
        sceneSwitchManager::instance->turnOnModule(2);
        Press("Menu/ModeSelection/ModePanel/CareerButton");
    }
    // Open means usable and with neither lock nor price on view. Call it with the weather panel
    // open, since the lock and the badge count as hidden under a closed one.
    static bool NightOpen() {
        return Get<Button>(W + "NightButton")->interactable && !Shown(W + "NightButton/Lock") &&
               !Shown(W + "NightButton/PriceBadge");
    }
};

struct GrantCase {
    const char* name;
    int day, autumn, snow;
    bool granted;
};

class GrantTest : public ModeTest, public ::testing::WithParamInterface<GrantCase> {};

}  // namespace

// Opening the screen is enough to grant the mode; nothing is pressed for it.
TEST_P(GrantTest, NineInEachOfDayAutumnAndSnowGrantsTheNightMode) {
    const GrantCase& c = GetParam();
    FirstRunDone();
    PlayerPrefs::SetInt("DayLevelsCompleted", c.day);
    PlayerPrefs::SetInt("AutumnLevelsCompleted", c.autumn);
    PlayerPrefs::SetInt("SnowLevelsCompleted", c.snow);
    OpenModes();
    EXPECT_EQ(PlayerPrefs::GetInt("NightMode"), c.granted ? 1 : 0);
    EXPECT_EQ(NightOpen(), c.granted);
    // The offer to unlock everything goes away with the grant. activeSelf reads the button's own
    // switch, whatever the state of its panel.
    EXPECT_EQ(At("Menu/ModeSelection/ModePanel/UnlockAllModesButton")->activeSelf(), !c.granted);
}

// The counters have to equal nine: 9, 9, 9 grants, while 10, 10, 10 and 9, 10, 9 do not, and
// neither does one at 8.
INSTANTIATE_TEST_SUITE_P(Counters, GrantTest,
                         ::testing::Values(GrantCase{"AllNine", 9, 9, 9, true}, GrantCase{"AllTen", 10, 10, 10, false},
                                           GrantCase{"OneShort", 9, 9, 8, false},
                                           GrantCase{"OneFinished", 9, 10, 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeTest, AnEarlierUnlockOpensTheNightButtonAtEveryOpening) {
    FirstRunDone();
    PlayerPrefs::SetInt("NightMode", 1);
    OpenModes();
    EXPECT_TRUE(NightOpen());
    Press(W + "NightButton");
    // Night is weather 3, counted from 0 for day.
    EXPECT_EQ(PlayerPrefs::GetInt("ModeToPlay"), 3);
    EXPECT_TRUE(Logged("Interstitial disabled via Remote Config for key: Weather_Select"));
    EXPECT_TRUE(Shown("Menu/LevelSelection/NightLevels"));
}

struct NightBuyCase {
    const char* name;
    int cash;
    bool bought;
};

class NightBuyTest : public ModeTest, public ::testing::WithParamInterface<NightBuyCase> {};

TEST_P(NightBuyTest, TenThousandCoinsBuyTheNightMode) {
    const NightBuyCase& c = GetParam();
    FirstRunDone();
    PlayerPrefs::SetInt("TotalCash", c.cash);
    OpenModes();
    // Checked before buying, so an open button afterwards is the purchase's doing.
    EXPECT_FALSE(NightOpen());
    Press(W + "NightButton/Lock");
    ASSERT_TRUE(Shown("Menu/ModeSelection/NightModePanel"));
    Press("Menu/ModeSelection/NightModePanel/BuyButton");
    // 10000 leaves 0 and 25000 leaves 15000, while 9999 is refused whole and stays. A refusal
    // opens the offers panel in place of the night mode.
    EXPECT_EQ(Cash(), c.bought ? c.cash - 10000 : c.cash);
    EXPECT_EQ(PlayerPrefs::GetInt("NightMode"), c.bought ? 1 : 0);
    EXPECT_EQ(NightOpen(), c.bought);
    EXPECT_FALSE(Shown("Menu/ModeSelection/NightModePanel")) << "closed either way";
    EXPECT_EQ(Shown("Menu/ModeSelection/OffersPanel"), !c.bought);
}

INSTANTIATE_TEST_SUITE_P(Balances, NightBuyTest,
                         ::testing::Values(NightBuyCase{"Exactly", 10000, true}, NightBuyCase{"OneShort", 9999, false},
                                           NightBuyCase{"Plenty", 25000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModeTest, OneCrossPromotionAtATimeChangingBetweenOpenings) {
    FirstRunDone();
    LoadMenu();
    std::set<int> seen;
    // Twelve openings give the choice room to change; at least two different numbers must turn up.
    for (int i = 0; i < 12; ++i) {
        sceneSwitchManager::instance->turnOnModule(2);
        int shown = 0;
        for (int k = 1; k <= 3; ++k) shown += Shown("Menu/ModeSelection/CrossPromotion/CrossPromo" + std::to_string(k));
        EXPECT_EQ(shown, 1);
        seen.insert(ModeSelection::instance->crossPromoAdToShow);
        sceneSwitchManager::instance->turnOnModule(0);
        // With the whole screen closed, Shown would be false anyway. activeSelf proves that each
        // promotion was itself switched off, so none is left over for the next opening.
        for (int k = 1; k <= 3; ++k)
            EXPECT_FALSE(At("Menu/ModeSelection/CrossPromotion/CrossPromo" + std::to_string(k))->activeSelf());
    }
    EXPECT_GT(seen.size(), 1u);
    EXPECT_TRUE(Logged("Now showing the cross promo Ad number: "));
}

TEST_F(ModeTest, WeatherBackReturnsToTheModesAndModeBackToTheMainMenu) {
    FirstRunDone();
    OpenModes();
    // Back goes one level at a time: from the weather panel to the modes on the same screen, and
    // from there to the main menu.
    Press(W + "BackButton");
    EXPECT_TRUE(Logged("Interstitial disabled via Remote Config for key: Weather_Back"));
    EXPECT_TRUE(Shown("Menu/ModeSelection/ModePanel"));
    EXPECT_FALSE(Shown("Menu/ModeSelection/WeatherPanel"));
    Press("Menu/ModeSelection/ModePanel/BackButton");
    EXPECT_TRUE(Shown("Menu/MainMenu"));
    EXPECT_FALSE(Shown("Menu/ModeSelection"));
}
