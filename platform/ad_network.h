#pragma once
// The mobile ads SDK and its user-consent module, as the game sees them, with
// our own simulated network behind them. Per engine: every test starts on a
// fresh network.
//
// Every answer (a load, initialisation, a consent update, the events of an ad on
// screen) arrives at the main-thread delivery point of the frame (platform/task.h),
// never inside the caller's own call. Latencies run on real time, so an ad can
// finish loading while game time is frozen.
//
// The network publishes its own test unit ids (TestUnitId); they always fill
// unless a knob says otherwise. Every request is recorded with the consent and
// initialisation state of that moment (ServiceRecords, service "ads"), and what
// a real network or a store review would hold against the game is a violation:
// a request before consent allows it or before initialisation, a banner on
// screen while a full-screen ad is up, two full-screen ads at once, a show of a
// destroyed ad.
//
// What is on screen is a plain struct a host draws (AdPresentation); taps come
// back through the Tap... calls. Layers, bottom to top: game UI, persistent game
// UI, banners, full-screen ad, consent form. Only the topmost modal layer takes
// a tap.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "event.h"
#include "ui.h"

namespace engine::ads {

enum class AdFormat : uint8_t { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };
inline constexpr int kFormatCount = 5;
// "banner", "interstitial", "rewarded", "rewarded-interstitial", "app-open".
const char* FormatName(AdFormat f);
std::optional<AdFormat> ParseFormat(std::string_view name);
// The network's own test unit id for a format ("sim-test/interstitial").
const char* TestUnitId(AdFormat f);

struct AdError {
    int code = 0;
    std::string message;
    // "Code: 3, Message: No fill."
    std::string ToString() const;
};
inline constexpr int kErrorInternal = 0, kErrorInvalidRequest = 1, kErrorNetwork = 2, kErrorNoFill = 3;

struct AdValue {
    int64_t value = 0;  // micros of the currency
    std::string currencyCode;
    int precision = 0;
};

struct AdRequest {
    std::map<std::string, std::string> extras;
};

enum class AdPosition : uint8_t { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
    // Density-independent pixels; width -1 = full width; height 0 = adaptive: the
    // network picks it for the screen it is shown on.
    int width = 320, height = 50;
    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    static AdSize IABBanner() { return {468, 60}; }
    static AdSize Leaderboard() { return {728, 90}; }
    static constexpr int FullWidth = -1;
    // The anchored adaptive banner for the current orientation at `width`: as tall
    // as 15% of the screen's height, kept within 50 to 90 dp.
    static AdSize AnchoredAdaptive(int width);
    // The height of an adaptive banner on a screen `screenHeightDp` tall.
    static int AdaptiveHeight(float screenHeightDp);
    constexpr bool operator==(const AdSize&) const = default;
};

// An ad of a full-screen format, as handed to the load callback. The game holds
// it; the network keeps it alive while it is on screen, so destroying it from
// its own closed event is safe.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    FullScreenAd(AdFormat format, std::string unitId, uint64_t serial);
    AdFormat Format() const { return format_; }
    const std::string& UnitId() const { return unitId_; }
    uint64_t Serial() const { return serial_; }

    // Loaded, not destroyed, not shown yet and not expired.
    bool CanShowAd() const;
    // Puts it on screen; `onEarned` runs when the player has earned the reward
    // (rewarded formats). Opened, then closed (or failed), arrive later.
    void Show(std::function<void()> onEarned = {});
    void Destroy();
    bool Destroyed() const { return destroyed_; }

    Event<AdValue> OnAdPaid;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;
    Event<const AdError&> OnAdFullScreenContentFailed;

private:
    friend class AdNetwork;
    AdFormat format_;
    std::string unitId_;
    uint64_t serial_;
    double loadedAt_ = 0;
    bool destroyed_ = false, shown_ = false;
};

using LoadCallback = std::function<void(std::shared_ptr<FullScreenAd>, std::optional<AdError>)>;

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    BannerView(std::string unitId, AdSize size, AdPosition position, uint64_t serial);
    const std::string& UnitId() const { return unitId_; }
    AdSize Size() const { return size_; }
    AdPosition Position() const { return position_; }
    // A new view is visible: it appears as soon as it has loaded.
    bool Visible() const { return visible_; }
    bool Loaded() const { return loaded_; }
    bool Destroyed() const { return destroyed_; }
    // The extras of the last load (collapsible banners send two).
    const std::map<std::string, std::string>& LastExtras() const { return lastExtras_; }
    // Which view this is, in the order the network made them.
    uint64_t Serial() const { return serial_; }

    void LoadAd(const AdRequest& request);
    void Show();
    // Out of sight and its room given back to the game's UI.
    void Hide();
    // Out of sight for a while (a full-screen ad is up) but its room still held,
    // as a view made invisible rather than gone: the screen under it stays put and
    // the banner comes back to the place kept for it. Show or Hide ends it.
    void HideKeepingRoom();
    bool KeepsRoom() const { return keepsRoom_; }
    void Destroy();

    Event<> OnBannerAdLoaded;
    Event<const AdError&> OnBannerAdLoadFailed;
    Event<AdValue> OnAdPaid;
    Event<> OnAdImpressionRecorded;
    Event<> OnAdClicked;
    Event<> OnAdFullScreenContentOpened;
    Event<> OnAdFullScreenContentClosed;

private:
    friend class AdNetwork;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    uint64_t serial_, loadGeneration_ = 0;
    bool visible_ = true, loaded_ = false, destroyed_ = false, keepsRoom_ = false;
    std::map<std::string, std::string> lastExtras_;
};

enum class AppState : uint8_t { Background, Foreground };
const char* AppStateName(AppState s);  // "Background", "Foreground"

struct RequestConfiguration {
    bool tagForChildDirectedTreatment = false;
    bool tagForUnderAgeOfConsent = false;
};

struct InitializationStatus {
    std::string adapter = "sim";
};

// What happens to a full-screen ad on screen when nobody acts: it stays up (a
// rewarded one still earns at its second), is watched to its end, is closed early
// (before a rewarded one earns), or is clicked and then watched.
enum class ShowPolicy : uint8_t { Hold, Watch, CloseEarly, Click };

struct FormatKnobs {
    double fill = 1;                       // chance a load fills
    double latencyMin = 0.2, latencyMax = 0.2;  // real seconds
    int failLoadCode = -1, failLoadCount = 0;   // the next N loads fail with this code
    int failShowCode = -1;                 // every show fails with this code
    double expire = 0;                     // seconds a loaded ad stays showable (0 = never expires)
    double earnAt = 1.5;                   // second of playback at which a rewarded ad earns
    double closableAt = 1;                 // second at which the Close control appears
    double length = 2;                     // seconds until a watched ad ends by itself
    int64_t revenueMicros = 1000;          // paid per impression
    double refresh = 0;                    // banner refresh (0 = off)
};

enum class ConsentRegion : uint8_t { Required, NotRequired, Unknown };
enum class ConsentAnswer : uint8_t { Accept, Reject, Hold, Error };

struct AdNetworkConfig {
    std::array<FormatKnobs, kFormatCount> formats{};
    ShowPolicy policy = ShowPolicy::Watch;
    double policyAt = 1;  // the second of close-early and click
    double initLatency = 0.1;
    bool initFails = false;
    ConsentRegion region = ConsentRegion::NotRequired;
    double consentLatency = 0.2;
    bool consentUpdateFails = false;
    ConsentAnswer answer = ConsentAnswer::Accept;
    double answerAfter = 0.5;  // the simulated player answers the form after this
    std::string currency = "USD";
    uint32_t seed = 1;
    float screenWidth = 1280, screenHeight = 720;  // the presentation's pixels
    float screenDensity = 1;  // pixels to a density-independent pixel (3 on many phones)
    // The command line asked for the game's advertising status lines; the
    // advertising object reads it when it is built.
    bool statusLog = false;
};

// Reads knobs from JSON text (the layout of content/ad_network.json); unknown
// keys are errors. Keys left out keep `base`'s values.
bool ParseAdNetworkConfig(std::string_view json, AdNetworkConfig& inOut, std::string& error);

// What is on screen, for a host to draw and the scenario runner to list.
struct AdPresentation {
    struct Banner {
        bool visible = false;
        Rect rect;           // pixels, origin bottom-left
        char label[32] = {}; // "Test ad 320x50", in density-independent pixels
    };
    static constexpr int kMaxBanners = 8;
    std::array<Banner, kMaxBanners> banners{};
    int bannerCount = 0;
    // Where the banners the game wants on screen sit, loaded or still loading, or
    // hidden keeping their room under a full-screen ad: a host keeps its controls
    // out of these from the moment a banner is asked for until it is hidden for
    // good, so nothing moves under a finger when an ad arrives or goes.
    std::array<Rect, kMaxBanners> held{};
    int heldCount = 0;

    struct FullScreen {
        bool up = false;
        AdFormat format = AdFormat::Interstitial;
        char title[48] = {};    // "Test interstitial ad"
        bool closable = false;  // the Close control is shown
        Rect closeRect;         // where the Close control sits (top right)
        char reward[24] = {};   // "Reward in 2 s", "Reward earned" or empty
    } fullScreen;

    struct ConsentForm {
        bool up = false;
        const char* title = "Your privacy";
        const char* message = "We and our partners use data to show ads. Do you consent?";
        const char* accept = "Consent";
        const char* reject = "Do not consent";
        Rect card, acceptRect, rejectRect;  // the modal card and its two buttons
    } consent;

    // The modal layer on top, or null: "the consent form", "a full-screen ad".
    const char* CoveringLayer() const;
};

class AdNetwork {
public:
    // Knobs of the running engine's network; changes apply to later requests.
    static AdNetworkConfig& Config();
    static void Configure(const AdNetworkConfig& config);

    // SDK operations.
    static void SetiOSAppPauseOnBackground(bool on);
    static void SetRaiseAdEventsOnUnityMainThread(bool on);
    static void SetRequestConfiguration(const RequestConfiguration& c);
    static const std::optional<RequestConfiguration>& RequestConfigurationSet();
    // `done` gets a status, or null when initialisation failed.
    static void Initialize(std::function<void(const InitializationStatus*)> done);
    static bool Initialized();
    static void Load(AdFormat format, const std::string& unitId, const AdRequest& request, LoadCallback done);
    static std::shared_ptr<BannerView> CreateBanner(const std::string& unitId, AdSize size, AdPosition position);
    // The application-state notifications (the app sent to the background and back).
    static Event<AppState>& AppStateChanged();

    // What is on screen; refreshed on each call (no allocation).
    static const AdPresentation& Presentation();
    // Taps a host or the scenario runner sends. False when there was nothing to tap.
    static bool TapClose();
    static bool TapAd();
    static bool TapConsent(bool accept);
    // A tap at a point of the screen (pixels, origin bottom-left), for a host: the
    // topmost modal layer takes it wherever it lands (the form's buttons answer
    // it, the ad's Close control closes it once shown, elsewhere the ad is
    // clicked); a tap on a banner clicks it. True when an ad layer took the tap,
    // so the game's UI must not see it.
    static bool Tap(float x, float y);
    // Ends the ad on screen as the player would: watched to the end (earns), closed now, or clicked.
    static bool FinishShownAd();
    // The ad on screen, or null.
    static const FullScreenAd* ShownAd();

    // Records of "ads": requests and answers; per format counts.
    static int RequestCount(AdFormat f);
    static int ImpressionCount(AdFormat f);

private:
    friend class FullScreenAd;
    friend class BannerView;
    friend class Consent;
};

enum class ConsentStatus : uint8_t { Unknown, NotRequired, Required, Obtained };
enum class PrivacyOptionsRequirementStatus : uint8_t { Unknown, NotRequired, Required };

struct FormError {
    int errorCode = 0;
    std::string Message;
};

struct ConsentRequestParameters {
    bool TagForUnderAgeOfConsent = false;
    struct DebugSettings {
        bool debugGeographyDisabled = true;
        std::vector<std::string> TestDeviceHashedIds;
    } ConsentDebugSettings;
};

// The consent module. Its stored answer lives apart from saved progress:
// erasing progress does not prompt again; Reset is a fresh install.
class Consent {
public:
    static ConsentStatus Status();
    static bool CanRequestAds();
    static PrivacyOptionsRequirementStatus PrivacyOptionsRequirement();
    static void Update(const ConsentRequestParameters& p, std::function<void(std::optional<FormError>)> done);
    static void LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> done);
    static void ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> done);
    static void Reset();
    // The stored answer as text ("obtained:accept"), for a host to keep between runs; and back.
    static std::string StoredAnswer();
    static void RestoreAnswer(std::string_view stored);
    // Where the answer is kept across engines (the app closed and opened again):
    // read now, written whenever the answer changes. The caller owns it.
    static void UseStore(std::shared_ptr<std::string> store);
    // The answer the player gave ("accept", "reject"), or empty; stamped on every request.
    static const std::string& Answer();
    static bool FormUp();
};

}  // namespace engine::ads
