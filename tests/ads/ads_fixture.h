#pragma once
// The advertising object on a fresh engine, as the launch scene builds it, with
// the ad network's knobs at their test defaults (consent not needed, loads fill
// after 0.2 s, a full-screen ad is watched to its end after 2 s) unless a test
// changes them before Build.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "platform/ad_network.h"
#include "platform/analytics.h"
#include "platform/log.h"
#include "platform/service_records.h"
#include "scenes/ads_scene.h"
#include "tests/support/harness.h"

namespace ads_test {

namespace sdk = engine::ads;

inline scenes::AdsData TestAds() {
    scenes::AdsData a;
    a.banners = {{"b0", "i0", "Banner", "TopRight"},
                 {"b1", "i1", "Banner", "TopLeft"},
                 {"b2", "i2", "MediumRectangle", "BottomLeft"},
                 {"b3", "i3", "adaptiveSize", "Top"}};
    a.interstitials = {{"in0", "iin0"}};
    a.rewarded = {{"rw0", "irw0"}};
    a.rewardedInterstitials = {{"ri0", "iri0"}};
    a.appOpen = {"ao", "iao"};
    a.debugMode = true;
    return a;
}

class AdsTest : public ::testing::Test {
protected:
    AdsTest() {
        engine::Debug::Clear();
        engine::GameAnalytics::Initialize();
    }
    sdk::AdNetworkConfig& Net() { return sdk::AdNetwork::Config(); }
    sdk::FormatKnobs& Knobs(sdk::AdFormat f) { return Net().formats[static_cast<size_t>(f)]; }

    // Builds the advertising object; `frames` frames then pass.
    void Build(const scenes::AdsData& data = TestAds(), int frames = 1) {
        scenes::Content c;
        c.ads = data;
        engine::GameObject* root = scenes::BuildAdvertising(c);
        ads = root->GetComponent<AdsController>();
        m = root->GetComponent<AdmobManager>();
        h.Frames(frames);
    }
    // Builds and runs until every slot has been preloaded (6 s).
    void BuildAndPreload() {
        Build();
        h.Run(6.5);
    }

    static std::vector<engine::ServiceRecord> Requests(std::string_view format = {}) {
        std::vector<engine::ServiceRecord> out;
        for (const auto& r : engine::ServiceRecords::Of("ads", "request"))
            if (format.empty() || r.detail.rfind(std::string(format) + " ", 0) == 0) out.push_back(r);
        return out;
    }
    static std::vector<std::string> AdViolations() {
        std::vector<std::string> out;
        for (const std::string& v : engine::ServiceRecords::Violations())
            if (v.rfind("ads: ", 0) == 0) out.push_back(v);
        return out;
    }
    static int LogCount(std::string_view part) {
        int n = 0;
        for (const engine::LogEntry& e : engine::Debug::Entries()) n += e.text.find(part) != std::string::npos;
        return n;
    }
    static const char* Shown() {
        const sdk::FullScreenAd* ad = sdk::AdNetwork::ShownAd();
        return ad ? sdk::FormatName(ad->Format()) : "none";
    }
    static bool BannerOnScreen(int slot, AdmobManager& m) {
        const auto& v = m._bannerViews[static_cast<size_t>(slot)];
        return v && v->Visible() && v->Loaded() && !v->Destroyed();
    }

    testing_support::Harness h;
    AdsController* ads = nullptr;
    AdmobManager* m = nullptr;
};

}  // namespace ads_test
