/*
 * Copies the parsed ads.json into AdsData first and checks it afterwards, so a refused file still
 * leaves the output filled in. A missing key or a value of the wrong type does not come back
 * through `error`: the json library throws, and nothing here catches it. The checks run in a fixed
 * order and the first to fail sets the message, which the later ones leave alone. `error` must
 * come in empty, because the result is simply whether it still is.
 */
#include "scenes/ads_content.h"

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace scenes {

namespace {

// SizeOf in scenes/ads_scene.cpp maps the same seven names. One added only here would pass the
// check and then be built as a plain Banner.
constexpr const char* kSizes[] = {"Banner", "MediumRectangle", "IABBanner", "Leaderboard",
                                  "adaptiveSize", "adaptiveCustomSize_500", "collapsible"};
// Kept in step with PositionOf in scenes/ads_scene.cpp in the same way; a name missing there
// becomes Top.
constexpr const char* kPositions[] = {"Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center"};

template <size_t N>
bool OneOf(const std::string& s, const char* const (&list)[N]) {
    for (const char* x : list)
        if (s == x) return true;
    return false;
}

std::vector<AdUnitData> Units(const nlohmann::json& j, const char* key) {
    std::vector<AdUnitData> out;
    for (const auto& u : j.at(key)) {
        AdUnitData d{u.at("android").get<std::string>(), u.at("ios").get<std::string>()};
        // An entry without a size or position keeps AdUnitData's defaults, Banner and Top, both of
        // which pass the checks below.
        if (u.contains("size")) d.size = u.at("size").get<std::string>();
        if (u.contains("position")) d.position = u.at("position").get<std::string>();
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

bool ReadAdsContent(const nlohmann::json& j, AdsData& a, std::string& error) {
    a.testMode = j.at("testMode").get<bool>();
    a.useRemoteConfig = j.at("useRemoteConfig").get<bool>();
    a.debugMode = j.at("debugMode").get<bool>();
    a.stopAdsOnLowEndDevices = j.at("stopAdsOnLowEndDevices").get<bool>();
    a.minRamGB = j.at("minRamGB").get<int>();
    a.appOpenStartupSeconds = j.at("appOpenStartupSeconds").get<int>();
    a.banners = Units(j, "banners");
    a.interstitials = Units(j, "interstitials");
    a.rewarded = Units(j, "rewarded");
    a.rewardedInterstitials = Units(j, "rewardedInterstitials");
    const auto& o = j.at("appOpen");
    a.appOpen = AdUnitData{o.at("android").get<std::string>(), o.at("ios").get<std::string>()};
    const auto& c = j.at("countdown");
    a.countdownSeconds = c.at("seconds").get<int>();
    a.showWhenLoaded = c.at("showWhenLoaded").get<bool>();
    a.showBackground = c.at("showBackground").get<bool>();
    a.pauseTimeScale = c.at("pauseTimeScale").get<bool>();
    // These are appended, while the unit lists above are replaced, so reading twice into one
    // AdsData would double the promotion games.
    for (const auto& p : j.at("crossPromotion"))
        a.crossPromotion.push_back(PromoGameData{p.at("name").get<std::string>(), p.at("picture").get<std::string>(),
                                                 p.at("link").get<std::string>()});
    // The game's calls name banner slots 0 to 3 and full-screen slot 0.
    if (a.banners.size() < 4) error = "ads.json must hold at least 4 banners (slots 0 to 3)";
    else if (a.interstitials.empty() || a.rewarded.empty() || a.rewardedInterstitials.empty())
        error = "ads.json must hold at least one interstitial, rewarded and rewarded interstitial unit";
    else if (a.crossPromotion.size() < 7) error = "ads.json must hold 7 cross-promotion games";
    else if (a.countdownSeconds < 0 || a.countdownSeconds > 60) error = "ads.json: countdown seconds must be 0 to 60";
    for (const AdUnitData& b : a.banners) {
        if (!error.empty()) break;
        if (!OneOf(b.size, kSizes)) error = "ads.json: unknown banner size " + engine::LogQuote(b.size, 60);
        else if (!OneOf(b.position, kPositions))
            error = "ads.json: unknown banner position " + engine::LogQuote(b.position, 60);
    }
    for (const PromoGameData& p : a.crossPromotion)
        if (error.empty() && p.link.rfind("https://", 0) != 0) error = "ads.json: cross-promotion links must be https";
    return error.empty();
}

}  // namespace scenes
