#pragma once
// Loads the game's content once and registers the real scenes with a test's engine.
#include <gtest/gtest.h>

#include "scenes/content.h"
#include "scenes/scenes.h"

namespace testing_support {

inline const scenes::Content& GameContent() {
    static scenes::Content content = [] {
        scenes::Content c;
        std::string error;
        if (!scenes::LoadContent(scenes::DefaultContentDir(), c, error)) ADD_FAILURE() << error;
        return c;
    }();
    return content;
}

inline void RegisterGameScenes() { scenes::RegisterGameScenes(GameContent()); }

}  // namespace testing_support
