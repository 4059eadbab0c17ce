#pragma once
// The running page's game, for the test build's hooks (web/test_hooks.cpp).
#include "host/web_host.h"
#include "platform/engine.h"

namespace web {
// Null until the game has started.
host::WebHost* RunningHost();
engine::Engine* RunningEngine();
}  // namespace web
