/*
 * Checks how app::ParseOptions turns a list of command-line words into app::Options, and how
 * app::RunSeed derives a seed from the result. The environment reaches the parser through FakeEnv,
 * which looks names up in g_env, so the folder results do not depend on the machine's real
 * variables. A refused command line shows as a non-empty error text, and the tests compare its
 * presence rather than its wording. Tables hold the folder, tool, autoplay and scale cases, while
 * the smaller rules have tests of their own.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"

namespace {
// Lives at file level because FakeEnv receives just a name and has no other way to find its table.
// The contents outlast a test, so tests assign the whole map instead of adding to it.
std::map<std::string, std::string> g_env;
// A name missing from the map reads as an empty string, so an unset variable and one set to
// nothing look the same to the parser.
std::string FakeEnv(const char* name) {
    auto it = g_env.find(name);
    return it == g_env.end() ? std::string() : it->second;
}
}  // namespace

// One command line with its environment. When error is true the folder is not compared, so dir
// stays empty in those rows.
struct DataDirCase {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string dir;    // expected, when no error
    bool error = false;
};

class DataDirTest : public ::testing::TestWithParam<DataDirCase> {};

TEST_P(DataDirTest, ResolvesTheDataFolder) {
    const auto& c = GetParam();
    g_env = c.env;
    app::Options o = app::ParseOptions(c.args, &FakeEnv);
    // Reduces the error text to a yes or no before comparing; the text itself is streamed so that
    // an unexpected refusal explains itself.
    EXPECT_EQ(!o.error.empty(), c.error) << o.error;
    if (!c.error) {
        EXPECT_EQ(o.dataDir.string(), c.dir);
    }
}

// HOME alone gives /home/p/.local/share/busgame. An absolute XDG_DATA_HOME replaces the part
// before busgame, while a relative one is passed over and HOME is used again. A folder named by
// --data-dir beats both and gets no busgame added. The last three rows fail: a missing value, no
// variable to build a path from, and an unknown option.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirTest,
    ::testing::Values(
        DataDirCase{{}, {{"HOME", "/home/p"}}, "/home/p/.local/share/busgame"},
        DataDirCase{{}, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/data"}}, "/data/busgame"},
        DataDirCase{{}, {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "relative"}}, "/home/p/.local/share/busgame"},
        DataDirCase{{"--data-dir", "/tmp/x"}, {{"XDG_DATA_HOME", "/data"}}, "/tmp/x"},
        DataDirCase{{"--data-dir=/tmp/y"}, {}, "/tmp/y"},
        DataDirCase{{"--data-dir"}, {{"HOME", "/h"}}, "", true},
        DataDirCase{{}, {}, "", true},
        DataDirCase{{"--fly"}, {{"HOME", "/h"}}, "", true}));

// Asking for help does not stop the parse or drop the other flag.
TEST(Options, HelpAndHeadless) {
    g_env = {{"HOME", "/h"}};
    app::Options o = app::ParseOptions({"--headless", "--help"}, &FakeEnv);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.headless);
}

// The listScene field is optional so that a bare --list, which names no scene, stays distinct from
// a listing of scene 0.
struct ToolCase {
    std::vector<std::string> args;
    std::string script;
    bool list = false;
    std::optional<int> listScene = std::nullopt;
    bool error = false;
};

class ToolOptionsTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolOptionsTest, PicksTheToolAndItsArgument) {
    const auto& c = GetParam();
    g_env = {{"HOME", "/h"}};
    app::Options o = app::ParseOptions(c.args, &FakeEnv);
    // Stops the test on a mismatch, because the fields below mean nothing when the parse went the
    // other way. An expected error ends the check on the next line for the same reason.
    ASSERT_EQ(!o.error.empty(), c.error) << o.error;
    if (c.error) return;
    EXPECT_EQ(o.script.string(), c.script);
    EXPECT_EQ(o.list, c.list);
    EXPECT_EQ(o.listScene, c.listScene);
}

// The number after --list may be left out: a following word that is an option, as in "--list
// --headless", is not taken as its value, while "2" is. The words "menu" and "-1" are refused as
// scene numbers. The last row names two tools at once, which is an error too.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolOptionsTest,
    ::testing::Values(ToolCase{{"--headless", "--script", "a.scenario"}, "a.scenario"},
                      ToolCase{{"--script=b.scenario", "--quiet"}, "b.scenario"},
                      ToolCase{{"--script"}, "", false, {}, true},
                      ToolCase{{"--list"}, "", true, {}},
                      ToolCase{{"--list", "--headless"}, "", true, {}},
                      ToolCase{{"--list", "2"}, "", true, 2},
                      ToolCase{{"--list=1"}, "", true, 1},
                      ToolCase{{"--list", "menu"}, "", false, {}, true},
                      ToolCase{{"--list", "-1"}, "", false, {}, true},
                      ToolCase{{"--list", "--script", "a.scenario"}, "", false, {}, true}));

TEST(Options, QuietMemoryStoreAndContentDir) {
    g_env = {{"HOME", "/h"}};
    app::Options o = app::ParseOptions({"--quiet", "--memory-store", "--content-dir", "/levels"}, &FakeEnv);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.memoryStore);
    EXPECT_EQ(o.contentDir.string(), "/levels");
    EXPECT_FALSE(app::ParseOptions({}, &FakeEnv).contentDir.empty()) << "defaults to the content beside the game";
    EXPECT_FALSE(app::ParseOptions({"--content-dir"}, &FakeEnv).error.empty());
}

TEST(Options, ServicesOptions) {
    g_env = {{"HOME", "/h"}};
    // The value after the equals sign has to arrive whole, with its colon and slashes.
    app::Options o = app::ParseOptions({"--remote-config=https://example.com/switches.json", "--offline"}, &FakeEnv);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.remoteConfig, "https://example.com/switches.json");
    EXPECT_TRUE(o.offline);
    EXPECT_TRUE(app::ParseOptions({"--analytics-tail"}, &FakeEnv).analyticsTail);
    EXPECT_FALSE(app::ParseOptions({"--remote-config"}, &FakeEnv).error.empty());
}

TEST(Options, NoDataFolderNeededWhenProgressIsNotSaved) {
    // With no variables set, the data folder cannot be worked out, which is an error in the folder
    // table above. Keeping progress in memory or just listing lifts that need; a plain --script
    // run does not, so the third line still expects an error.
    g_env = {};
    EXPECT_EQ(app::ParseOptions({"--memory-store", "--script", "a.scenario"}, &FakeEnv).error, "");
    EXPECT_EQ(app::ParseOptions({"--list"}, &FakeEnv).error, "");
    EXPECT_NE(app::ParseOptions({"--script", "a.scenario"}, &FakeEnv).error, "");
}

TEST(Options, HelpNamesEveryOption) {
    const std::string usage = app::UsageText();
    // The names are written out by hand, so an option is covered here once it has been added to
    // this list.
    for (const char* name : {"--help", "--headless", "--quiet", "--data-dir", "--memory-store", "--content-dir",
                             "--script", "--list", "--autoplay", "--levels", "--seed", "--window", "--screenshot-dir",
                             "--remote-config", "--offline", "--analytics-tail"})
        EXPECT_NE(usage.find(name), std::string::npos) << name;
}

TEST(Options, WindowAndItsScreenshots) {
    // The --memory-store word removes the need for a data folder, so this parse does not depend on
    // what g_env holds.
    app::Options o = app::ParseOptions(
        {"--window", "--memory-store", "--script", "a.scenario", "--screenshot-dir", "/shots"}, &FakeEnv);
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(o.window);
    EXPECT_EQ(o.screenshotDir, "/shots");
    EXPECT_FALSE(app::ParseOptions({"--screenshot-dir"}, &FakeEnv).error.empty());
    EXPECT_FALSE(app::ParseOptions({"--window", "--headless"}, &FakeEnv).error.empty()) << "one host or the other";
}

// The defaults are what the parser should give when --levels and --seed are absent: levels 1 to 40
// and no seed. Rows that expect an error repeat them merely to reach the last field.
struct AutoplayCase {
    std::vector<std::string> args;
    int first = 1, last = 40;
    std::optional<uint32_t> seed = std::nullopt;
    bool error = false;
};
class AutoplayOptionsTest : public ::testing::TestWithParam<AutoplayCase> {};

TEST_P(AutoplayOptionsTest, LevelsAndSeed) {
    const auto& c = GetParam();
    g_env = {{"HOME", "/h"}};
    app::Options o = app::ParseOptions(c.args, &FakeEnv);
    ASSERT_EQ(!o.error.empty(), c.error) << o.error;
    if (c.error) return;
    EXPECT_EQ(o.firstLevel, c.first);
    EXPECT_EQ(o.lastLevel, c.last);
    EXPECT_EQ(o.seed, c.seed);
}
// Ranges include both ends, and a single number stands for both, so 7 gives 7 to 7. Starting below
// 1, ending above 40 or running backwards is refused. The seed 4294967295 is the largest 32-bit
// value; 4294967296 must fail instead of wrapping to 0, as must -1 instead of wrapping to the
// largest.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoplayOptionsTest,
    ::testing::Values(AutoplayCase{{"--autoplay"}}, AutoplayCase{{"--autoplay", "--levels", "11-20"}, 11, 20},
                      AutoplayCase{{"--autoplay", "--levels=7"}, 7, 7},
                      AutoplayCase{{"--seed", "4294967295"}, 1, 40, 4294967295u},
                      AutoplayCase{{"--levels", "0-3"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--levels", "5-41"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--levels", "9-3"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--levels"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--seed", "-1"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--seed", "4294967296"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--seed", "12x"}, 1, 40, std::nullopt, true},
                      AutoplayCase{{"--autoplay", "--script", "a.scenario"}, 1, 40, std::nullopt, true}));

// The game plays differently at each launch; the tools repeat theirs.
TEST(Options, TheGameSeedsFromTheClockAndTheToolsWithAFixedSeed) {
    g_env = {{"HOME", "/h"}};
    const app::Options game = app::ParseOptions({"--headless"}, &FakeEnv);
    EXPECT_NE(app::RunSeed(game, 1'000'000'001), app::RunSeed(game, 1'000'000'002));
    // Both clock values have 32 zero bits at the bottom, so a seed made by cutting the clock to 32
    // bits would be 0 for both.
    EXPECT_NE(app::RunSeed(game, 1ull << 40), app::RunSeed(game, 2ull << 40)) << "the clock's high half counts too";
    for (const std::vector<std::string>& tool :
         {std::vector<std::string>{"--script", "a.scenario"}, {"--autoplay"}, {"--list"}})
        EXPECT_EQ(app::RunSeed(app::ParseOptions(tool, &FakeEnv), 99), app::kFixedSeed) << tool[0];
    // A seed given by hand wins over the clock in the game and over the fixed seed in a tool; the
    // 99 passed as the clock has no effect on either.
    EXPECT_EQ(app::RunSeed(app::ParseOptions({"--seed", "7"}, &FakeEnv), 99), 7u);
    EXPECT_EQ(app::RunSeed(app::ParseOptions({"--autoplay", "--seed", "7"}, &FakeEnv), 99), 7u);
}

TEST(Options, WorldScaleTakesAFractionOfTheWindowsResolution) {
    struct Case {
        std::vector<std::string> args;
        float scale;  // expected; < 0: an error
    };
    // The smallest and largest accepted values here are 0.25 and 1, with 0.2 and 1.5 refused on
    // either side. The word "nan" needs its own row because comparisons with it are false, so a
    // check for too small or too large would let it through. Without the option the scale is 0.
    const Case cases[] = {{{}, 0},
                          {{"--world-scale", "0.5"}, 0.5f},
                          {{"--world-scale=1"}, 1},
                          {{"--world-scale", "0.25"}, 0.25f},
                          {{"--world-scale", "0.2"}, -1},
                          {{"--world-scale", "1.5"}, -1},
                          {{"--world-scale", "half"}, -1},
                          {{"--world-scale", "0.5x"}, -1},
                          {{"--world-scale", "nan"}, -1},
                          {{"--world-scale"}, -1}};
    g_env = {{"HOME", "/h"}};
    for (const Case& c : cases) {
        const app::Options o = app::ParseOptions(c.args, &FakeEnv);
        // Calling back() on an empty vector is undefined, so the row without words gets a label of
        // its own.
        const std::string what = c.args.empty() ? "no option" : c.args.back();
        if (c.scale < 0) {
            EXPECT_FALSE(o.error.empty()) << what;
        } else {
            EXPECT_TRUE(o.error.empty()) << what << ": " << o.error;
            EXPECT_FLOAT_EQ(o.worldScale, c.scale) << what;
        }
    }
}
