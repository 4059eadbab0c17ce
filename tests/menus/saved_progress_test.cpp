#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "menus/SavedProgress.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "tests/support/harness.h"

using namespace engine;
namespace sp = SavedProgress;
using Kind = PrefValue::Kind;

namespace {

// Every stored key as the saved game knows it: its text, kind and the value a
// read gives while it is absent.
struct Expected {
    Kind kind;
    int32_t i = 0;
    float f = 0;
};
const std::map<std::string, Expected> kTable = {
    {"TotalCash", {Kind::Int}},
    {"Bus0Purchased", {Kind::Int}},
    {"Bus1Purchased", {Kind::Int}},
    {"Bus2Purchased", {Kind::Int}},
    {"Bus3Purchased", {Kind::Int}},
    {"Bus4Purchased", {Kind::Int}},
    {"Bus5Purchased", {Kind::Int}},
    {"Bus6Purchased", {Kind::Int}},
    {"NightMode", {Kind::Int}},
    {"DayLevelsCompleted", {Kind::Int}},
    {"AutumnLevelsCompleted", {Kind::Int}},
    {"SnowLevelsCompleted", {Kind::Int}},
    {"NightLevelsCompleted", {Kind::Int}},
    {"LevelsCompleted", {Kind::Int}},
    {"ModeToPlay", {Kind::Int}},
    {"LevelToPlay", {Kind::Int}},
    {"BusToPlay", {Kind::Int}},
    {"BusToPlayInGame", {Kind::Int}},
    {"SteeringModeToPlay", {Kind::Int}},
    {"DriveModeToPlay", {Kind::Int}},
    {"MinimapNorthUp", {Kind::Int}},
    {"volume", {Kind::Float}},
    {"start", {Kind::Int}},
    {"Music", {Kind::Int}},
    {"FirstTime", {Kind::Int}},
    {"Avatarr", {Kind::Int}},
    {"NameAvatar", {Kind::Text}},
    {"ProfileDone", {Kind::Int}},
    {"ProfileName", {Kind::Text}},
    {"ProfileAge", {Kind::Text}},
    {"PlayerGender", {Kind::Int}},
    {"PlayerIcon", {Kind::Int}},
    {"Country", {Kind::Int}},
    {"CoinsGivenOnFaceBookClick", {Kind::Int}},
    {"CoinsGivenOnTwitterClick", {Kind::Int}},
    {"CoinsGivenOnShareClick", {Kind::Int}},
    {"CoinsGivenOnYoutubeClick", {Kind::Int}},
    {"RateUsButtonClicked", {Kind::Int}},
    {"StartButtonHand", {Kind::Int}},
    {"RewardedIndex", {Kind::Int}},
    {"Gerage", {Kind::Int}},
    {"UserDidNotClickAnyButtonOnOfferPanel", {Kind::Int}},
};

class SavedProgressTest : public ::testing::Test {
protected:
    SavedProgressTest() { Debug::Clear(); }
    testing_support::Harness h;  // a fresh in-memory store
};

}  // namespace

// Each declared key against the table, and against what a fresh store answers
// for it: absent, and read as its kind, the declared default.
TEST_F(SavedProgressTest, EveryKeyHasItsTextKindAndDefault) {
    std::map<std::string, int> seen;
    for (const sp::KeyInfo& k : sp::All()) {
        const std::string name(k.name);
        SCOPED_TRACE(name);
        ++seen[name];
        auto it = kTable.find(name);
        ASSERT_NE(it, kTable.end()) << "declared but not a stored key of the game";
        const Expected& e = it->second;
        EXPECT_EQ(k.kind, e.kind);
        EXPECT_FALSE(k.note.empty());
        EXPECT_FALSE(PlayerPrefs::HasKey(name));
        switch (k.kind) {
            case Kind::Int:
                EXPECT_EQ(k.absentInt, e.i);
                EXPECT_EQ(PlayerPrefs::GetInt(name), k.absentInt);
                break;
            case Kind::Float:
                EXPECT_EQ(k.absentFloat, e.f);
                EXPECT_EQ(PlayerPrefs::GetFloat(name), k.absentFloat);
                break;
            case Kind::Text:
                EXPECT_EQ(k.absentText, "");
                EXPECT_EQ(PlayerPrefs::GetString(name), k.absentText);
                break;
        }
    }
    for (const auto& [name, e] : kTable) EXPECT_EQ(seen[name], 1) << name << " must be declared exactly once";
}

// The typed accessors read and write the keys they declare.
TEST_F(SavedProgressTest, AccessorsReachTheirOwnKeys) {
    sp::TotalCash.Set(250);
    sp::Volume.Set(0.25f);
    sp::ProfileName.Set("Ana");
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 250);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("ProfileName"), "Ana");
    EXPECT_EQ(sp::ProfileAge.Get("typed"), "typed") << "a reader's own default while absent";
    EXPECT_FALSE(sp::PlayerGender.Present());
    sp::PlayerGender.Set(0);
    EXPECT_TRUE(sp::PlayerGender.Present());
    EXPECT_EQ(sp::BusPurchased(3).name(), "Bus3Purchased");
    EXPECT_EQ(sp::ModeLevelsCompleted(2).name(), "SnowLevelsCompleted");
}

// An index that names no key (a damaged store, a longer list in a scene) reads 0
// and writes nothing, under no key at all.
TEST_F(SavedProgressTest, AFamilyIndexOutOfRangeReadsZeroAndWritesNothing) {
    for (int index : {-1, 7, 1000}) {
        SCOPED_TRACE(index);
        const sp::IntKey& bus = sp::BusPurchased(index);
        EXPECT_EQ(bus.Get(), 0);
        bus.Set(1);
        EXPECT_FALSE(bus.Present());
    }
    sp::ModeLevelsCompleted(4).Set(3);
    EXPECT_EQ(sp::ModeLevelsCompleted(4).Get(), 0);
    EXPECT_TRUE(h.engine().Prefs().All().empty());
    EXPECT_TRUE(Debug::Contains("No stored key for bus 7"));
    EXPECT_TRUE(Debug::Contains("No stored key for weather 4"));
}

struct CoinCase {
    const char* name;
    int32_t balance, amount;
    bool spend;  // else earn
    bool paid;
    int32_t after;
};

class CoinTest : public SavedProgressTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CoinTest, EarningAndSpending) {
    const CoinCase& c = GetParam();
    sp::TotalCash.Set(c.balance);
    if (c.spend)
        EXPECT_EQ(sp::SpendCoins(c.amount), c.paid);
    else
        sp::EarnCoins(c.amount);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Coins, CoinTest,
    ::testing::Values(CoinCase{"EarnAdds", 500, 100, false, true, 600},
                      CoinCase{"EarnStopsAtTheLargestBalance", INT_MAX - 10, 500, false, true, INT_MAX},
                      CoinCase{"EarnAtTheLargestBalanceKeepsIt", INT_MAX, 1, false, true, INT_MAX},
                      CoinCase{"SpendExactlyTheBalance", 3000, 3000, true, true, 0},
                      CoinCase{"SpendOneShortIsRefused", 2999, 3000, true, false, 2999},
                      CoinCase{"SpendFromANegativeBalanceIsRefused", -5, 1, true, false, -5},
                      CoinCase{"ANegativePriceCostsNothing", 40, -20, true, true, 40}),
    [](const auto& info) { return std::string(info.param.name); });
