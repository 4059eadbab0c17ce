/*
 * Checks the table of stored keys behind the saved game, through both its typed accessors and the
 * raw preference store. The first group compares every declared key with a table kept here and
 * tries the accessors, the indexed key families and the coin arithmetic on a fresh in-memory
 * store. The last test opens a real database file with damaged numbers, reads it through the
 * accessors, then opens it again to see that it was mended. Both views share whichever store is
 * current, so a value set through one can be read through the other.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>

#include "menus/SavedProgress.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "tests/platform/prefs_test_support.h"
#include "tests/support/harness.h"

using namespace engine;
namespace sp = SavedProgress;
using Kind = PrefValue::Kind;

namespace {

// Every stored key as the saved game knows it: its text, kind and the value a
// read gives while it is absent.
struct Expected {
    Kind kind;
    // The table rows give a kind and leave these at 0, so every number key is expected to read 0
    // while absent.
    int32_t i = 0;
    float f = 0;
};
// Kept by hand and separate from the declarations, so a key added there must be added here too.
// The spellings, odd ones included, are the text under which players' values are stored; changing
// one would cut off what is already saved.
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
    {"TiltSteering", {Kind::Int}},
    {"VibrationOff", {Kind::Int}},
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
    // The harness member is built before this body runs, so messages logged while it starts are
    // cleared as well.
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
        // Counted before the lookup, so the closing loop sees how often each name was declared. An
        // unknown name ends the whole test at the ASSERT.
        ++seen[name];
        auto it = kTable.find(name);
        ASSERT_NE(it, kTable.end()) << "declared but not a stored key of the game";
        const Expected& e = it->second;
        EXPECT_EQ(k.kind, e.kind);
        EXPECT_FALSE(k.note.empty());
        EXPECT_FALSE(PlayerPrefs::HasKey(name));
        // Compares only the default that belongs to the key's kind, first with the table and then
        // with what the raw store answers.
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
    // seen[name] creates a 0 for a name that was not met, so a missing declaration fails with 0
    // and a doubled one with 2.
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
    // Stores 0, the same number an absent key reads as, so only Present can tell a choice of 0
    // from no choice.
    sp::PlayerGender.Set(0);
    EXPECT_TRUE(sp::PlayerGender.Present());
    EXPECT_EQ(sp::BusPurchased(3).name(), "Bus3Purchased");
    EXPECT_EQ(sp::ModeLevelsCompleted(2).name(), "SnowLevelsCompleted");
}

// An index that names no key (a damaged store, a longer list in a scene) reads 0
// and writes nothing, under no key at all.
TEST_F(SavedProgressTest, AFamilyIndexOutOfRangeReadsZeroAndWritesNothing) {
    // Buses run from 0 to 6, so -1 and 7 are the nearest wrong indexes on either side and 1000 is
    // far out.
    for (int index : {-1, 7, 1000}) {
        SCOPED_TRACE(index);
        const sp::IntKey& bus = sp::BusPurchased(index);
        EXPECT_EQ(bus.Get(), 0);
        // The write has to be dropped: the key must still be absent after it, and the whole store
        // is checked to be empty further down.
        bus.Set(1);
        EXPECT_FALSE(bus.Present());
    }
    sp::ModeLevelsCompleted(4).Set(3);
    EXPECT_EQ(sp::ModeLevelsCompleted(4).Get(), 0);
    EXPECT_TRUE(h.engine().Prefs().All().empty());
    EXPECT_TRUE(Debug::Contains("No stored key for bus 7"));
    EXPECT_TRUE(Debug::Contains("No stored key for weather 4"));
}

// A balance, one earning or spending, and the balance expected afterwards.
struct CoinCase {
    const char* name;
    int32_t balance, amount;
    bool spend;  // else earn
    // Compared only when spending, because the earning branch checks no result; the true in the
    // earning rows has no effect.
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

// Earning stops at the limit where INT_MAX - 10 plus 500 would overflow. Spending needs the full
// price: 3000 of 3000 leaves 0, while 2999 is refused and kept. A balance of -5 counts as 0 and is
// found as 0 afterwards even though the purchase is refused. A price of -20 succeeds but leaves 40
// at 40, so a negative price cannot add coins.
INSTANTIATE_TEST_SUITE_P(
    Coins, CoinTest,
    ::testing::Values(CoinCase{"EarnAdds", 500, 100, false, true, 600},
                      CoinCase{"EarnStopsAtTheLargestBalance", INT_MAX - 10, 500, false, true, INT_MAX},
                      CoinCase{"EarnAtTheLargestBalanceKeepsIt", INT_MAX, 1, false, true, INT_MAX},
                      CoinCase{"SpendExactlyTheBalance", 3000, 3000, true, true, 0},
                      CoinCase{"SpendOneShortIsRefused", 2999, 3000, true, false, 2999},
                      CoinCase{"ANegativeBalanceReadsAsNothing", -5, 1, true, false, 0},
                      CoinCase{"ANegativePriceCostsNothing", 40, -20, true, true, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// Every number key has a range, and its default lies in it.
TEST_F(SavedProgressTest, EveryNumberKeyHasARangeHoldingItsDefault) {
    for (const sp::KeyInfo& k : sp::All()) {
        SCOPED_TRACE(std::string(k.name));
        // Texts have no numeric range to check.
        if (k.kind == Kind::Text) continue;
        ASSERT_FALSE(k.range.Empty());
        EXPECT_TRUE(k.range.Holds(k.kind == Kind::Int ? k.absentInt : k.absentFloat));
    }
    EXPECT_EQ(sp::Volume.range().hi, 1.0);
    // The limits depend on each other: four modes of 10 levels give 40 completed in total, levels
    // to play are counted from 0 to 39, and modes from 0 to 3. Adding a mode or a level changes
    // several of them.
    EXPECT_EQ(sp::ModeLevelsCompleted(3).range().hi, 10.0);
    EXPECT_EQ(sp::LevelsCompleted.range().hi, 40.0);
    EXPECT_EQ(sp::LevelToPlay.range().hi, 39.0);
    EXPECT_EQ(sp::ModeToPlay.range().hi, 3.0);
    EXPECT_EQ(sp::TotalCash.range().lo, 0.0);
}

// A store file edited by hand: each number outside its key's range reads as the
// nearest value in range (a NaN as the default), says so once, and the file is
// mended; values in range and texts are left alone.
TEST(SavedProgressHandEdited, NumbersOutOfRangeReadAsTheNearestOnceWarned) {
    // Declared first so that it is destroyed last, after the stores that have their database in
    // it.
    prefs_test::TempDir dir;
    // The second column is the kind: 0 for the whole numbers, 1 for the volume, 2 for the text.
    // The volume's NULL is the case that has no nearest value and must read as the default.
    prefs_test::MakeDatabase(dir / "prefs.sqlite",
                             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                             "INSERT INTO prefs VALUES"
                             "('volume', 1, NULL), ('TotalCash', 0, -2147483648),"
                             "('DayLevelsCompleted', 0, 2147483647), ('LevelsCompleted', 0, -5),"
                             "('SnowLevelsCompleted', 0, 7), ('Avatarr', 0, 9), ('ProfileName', 2, 'Ada');");
    struct Case {
        const sp::IntKey* key;
        int32_t reads;
        bool warns;
    };
    // Far too low reads 0, 2147483647 completed day levels read 10, avatar 9 reads 4, and 7 snow
    // levels are in range and stay 7 without a warning.
    const Case cases[] = {{&sp::TotalCash, 0, true},           {&sp::ModeLevelsCompleted(0), 10, true},
                          {&sp::LevelsCompleted, 0, true},     {&sp::ModeLevelsCompleted(2), 7, false},
                          {&sp::Avatarr, 4, true}};
    {
        // Lives in its own block so that this store is gone before the file is changed and opened
        // a second time.
        PrefsStore store(OpenSqlitePrefsBackend(dir.path()));
        PrefsStore::SetCurrent(&store);
        Debug::Clear();
        // The second round reads the same values again and must add no message; a warning repeated
        // on each read would double the counts below.
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) EXPECT_EQ(c.key->Get(), c.reads) << c.key->name();
            EXPECT_EQ(sp::Volume.Get(), 0.0f);
            EXPECT_EQ(sp::ProfileName.Get(), "Ada");
        }
        for (const Case& c : cases) {
            // Searches for the name with its quotes, because the bare text LevelsCompleted is also
            // part of DayLevelsCompleted and would be counted for both.
            const std::string quoted = std::string(1, '"').append(c.key->name()).append(1, '"');
            size_t said = 0;
            for (const LogEntry& e : Debug::Entries()) said += e.text.find(quoted) != std::string::npos;
            EXPECT_EQ(said, c.warns ? 1u : 0u) << c.key->name();
        }
        // Four warnings from the cases above and one for the volume.
        EXPECT_EQ(prefs_test::Warnings().size(), 5u);
        // Detaches the store before the block ends, so the current store is not left pointing at a
        // destroyed object.
        PrefsStore::SetCurrent(nullptr);
    }
    // A value of 1e308 is infinity as a float: the top of the range.
    prefs_test::MakeDatabase(dir / "prefs.sqlite", "UPDATE prefs SET value = 1e308 WHERE key = 'volume'");
    // A new store starts from the file, so the numbers read below are what the first store left on
    // disk.
    PrefsStore reopened(OpenSqlitePrefsBackend(dir.path()));
    PrefsStore::SetCurrent(&reopened);
    EXPECT_EQ(PlayerPrefs::GetInt("TotalCash"), 0) << "mended on disk";
    EXPECT_EQ(PlayerPrefs::GetInt("DayLevelsCompleted"), 10);
    EXPECT_EQ(sp::Volume.Get(), 1.0f);
    PrefsStore::SetCurrent(nullptr);
}
