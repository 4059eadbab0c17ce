/*
 * Covers the fuel cycle: draining under the accelerator, the low-fuel warning and stop, and the
 * paid refill at a station. The fuel level lives both in the static carRigidBody::CurrentFuel and
 * in the component's currentamount, and other fuel state is static too, so FuelLevel resets the
 * statics while each level is set up. Tests then set a tank level, run the harness for a chosen
 * time and check panels, the timer and the bus constraints.
 */
#include <gtest/gtest.h>

#include "gameplay/CarCollisionController.h"
#include "gameplay/GameManager.h"
#include "gameplay/TimeManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/physics.h"
#include "platform/vehicle.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

namespace {
carRigidBody* Fuel() { return carRigidBody::Instance.get(); }
GameObject* Station() { return GameObject::FindByPath("FuelStations/Station1"); }
// Places the bus straight on the volume instead of driving it there; the two frames let the level
// react before the caller checks anything.
void DriveInto(Level& l, GameObject* volume) {
    l.gm->Bus()->transform().SetPosition(volume->transform().position());
    l.h.Frames(2);
}
// Fuel statics live for the whole run: each test starts from a known state.
void ResetFuel() {
    carRigidBody::checkk = false;
    carRigidBody::G90 = false;
    carRigidBody::CurrentFuel = 0;
    carRigidBody::CashToPay = 0;
    CarCollisionController::fuelchk = false;
}
// Resets the statics before running the test's own seed, so values from an earlier test cannot
// leak in and the seed has the last word.
struct FuelLevel : Level {
    template <class Seed>
    explicit FuelLevel(Seed seed) : Level([&] {
                                        ResetFuel();
                                        seed();
                                    }) {}
    FuelLevel() : FuelLevel([] {}) {}
};
}  // namespace

struct StationCase {
    float fuel;
    bool stops;
};
class StationTest : public ::testing::TestWithParam<StationCase> {};

// The two cases sit on either side of the limit: 94 opens the panel, stops the timer and freezes
// the bus, while 94.5 leaves all three alone. The timer is switched on first so that stopping it
// can be seen.
TEST_P(StationTest, StopsOnlyWhenTheTankIsAtMostNinetyFour) {
    FuelLevel l;
    TimeManager::instance->istimerstart = true;
    // Both copies of the fuel level are set so that they agree when the bus reaches the station.
    carRigidBody::CurrentFuel = GetParam().fuel;
    Fuel()->currentamount = GetParam().fuel;
    DriveInto(l, Station());
    EXPECT_EQ(Level::Shown(Fuel()->FuelPannal), GetParam().stops);
    EXPECT_EQ(TimeManager::instance->istimerstart, !GetParam().stops);
    EXPECT_EQ(l.gm->BusBody()->constraints == RigidbodyConstraints::FreezeAll, GetParam().stops);
}
INSTANTIATE_TEST_SUITE_P(Levels, StationTest, ::testing::Values(StationCase{94.0f, true}, StationCase{94.5f, false}));

// With 37.6 of 100 in the tank, 62.4 is missing; the started unit counts as whole, so 63 units at
// 2 coins each cost 126.
TEST(Fuel, PriceIsTwoCoinsPerMissingWholeUnit) {
    FuelLevel l;
    Fuel()->MaxFuel = 100;
    Fuel()->currentamount = 37.6f;
    Fuel()->CashCalculation();
    EXPECT_EQ(carRigidBody::CashToPay, 126);
    EXPECT_EQ(Fuel()->fuelcash->text, "126");
    EXPECT_TRUE(carRigidBody::G90);
}

TEST(Fuel, PaidRefillWithExactlyThePriceFillsTheGaugeAndFreesTheBus) {
    // Exactly the price of refilling from 37.6, so paying must succeed and leave 0 coins.
    FuelLevel l([] { PlayerPrefs::SetInt("TotalCash", 126); });
    Fuel()->currentamount = 37.6f;
    carRigidBody::CurrentFuel = 37.6f;
    DriveInto(l, Station());
    ASSERT_TRUE(Level::Shown(Fuel()->FuelPannal));
    l.Press("HUD/RefillPanel/PayButton");
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 0);
    EXPECT_TRUE(CarCollisionController::fuelchk);
    Image* gauge = Fuel()->loadingbar->GetComponent<Image>();
    // After one second the gauge must lie strictly between 37.6 / 100 = 0.376 and 1, which shows a
    // gradual fill; four more seconds complete it.
    l.h.Run(1);
    EXPECT_GT(gauge->fillAmount(), 0.376f) << "fills from what was left";
    EXPECT_LT(gauge->fillAmount(), 1.0f);
    l.h.Run(4);
    EXPECT_FLOAT_EQ(Fuel()->currentamount, 100);
    EXPECT_FLOAT_EQ(gauge->fillAmount(), 1);
    EXPECT_FALSE(CarCollisionController::fuelchk);
    EXPECT_FALSE(Level::Shown(Fuel()->FuelPannal));
    EXPECT_EQ(l.gm->BusBody()->constraints, RigidbodyConstraints::None);
    EXPECT_TRUE(TimeManager::instance->istimerstart);
}

// The price is 126 again, so 125 coins must be refused with the balance untouched and no refill
// started.
TEST(Fuel, OneCoinShortWarnsThenOffers) {
    FuelLevel l([] { PlayerPrefs::SetInt("TotalCash", 125); });
    Fuel()->currentamount = 37.6f;
    Fuel()->CashCalculation();
    l.gm->RefillBtnClick();
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 125);
    EXPECT_TRUE(Level::Shown(l.gm->wariningPAnnal));
    // The two runs bracket the switch from warning to offers: not yet at 1.45 s, done by 1.55 s.
    l.h.Run(1.45);
    EXPECT_FALSE(Level::Shown(l.gm->OffersPanel));
    l.h.Run(0.1);
    EXPECT_FALSE(Level::Shown(l.gm->wariningPAnnal));
    EXPECT_TRUE(Level::Shown(l.gm->OffersPanel));
    EXPECT_FALSE(CarCollisionController::fuelchk);
}

TEST(Fuel, AcceleratorSetsDragAndDrainsTheTank) {
    FuelLevel l;
    // Has to come before the lookup, since the test needs the Gas pedal active in the hierarchy.
    l.gm->StartButtonFun();
    GameObject* gas = GameObject::FindByPath("HUD/DrivingControls/ButtonsLeft/Gas");
    ASSERT_TRUE(gas && gas->activeInHierarchy());
    auto* pedal = gas->GetComponent<PedalControl>();
    pedal->SetPressed(true);
    l.h.Frame();
    EXPECT_FLOAT_EQ(l.gm->BusBody()->drag, 0.05f);
    EXPECT_TRUE(carRigidBody::checkk);
    l.h.Run(10);
    // Starting from a full tank of 100, ten seconds use ten times speed; the tolerance absorbs the
    // extra frame run before.
    EXPECT_NEAR(Fuel()->currentamount, 100 - 10 * Fuel()->speed, 0.1f);
    EXPECT_FLOAT_EQ(carRigidBody::CurrentFuel, Fuel()->currentamount);
    EXPECT_GT(PlayerVehicle::Current()->speed(), 10) << "the bus moves while the accelerator is held";
    pedal->SetPressed(false);
    l.h.Frame();
    EXPECT_FLOAT_EQ(l.gm->BusBody()->drag, 0.3f);
    EXPECT_FALSE(carRigidBody::checkk);
}

// Starting at 26 and losing 2 per second, the tank holds about 24 after one second, when the
// warning is due. The next 10.1 seconds can take at most about 20 more, so the stop comes with
// some fuel still left.
TEST(Fuel, LowFuelWarnsThenStopsTheBusAndARefillResetsBoth) {
    FuelLevel l;
    Fuel()->currentamount = 26;
    // Switches the drain on without pressing the pedal; the stop is expected to switch it off
    // again.
    carRigidBody::checkk = true;
    Fuel()->speed = 2;
    l.h.Run(1);
    EXPECT_TRUE(Fuel()->amount);
    EXPECT_TRUE(Level::Shown(Fuel()->warinigpnl));
    l.h.Run(10.1);
    EXPECT_FALSE(Level::Shown(Fuel()->warinigpnl)) << "the warning hides after 10 s";
    EXPECT_TRUE(Fuel()->amountend);
    EXPECT_FALSE(carRigidBody::checkk);
    EXPECT_TRUE(Level::Shown(Fuel()->FuelPannal));
    EXPECT_EQ(l.gm->BusBody()->constraints, RigidbodyConstraints::FreezeAll);
    // Called directly, with no payment, to check that a refill clears both flags and closes the
    // panel.
    Fuel()->RefilFuel();
    EXPECT_FALSE(Fuel()->amount);
    EXPECT_FALSE(Fuel()->amountend);
    EXPECT_FALSE(Level::Shown(Fuel()->FuelPannal));
}
