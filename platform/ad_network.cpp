/*
 * Simulates a mobile ad network inside the process, with consent, initialisation, loads,
 * full-screen shows, banners and taps, and records what the game does to ServiceRecords. State
 * lives in one NetState reached through Net(), and results come back later through PostIn, on the
 * main-thread queue. The order the code expects is a consent update, the form if required,
 * initialisation, then loads; a request made too early is recorded as a violation but still gets
 * its answer. Generation numbers captured by the posted callbacks let a late one notice that its
 * ad, banner load or form has been replaced. AdNetworkConfig decides outcomes and timing, and
 * ParseAdNetworkConfig fills it from JSON.
 */
#include "ad_network.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

#include "audio.h"
#include "device.h"
#include "engine.h"
#include "log.h"
#include "per_engine.h"
#include "service_records.h"
#include "task.h"
#include "time.h"

namespace engine::ads {

namespace {

constexpr const char* kService = "ads";

struct NetState {
    AdNetworkConfig config;
    // Shared by fill and latency draws, so a change in the order or number of draws shifts the
    // outcomes that follow for the same seed.
    std::mt19937 rng{1};
    bool initStarted = false, initialized = false;
    std::optional<RequestConfiguration> requestConfig;
    Event<AppState> appState;
    // Weak, so the network never keeps a banner alive: the caller of CreateBanner owns it, and
    // dropping the last reference takes it off the screen.
    std::vector<std::weak_ptr<BannerView>> banners;
    // The full-screen ad on screen and its timeline (real time).
    std::shared_ptr<FullScreenAd> shown;
    double shownAt = 0;
    // While an ad covers the app, the game stands still under it as a phone app
    // does: game time (and with it the clocks, fuel and traffic) and its sound.
    TimeFreeze coverFreeze;
    // Belongs to the ad in shown; Show replaces it on the next successful showing, together with
    // earned and bannerViolationNoted.
    std::function<void()> onEarned;
    bool earned = false, bannerViolationNoted = false;
    // Goes up with each show that gets past the early checks. A timed close or click carries the
    // number of its own showing and does nothing once the number has moved on.
    uint64_t showGeneration = 0;
    uint64_t nextSerial = 1;
    std::array<int, kFormatCount> requests{}, impressions{};
    AdPresentation presentation;
    // Consent.
    ConsentStatus consent = ConsentStatus::Unknown;
    // "accept" or "reject" once the user has answered or an answer was restored, otherwise empty.
    std::string answer;
    bool formUp = false;
    // Tells one opening of the consent form from the next, so that an automatic answer meant for
    // an earlier form cannot answer a later one.
    uint64_t formGeneration = 0;
    std::function<void(std::optional<FormError>)> formDone;
    // Text shared with whoever called UseStore. AnswerForm writes the answer into it and Reset
    // empties it; null means answers are not kept.
    std::shared_ptr<std::string> store;

    // Both hooks look the state up again when they run instead of capturing this, and do nothing
    // when no engine is current.
    NetState() {
        // Background and foreground reach the SDK's notification as the phone sends them.
        Application::pauseChanged().AddListener([](bool paused) {
            if (Engine::Current()) PerEngine<NetState>().appState.Invoke(paused ? AppState::Background : AppState::Foreground);
        });
        RunningEngine().AddEndOfFrameHook([] {
            if (Engine::Current()) PerEngine<NetState>().CheckBannersUnderFullScreen();
        });
    }

    // Runs at the end of each frame. It reports the first visible, loaded banner found under a
    // full-screen ad and then stays quiet until the next Show clears the flag, so a long ad yields
    // one violation and not one per frame.
    void CheckBannersUnderFullScreen() {
        if (!shown || bannerViolationNoted) return;
        for (auto& w : banners)
            if (auto b = w.lock(); b && !b->Destroyed() && b->Visible() && b->Loaded()) {
                ServiceRecords::Violation(kService, "banner " + b->UnitId() + " on screen while a full-screen " +
                                                        FormatName(shown->Format()) + " ad is up");
                bannerViolationNoted = true;
                return;
            }
    }
};

NetState& Net() { return PerEngine<NetState>(); }

// Ad timelines use real time because game time is frozen while an ad covers the app; measured in
// game time, a shown ad would never reach its reward or its close.
double Now() { return Time::RealTime(); }

// A zero or negative delay means as soon as the queue gets to it. Callbacks go through here even
// at zero delay, so game code is not called back from inside its own Show or Load call.
void PostIn(double seconds, std::function<void()> fn) {
    MainThreadQueue::Current().PostAt(Now() + (seconds > 0 ? seconds : 0), std::move(fn));
}

const char* ConsentName(ConsentStatus s) {
    switch (s) {
        case ConsentStatus::Unknown: return "unknown";
        case ConsentStatus::NotRequired: return "not-required";
        case ConsentStatus::Required: return "required";
        case ConsentStatus::Obtained: return "obtained";
    }
    return "?";
}

// Codes other than the three named ones, which the failure knobs can set freely, share the
// "Internal error." text while AdError keeps the actual number.
const char* ErrorMessage(int code) {
    switch (code) {
        case kErrorInvalidRequest: return "Invalid request.";
        case kErrorNetwork: return "Network error.";
        case kErrorNoFill: return "No fill.";
        default: return "Internal error.";
    }
}

AdError MakeError(int code) { return AdError{code, ErrorMessage(code)}; }

// Records a request with the state it was made in; a request the game should
// not have made yet is a violation.
void RecordRequest(AdFormat f, const std::string& unitId) {
    // Counts the request whether or not it was allowed. At most one violation is noted: a request
    // lacking both consent and initialisation is reported for consent alone.
    NetState& n = Net();
    ++n.requests[static_cast<size_t>(f)];
    std::string detail = std::string(FormatName(f)) + " " + unitId + " consent=" + ConsentName(n.consent) +
                         (n.answer.empty() ? "" : ":" + n.answer) + " init=" + (n.initialized ? "done" : "no");
    ServiceRecords::Add(kService, "request", detail);
    if (!Consent::CanRequestAds())
        ServiceRecords::Violation(kService, std::string(FormatName(f)) + " request before consent allows it");
    else if (!n.initialized)
        ServiceRecords::Violation(kService, std::string(FormatName(f)) + " request before initialisation");
}

// The answer a load gets: nothing (fills) or an error.
std::optional<AdError> LoadOutcome(AdFormat f, const std::string& unitId) {
    // Decided when the load is requested, not when it is delivered, so losing the network during
    // the latency does not change the answer. The checks run in a fixed order: blank unit id,
    // unreachable network, forced failures, then the fill rate.
    NetState& n = Net();
    FormatKnobs& k = n.config.formats[static_cast<size_t>(f)];
    if (unitId.find_first_not_of(" \t\r\n") == std::string::npos) return MakeError(kErrorInvalidRequest);
    if (Application::internetReachability() == NetworkReachability::NotReachable) return MakeError(kErrorNetwork);
    // Forced failures are used up one per load, and loads refused by the two checks above do not
    // use any. With a count of 2 and a code of 0 or more, the next two loads fail with that code
    // and the third goes on to the fill rate. A negative code turns this off.
    if (k.failLoadCount > 0 && k.failLoadCode >= 0) {
        --k.failLoadCount;
        return MakeError(k.failLoadCode);
    }
    // Rates of 1 and 0 are settled without touching the generator; only values between draw a
    // number. With fill 0.25, a draw of 0.1 fills and a draw of 0.6 gives no fill.
    if (k.fill >= 1) return std::nullopt;
    if (k.fill <= 0) return MakeError(kErrorNoFill);
    std::uniform_real_distribution<double> d(0, 1);
    return d(n.rng) < k.fill ? std::nullopt : std::optional<AdError>(MakeError(kErrorNoFill));
}

double Latency(AdFormat f) {
    NetState& n = Net();
    const FormatKnobs& k = n.config.formats[static_cast<size_t>(f)];
    // An empty or reversed range gives the minimum without a draw, which also keeps the
    // distribution's requirement that its lower bound not exceed its upper one.
    if (k.latencyMax <= k.latencyMin) return k.latencyMin;
    std::uniform_real_distribution<double> d(k.latencyMin, k.latencyMax);
    return d(n.rng);
}

AdValue Revenue(AdFormat f) {
    NetState& n = Net();
    return AdValue{n.config.formats[static_cast<size_t>(f)].revenueMicros, n.config.currency, 1};
}

bool IsRewardedFormat(AdFormat f) { return f == AdFormat::Rewarded || f == AdFormat::RewardedInterstitial; }

void Earn(const std::shared_ptr<FullScreenAd>& ad) {
    NetState& n = Net();
    // The reward is given at most once per showing, and only while this very ad is still up. A
    // reward timer that fires after the ad was closed, or after FinishShownAd already granted it,
    // ends here.
    if (n.shown != ad || n.earned || !IsRewardedFormat(ad->Format())) return;
    n.earned = true;
    ServiceRecords::Add(kService, "reward", std::string(FormatName(ad->Format())) + " " + ad->UnitId());
    if (n.onEarned) {
        // Calling a copy keeps the callable alive for the whole call, whatever happens to
        // n.onEarned meanwhile.
        auto fn = n.onEarned;
        fn();
    }
}

void CloseShown(uint64_t generation) {
    NetState& n = Net();
    // Example: showing 1 is due to close at 30 s, but the user closes it at 5 s and showing 2
    // starts. When the first timer fires, its generation 1 no longer matches 2, so the second ad
    // stays up.
    if (!n.shown || n.showGeneration != generation) return;
    std::shared_ptr<FullScreenAd> ad = n.shown;  // alive through its own closed event
    // Everything is put back before the closed event: the slot is free, game time runs and sound
    // is on. A handler can therefore show another ad at once without it counting as two at a time.
    n.shown.reset();
    n.coverFreeze.Release();
    AudioListener::SetCovered(false);
    ServiceRecords::Add(kService, "close", std::string(FormatName(ad->Format())) + (n.earned ? " earned" : ""));
    ad->OnAdFullScreenContentClosed.Invoke();
}

void ClickShown(uint64_t generation) {
    NetState& n = Net();
    // A click leaves the ad up; only CloseShown takes it down. The generation test drops clicks
    // queued for an earlier showing.
    if (!n.shown || n.showGeneration != generation) return;
    std::shared_ptr<FullScreenAd> ad = n.shown;
    ServiceRecords::Add(kService, "click", FormatName(ad->Format()));
    ad->OnAdClicked.Invoke();
}

// Sizes are in density-independent units and the rectangle in pixels, with y growing upwards from
// the bottom edge. A negative width means full width, and a height of 0 or less means adaptive. On
// a 1080 by 1920 screen at density 3, such a banner is 360 by 90 units, so 1080 by 270 pixels, and
// at the top its y is 1650.
void PlaceBanner(const BannerView& b, AdPresentation::Banner& out, float sw, float sh, float density) {
    const float d = density > 0 ? density : 1;
    const int wDp = b.Size().width < 0 ? static_cast<int>(std::lround(sw / d)) : b.Size().width;
    const int hDp = b.Size().height > 0 ? b.Size().height : AdSize::AdaptiveHeight(sh / d);
    // Full width takes the screen width itself, not the rounded unit count times density, so
    // rounding cannot leave a gap or an overhang at the edge.
    const float w = b.Size().width < 0 ? sw : static_cast<float>(wDp) * d;
    const float h = static_cast<float>(hDp) * d;
    // Starts at the top centre; the cases below change only the coordinate that differs, which is
    // why Top has nothing to do.
    float x = (sw - w) / 2, y = sh - h;
    switch (b.Position()) {
        case AdPosition::Top: break;
        case AdPosition::Bottom: y = 0; break;
        case AdPosition::TopLeft: x = 0; break;
        case AdPosition::TopRight: x = sw - w; break;
        case AdPosition::BottomLeft: x = 0, y = 0; break;
        case AdPosition::BottomRight: x = sw - w, y = 0; break;
        case AdPosition::Center: y = (sh - h) / 2; break;
    }
    out.visible = true;
    out.rect = Rect{x, y, w, h};
    std::snprintf(out.label, sizeof out.label, "Test ad %dx%d", wDp, hDp);
}

}  // namespace

const char* FormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
        case AdFormat::RewardedInterstitial: return "rewarded-interstitial";
        case AdFormat::AppOpen: return "app-open";
    }
    return "?";
}

// The inverse of FormatName, found by trying each value. It relies on the formats being numbered
// from 0 to kFormatCount - 1 without gaps, as the arrays indexed by format do too.
std::optional<AdFormat> ParseFormat(std::string_view name) {
    for (int i = 0; i < kFormatCount; ++i)
        if (name == FormatName(static_cast<AdFormat>(i))) return static_cast<AdFormat>(i);
    return std::nullopt;
}

const char* TestUnitId(AdFormat f) {
    switch (f) {
        case AdFormat::Banner: return "sim-test/banner";
        case AdFormat::Interstitial: return "sim-test/interstitial";
        case AdFormat::Rewarded: return "sim-test/rewarded";
        case AdFormat::RewardedInterstitial: return "sim-test/rewarded-interstitial";
        case AdFormat::AppOpen: return "sim-test/app-open";
    }
    return "";
}

std::string AdError::ToString() const { return "Code: " + std::to_string(code) + ", Message: " + message; }

// The height of 0 marks the size as adaptive; PlaceBanner works out the real height from the
// screen when the banner is placed.
AdSize AdSize::AnchoredAdaptive(int width) { return {width, 0}; }

// 15% of the screen height, held between 50 and 90: a height of 400 gives 60, 800 gives 120 and so
// 90, and 200 gives 30 and so 50. A height that is not finite gives 50, which also avoids casting
// it to int.
int AdSize::AdaptiveHeight(float screenHeightDp) {
    const float h = std::isfinite(screenHeightDp) ? screenHeightDp * 0.15f : 0;
    return std::clamp(static_cast<int>(h), 50, 90);
}

const char* AppStateName(AppState s) { return s == AppState::Foreground ? "Foreground" : "Background"; }

// ---- Full-screen ads --------------------------------------------------------

FullScreenAd::FullScreenAd(AdFormat format, std::string unitId, uint64_t serial)
    : format_(format), unitId_(std::move(unitId)), serial_(serial), loadedAt_(Now()) {}

// An ad can be shown once, and only before it expires. Age counts from construction, which Load
// does on delivery, so latency is not part of it. An expire of 0 or less means the ad never goes
// stale.
bool FullScreenAd::CanShowAd() const {
    if (destroyed_ || shown_) return false;
    const double expire = Net().config.formats[static_cast<size_t>(format_)].expire;
    return expire <= 0 || Now() - loadedAt_ < expire;
}

// Refuses a destroyed ad or a second ad at once with a violation and raises no event for it.
// Otherwise it takes the screen, stops game time and sound, and queues the whole timeline:
// impression, reward, and the click or close that the policy asks for.
void FullScreenAd::Show(std::function<void()> onEarned) {
    NetState& n = Net();
    if (destroyed_) {
        ServiceRecords::Violation(kService, std::string("show of a destroyed ") + FormatName(format_) + " ad");
        return;
    }
    if (n.shown) {
        ServiceRecords::Violation(kService, std::string("two full-screen ads at once: ") + FormatName(n.shown->Format()) +
                                                " and " + FormatName(format_));
        return;
    }
    // The queued callbacks need shared ownership to keep the ad alive until they run. An ad not
    // held by a shared_ptr is turned away here without an event; those from Load are always
    // shared.
    std::shared_ptr<FullScreenAd> self = weak_from_this().lock();
    if (!self) return;
    // Set before the failure branch, so an ad whose show fails is used up as well and CanShowAd
    // refuses it from then on.
    shown_ = true;
    const FormatKnobs& k = n.config.formats[static_cast<size_t>(format_)];
    const uint64_t gen = ++n.showGeneration;
    ServiceRecords::Add(kService, "show", std::string(FormatName(format_)) + " " + unitId_);
    // A forced failure never occupies the screen: n.shown, the freeze and the sound cover are left
    // alone, and only the failed event follows.
    if (k.failShowCode >= 0) {
        const AdError err = MakeError(k.failShowCode);
        PostIn(0, [self, err] {
            ServiceRecords::Add(kService, "show-failed", err.ToString());
            self->OnAdFullScreenContentFailed.Invoke(err);
        });
        return;
    }
    n.shown = self;
    n.coverFreeze.Hold();
    AudioListener::SetCovered(true);
    n.onEarned = std::move(onEarned);
    n.shownAt = Now();
    n.earned = false;
    n.bannerViolationNoted = false;
    // The impression is counted and its events raised from the queue, in the order opened,
    // impression, paid. The test repeats because the ad may have been closed before this runs.
    PostIn(0, [self, gen] {
        NetState& s = Net();
        if (s.shown != self || s.showGeneration != gen) return;
        ++s.impressions[static_cast<size_t>(self->Format())];
        ServiceRecords::Add(kService, "impression", std::string(FormatName(self->Format())) + " " + self->UnitId());
        self->OnAdFullScreenContentOpened.Invoke();
        self->OnAdImpressionRecorded.Invoke();
        self->OnAdPaid.Invoke(Revenue(self->Format()));
    });
    const bool rewarded = IsRewardedFormat(format_);
    const ShowPolicy policy = n.config.policy;
    const double at = n.config.policyAt;
    // Closing early at or before the reward time forfeits the reward. With earnAt 5, a close at 3
    // or at exactly 5 queues no reward, while a close at 8 earns at 5 first. Under the other
    // policies the reward is always queued, and Earn drops it if the ad has gone by then.
    if (rewarded && !(policy == ShowPolicy::CloseEarly && at <= k.earnAt))
        PostIn(k.earnAt, [self] { Earn(self); });
    switch (policy) {
        // Nothing is scheduled, so the ad stays until TapClose or FinishShownAd ends it.
        case ShowPolicy::Hold: break;
        case ShowPolicy::Watch: PostIn(k.length, [gen] { CloseShown(gen); }); break;
        case ShowPolicy::CloseEarly: PostIn(at, [gen] { CloseShown(gen); }); break;
        case ShowPolicy::Click:
            PostIn(at, [gen] { ClickShown(gen); });
            PostIn(k.length, [gen] { CloseShown(gen); });
            break;
    }
}

// Marks the ad unusable but does not take it off the screen: while it is up, n.shown still holds
// it and its closed event comes through CloseShown.
void FullScreenAd::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    ServiceRecords::Add(kService, "destroy", std::string(FormatName(format_)) + " " + unitId_);
}

// ---- Banners ------------------------------------------------------------------

BannerView::BannerView(std::string unitId, AdSize size, AdPosition position, uint64_t serial)
    : unitId_(std::move(unitId)), size_(size), position_(position), serial_(serial) {}

// Each call starts a new generation and so cancels the answer still pending from an earlier one.
// Two calls in a row record two requests, but only the second one's answer is delivered.
void BannerView::LoadAd(const AdRequest& request) {
    if (destroyed_) return;
    lastExtras_ = request.extras;
    const uint64_t gen = ++loadGeneration_;
    RecordRequest(AdFormat::Banner, unitId_);
    std::optional<AdError> outcome = LoadOutcome(AdFormat::Banner, unitId_);
    // Weak, so that a pending load or refresh does not keep alive a banner the game has let go.
    std::weak_ptr<BannerView> weak = weak_from_this();
    PostIn(Latency(AdFormat::Banner), [weak, gen, outcome] {
        auto self = weak.lock();
        if (!self || self->destroyed_ || self->loadGeneration_ != gen) return;
        // A failed load clears loaded_, which takes the banner out of the drawn list, and returns
        // before the refresh is queued, so the refresh cycle stops until the game loads again.
        if (outcome) {
            self->loaded_ = false;
            ServiceRecords::Add(kService, "no-fill", std::string("banner ") + outcome->ToString());
            self->OnBannerAdLoadFailed.Invoke(*outcome);
            return;
        }
        self->loaded_ = true;
        ServiceRecords::Add(kService, "fill", "banner " + self->unitId_);
        self->OnBannerAdLoaded.Invoke();
        // Tested after the loaded event because its handler may hide or destroy the banner. A
        // banner hidden at this point gets neither impression nor revenue for this load.
        if (self->visible_ && !self->destroyed_) {
            // Index 0, like formats[0] below, relies on Banner being the first format.
            ++Net().impressions[0];
            self->OnAdImpressionRecorded.Invoke();
            self->OnAdPaid.Invoke(Revenue(AdFormat::Banner));
        }
        // With refresh on, a loaded banner fetches a new ad every so often, as
        // networks do; a later load or a destroy ends the cycle.
        const double refresh = Net().config.formats[0].refresh;
        if (refresh > 0) {
            std::weak_ptr<BannerView> again = self;
            // The refresh goes through LoadAd with the last extras, which raises the generation
            // and queues the next refresh after its own fill. If the loaded handler started a load
            // itself, gen is already out of date and this timer does nothing.
            PostIn(refresh, [again, gen] {
                auto v = again.lock();
                if (v && !v->destroyed_ && v->loadGeneration_ == gen) v->LoadAd(AdRequest{v->lastExtras_});
            });
        }
    });
}

void BannerView::Show() {
    if (destroyed_) return;
    visible_ = true;
    keepsRoom_ = false;
}
void BannerView::Hide() { visible_ = keepsRoom_ = false; }
// Not drawn and not tappable, yet Presentation still lists the banner's rectangle among the held
// ones, so a layout built around it can stay put. Hide gives the room up as well.
void BannerView::HideKeepingRoom() {
    if (destroyed_) return;
    visible_ = false;
    keepsRoom_ = true;
}
void BannerView::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    visible_ = keepsRoom_ = false;
    ServiceRecords::Add(kService, "destroy", "banner " + unitId_);
}

// ---- The network ----------------------------------------------------------------

AdNetworkConfig& AdNetwork::Config() { return Net().config; }

// Replaces the knobs and restarts the generator, so the same seed and the same calls give the same
// fills and latencies. Consent, counts, banners and a shown ad carry on. A seed changed through
// Config() alone does not reseed.
void AdNetwork::Configure(const AdNetworkConfig& config) {
    NetState& n = Net();
    n.config = config;
    n.rng.seed(config.seed);
}

void AdNetwork::SetiOSAppPauseOnBackground(bool) {}
void AdNetwork::SetRaiseAdEventsOnUnityMainThread(bool) {}

void AdNetwork::SetRequestConfiguration(const RequestConfiguration& c) {
    Net().requestConfig = c;
    ServiceRecords::Add(kService, "request-configuration",
                        std::string("child-directed=") + (c.tagForChildDirectedTreatment ? "true" : "false") +
                            " under-age=" + (c.tagForUnderAgeOfConsent ? "true" : "false"));
}

const std::optional<RequestConfiguration>& AdNetwork::RequestConfigurationSet() { return Net().requestConfig; }

void AdNetwork::Initialize(std::function<void(const InitializationStatus*)> done) {
    NetState& n = Net();
    n.initStarted = true;
    ServiceRecords::Add(kService, "initialize", std::string("consent=") + ConsentName(n.consent));
    if (!Consent::CanRequestAds()) ServiceRecords::Violation(kService, "initialisation before consent allows requests");
    // Settled at the time of the call, so a network that comes back during the latency does not
    // rescue the attempt. Failure reaches the caller as a null status, and initialized stays as it
    // was.
    const bool fails = n.config.initFails || Application::internetReachability() == NetworkReachability::NotReachable;
    PostIn(n.config.initLatency, [done = std::move(done), fails] {
        NetState& s = Net();
        if (fails) {
            ServiceRecords::Add(kService, "initialize-failed");
            if (done) done(nullptr);
            return;
        }
        s.initialized = true;
        ServiceRecords::Add(kService, "initialized");
        // Static, so the pointer handed to the callback stays valid after the callback returns.
        static const InitializationStatus status{};
        if (done) done(&status);
    });
}

bool AdNetwork::Initialized() { return Net().initialized; }

void AdNetwork::Load(AdFormat format, const std::string& unitId, const AdRequest&, LoadCallback done) {
    NetState& n = Net();
    RecordRequest(format, unitId);
    std::optional<AdError> outcome = LoadOutcome(format, unitId);
    const uint64_t serial = n.nextSerial++;
    // The ad object is made only on delivery, which starts its expiry clock then. The callback
    // receives the network's only reference, so an ad nobody keeps is gone when it returns.
    PostIn(Latency(format), [format, unitId, outcome, serial, done = std::move(done)] {
        if (outcome) {
            ServiceRecords::Add(kService, "no-fill", std::string(FormatName(format)) + " " + outcome->ToString());
            if (done) done(nullptr, outcome);
            return;
        }
        auto ad = std::make_shared<FullScreenAd>(format, unitId, serial);
        ServiceRecords::Add(kService, "fill", std::string(FormatName(format)) + " " + unitId);
        if (done) done(ad, std::nullopt);
    });
}

std::shared_ptr<BannerView> AdNetwork::CreateBanner(const std::string& unitId, AdSize size, AdPosition position) {
    NetState& n = Net();
    auto view = std::make_shared<BannerView>(unitId, size, position, n.nextSerial++);
    // Dead entries are cleared here, when a banner is added; the loops over the list skip them in
    // the meantime.
    std::erase_if(n.banners, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
    n.banners.push_back(view);
    return view;
}

Event<AppState>& AdNetwork::AppStateChanged() { return Net().appState; }

// Rebuilds one shared AdPresentation in place and returns a reference to it, so the contents
// change on the next call, which Tap makes too. When up is false for the full-screen ad or the
// consent form, its other fields may be left from an earlier showing.
const AdPresentation& AdNetwork::Presentation() {
    NetState& n = Net();
    AdPresentation& p = n.presentation;
    const float sw = n.config.screenWidth, sh = n.config.screenHeight;
    int count = 0;
    p.heldCount = 0;
    for (auto& w : n.banners) {
        auto b = w.lock();
        if (!b || b->Destroyed() || !(b->Visible() || b->KeepsRoom())) continue;
        AdPresentation::Banner placed;
        PlaceBanner(*b, placed, sw, sh, n.config.screenDensity);
        // Room is held for a visible banner even before its ad has loaded, and for one hidden with
        // its room kept; the list of banners to draw takes only visible, loaded ones. Both lists
        // stop at kMaxBanners.
        if (p.heldCount < AdPresentation::kMaxBanners) p.held[static_cast<size_t>(p.heldCount++)] = placed.rect;
        if (b->Visible() && b->Loaded() && count < AdPresentation::kMaxBanners) p.banners[static_cast<size_t>(count++)] = placed;
    }
    // Slots used last time but not now are switched off. If two banners were up and one remains,
    // slot 1 is cleared.
    for (int i = count; i < p.bannerCount; ++i) p.banners[static_cast<size_t>(i)].visible = false;
    p.bannerCount = count;

    AdPresentation::FullScreen& f = p.fullScreen;
    f.up = static_cast<bool>(n.shown);
    if (f.up) {
        const FullScreenAd& ad = *n.shown;
        const FormatKnobs& k = n.config.formats[static_cast<size_t>(ad.Format())];
        const double elapsed = Now() - n.shownAt;
        f.format = ad.Format();
        std::snprintf(f.title, sizeof f.title, "Test %s ad", FormatName(ad.Format()));
        f.closable = elapsed >= k.closableAt;
        // The countdown rounds up by adding 0.999 before the cut to a whole number: 2.3 s left
        // gives 3.299 and shows 3. Past the reward time it shows 0 until Earn has run.
        if (!IsRewardedFormat(ad.Format()))
            f.reward[0] = '\0';
        else if (n.earned)
            std::snprintf(f.reward, sizeof f.reward, "Reward earned");
        else
            std::snprintf(f.reward, sizeof f.reward, "Reward in %d s",
                          static_cast<int>(k.earnAt - elapsed > 0 ? k.earnAt - elapsed + 0.999 : 0));
    }
    p.consent.up = n.formUp;
    if (p.consent.up) {
        // Fractions of the screen, with both buttons inside the card. At a width of 1000 the card
        // spans 200 to 800, accept 250 to 470 and reject 530 to 750.
        p.consent.card = Rect{sw * 0.2f, sh * 0.25f, sw * 0.6f, sh * 0.5f};
        p.consent.acceptRect = Rect{sw * 0.25f, sh * 0.3f, sw * 0.22f, sh * 0.1f};
        p.consent.rejectRect = Rect{sw * 0.53f, sh * 0.3f, sw * 0.22f, sh * 0.1f};
    }
    // The Close control keeps its size to a finger on any screen.
    const float d = n.config.screenDensity > 0 ? n.config.screenDensity : 1;
    // A square of 64 units, 8 units in from the top and right edges. At density 2 on a 1080-wide
    // screen it runs from 936 to 1064, leaving 16 pixels.
    if (f.up) f.closeRect = Rect{sw - 72 * d, sh - 72 * d, 64 * d, 64 * d};
    return p;
}

namespace {
// The lower edges are inside and the upper ones outside, so a point on the border of two touching
// rectangles belongs to just one.
bool Inside(const Rect& r, float x, float y) { return x >= r.x && x < r.xMax() && y >= r.y && y < r.yMax(); }
}  // namespace

// Returns true when an ad layer took the tap, so the game below should not get it. The layers are
// tried from the top: consent form, full-screen ad, banners. The first two swallow taps anywhere
// on the screen, even those that hit no control.
bool AdNetwork::Tap(float x, float y) {
    const AdPresentation& p = Presentation();
    if (p.consent.up) {
        if (Inside(p.consent.acceptRect, x, y)) TapConsent(true);
        else if (Inside(p.consent.rejectRect, x, y)) TapConsent(false);
        return true;
    }
    if (p.fullScreen.up) {
        if (Inside(p.fullScreen.closeRect, x, y)) {
            // A tap on Close before the ad is closable is swallowed; it does not count as a click
            // on the ad.
            if (p.fullScreen.closable) TapClose();
        } else {
            TapAd();
        }
        return true;
    }
    NetState& n = Net();
    for (auto& w : n.banners) {
        auto b = w.lock();
        if (!b || b->Destroyed() || !b->Visible() || !b->Loaded()) continue;
        AdPresentation::Banner placed;
        PlaceBanner(*b, placed, n.config.screenWidth, n.config.screenHeight, n.config.screenDensity);
        if (!Inside(placed.rect, x, y)) continue;
        ServiceRecords::Add(kService, "click", "banner " + b->UnitId());
        PostIn(0, [w] {
            if (auto v = w.lock(); v && !v->Destroyed()) v->OnAdClicked.Invoke();
        });
        return true;
    }
    return false;
}

// Answers from the flags of the last Presentation() rebuild, not from live state. Banners do not
// count as covering, and null means nothing does.
const char* AdPresentation::CoveringLayer() const {
    if (consent.up) return "the consent form";
    if (fullScreen.up) return "a full-screen ad";
    return nullptr;
}

bool AdNetwork::TapClose() {
    NetState& n = Net();
    if (!n.shown) return false;
    const FormatKnobs& k = n.config.formats[static_cast<size_t>(n.shown->Format())];
    // The same limit that sets closable in Presentation, checked again for callers that come here
    // directly.
    if (Now() - n.shownAt < k.closableAt) return false;
    const uint64_t gen = n.showGeneration;
    PostIn(0, [gen] { CloseShown(gen); });
    return true;
}

bool AdNetwork::TapAd() {
    NetState& n = Net();
    if (!n.shown) return false;
    const uint64_t gen = n.showGeneration;
    PostIn(0, [gen] { ClickShown(gen); });
    return true;
}

// Ends the ad as if watched through, without waiting for earnAt or closableAt. The reward comes
// before the close because Earn needs the ad to be still up; for a format without a reward, Earn
// does nothing.
bool AdNetwork::FinishShownAd() {
    NetState& n = Net();
    if (!n.shown) return false;
    std::shared_ptr<FullScreenAd> ad = n.shown;
    const uint64_t gen = n.showGeneration;
    PostIn(0, [ad, gen] {
        Earn(ad);
        CloseShown(gen);
    });
    return true;
}

const FullScreenAd* AdNetwork::ShownAd() { return Net().shown.get(); }

int AdNetwork::RequestCount(AdFormat f) { return Net().requests[static_cast<size_t>(f)]; }
int AdNetwork::ImpressionCount(AdFormat f) { return Net().impressions[static_cast<size_t>(f)]; }

// ---- Consent --------------------------------------------------------------------

ConsentStatus Consent::Status() { return Net().consent; }

// Obtained means the user answered, not that they agreed: a rejection also allows requests, and
// the answer itself only shows up in the request records.
bool Consent::CanRequestAds() {
    const ConsentStatus s = Net().consent;
    return s == ConsentStatus::Obtained || s == ConsentStatus::NotRequired;
}

PrivacyOptionsRequirementStatus Consent::PrivacyOptionsRequirement() {
    switch (Net().config.region) {
        case ConsentRegion::Required: return PrivacyOptionsRequirementStatus::Required;
        case ConsentRegion::NotRequired: return PrivacyOptionsRequirementStatus::NotRequired;
        case ConsentRegion::Unknown: break;
    }
    return PrivacyOptionsRequirementStatus::Unknown;
}

void Consent::Update(const ConsentRequestParameters&, std::function<void(std::optional<FormError>)> done) {
    NetState& n = Net();
    ServiceRecords::Add(kService, "consent-update", ConsentName(n.consent));
    const bool fails =
        n.config.consentUpdateFails || Application::internetReachability() == NetworkReachability::NotReachable;
    PostIn(n.config.consentLatency, [done = std::move(done), fails] {
        NetState& s = Net();
        if (fails) {
            ServiceRecords::Add(kService, "consent-update-failed");
            if (done) done(FormError{2, "Consent information could not be updated: network error."});
            return;
        }
        // An answer already given survives the update. Otherwise the region decides, and an
        // unknown region counts as Required, so the form will be asked for. A failed update leaves
        // the status untouched.
        if (s.consent != ConsentStatus::Obtained)
            s.consent = s.config.region == ConsentRegion::NotRequired ? ConsentStatus::NotRequired : ConsentStatus::Required;
        if (done) done(std::nullopt);
    });
}

namespace {

void AnswerForm(bool accept) {
    NetState& n = Net();
    if (!n.formUp) return;
    // Cleared first, so a tap and the automatic answer cannot both count for the same form.
    n.formUp = false;
    n.consent = ConsentStatus::Obtained;
    n.answer = accept ? "accept" : "reject";
    // Comes after consent and answer are set, because StoredAnswer builds its text from both and
    // is empty unless the status is Obtained.
    if (n.store) *n.store = Consent::StoredAnswer();
    ServiceRecords::Add(kService, "consent-answer", n.answer);
    // Taken out of the state before it is queued, so a form opened in the meantime can set its own
    // callback. The explicit null is needed because a moved-from std::function has no specified
    // content.
    auto done = std::move(n.formDone);
    n.formDone = nullptr;
    PostIn(0, [done] {
        if (done) done(std::nullopt);
    });
}

void OpenForm(std::function<void(std::optional<FormError>)> done) {
    NetState& n = Net();
    // In the error case the form never comes up: formUp and the status stay as they were, and the
    // callback gets the error after the consent latency.
    if (n.config.answer == ConsentAnswer::Error) {
        PostIn(n.config.consentLatency, [done = std::move(done)] {
            ServiceRecords::Add(kService, "consent-form-failed");
            if (done) done(FormError{3, "The consent form could not be loaded."});
        });
        return;
    }
    n.formUp = true;
    n.formDone = std::move(done);
    const uint64_t gen = ++n.formGeneration;
    ServiceRecords::Add(kService, "consent-form");
    if (n.config.answer == ConsentAnswer::Hold) return;
    const bool accept = n.config.answer == ConsentAnswer::Accept;
    // Acts only if no newer form has been opened. If the user already answered this one by
    // tapping, the generation still matches, but AnswerForm finds formUp false and returns.
    PostIn(n.config.answerAfter, [gen, accept] {
        if (Net().formGeneration == gen) AnswerForm(accept);
    });
}

}  // namespace

void Consent::LoadAndShowConsentFormIfRequired(std::function<void(std::optional<FormError>)> done) {
    // An Unknown status counts as nothing to show and reports success, so the form appears only
    // after Update has moved the status to Required.
    if (Net().consent != ConsentStatus::Required) {
        PostIn(0, [done = std::move(done)] {
            if (done) done(std::nullopt);
        });
        return;
    }
    OpenForm(std::move(done));
}

// Unlike the call above, this opens the form whatever the status, which lets a user change an
// earlier answer.
void Consent::ShowPrivacyOptionsForm(std::function<void(std::optional<FormError>)> done) { OpenForm(std::move(done)); }

bool AdNetwork::TapConsent(bool accept) {
    if (!Net().formUp) return false;
    AnswerForm(accept);
    return true;
}

void Consent::Reset() {
    NetState& n = Net();
    n.consent = ConsentStatus::Unknown;
    n.answer.clear();
    if (n.store) n.store->clear();
}

// Reads the stored answer back at once, so consent from an earlier session can hold before Update
// is called. Text that holds no valid answer leaves the status alone.
void Consent::UseStore(std::shared_ptr<std::string> store) {
    NetState& n = Net();
    n.store = std::move(store);
    if (n.store) RestoreAnswer(*n.store);
}

std::string Consent::StoredAnswer() {
    NetState& n = Net();
    if (n.consent != ConsentStatus::Obtained) return {};
    return "obtained:" + n.answer;
}

// Accepts exactly what StoredAnswer writes: "obtained:accept" or "obtained:reject". The prefix is
// 9 characters long, hence the substr, and anything else is ignored without an error.
void Consent::RestoreAnswer(std::string_view stored) {
    NetState& n = Net();
    if (stored.rfind("obtained:", 0) != 0) return;
    const std::string_view a = stored.substr(9);
    if (a != "accept" && a != "reject") return;
    n.consent = ConsentStatus::Obtained;
    n.answer = std::string(a);
}

const std::string& Consent::Answer() { return Net().answer; }
bool Consent::FormUp() { return Net().formUp; }

// ---- Knobs from JSON ------------------------------------------------------------

bool ParseAdNetworkConfig(std::string_view text, AdNetworkConfig& c, std::string& error) {
    using nlohmann::json;
    // With exceptions switched off, broken text comes back as a discarded value, which the next
    // test catches. After that, keys are applied to c as they are read, so when this returns
    // false, c may already hold some of the new values.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        error = "not a JSON object";
        return false;
    }
    // A knob in its range: seconds and lengths from 0, fill 0 to 1, codes and
    // counts whole numbers, so nothing is cast from a double out of range.
    enum class Kind { Seconds, Fill, Code, Count };
    // Checks one knob and writes out only if it passes. An absent key is a success that leaves out
    // unchanged, which is how knobs not mentioned keep their current values.
    auto number = [&](const json& o, const char* key, double& out, Kind kind = Kind::Seconds) {
        if (!o.contains(key)) return true;
        if (!o[key].is_number()) {
            error = std::string("\"") + key + "\" is not a number";
            return false;
        }
        const double v = o[key].get<double>();
        const bool whole = kind == Kind::Code || kind == Kind::Count;
        const double lo = kind == Kind::Code ? -2147483648.0 : 0.0;
        const double hi = kind == Kind::Fill ? 1.0 : kind == Kind::Seconds ? 1e9 : 2147483647.0;
        // Written as a negated range test so that a NaN fails too. For a count, 3 passes while 2.5
        // and -1 are refused; a code may be negative, which is how a forced failure is switched
        // off.
        if (!(v >= lo && v <= hi) || (whole && v != std::floor(v))) {
            error = std::string("\"") + key + "\" must be " +
                    (kind == Kind::Fill    ? "0 to 1"
                     : kind == Kind::Code  ? "a whole number"
                     : kind == Kind::Count ? "a whole number from 0"
                                           : "0 or more seconds");
            return false;
        }
        out = v;
        return true;
    };
    try {
        for (auto& [key, value] : j.items()) {
            if (key == "formats") {
                // Here and below, the comma sets the error text first and then makes false the
                // returned value.
                if (!value.is_object()) return error = "\"formats\" is not an object", false;
                // The library's default object keeps its keys sorted, and "all" sorts before every
                // format name, so it is applied first and single formats override it. With "all"
                // at fill 0 and "rewarded" at fill 1, only rewarded ads fill, whatever their order
                // in the text.
                for (auto& [name, knobs] : value.items()) {
                    std::vector<AdFormat> targets;
                    if (name == "all")
                        for (int i = 0; i < kFormatCount; ++i) targets.push_back(static_cast<AdFormat>(i));
                    else if (auto f = ParseFormat(name))
                        targets.push_back(*f);
                    else
                        return error = "unknown format " + LogQuote(name, 40), false;
                    if (!knobs.is_object()) return error = "format " + LogQuote(name, 40) + " is not an object", false;
                    for (AdFormat f : targets) {
                        FormatKnobs& k = c.formats[static_cast<size_t>(f)];
                        // Whole-number knobs pass through doubles because number() writes a
                        // double. They start from the current values so that an absent knob casts
                        // back to what it was.
                        double failCode = k.failLoadCode, failCount = k.failLoadCount, showCode = k.failShowCode,
                               revenue = static_cast<double>(k.revenueMicros);
                        for (auto& [knob, v] : knobs.items()) {
                            // Names are checked before any value is read, since number() treats a
                            // missing key as fine and a misspelt knob would otherwise pass
                            // unnoticed. A new knob has to be added both here and in the chain of
                            // calls below.
                            static const char* kKnown[] = {"fill",  "latency_min", "latency_max", "fail_load_code",
                                                           "fail_load_count", "fail_show_code", "expire", "earn_at",
                                                           "closable_at", "length", "revenue_micros", "refresh"};
                            bool known = false;
                            for (const char* n : kKnown) known = known || knob == n;
                            if (!known) return error = "unknown knob " + LogQuote(knob, 40), false;
                            (void)v;
                        }
                        if (!number(knobs, "fill", k.fill, Kind::Fill) ||
                            !number(knobs, "latency_min", k.latencyMin) ||
                            !number(knobs, "latency_max", k.latencyMax) ||
                            !number(knobs, "fail_load_code", failCode, Kind::Code) ||
                            !number(knobs, "fail_load_count", failCount, Kind::Count) ||
                            !number(knobs, "fail_show_code", showCode, Kind::Code) ||
                            !number(knobs, "expire", k.expire) || !number(knobs, "earn_at", k.earnAt) ||
                            !number(knobs, "closable_at", k.closableAt) || !number(knobs, "length", k.length) ||
                            !number(knobs, "revenue_micros", revenue, Kind::Count) ||
                            !number(knobs, "refresh", k.refresh))
                            return false;
                        k.failLoadCode = static_cast<int>(failCode);
                        k.failLoadCount = static_cast<int>(failCount);
                        k.failShowCode = static_cast<int>(showCode);
                        k.revenueMicros = static_cast<int64_t>(revenue);
                    }
                }
            } else if (key == "policy") {
                const std::string p = value.is_string() ? value.get<std::string>() : "";
                if (p == "hold") c.policy = ShowPolicy::Hold;
                else if (p == "watch") c.policy = ShowPolicy::Watch;
                else if (p == "close-early") c.policy = ShowPolicy::CloseEarly;
                else if (p == "click") c.policy = ShowPolicy::Click;
                else return error = "\"policy\" is not hold, watch, close-early or click", false;
            } else if (key == "policy_at") {
                // The enclosing object is passed, not value, because number() looks the key up
                // itself and uses its name in the error.
                if (!number(j, "policy_at", c.policyAt)) return false;
            } else if (key == "init_latency") {
                if (!number(j, "init_latency", c.initLatency)) return false;
            } else if (key == "init_fails") {
                if (!value.is_boolean()) return error = "\"init_fails\" is not a boolean", false;
                c.initFails = value.get<bool>();
            } else if (key == "consent") {
                if (!value.is_object()) return error = "\"consent\" is not an object", false;
                for (auto& [ck, cv] : value.items()) {
                    if (ck == "region") {
                        const std::string r = cv.is_string() ? cv.get<std::string>() : "";
                        if (r == "required") c.region = ConsentRegion::Required;
                        else if (r == "not-required") c.region = ConsentRegion::NotRequired;
                        else if (r == "unknown") c.region = ConsentRegion::Unknown;
                        else return error = "consent \"region\" is not required, not-required or unknown", false;
                    } else if (ck == "answer") {
                        const std::string a = cv.is_string() ? cv.get<std::string>() : "";
                        if (a == "accept") c.answer = ConsentAnswer::Accept;
                        else if (a == "reject") c.answer = ConsentAnswer::Reject;
                        else if (a == "hold") c.answer = ConsentAnswer::Hold;
                        else if (a == "error") c.answer = ConsentAnswer::Error;
                        else return error = "consent \"answer\" is not accept, reject, hold or error", false;
                    } else if (ck == "latency") {
                        if (!number(value, "latency", c.consentLatency)) return false;
                    } else if (ck == "answer_after") {
                        if (!number(value, "answer_after", c.answerAfter)) return false;
                    } else if (ck == "update_fails") {
                        if (!cv.is_boolean()) return error = "consent \"update_fails\" is not a boolean", false;
                        c.consentUpdateFails = cv.get<bool>();
                    } else {
                        return error = "unknown consent knob " + LogQuote(ck, 40), false;
                    }
                }
            } else if (key == "currency") {
                if (!value.is_string()) return error = "\"currency\" is not a text", false;
                c.currency = value.get<std::string>();
            } else if (key == "seed") {
                // The type test refuses negative numbers and fractions, and the bound keeps the
                // value within the 32 bits it is read into.
                if (!value.is_number_unsigned() || value.get<uint64_t>() > 0xffffffffu)
                    return error = "\"seed\" is not a whole number from 0 to 4294967295", false;
                c.seed = value.get<uint32_t>();
            } else if (key == "_comment") {
            } else {
                return error = "unknown key " + LogQuote(key, 40), false;
            }
        }
    } catch (const json::exception& e) {
        error = LogQuote(e.what(), 120);
        return false;
    }
    return true;
}

}  // namespace engine::ads
