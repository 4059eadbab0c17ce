// Content that is well-formed JSON but wrong is refused as it loads: one line
// naming the file, the field and the fault, and the game exits with status 2.
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "scenes/content.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A copy of the shipped content to spoil.
class ContentCopy {
public:
    // mkdtemp writes the chosen name over the X's in place, so it needs a writable string, and
    // dir_ is taken only afterwards. The copy is recursive because some cases spoil files in the
    // ui subfolder.
    ContentCopy() {
        std::string tmpl = (fs::temp_directory_path() / "content-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
        dir_ = tmpl;
        fs::copy(scenes::DefaultContentDir(), dir_, fs::copy_options::recursive);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~ContentCopy() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

    // Sets the value at `pointer` in `file`, or removes it when `value` is absent.
    void Spoil(const std::string& file, const std::string& pointer, const std::optional<json>& value) {
        // The file is parsed and written back whole, so it stays well-formed JSON and only the
        // chosen field can be what gets refused.
        json j = json::parse(std::ifstream(dir_ / file));
        const json::json_pointer at(pointer);
        // Removal goes through the parent, because an array erases by index and an object by key.
        // For "/levels/39" the last part "39" becomes index 39, which leaves 39 of the 40 levels.
        // The empty pointer names the whole document, so it can be replaced but has no parent to
        // be erased from.
        if (value) j[at] = *value;
        else if (json& parent = j[at.parent_pointer()]; parent.is_array()) parent.erase(std::stoul(at.back()));
        else parent.erase(at.back());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before anything loads it.
        std::ofstream(dir_ / file, std::ios::trunc) << j.dump();
    }

private:
    fs::path dir_;
};

// The status stays -1 when the game could not be started or did not exit normally, which cannot be
// mistaken for the expected 2.
struct GameRun {
    int status = -1;
    std::string err;
};

// The game itself, as a player would start it, with the spoiled content.
GameRun RunGame(const fs::path& contentDir) {
    // The order of the redirections matters: stderr is pointed at the pipe first, then stdout
    // alone is thrown away. The other way round both would go to /dev/null and err would be empty.
    const std::string cmd = std::string(BUSGAME_EXE) + " --headless --quiet --memory-store --content-dir '" +
                            contentDir.string() + "' 2>&1 >/dev/null";
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.err.append(buf, n);
    // pclose waits for the command and returns a wait status, not an exit code, so it has to be
    // unpacked. It comes after the loop has read to the end of the pipe, so that no message is cut
    // short.
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// One way to spoil the content and the message it must cause. In value, nullptr writes a JSON null
// into the field, while std::nullopt takes the field out.
struct BadField {
    const char* file;
    const char* pointer;
    std::optional<json> value;  // absent: the field is removed
    const char* line;           // after "<folder>/<file>: "
};

// GoogleTest finds this by argument lookup and prints the file and pointer for a case, instead of
// the bytes of the struct.
void PrintTo(const BadField& b, std::ostream* os) { *os << b.file << b.pointer; }

class ContentCheck : public testing::TestWithParam<BadField> {};

// Checks the same spoiled copy twice: first LoadContent in this process for the exact error, then
// the real executable for its exit status and output. The checks are EXPECTs, so a wrong message
// does not hide what the game itself does.
TEST_P(ContentCheck, RefusesTheFileWithOneLineAndStatusTwo) {
    const BadField& c = GetParam();
    ContentCopy content;
    content.Spoil(c.file, c.pointer, c.value);
    const std::string line = (content.dir() / c.file).string() + ": " + c.line;

    scenes::Content loaded;
    std::string error;
    EXPECT_FALSE(scenes::LoadContent(content.dir(), loaded, error));
    EXPECT_EQ(error, line);

    const GameRun run = RunGame(content.dir());
    EXPECT_EQ(run.status, 2);
    // The whole of stderr is compared, so a second line or a missing newline fails as well as a
    // wrong text.
    EXPECT_EQ(run.err, "busgame: " + line + "\n");
}

// Several cases sit one step past a limit, such as 301 pedestrians where 300 are allowed. Others
// guard conversions: 4294967301 is 2^32 + 5 and would wrap to an acceptable 5 in 32 bits, so the
// range must be checked on the wide value. In a pointer "~1" stands for a slash inside a key, so
// "/Menu~1MainMenu~1Title/rect/0" reaches into the key "Menu/MainMenu/Title".
INSTANTIATE_TEST_SUITE_P(
    Fields, ContentCheck,
    testing::Values(
        // The two that crashed and hung the level start.
        BadField{"city.json", "/traffic/loops/0", json::array(), "traffic.loops[0]: must hold 2 to 1000 entries, holds 0"},
        BadField{"city.json", "/traffic/carsPerLoop", 1000000,
                 "traffic.carsPerLoop: must be between 0 and 20, is 1000000"},
        BadField{"city.json", "/traffic/carsPerLoop", 2.5, "traffic.carsPerLoop: must be a whole number, is 2.5"},
        BadField{"city.json", "/traffic/loops/1/2/0", "east",
                 "traffic.loops[1][2][0]: must be a number, is the text \"east\""},
        BadField{"city.json", "/traffic/loops/0/1", json::array({1, 2}),
                 "traffic.loops[0][1]: must hold exactly 3 entries, holds 2"},
        BadField{"city.json", "/traffic", std::nullopt, "traffic: is missing"},
        BadField{"city.json", "/pedestrians", json(std::vector<json>(301, json::parse(R"({"from": [0, 0, 0], "to": [1, 0, 0]})"))),
                 "pedestrians: must hold 0 to 300 entries, holds 301"},
        BadField{"city.json", "", json::array(), "the file: must hold an object"},
        // About a million objects took 13 s to build.
        BadField{"city.json", "/trees/rows",
                 json(std::vector<json>(300, json::parse(R"({"from": [0, 0, 0], "to": [10, 0, 0], "trees": 200})"))),
                 "trees: the scenery makes 240336 objects, more than 20000"},
        BadField{"city.json", "/trees/wind/amplitude", 1e29, "trees.wind.amplitude: must be between 0 and 10, is 1e+29"},
        BadField{"city.json", "/trafficReleaseZones/0/size/0", -5,
                 "trafficReleaseZones[0].size[0]: must be between 0.1 and 1000, is -5"},
        BadField{"city.json", "/pedestrians/0/from/0", 1e29,
                 "pedestrians[0].from[0]: must be between -100000 and 100000, is 1e+29"},
        BadField{"ads.json", "/minRamGB", 1e20, "minRamGB: must be a whole number, is 1e+20"},
        BadField{"ads.json", "/countdown/seconds", 4294967301LL,
                 "countdown.seconds: must be between 0 and 60, is 4294967301"},
        BadField{"ads.json", "/countdown/seconds", -3, "countdown.seconds: must be between 0 and 60, is -3"},
        BadField{"levels.json", "/levels/39", std::nullopt, "levels: must hold exactly 40 entries, holds 39"},
        BadField{"levels.json", "/levels/7/caption", "", "levels[7].caption: must not be empty"},
        BadField{"levels.json", "/levels/7/caption", std::string(10'000'000, 'x'),
                 "levels[7].caption: must be at most 1000 bytes, is 10000000"},
        BadField{"levels.json", "/levels/3/finish", std::nullopt, "levels[3].finish: is missing"},
        BadField{"levels.json", "/levels/0/start/position/1", 1e300,
                 "levels[0].start.position[1]: must be between -100000 and 100000, is 1e+300"},
        BadField{"weathers.json", "/weathers/3", std::nullopt, "weathers: must hold exactly 4 entries, holds 3"},
        BadField{"buses.json", "/buses/2/speed", 7, "buses[2].speed: must be between 0 and 1, is 7"},
        BadField{"buses.json", "/buses/1/seats", -3, "buses[1].seats: must be between 1 and 200, is -3"},
        BadField{"music.json", "/gameplay", json::array(), "gameplay: must hold 1 to 300 entries, holds 0"},
        BadField{"music.json", "/menu/seconds", 0, "menu.seconds: must be between 0.1 and 3600, is 0"},
        BadField{"links.json", "/storePage", 42, "storePage: must be a text, is 42"},
        BadField{"menus.json", "/giftTexts/share/2", std::nullopt,
                 "giftTexts.share: must hold exactly 3 entries, holds 2"},
        BadField{"menus.json", "/garage/coinsForAdvert", "lots",
                 "garage.coinsForAdvert: must be a whole number, is the text \"lots\""},
        BadField{"menus.json", "/countries/0/flag", nullptr, "countries[0].flag: must be a text, is null"},
        BadField{"menus.json", "/playerPictures", json::array(), "playerPictures: must hold 1 to 300 entries, holds 0"},
        BadField{"ui/menu.json", "/Menu~1MainMenu~1Title/rect/0", 1e300,
                 "\"Menu/MainMenu/Title\" rect must be four numbers [x0, y0, x1, y1]"},
        BadField{"ui/gameplay.json", "/HUD~1WeatherButtons~1*/columns", 1000000,
                 "\"HUD/WeatherButtons/*\" columns must be a whole number from 1 to 100"}),
    [](const auto& info) {
        // Test names may not hold slashes or dots, so the name is cut at the file's first dot and
        // other odd characters become underscores. The index keeps apart cases that share a field:
        // the first case becomes "city_traffic_loops_0_0".
        const std::string file = info.param.file;
        std::string name;
        for (char c : file.substr(0, file.find('.')) + info.param.pointer)
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name + "_" + std::to_string(info.index);
    });

// The baseline for the cases above: with the unspoiled files accepted, a refusal there comes from
// the one field changed.
TEST(ContentCheck, TheShippedContentPasses) {
    scenes::Content loaded;
    std::string error;
    EXPECT_TRUE(scenes::LoadContent(scenes::DefaultContentDir(), loaded, error)) << error;
}

}  // namespace

namespace {

// The ad network's knobs (--sim-config, content/ad_network.json): a value out
// of its range is refused with one line and status 2, its name escaped.
struct BadKnobs {
    // Also used as the test's name without any clean-up, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    const char* json;
    const char* line;  // after "<file>: "
};

void PrintTo(const BadKnobs& b, std::ostream* os) { *os << b.name; }

class SimConfigCheck : public testing::TestWithParam<BadKnobs> {};

TEST_P(SimConfigCheck, IsRefusedWithOneLine) {
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Cases within one process reuse the name, each writing it afresh and removing it after the
    // run.
    const fs::path file = fs::temp_directory_path() / ("sim-config-" + std::to_string(getpid()) + ".json");
    std::ofstream(file, std::ios::trunc) << GetParam().json;
    const std::string cmd = std::string(BUSGAME_EXE) + " --headless --quiet --memory-store --sim-config '" +
                            file.string() + "' --script /dev/null 2>&1 >/dev/null";
    std::string err;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) err.append(buf, n);
    const int st = pclose(p);
    fs::remove(file);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 2);
    // Control bytes must arrive as printable text: a key holding the byte 0x1b is expected as the
    // four characters \x1b, not as the raw byte.
    EXPECT_EQ(err, "busgame: " + file.string() + ": " + GetParam().line + "\n");
}

// The number cases cross integer limits: 1e10 is whole but above the 2147483647 a 32-bit int
// holds, and 4294967296 is one more than the largest seed.
INSTANTIATE_TEST_SUITE_P(
    Knobs, SimConfigCheck,
    testing::Values(
        BadKnobs{"CodeTooLargeForAnInt", R"({"formats": {"all": {"fail_load_code": 1e10}}})",
                 "\"fail_load_code\" must be a whole number"},
        BadKnobs{"NegativeLatency", R"({"formats": {"banner": {"latency_min": -1}}})",
                 "\"latency_min\" must be 0 or more seconds"},
        BadKnobs{"NegativeLength", R"({"formats": {"interstitial": {"length": -5}}})",
                 "\"length\" must be 0 or more seconds"},
        BadKnobs{"FillOutOfRange", R"({"formats": {"all": {"fill": -5}}})", "\"fill\" must be 0 to 1"},
        BadKnobs{"SeedAbove32Bits", R"({"seed": 4294967296})", "\"seed\" is not a whole number from 0 to 4294967295"},
        BadKnobs{"ControlBytesInAKey", "{\"\\u001b[2J\": 1}", "unknown key \"\\x1b[2J\""},
        BadKnobs{"ControlBytesInAKnob", "{\"formats\": {\"all\": {\"\\u0007\": 1}}}", "unknown knob \"\\x07\""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
