#pragma once
// The ad network as busgame's scenario runs have it: the headless knobs of
// content/ad_network.json (the app-open ad loads too late to cover the splash).
#include <gtest/gtest.h>

#include <sstream>

#include "app/ads_setup.h"
#include "app/options.h"
#include "scenes/content.h"

namespace testing_support {

inline void ScenarioAdKnobs() {
    app::Options opt;
    opt.contentDir = scenes::DefaultContentDir();
    std::ostringstream err;
    EXPECT_TRUE(app::ApplyAdOptions(opt, "headless", err)) << err.str();
}

}  // namespace testing_support
