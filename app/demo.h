#pragma once
// The built-in demo that `busgame` plays when given no script: a scenario run on
// the player's own saved progress.
#include <string>

namespace app {
// The demo for the store of the running engine: its first-run pages appear only
// while that store has not been through them, so the script takes what will show.
std::string DemoScript();
}
