#pragma once
// The advertising object's editor data, read from content/ads.json.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace scenes {

struct AdUnitData {
    std::string android, ios;
    std::string size = "Banner", position = "Top";  // banners only
};

struct PromoGameData {
    std::string name, picture, link;
};

struct AdsData {
    bool testMode = true, useRemoteConfig = false, debugMode = false;
    bool stopAdsOnLowEndDevices = false;
    int minRamGB = 1;
    int appOpenStartupSeconds = 5;
    std::vector<AdUnitData> banners, interstitials, rewarded, rewardedInterstitials;
    AdUnitData appOpen;
    int countdownSeconds = 5;
    bool showWhenLoaded = false, showBackground = true, pauseTimeScale = true;
    std::vector<PromoGameData> crossPromotion;  // 7
};

// Reads and checks ads.json; false with a message naming the file.
bool ReadAdsContent(const nlohmann::json& j, AdsData& out, std::string& error);

}  // namespace scenes
