// The window as a player meets it, on a virtual display of its own (xvfb-run -a)
// with Mesa's software renderer: what the screenshots show, real mouse clicks and
// key presses (xdotool), and what the speakers get (OpenAL Soft's wave output).
// Where each thing should be comes from the same scenario played headless in this
// process: the engine is deterministic, so both runs reach the same frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "app/ads_setup.h"
#include "app/options.h"
#include "app/scenario.h"
#include "platform/engine.h"
#include "platform/present.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "tests/host/window_support.h"

namespace fs = std::filesystem;
using engine::Rect;

namespace {

using window_support::Have;
using window_support::Image;
using window_support::Quote;
using window_support::Slurp;

const fs::path kSource = BUSGAME_SOURCE_DIR;
const fs::path kGame = BUSGAME_EXE;

fs::path TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("busgame_window_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// What the game shows at each screenshot, from the headless replay.
struct Shot {
    std::vector<Rect> ui;  // every drawn UI rect
    std::map<std::string, Rect> rects;
    float timeFill = -1;
};

// Where the window lays out the object at `path` in the presenter's last view
// (below a banner when one is shown).
Rect RectOf(const engine::Presenter& presenter, const std::string& path) {
    engine::GameObject* g = engine::GameObject::FindByPath(path);
    return g ? presenter.RectOf(*g) : Rect{};
}

// Plays `scenario` headless at the window's size; each screenshot step reports
// what is on screen and where the objects of `paths` sit.
std::map<std::string, Shot> Replay(const fs::path& scenario, const std::vector<std::string>& paths = {}) {
    std::map<std::string, Shot> shots;
    scenes::Content content;
    std::string error;
    EXPECT_TRUE(scenes::LoadContent(scenes::DefaultContentDir(), content, error)) << error;
    engine::Engine eng;
    scenes::RegisterGameScenes(content);
    // The ad network as the window's scenario run has it: content/ad_network.json's headless knobs.
    app::Options opt;
    opt.contentDir = scenes::DefaultContentDir();
    std::ostringstream adErr;
    EXPECT_TRUE(app::ApplyAdOptions(opt, "headless", adErr)) << adErr.str();
    engine::Presenter presenter;
    app::ScenarioHost host;
    host.screenshot = [&](const std::string& name) {
        Shot s;
        for (const engine::UiQuad& q : presenter.Build({1280, 720}).ui) s.ui.push_back(q.rect);
        s.rects["play"] = RectOf(presenter, "Menu/MainMenu/PlayButton");
        s.rects["gauge"] = RectOf(presenter, "HUD/Timer/Gauge");
        for (const std::string& p : paths) s.rects[p] = RectOf(presenter, p);
        if (engine::GameObject* g = engine::GameObject::FindByPath("HUD/Timer/Gauge"))
            if (auto* img = g->GetComponent<engine::Image>()) s.timeFill = img->fillAmount();
        shots[name] = s;
        return std::string();
    };
    std::ifstream in(scenario);
    std::ostringstream out, err;
    EXPECT_EQ(app::RunScenario(eng, in, scenario.string(), out, err, host), 0) << err.str();
    return shots;
}

bool InAny(const std::vector<Rect>& rects, int x, int y) {
    for (const Rect& r : rects)
        if (x >= r.x && x <= r.xMax() && y >= r.y && y <= r.yMax()) return true;
    return false;
}

// The bus's yellow, lit or in shade.
bool BusYellow(const unsigned char* p) { return p[0] > 110 && p[1] > 70 && p[0] >= p[1] && p[0] - p[2] > 90 && p[2] < 0.5f * p[0]; }

int RunInWindow(const std::string& args, const fs::path& log, const std::string& env = "") {
    const std::string cmd = env + " xvfb-run -a -s '-screen 0 1280x720x24' " + Quote(kGame) + " --window " + args +
                            " > " + Quote(log) + " 2>&1";
    return std::system(cmd.c_str());
}

class Screens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Have("xvfb-run")) return;
        dir_ = new fs::path(TempDir("screens"));
        const fs::path scenario = kSource / "tests/host/window.scenario";
        status_ = RunInWindow("--memory-store --quiet --script " + Quote(scenario) + " --screenshot-dir " + Quote(*dir_),
                              *dir_ / "log");
        shots_ = new std::map<std::string, Shot>(Replay(scenario));
    }
    static void TearDownTestSuite() {
        if (dir_) fs::remove_all(*dir_);
        delete dir_;
        delete shots_;
    }
    void SetUp() override {
        if (!Have("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
        ASSERT_EQ(status_, 0) << Slurp(*dir_ / "log");
    }
    static Image Png(const std::string& name) {
        Image img;
        EXPECT_TRUE(img.Load(*dir_ / (name + ".png"))) << name;
        EXPECT_EQ(img.w, 1280);
        EXPECT_EQ(img.h, 720);
        return img;
    }
    static const Shot& ShotOf(const std::string& name) { return shots_->at(name); }
    static inline fs::path* dir_ = nullptr;
    static inline std::map<std::string, Shot>* shots_ = nullptr;
    static inline int status_ = -1;
};

TEST_F(Screens, ThePlayButtonIsDrawnWithItsCaption) {
    const Image img = Png("main_menu");
    const Rect r = ShotOf("main_menu").rects.at("play");
    ASSERT_GT(r.width, 50);
    // The backdrop just left of the button, against the button's inside.
    const unsigned char* bg = img.At(static_cast<int>(r.x) - 12, static_cast<int>(r.y + r.height / 2));
    int differs = 0, total = 0, ink = 0, inner = 0;
    for (int y = static_cast<int>(r.y) + 6; y < static_cast<int>(r.yMax()) - 6; ++y)
        for (int x = static_cast<int>(r.x) + 6; x < static_cast<int>(r.xMax()) - 6; ++x) {
            const unsigned char* p = img.At(x, y);
            ++total;
            differs += std::abs(p[0] - bg[0]) + std::abs(p[1] - bg[1]) + std::abs(p[2] - bg[2]) > 60;
            if (x > r.x + r.width * 0.2f && x < r.xMax() - r.width * 0.2f) {
                ++inner;
                ink += Image::Luma(p) < 70;
            }
        }
    EXPECT_GT(differs, total * 85 / 100) << "the button's rect shows the backdrop";
    EXPECT_GT(ink, inner / 50) << "no caption in the button";
    EXPECT_LT(ink, inner / 2) << "the button is not its colour";
}

TEST_F(Screens, WhileDrivingTheBusIsNearTheCentreOnTheRoad) {
    const Image img = Png("day_driving");
    const Shot& shot = ShotOf("day_driving");
    long sx = 0, sy = 0, n = 0;
    int lowest = img.h;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (!InAny(shot.ui, x, y) && BusYellow(img.At(x, y))) {
                sx += x;
                sy += y;
                ++n;
                lowest = std::min(lowest, y);
            }
    ASSERT_GT(n, 3000) << "no bus to be seen";
    const float cx = static_cast<float>(sx) / n, cy = static_cast<float>(sy) / n;
    EXPECT_NEAR(cx, img.w / 2.0f, img.w * 0.1f);
    EXPECT_GT(cy, img.h * 0.15f);
    EXPECT_LT(cy, img.h * 0.6f);
    // Just under the bus: the grey of the road (and its yellow line).
    int road = 0, looked = 0;
    for (int y = lowest - 20; y < lowest - 4; ++y)
        for (int x = static_cast<int>(cx) - 60; x < static_cast<int>(cx) + 60; ++x) {
            if (y < 0 || InAny(shot.ui, x, y)) continue;
            const unsigned char* p = img.At(x, y);
            ++looked;
            const bool grey = std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 25 && Image::Luma(p) > 25 &&
                              Image::Luma(p) < 140;
            road += grey || BusYellow(p) || (p[0] > 180 && p[1] > 160);  // tarmac, or the centre line
        }
    ASSERT_GT(looked, 500);
    EXPECT_GT(road, looked * 8 / 10) << "no road under the bus";
}

namespace {

// The share of road pixels (tarmac, its line, or the bus's own yellow) in a band
// just under the bus, outside the UI.
double RoadUnderTheBus(const Image& img, const Shot& shot) {
    long sx = 0, n = 0;
    int lowest = img.h;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (!InAny(shot.ui, x, y) && BusYellow(img.At(x, y))) {
                sx += x;
                ++n;
                lowest = std::min(lowest, y);
            }
    if (n < 3000) return 0;
    const int cx = static_cast<int>(sx / n);
    int road = 0, looked = 0;
    for (int y = lowest - 20; y < lowest - 4; ++y)
        for (int x = cx - 120; x < cx + 120; ++x) {
            if (y < 0 || x < 0 || x >= img.w || InAny(shot.ui, x, y)) continue;
            const unsigned char* p = img.At(x, y);
            ++looked;
            const bool grey = std::abs(p[0] - p[1]) < 20 && std::abs(p[1] - p[2]) < 25 && Image::Luma(p) > 25 &&
                              Image::Luma(p) < 140;
            road += grey || BusYellow(p) || (p[0] > 180 && p[1] > 160);
        }
    return looked > 500 ? static_cast<double>(road) / looked : 0;
}

}  // namespace

// The world drawn at half the window's resolution and stretched over it shows the
// same road as at full resolution.
TEST(ScaledWorld, AtHalfResolutionTheRoadIsUnderTheBusAsAtFull) {
    if (!Have("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
    const fs::path scenario = kSource / "tests/host/scaled_window.scenario";
    const Shot shot = Replay(scenario).at("day_start");
    const fs::path dir = TempDir("scaled");
    double road[2] = {};
    Image img[2];
    const char* scales[2] = {"1", "0.5"};
    for (int i = 0; i < 2; ++i) {
        const fs::path out = dir / scales[i];
        fs::create_directories(out);
        ASSERT_EQ(RunInWindow(std::string("--world-scale ") + scales[i] + " --memory-store --quiet --script " +
                                  Quote(scenario) + " --screenshot-dir " + Quote(out),
                              out / "log"),
                  0)
            << Slurp(out / "log");
        ASSERT_TRUE(img[i].Load(out / "day_start.png"));
        road[i] = RoadUnderTheBus(img[i], shot);
    }
    fs::remove_all(dir);
    EXPECT_GT(road[0], 0.8) << "no road under the bus at full resolution";
    EXPECT_GT(road[1], road[0] - 0.1) << "at half resolution the road under the bus is lost";
    // The same picture, only softer: few pixels of the world change much.
    ASSERT_EQ(img[0].w, img[1].w);
    ASSERT_EQ(img[0].h, img[1].h);
    long changed = 0, looked = 0;
    for (int y = 0; y < img[0].h; ++y)
        for (int x = 0; x < img[0].w; ++x) {
            if (InAny(shot.ui, x, y)) continue;
            const unsigned char *a = img[0].At(x, y), *b = img[1].At(x, y);
            ++looked;
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 90;
        }
    ASSERT_GT(looked, 100000);
    EXPECT_LT(changed, looked / 12) << changed << " of " << looked << " pixels differ from the full-resolution frame";
}

TEST_F(Screens, NightIsDarkerThanDay) {
    const Image day = Png("day_start"), night = Png("night_start");
    const Shot& shot = ShotOf("day_start");
    double d = 0, k = 0;
    long n = 0;
    for (int y = 0; y < day.h; y += 2)
        for (int x = 0; x < day.w; x += 2) {
            if (InAny(shot.ui, x, y)) continue;
            d += Image::Luma(day.At(x, y));
            k += Image::Luma(night.At(x, y));
            ++n;
        }
    ASSERT_GT(n, 10000);
    EXPECT_LT(k / n, 0.5 * d / n) << "day " << d / n << ", night " << k / n;
}

TEST_F(Screens, TheTimeGaugeIsAsLongAsItsFill) {
    for (const char* name : {"day_start", "night_later"}) {
        const Image img = Png(name);
        const Shot& shot = ShotOf(name);
        const Rect g = shot.rects.at("gauge");
        ASSERT_GT(g.width, 50) << name;
        ASSERT_GE(shot.timeFill, 0) << name;
        const int y = static_cast<int>(g.y + g.height / 2);
        int lit = 0;
        for (int x = static_cast<int>(g.x); x < static_cast<int>(g.xMax()); ++x) {
            const unsigned char* p = img.At(x, y);
            const int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
            lit += hi - lo > 70 && hi > 110;  // the coloured bar, not its dark track
        }
        EXPECT_NEAR(lit, shot.timeFill * g.width, g.width * 0.03f + 4) << name << " fill " << shot.timeFill;
    }
    EXPECT_LT(ShotOf("night_later").timeFill, ShotOf("day_start").timeFill - 0.1f) << "the two fills should differ";
}

// Clicks and keys as a player gives them, through the X server.
class RealInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "no xvfb-run or xdotool";
        dir_ = TempDir("input");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Runs busgame in a window together with a driver script given the display.
    int Run(const std::string& args, const std::string& driver) {
        const fs::path script = dir_ / "drive.sh";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "set -u\n"
                              << Quote(kGame) << " --window " << args << " > " << Quote(dir_ / "log")
                              << " 2>&1 &\n"
                                 "game=$!\n"
                                 "xdotool search --sync --name 'City Bus Driver' >/dev/null\n"
                              << driver << "\nwait $game\n";
        fs::permissions(script, fs::perms::owner_all);
        return std::system(("xvfb-run -a -s '-screen 0 1280x720x24' " + Quote(script)).c_str());
    }
    static std::string ClickAt(const Rect& r) {
        char buf[128];
        // Screen y runs down from the top.
        std::snprintf(buf, sizeof buf, "xdotool mousemove %d %d click 1; sleep 0.6\n", static_cast<int>(r.x + r.width / 2),
                      static_cast<int>(720 - (r.y + r.height / 2)));
        return buf;
    }
    fs::path dir_;
};

TEST_F(RealInput, ClicksTakeANewPlayerThroughTheFirstRunToTheGarage) {
    // Where the buttons are, from the same clicks played headless: the pages show
    // the top banner, and the window is told to fill it every time as well, so both
    // lay the pages out below it.
    const std::vector<std::string> paths = {
        "Menu/AvatarScreen/Avatar3",           "Menu/AvatarScreen/NextButton",
        "Menu/ProfilePages/PlayerPanel/FemaleButton", "Menu/ProfilePages/PlayerPanel/SaveButton",
        "Menu/ProfilePages/PlayerSelection/Picture2", "Menu/ProfilePages/PlayerSelection/SaveButton",
        "Menu/ProfilePages/CountryPanel/Japan",       "Menu/ProfilePages/CountryPanel/SaveButton",
        "Menu/MainMenu/PlayButton"};
    const fs::path replay = dir_ / "replay.scenario";
    {
        std::ofstream r(replay);
        r << "wait 9\n";
        for (size_t i = 0; i < paths.size(); ++i) r << "screenshot at" << i << "\nclick " << paths[i] << "\nwait 1.2\n";
    }
    const std::map<std::string, Shot> shots = Replay(replay, paths);
    // The splash lasts five seconds; a slow machine gets some more.
    std::string driver = "sleep 9\n";
    for (size_t i = 0; i < paths.size(); ++i) {
        const auto shot = shots.find("at" + std::to_string(i));
        ASSERT_NE(shot, shots.end()) << paths[i];
        const Rect r = shot->second.rects.at(paths[i]);
        ASSERT_GT(r.width, 0) << paths[i];
        driver += ClickAt(r) + "sleep 0.6\n";
    }
    driver += "sleep 1\nkill $game\n";
    const fs::path knobs = dir_ / "banners.json";
    std::ofstream(knobs) << R"({"formats": {"banner": {"fill": 1}}})";
    const fs::path data = dir_ / "data";
    ASSERT_EQ(Run("--data-dir " + Quote(data) + " --sim-config " + Quote(knobs), driver), 0) << Slurp(dir_ / "log");
    const std::string log = Slurp(dir_ / "log");
    EXPECT_NE(log.find("Vehicle Selection Enabled"), std::string::npos) << "Play did not open the garage:\n" << log;

    // The saved progress holds what the pages were given.
    const fs::path check = dir_ / "check.scenario";
    std::ofstream(check) << "expect-pref Avatarr 3\nexpect-pref PlayerGender 1\nexpect-pref PlayerIcon 1\n"
                            "expect-pref Country 5\nexpect-pref ProfileDone 1\n";
    const std::string cmd = Quote(kGame) + " --headless --quiet --data-dir " + Quote(data) + " --script " + Quote(check) +
                            " > " + Quote(dir_ / "check.log") + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << Slurp(dir_ / "check.log");
}

TEST_F(RealInput, HoldingTheUpKeyDrivesTheBusToTheStopAhead) {
    // Day level 1 starts 120 m short of its pick-up stop, straight ahead.
    const fs::path scenario = dir_ / "keys.scenario";
    std::ofstream(scenario) << "set-pref FirstTime int 1\nset-pref ProfileDone int 1\nwait 5.1\nload-scene 2\nwait 1\n"
                               "click HUD/StartObjectivePanel/OkButton\nwait 1\nclick HUD/StartButton\nwait 2.1\n"
                               "expect-hidden HUD/LoadUnloadPanel/LoadButton\nscreenshot ready\nwait 30\n"
                               "expect-shown HUD/LoadUnloadPanel/LoadButton\n";
    const std::string driver = "while [ ! -f " + Quote(dir_ / "ready.png") +
                               " ]; do sleep 0.2; done\n"
                               "xdotool mousemove 640 300 keydown Up\n"
                               "while kill -0 $game 2>/dev/null; do sleep 0.3; done\n"
                               "xdotool keyup Up\n";
    EXPECT_EQ(Run("--memory-store --quiet --script " + Quote(scenario) + " --screenshot-dir " + Quote(dir_), driver), 0)
        << Slurp(dir_ / "log");
    EXPECT_EQ(Slurp(dir_ / "log").find("expected"), std::string::npos) << Slurp(dir_ / "log");
}

TEST(HostChoice, WithoutADisplayTheGameSaysWhyAndPlaysHeadless) {
    const fs::path dir = TempDir("choice");
    const std::string bare = "env -u DISPLAY -u WAYLAND_DISPLAY " + Quote(kGame) + " --memory-store --quiet";
    ASSERT_EQ(std::system((bare + " > " + Quote(dir / "out") + " 2>&1").c_str()), 0) << Slurp(dir / "out");
    const std::string out = Slurp(dir / "out");
    EXPECT_NE(out.find("busgame: no display (DISPLAY is not set); running headless"), std::string::npos) << out;
    EXPECT_NE(out.find("demo: passed"), std::string::npos) << out;
    // Asked for a window, it fails rather than play something else.
    EXPECT_NE(std::system((bare + " --window > " + Quote(dir / "forced") + " 2>&1").c_str()), 0);
    EXPECT_NE(Slurp(dir / "forced").find("cannot open a window"), std::string::npos) << Slurp(dir / "forced");
    fs::remove_all(dir);
}

// What OpenAL Soft plays, written to a file by its wave output.
class Speakers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Have("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
        dir_ = TempDir("sound");
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Loudness (RMS of the float samples) of a level started at that volume.
    double Loudness(float volume) {
        const fs::path conf = dir_ / "alsoft.conf", wav = dir_ / "out.wav", scenario = dir_ / "sound.scenario";
        fs::remove(wav);
        std::ofstream(conf) << "drivers = wave\n[wave]\nfile = " << wav.string() << "\n";
        std::ofstream(scenario) << "set-pref FirstTime int 1\nset-pref ProfileDone int 1\nset-pref start int 1\n"
                                   "set-pref volume float "
                                << volume
                                << "\nwait 5.1\nload-scene 2\nwait 1\nclick HUD/StartObjectivePanel/OkButton\nwait 1\n"
                                   "click HUD/StartButton\nwait 3\n";
        const int status = RunInWindow("--memory-store --quiet --script " + Quote(scenario), dir_ / "log",
                                       "ALSOFT_CONF=" + Quote(conf));
        EXPECT_EQ(status, 0) << Slurp(dir_ / "log");
        const std::string data = Slurp(wav);
        // 32-bit float samples in the file's "data" chunk.
        const size_t chunk = data.find("data");
        EXPECT_NE(chunk, std::string::npos) << "no recording";
        if (chunk == std::string::npos) return -1;
        EXPECT_GT(data.size(), chunk + 8 + 48000) << "a recording too short";
        double sum = 0;
        size_t n = 0;
        for (size_t i = chunk + 8; i + 4 <= data.size(); i += 4) {
            float f = 0;
            std::memcpy(&f, data.data() + i, 4);
            if (std::isfinite(f)) sum += static_cast<double>(f) * f;
            ++n;
        }
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0;
    }
    fs::path dir_;
};

TEST_F(Speakers, TheEngineIsHeardAndMutingSilencesIt) {
    const double loud = Loudness(1);
    EXPECT_GT(loud, 0.01) << "a started engine should be heard";
    const double muted = Loudness(0);
    EXPECT_LT(muted, 0.0005) << "muted, yet heard";
}

}  // namespace
