#pragma once
// The built-in demo that `busgame` plays when given no script: a scenario run on
// the player's own saved progress.
#include <chrono>
#include <string>

#include "platform/prefs.h"

namespace app {
// The demo for the store of the running engine: its first-run pages appear only
// while that store has not been through them, so the script takes what will show.
std::string DemoScript();

// Headless there is no splash to hold the start, and the demo is made from the
// progress: a store that exists but cannot be read yet is waited for here, at
// most `limit`. False when it still cannot be read (nothing is written over it).
bool AwaitSavedProgress(engine::PrefsStore& store, std::chrono::milliseconds limit);
}
