// What a host is given to draw in the real gameplay scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/present.h"
#include "platform/vehicle.h"
#include "scenes/looks.h"
#include "world/SceneryLayers.h"
#include "tests/support/game_level.h"

using namespace engine;
using testing_support::GameContent;
using testing_support::GameLevel;

namespace {

// The drawable nearest to a point, among those of one colour.
int CountColour(const FrameView& v, Color c) {
    int n = 0;
    for (const Drawable& d : v.drawables) n += d.color == c;
    return n;
}

}  // namespace

TEST(Looks, EachBusIsDrawnInItsOwnColours) {
    for (int bus = 0; bus < 4; ++bus) {
        GameLevel l([bus] { PlayerPrefs::SetInt("BusToPlayInGame", bus); });
        Presenter p;
        const FrameView& v = p.Build({1280, 720});
        const Color mine = GameContent().looks.buses[static_cast<size_t>(bus)].body;
        // Exactly one drawable may have the body colour of the chosen bus, and none that of
        // another. The four body colours must therefore differ from each other and from everything
        // else drawn in the level.
        EXPECT_EQ(CountColour(v, mine), 1) << "bus " << bus;
        for (int other = 0; other < 4; ++other)
            if (other != bus) {
                EXPECT_EQ(CountColour(v, GameContent().looks.buses[static_cast<size_t>(other)].body), 0);
            }
    }
}

TEST(Looks, TheLevelShowsRoadsBuildingsAndItsPickUpStop) {
    GameLevel l;
    Presenter p;
    const FrameView& v = p.Build({1280, 720});
    int roads = 0, scenery = 0;
    for (const Drawable& d : v.drawables) {
        // The flag counts as 0 or 1, so this adds up the drawables marked for the minimap.
        roads += d.onMinimap;
        scenery += d.layer == SceneryLayer::Trees;
    }
    EXPECT_GT(roads, 10);
    EXPECT_GT(scenery, 500);
    // The pick-up pad lies where the level's pick-up stop is.
    const Vector3 stop = l.gm->firstTriggerCube[0]->transform().position();
    // Position alone could match something else standing at the stop, so the pad must also be a
    // plane exactly 10 wide, with its centre within 0.1 of the trigger.
    bool pad = false;
    for (const Drawable& d : v.drawables)
        pad = pad || (d.shape == Shape::Plane && Vector3::Distance(d.position, stop) < 0.1f && d.size.x == 10);
    EXPECT_TRUE(pad);
    ASSERT_TRUE(v.camera.valid);
    EXPECT_TRUE(v.fog);
}

TEST(Looks, AStreetGridThatIsNoGridIsRefused) {
    const auto dir = std::filesystem::temp_directory_path() / "busgame_looks_test";
    std::filesystem::create_directories(dir);
    std::ifstream in(scenes::DefaultContentDir() / "looks.json");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // Has to match the shipped file character for character, including the ".0". The assertion
    // stops the test if that text has changed, before replace is called with a position that does
    // not exist.
    const std::string good = "\"spacing\": 120.0";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "\"spacing\": 0.5");
    std::ofstream(dir / "looks.json") << text;
    scenes::LooksData looks;
    std::string error;
    EXPECT_FALSE(scenes::LoadLooks(dir, looks, error));
    // The message must mention the grid, so a refusal for some unrelated reason does not pass.
    EXPECT_NE(error.find("grid"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}
