#include <gtest/gtest.h>

#include <map>

#include "app/options.h"

namespace {
std::map<std::string, std::string> g_env;
std::string FakeEnv(const char* name) {
    auto it = g_env.find(name);
    return it == g_env.end() ? std::string() : it->second;
}
}  // namespace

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
    EXPECT_EQ(!o.error.empty(), c.error) << o.error;
    if (!c.error) {
        EXPECT_EQ(o.dataDir.string(), c.dir);
    }
}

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

TEST(Options, HelpAndHeadless) {
    g_env = {{"HOME", "/h"}};
    app::Options o = app::ParseOptions({"--headless", "--help"}, &FakeEnv);
    EXPECT_TRUE(o.help);
    EXPECT_TRUE(o.headless);
}
