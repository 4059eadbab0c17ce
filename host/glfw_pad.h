#pragma once
// Game pads in the window through GLFW's gamepad mappings (its built-in database,
// plus any the player names in SDL_GAMECONTROLLERCONFIG, the usual variable for
// them). Each frame it reads the first joystick GLFW knows a mapping for into the
// shared PadState; a pad plugged in later is picked up on the frame it appears, and
// one pulled out reads as disconnected, so everything it held is let go. (The page
// reads its pads through the browser, in web_host.cpp; emscripten's GLFW has no
// gamepad mappings, so there this reads no pad.)
#include <optional>

#include "platform/gamepad.h"

struct GLFWgamepadstate;

namespace host {

#ifndef __EMSCRIPTEN__
// GLFW's mapped state as the game's: the same buttons, triggers from -1..1 at rest
// -1 to 0..1.
engine::PadState PadFromGlfw(const GLFWgamepadstate& s);
#endif

class GlfwPads {
public:
    // Adds the mappings of SDL_GAMECONTROLLERCONFIG, if set; false when GLFW refused them.
    static bool AddMappingsFromEnvironment();
    // The first mapped pad now, or a disconnected state.
    engine::PadState Poll();
#ifndef __EMSCRIPTEN__
    // Read `s` in place of a device (a state recorded from a real pad), until
    // Unplug: the machines the tests run on have no pad and no way to make one.
    void Record(const GLFWgamepadstate& s);
#endif
    void Unplug();

private:
    std::optional<engine::PadState> recorded_;
};

}  // namespace host
