// The ad network's full-screen ad in a real window under Xvfb: what the player
// sees over the level, and a real mouse click (xdotool) on its Close control.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "tests/host/window_support.h"

namespace fs = std::filesystem;

namespace {

using window_support::Have;
using window_support::Quote;
using window_support::Slurp;

const fs::path kSource = BUSGAME_SOURCE_DIR;
const fs::path kGame = BUSGAME_EXE;

TEST(AdWindow, AnInterstitialCoversTheLevelAndAClickOnCloseEndsIt) {
    if (!Have("xvfb-run") || !Have("xdotool")) GTEST_SKIP() << "no xvfb-run or xdotool";
    const fs::path dir = fs::temp_directory_path() / ("busgame_ad_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path shot = dir / "ad_up.png";

    // The Close control sits 8 px in from the top right corner, 64 px square; the
    // click lands on its centre (X's y runs down from the top).
    const fs::path script = dir / "drive.sh";
    std::ofstream(script) << "#!/bin/sh\nset -u\n"
                          << Quote(kGame) << " --window --memory-store --quiet --script "
                          << Quote(kSource / "tests/host/ad_window.scenario") << " --screenshot-dir " << Quote(dir)
                          << " > " << Quote(dir / "log") << " 2>&1 &\n"
                          << "game=$!\nxdotool search --sync --name 'City Bus Driver' >/dev/null\n"
                          << "while [ ! -f " << Quote(shot) << " ] && kill -0 $game 2>/dev/null; do sleep 0.2; done\n"
                          << "sleep 0.5\nxdotool mousemove 1240 40 click 1\nwait $game\n";
    fs::permissions(script, fs::perms::owner_all);
    const int status = std::system(("xvfb-run -a -s '-screen 0 1280x720x24' " + Quote(script)).c_str());
    const std::string log = Slurp(dir / "log");
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(log.find("expected"), std::string::npos) << "the click on Close did not close the ad:\n" << log;

    window_support::Image s;
    ASSERT_TRUE(s.Load(shot)) << log;
    ASSERT_EQ(s.w, 1280);
    ASSERT_EQ(s.h, 720);
    // The dark layer over the whole level, away from the ad's title in the middle.
    for (const auto& [x, y] : {std::pair{40, 40}, {640, 120}, {1200, 300}, {200, 650}, {900, 660}})
        EXPECT_LT(s.Luma(x, y), 30) << "at " << x << "," << y;
    // The Close control, light on the dark in the top right corner, its mark dark on it.
    for (const auto& [x, y] : {std::pair{1240, 656}, {1215, 680}, {1265, 680}})
        EXPECT_GT(s.Luma(x, y), 150) << "at " << x << "," << y;
    EXPECT_LT(s.Luma(1240, 680), 100);
    // The title is drawn: some light pixels across the middle band.
    int light = 0;
    for (int x = 200; x < 1080; x += 2) light += s.Luma(x, 380) > 150 || s.Luma(x, 370) > 150 || s.Luma(x, 390) > 150;
    EXPECT_GT(light, 10) << "no title";
    if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
