/*
 * Drives the garage screen by button path and checks the result in three places: the saved keys,
 * the cash balance and which objects are shown. Each test opens the garage through the main menu,
 * steps to a bus with the arrow buttons, then presses Buy, Play or Back. A few call a BusSelection
 * handler directly, to reach it when the screen offers no button for it. The saved keys are shared
 * by the test and the screen, so whether a key is set before or after the garage opens is part of
 * what a test says.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsController.h"
#include "menus/BusSelection.h"
#include "menus/dontDestryOnLoad.h"
#include "menus/sceneSwitchManager.h"
#include "tests/menus/menu_fixture.h"

using namespace engine;
using testing_support::MenuTest;

namespace {

// Ends in a slash, so the garage object itself is written out as "Menu/Garage".
const std::string G = "Menu/Garage/";

class GarageTest : public MenuTest {
public:
    // Writes TotalCash every time, so a balance saved earlier in a test is lost; other keys, such
    // as a purchase, can be set beforehand. The garage opens on bus 0.
    void OpenGarage(int cash = 0) {
        FirstRunDone();
        PlayerPrefs::SetInt("TotalCash", cash);
        LoadMenu();
        Press("Menu/MainMenu/PlayButton");
    }
    static std::string Bus(int i) { return G + "Showroom/Bus" + std::to_string(i); }
    // Adds up the four Shown results as 0 or 1. A count of 1 next to Shown(Bus(i)) proves that bus
    // i is visible and the previous one was hidden.
    static int ShownBuses() {
        int n = 0;
        for (int i = 0; i < 4; ++i) n += Shown(Bus(i));
        return n;
    }
    // Counts presses and does not look for a bus, so it lands on the given bus only when bus 0 is
    // showing.
    void StepTo(int bus) {
        for (int i = 0; i < bus; ++i) Press(G + "RightArrowButton");
    }
};

}  // namespace

// Left from bus 0 gives 3, the last bus, and right from 3 gives 0 again.
TEST_F(GarageTest, ArrowsWrapAroundTheList) {
    OpenGarage();
    Press(G + "LeftArrowButton");
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlay"), 3);
    EXPECT_TRUE(Shown(Bus(3)));
    EXPECT_EQ(ShownBuses(), 1);
    EXPECT_TRUE(Logged("Current Bus: 3"));
    Press(G + "RightArrowButton");
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlay"), 0);
    EXPECT_TRUE(Shown(Bus(0)));
    EXPECT_EQ(ShownBuses(), 1);
}

TEST_F(GarageTest, ALockedBusShowsItsPriceAndStats) {
    OpenGarage();
    EXPECT_TRUE(Shown(G + "PlayButton"));
    EXPECT_FALSE(Shown(G + "PriceImage"));
    StepTo(2);
    EXPECT_FALSE(Shown(G + "PlayButton"));
    EXPECT_TRUE(Shown(G + "BuyButtons/BuyButton2"));
    EXPECT_TRUE(Shown(G + "WatchAdUnlockButton"));
    EXPECT_EQ(Get<Text>(G + "PriceImage/PriceText")->text, "6000 Coins");
    // The slider must carry the power figure of the content table as it stands, not a value scaled
    // from it.
    EXPECT_FLOAT_EQ(Get<Slider>(G + "Stats/PowerSlider")->value(), testing_support::GameContent().buses[2].power);
    EXPECT_TRUE(Get<Button>(G + "PriceImage")->interactable);
}

// One purchase attempt: the bus stepped to, the opening balance and whether the sale should go
// through. The name becomes the test's suffix, so it has to be unique and free of spaces.
struct BuyCase {
    const char* name;
    int bus, cash;
    bool bought;
};

class BuyTest : public GarageTest, public ::testing::WithParamInterface<BuyCase> {};

// Follows a purchase from the press to the closed result panel. With 3000 coins bus 1 is sold and
// the balance drops to 0; with 2999 nothing is marked as bought and all 2999 stay.
TEST_P(BuyTest, TheBalanceMustCoverThePrice) {
    const BuyCase& c = GetParam();
    OpenGarage(c.cash);
    StepTo(c.bus);
    Press(G + "BuyButtons/BuyButton" + std::to_string(c.bus));
    const std::string key = "Bus" + std::to_string(c.bus) + "Purchased";
    EXPECT_EQ(PlayerPrefs::GetInt(key), c.bought ? 1 : 0);
    EXPECT_EQ(Cash(), c.bought ? c.cash - BusSelection::Price(c.bus) : c.cash);
    EXPECT_EQ(Shown(G + "SuccessfulPurchasePanel"), c.bought);
    EXPECT_EQ(Shown(G + "UnSuccessfulPurchasePanel"), !c.bought);
    // Gerage is 0 while a result panel is up and back at 1 once the panel is dismissed, whichever
    // way the purchase went.
    EXPECT_EQ(PlayerPrefs::GetInt("Gerage"), 0);
    // The buy button stays until the result panel is dismissed.
    EXPECT_TRUE(Shown(G + "BuyButtons/BuyButton" + std::to_string(c.bus)));
    if (c.bought) {
        Press(G + "SuccessfulPurchasePanel/OkButton");
        EXPECT_TRUE(Shown(G + "PlayButton"));
        EXPECT_FALSE(Shown(G + "BuyButtons/BuyButton" + std::to_string(c.bus)));
    } else {
        Press(G + "UnSuccessfulPurchasePanel/OkButton");
        // The two runs bracket the delay: the panel is still up at 1.9 seconds and gone by 2.1.
        h.Run(1.9);
        EXPECT_TRUE(Shown(G + "UnSuccessfulPurchasePanel")) << "the failure panel's OK waits two seconds";
        h.Run(0.2);
        EXPECT_FALSE(Shown(G + "UnSuccessfulPurchasePanel"));
        EXPECT_FALSE(Shown(G + "PlayButton"));
    }
    EXPECT_EQ(PlayerPrefs::GetInt("Gerage"), 1);
}

// The exact price and one coin less pin the comparison as "at least the price"; a strict "more
// than" would fail the Exactly cases.
INSTANTIATE_TEST_SUITE_P(Prices, BuyTest,
                         ::testing::Values(BuyCase{"Bus1Exactly", 1, 3000, true}, BuyCase{"Bus1OneShort", 1, 2999, false},
                                           BuyCase{"Bus2Plenty", 2, 10000, true}, BuyCase{"Bus3Exactly", 3, 9000, true},
                                           BuyCase{"Bus3OneShort", 3, 8999, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The balance equals the 9000 that buys bus 3, so a lack of coins can't be why nothing happens.
// Neither result panel may open, as the request is ignored and not refused.
TEST_F(GarageTest, BusZeroIsNotForSale) {
    OpenGarage(9000);
    Get<BusSelection>("Menu/Garage")->onBuyButtonClick();
    EXPECT_EQ(Cash(), 9000);
    EXPECT_FALSE(Shown(G + "SuccessfulPurchasePanel"));
    EXPECT_FALSE(Shown(G + "UnSuccessfulPurchasePanel"));
}

// Until the ads layer pays rewards, an unlock request changes nothing; on bus 0,
// with or without a facade, nothing changes either.
TEST_F(GarageTest, AnUnwatchedAdvertUnlocksNothing) {
    OpenGarage();
    GameObject* ads = GameObject::Create("Ads");
    AdsController::Instance = ads->AddComponent<AdsController>();
    h.Frame();
    auto* garage = Get<BusSelection>("Menu/Garage");
    // This first request is made with bus 0 showing, before the step to bus 1.
    garage->onUnlockButtonClick();
    StepTo(1);
    Press(G + "WatchAdUnlockButton");
    // Bus 0 is marked as owned without a purchase, which is why it can be played from the start.
    EXPECT_EQ(PlayerPrefs::GetInt("Bus0Purchased"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Bus1Purchased"), 0);
    EXPECT_FALSE(PlayerPrefs::HasKey("Bus2Purchased"));
    EXPECT_FALSE(Shown(G + "PlayButton"));
}

// BusToPlay follows the bus on show, while BusToPlayInGame changes when Play is pressed. Coming
// back from the mode screen resets the first to 0 and leaves the second at 3.
TEST_F(GarageTest, PlayTakesTheShownBusAndReopeningShowsBusZero) {
    GameObject::Create("Flags")->AddComponent<dontDestryOnLoad>();  // as the launch scene leaves it
    h.Frame();
    OpenGarage();
    // Set while the garage is already open; the step to bus 3 still has to find it owned.
    PlayerPrefs::SetInt("Bus3Purchased", 1);
    Press(G + "LeftArrowButton");
    Press(G + "PlayButton");
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlayInGame"), 3);
    EXPECT_TRUE(Shown("Menu/ModeSelection"));
    EXPECT_EQ(PlayerPrefs::GetInt("Gerage"), 0);
    Press("Menu/ModeSelection/ModePanel/BackButton");
    EXPECT_TRUE(Shown("Menu/Garage")) << "back from the mode screen returns to the garage";
    EXPECT_TRUE(Shown(Bus(0)));
    EXPECT_EQ(ShownBuses(), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlay"), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlayInGame"), 3) << "kept until Play is pressed again";
}

TEST_F(GarageTest, TheUnlockAllOfferGoesOnceEveryBusIsUnlocked) {
    OpenGarage();
    EXPECT_TRUE(Shown(G + "UnlockAllVehiclesButton"));
    // Bus 0 needs no key here because it is never sold. The offer is checked after leaving and
    // reopening the garage, not at the moment the keys change.
    for (const char* key : {"Bus1Purchased", "Bus2Purchased", "Bus3Purchased"}) PlayerPrefs::SetInt(key, 1);
    Press(G + "BackButton");
    Press("Menu/MainMenu/PlayButton");
    EXPECT_FALSE(Shown(G + "UnlockAllVehiclesButton"));
    EXPECT_FALSE(Shown(G + "UnlockAllCarsArrowsPanel"));
}

// The bad index is treated as 0 before the arrow moves on, so 99 and a right press give 1. Play
// has to do the same by itself: -4 is stored for the game as 0.
TEST_F(GarageTest, ADamagedShownBusFallsBackToBusZero) {
    OpenGarage();
    PlayerPrefs::SetInt("BusToPlay", 99);
    Press(G + "RightArrowButton");
    EXPECT_TRUE(Logged("Saved \"BusToPlay\" is 99"));
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlay"), 1);
    EXPECT_TRUE(Shown(Bus(1)));
    PlayerPrefs::SetInt("BusToPlay", -4);
    Get<BusSelection>("Menu/Garage")->onPlayButtonClick();
    EXPECT_EQ(PlayerPrefs::GetInt("BusToPlayInGame"), 0);
}

// A bus is sold once. Stepping from a locked bus to an owned one takes the locked
// bus's Buy button away with it, and a purchase that reaches an owned bus anyway
// charges nothing.
TEST_F(GarageTest, AnOwnedBusIsNeverSoldAgain) {
    PlayerPrefs::SetInt("Bus2Purchased", 1);
    OpenGarage(20000);
    StepTo(1);
    ASSERT_TRUE(Shown(G + "BuyButtons/BuyButton1"));
    Press(G + "RightArrowButton");  // bus 2, owned
    EXPECT_TRUE(Shown(G + "PlayButton"));
    for (int bus = 0; bus < 4; ++bus)
        EXPECT_FALSE(Shown(G + "BuyButtons/BuyButton" + std::to_string(bus))) << "bus " << bus;
    // No Buy button is left to press, so the handler is called directly. The 20000 coins cover the
    // price, which leaves ownership as the reason for the refusal.
    Get<BusSelection>("Menu/Garage")->onBuyButtonClick();
    EXPECT_EQ(Cash(), 20000);
    EXPECT_FALSE(Shown(G + "SuccessfulPurchasePanel"));
    EXPECT_FALSE(Shown(G + "UnSuccessfulPurchasePanel"));
    Press(G + "RightArrowButton");  // bus 3, locked: only its own Buy button
    EXPECT_TRUE(Shown(G + "BuyButtons/BuyButton3"));
    EXPECT_FALSE(Shown(G + "BuyButtons/BuyButton1"));
}
