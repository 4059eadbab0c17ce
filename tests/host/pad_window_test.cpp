// A game pad in the real window under a virtual display of its own. These machines
// have no pad and no uinput to make one, so the test hands the window's pad reader
// a state as GLFW's mapping gives it (GLFWgamepadstate, triggers at rest -1) in
// place of a device; from there on everything is the window's own: the shared
// seam, the presses, the drawn focus ring.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "host/window_host.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "tests/host/window_support.h"

namespace fs = std::filesystem;
using namespace engine;
using window_support::Have;
using Shot = window_support::Image;
using window_support::Quote;

namespace {

bool IsFocusBlue(const unsigned char* p) { return p[0] < 60 && p[1] > 40 && p[1] < 120 && p[2] > 200; }

GLFWgamepadstate AtRest() {
    GLFWgamepadstate s{};
    s.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = s.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = -1;
    return s;
}

}  // namespace

TEST(PadWindow, TheFocusRingShowsOnPlayAndAPressesIt) {
    if (!std::getenv("BUSGAME_PAD_WINDOW_CHILD")) {
        // Again, on a display of its own.
        if (!Have("xvfb-run")) GTEST_SKIP() << "no xvfb-run";
        char self[4096] = {};
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const std::string cmd = "BUSGAME_PAD_WINDOW_CHILD=1 ALSOFT_DRIVERS=null xvfb-run -a -s '-screen 0 1280x720x24' " +
                                Quote(self) + " --gtest_filter=PadWindow.*";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << "the window run failed";
        return;
    }
    scenes::Content content;
    std::string error;
    ASSERT_TRUE(scenes::LoadContent(scenes::DefaultContentDir(), content, error)) << error;
    Engine eng;
    scenes::RegisterGameScenes(content);
    PlayerPrefs::SetInt("FirstTime", 1);
    PlayerPrefs::SetInt("ProfileDone", 1);
    host::WindowOptions options;
    options.vsync = false;
    options.screenshotDir = fs::temp_directory_path() / ("busgame_pad_window_" + std::to_string(::getpid()));
    std::string why;
    auto window = host::WindowHost::Open(options, why);
    ASSERT_TRUE(window) << why;
    SceneManager::LoadScene(scenes::kMenuScene);
    GLFWgamepadstate pad = AtRest();
    window->pads().Record(pad);
    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) ASSERT_TRUE(window->Frame(eng, 1.0 / 60));
    };
    run(90);

    GameObject* play = GameObject::FindByPath("Menu/MainMenu/PlayButton");
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(window->gamepad().focusing());
    EXPECT_EQ(window->gamepad().focus(), play->GetComponent<Button>()->Id());
    ASSERT_EQ(window->Screenshot("focus"), "");
    Shot shot;
    ASSERT_TRUE(shot.Load(options.screenshotDir / "focus.png"));
    // The ring runs round the button, just outside it, on all four sides.
    const Rect r = window->presenter().RectOf(*play);
    const int cx = static_cast<int>(r.x + r.width / 2), cy = static_cast<int>(r.y + r.height / 2);
    auto ringNear = [&](int x0, int y0, int dx, int dy) {
        for (int k = 1; k <= 16; ++k) {
            const int x = x0 + dx * k, y = y0 + dy * k;
            if (x < 0 || y < 0 || x >= shot.w || y >= shot.h) return false;
            if (IsFocusBlue(shot.At(x, y))) return true;
        }
        return false;
    };
    EXPECT_TRUE(ringNear(static_cast<int>(r.x), cy, -1, 0)) << "left of Play";
    EXPECT_TRUE(ringNear(static_cast<int>(r.xMax()), cy, 1, 0)) << "right of Play";
    EXPECT_TRUE(ringNear(cx, static_cast<int>(r.yMax()), 0, 1)) << "above Play";
    EXPECT_TRUE(ringNear(cx, static_cast<int>(r.y), 0, -1)) << "below Play";
    EXPECT_FALSE(IsFocusBlue(shot.At(cx, cy))) << "the ring leaves the button itself as it is";

    // A, as GLFW's mapping reports it, presses Play: on to the garage.
    pad.buttons[GLFW_GAMEPAD_BUTTON_A] = GLFW_PRESS;
    window->pads().Record(pad);
    run(2);
    pad.buttons[GLFW_GAMEPAD_BUTTON_A] = GLFW_RELEASE;
    window->pads().Record(pad);
    run(90);
    GameObject* garage = GameObject::FindByPath("Menu/Garage");
    ASSERT_NE(garage, nullptr);
    EXPECT_TRUE(garage->activeInHierarchy());
    // Unplugged: no ring is drawn.
    window->pads().Unplug();
    run(2);
    EXPECT_FALSE(window->presenter().view().focusShown);
    if (!std::getenv("BUSGAME_KEEP_SHOTS")) fs::remove_all(options.screenshotDir);
}
