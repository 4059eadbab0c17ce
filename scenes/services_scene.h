#pragma once
// The service objects of the launch scene: advertising facade, remote
// configuration store, remote switches, analytics and the connectivity watch
// with its cover. Each makes itself survive scene loads and later copies give
// way, so loading the launch scene again changes nothing.
#include "scenes/content.h"

namespace scenes {

void BuildServiceObjects(const Content& content);

}  // namespace scenes
