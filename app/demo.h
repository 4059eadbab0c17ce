#pragma once
// The built-in demo that `busgame` plays when given no script: a scenario run on
// the player's own saved progress.
namespace app {
const char* DemoScript();
}
