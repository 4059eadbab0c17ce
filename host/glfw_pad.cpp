/*
 * Converts GLFW's gamepad state into the game's own. Poll prefers a state left by Record or Unplug
 * over the devices, and otherwise searches the joysticks afresh on each call. In the Emscripten
 * build only the stored state remains.
 */
#include "host/glfw_pad.h"

#ifndef __EMSCRIPTEN__

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdlib>

namespace host {

engine::PadState PadFromGlfw(const GLFWgamepadstate& s) {
    engine::PadState p;
    p.connected = true;
    // Buttons are copied by index, so both sides must also agree on their order; this checks only
    // the count.
    static_assert(GLFW_GAMEPAD_BUTTON_LAST + 1 == engine::PadState::kButtons);
    for (int i = 0; i < engine::PadState::kButtons; ++i) p.buttons[static_cast<size_t>(i)] = s.buttons[i] == GLFW_PRESS;
    p.axes[engine::PadState::LeftX] = s.axes[GLFW_GAMEPAD_AXIS_LEFT_X];
    p.axes[engine::PadState::LeftY] = s.axes[GLFW_GAMEPAD_AXIS_LEFT_Y];
    p.axes[engine::PadState::RightX] = s.axes[GLFW_GAMEPAD_AXIS_RIGHT_X];
    p.axes[engine::PadState::RightY] = s.axes[GLFW_GAMEPAD_AXIS_RIGHT_Y];
    // Maps -1 to 0, 0 to 0.5 and 1 to 1.
    p.axes[engine::PadState::LeftTrigger] = (s.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] + 1) / 2;
    p.axes[engine::PadState::RightTrigger] = (s.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] + 1) / 2;
    return p;
}

bool GlfwPads::AddMappingsFromEnvironment() {
    const char* db = std::getenv("SDL_GAMECONTROLLERCONFIG");
    // Unset or empty means there is nothing to add, which counts as success.
    if (!db || !*db) return true;
    return glfwUpdateGamepadMappings(db) == GLFW_TRUE;
}

engine::PadState GlfwPads::Poll() {
    if (recorded_) return *recorded_;
    for (int jid = GLFW_JOYSTICK_1; jid <= GLFW_JOYSTICK_LAST; ++jid) {
        GLFWgamepadstate s;
        // A pad can vanish between the two calls; the search then goes on to the next joystick.
        if (glfwJoystickIsGamepad(jid) && glfwGetGamepadState(jid, &s)) return PadFromGlfw(s);
    }
    return {};
}

void GlfwPads::Record(const GLFWgamepadstate& s) { recorded_ = PadFromGlfw(s); }
// Stores a disconnected state instead of clearing the record, so Poll does not fall back to a real
// device afterwards.
void GlfwPads::Unplug() { recorded_ = engine::PadState{}; }

}  // namespace host
#else

namespace host {
bool GlfwPads::AddMappingsFromEnvironment() { return true; }
engine::PadState GlfwPads::Poll() { return recorded_ ? *recorded_ : engine::PadState{}; }
void GlfwPads::Unplug() { recorded_ = engine::PadState{}; }
}  // namespace host

#endif
