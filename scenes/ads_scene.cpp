/*
 * Turns the ads.json data into scene objects: the advertising root with its components and
 * countdown canvas, and the strip of promotion tiles for another screen. On the root, the facade
 * is given the manager, and the manager the consent controller and the remote config handler. The
 * builders fill in fields and wire clicks; the components act on them later. Names and positions
 * are expected to have passed ReadAdsContent, since the lookups here fall back quietly instead of
 * reporting an error.
 */
#include "scenes/ads_scene.h"

#include "scenes/shown_state.h"

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "ads/CrossPromotion.h"
#include "ads/GoogleMobileAdsConsentController.h"
#include "platform/ad_network.h"
#include "platform/ui.h"
#include "scenes/build.h"
#include "services/FirebaseRemoteConfigHandler.h"

namespace scenes {

using namespace engine;
namespace sdk = engine::ads;

namespace {

// Above the game's screens, below the no-internet cover and the ad layers.
constexpr int kAdsCanvasSortOrder = 90;

// ReadAdsContent has already refused names outside its own list, so the Banner fallback matters
// only when the two lists differ. A new size has to be added to both.
BannerAdSize SizeOf(const std::string& s) {
    static const std::pair<const char*, BannerAdSize> kSizes[] = {
        {"Banner", BannerAdSize::Banner},
        {"MediumRectangle", BannerAdSize::MediumRectangle},
        {"IABBanner", BannerAdSize::IABBanner},
        {"Leaderboard", BannerAdSize::Leaderboard},
        {"adaptiveSize", BannerAdSize::adaptiveSize},
        {"adaptiveCustomSize_500", BannerAdSize::adaptiveCustomSize_500},
        {"collapsible", BannerAdSize::collapsible},
    };
    for (auto& [n, v] : kSizes)
        if (s == n) return v;
    return BannerAdSize::Banner;
}

// Works as SizeOf does, with Top as the fallback.
sdk::AdPosition PositionOf(const std::string& s) {
    static const std::pair<const char*, sdk::AdPosition> kPositions[] = {
        {"Top", sdk::AdPosition::Top},         {"Bottom", sdk::AdPosition::Bottom},
        {"TopLeft", sdk::AdPosition::TopLeft}, {"TopRight", sdk::AdPosition::TopRight},
        {"BottomLeft", sdk::AdPosition::BottomLeft}, {"BottomRight", sdk::AdPosition::BottomRight},
        {"Center", sdk::AdPosition::Center},
    };
    for (auto& [n, v] : kPositions)
        if (s == n) return v;
    return sdk::AdPosition::Top;
}

// Entry must be brace-initialisable from the Android id and then the iOS id, in that order. Size
// and position are dropped, which is why banners are filled by their own loop below.
template <class Entry>
std::vector<Entry> Entries(const std::vector<AdUnitData>& units) {
    std::vector<Entry> out;
    for (const AdUnitData& u : units) out.push_back(Entry{u.android, u.ios});
    return out;
}

}  // namespace

GameObject* BuildAdvertising(const Content& content) {
    const AdsData& a = content.ads;
    // The launch layout is keyed by object path, so renaming or moving an object below cuts it off
    // from its entry, and it then fills its parent.
    const UiBuilder ui(content.ui.launch);
    GameObject* root = Obj("Advertising");
    auto* facade = root->AddComponent<AdsController>();
    auto* manager = root->AddComponent<AdmobManager>();
    auto* consent = root->AddComponent<GoogleMobileAdsConsentController>();

    facade->TestMode = a.testMode;
    // Either source is enough: the file's flag or the ad network's own status log setting.
    facade->DebugMode = a.debugMode || sdk::AdNetwork::Config().statusLog;
    facade->_admobManager = manager;

    manager->_consentController = consent;
    // The lookup happens once, here, so the RemoteConfig object has to exist before this runs.
    // Without it the manager's handler field is left at its default.
    if (GameObject* store = GameObject::FindByPath("RemoteConfig"))
        manager->_fireBaseRemoteConfigHandler = store->GetComponent<FirebaseRemoteConfigHandler>();
    manager->_UseRemoteConfig = a.useRemoteConfig;
    manager->StopShowingAdsOnLowEndDevices = a.stopAdsOnLowEndDevices;
    manager->minRamSize_GB = a.minRamGB;
    manager->SecondsLimitToShowAppOpen = a.appOpenStartupSeconds;
    for (const AdUnitData& b : a.banners) {
        AdmobManager::_bannerAd e;
        e.ANDROID = b.android;
        e.IOS = b.ios;
        e.adSize = SizeOf(b.size);
        e._AdPosition = PositionOf(b.position);
        manager->_BannerAdUnit.push_back(e);
    }
    manager->_InterstitialAdUnit = Entries<AdmobManager::_InterstitialAd>(a.interstitials);
    manager->_RewardedAdUnit = Entries<AdmobManager::_RewardedAd>(a.rewarded);
    manager->_RewardedInterstitalAdUnit = Entries<AdmobManager::_RewardedInterstitalAd>(a.rewardedInterstitials);
    manager->_AppOpenAdUnit = AdmobManager::_appOpen{a.appOpen.android, a.appOpen.ios};

    // The facade's own UI: the countdown panel, its backdrop and the black backdrop
    // behind full-screen ads, which hides with the panel.
    GameObject* canvas = ui.Screen("AdsCanvas", root);
    // Screen adds a Canvas only to an object without a parent. This one sits under the root, so it
    // needs its own for the sort order to apply to.
    canvas->AddComponent<Canvas>()->sortOrder = kAdsCanvasSortOrder;
    GameObject* panel = ui.Ui("CountdownPanel", canvas);
    GameObject* backdrop = ui.Ui("Background", panel);
    backdrop->AddComponent<Image>()->SetColor(Color{0, 0, 0, 0.75f});
    ui.Label("Caption", panel)->color = Color::White();
    Text* display = ui.Label("Seconds", panel);
    display->color = Color::White();
    display->fontSize = 48;
    // Created last among the panel's children, so it draws over the caption and the seconds when
    // shown. It starts hidden and is handed to the facade below.
    GameObject* black = ui.Ui("BlackBackground", panel, false);
    black->AddComponent<Image>()->SetColor(Color::Black());

    // A reference, so the lines below write straight into the facade; a copy would be lost.
    auto& s = facade->_LoadingAdStuff;
    s._Timer_Panel = panel;
    s._BackGround = backdrop;
    s._CountdownDisplay = display;
    s._CountdownTime = a.countdownSeconds;
    s.ShowWhenLoaded = a.showWhenLoaded;
    s.ShowBackground = a.showBackground;
    s.PauseTimeScale = a.pauseTimeScale;
    facade->BlackBackgroundImage = black;
    return root;
}

GameObject* BuildCrossPromotionStrip(const Content& content, const UiBuilder& ui, GameObject* parent) {
    GameObject* strip = ui.Ui("CrossPromotionStrip", parent, false);
    auto* promo = strip->AddComponent<CrossPromotion>();
    // Picture and link are added together, so one index names the same game in both lists.
    for (const PromoGameData& g : content.ads.crossPromotion) {
        promo->ButtonImages.push_back(g.picture);
        promo->links.push_back(g.link);
    }
    for (int c = 0; c < 7; ++c) {
        // Object names count from 1 but the bound argument from 0: Promo3 calls OpenUrl(2).
        // Item(c) lets the seven tiles share one layout entry, stepped c times. ReadAdsContent
        // requires at least seven games, so each index has a link.
        Button* b = ui.Item(c).Btn("Promo" + std::to_string(c + 1), strip, BIND(promo, &CrossPromotion::OpenUrl, c));
        promo->Buttons.push_back(b->gameObject());
        // The tile's picture is drawn beside the game's name, which follows the
        // picture the strip gives the tile.
        auto* name = b->gameObject()->AddComponent<PromoName>();
        name->picture = b->targetGraphic;
        name->text = ui.Item(c).Label("Name", b->gameObject());
        // Each tile gets the whole table of pictures and names, not just its own game's, because
        // the name is looked up from whichever picture the tile holds.
        for (const PromoGameData& g : content.ads.crossPromotion) name->names.emplace_back(g.picture, g.name);
    }
    return strip;
}

}  // namespace scenes
