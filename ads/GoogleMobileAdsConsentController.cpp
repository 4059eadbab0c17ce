/*
 * Runs a consent gathering as a chain of SDK callbacks: update the consent information, go on to
 * the form step only if ads may not be requested yet, then answer. GatherConsent queues its caller
 * in waiting_ and starts the chain only while gathering_ is clear. Each outcome that still finds
 * the component goes through Finish, which clears the flag and answers the whole queue. The
 * privacy options form runs apart from this and touches neither field.
 */
#include "ads/GoogleMobileAdsConsentController.h"

#include "platform/ad_network.h"
#include "platform/log.h"
#include "platform/per_engine.h"

using namespace engine;
namespace sdk = engine::ads;

namespace {
struct ConsentEvents {
    Event<> showform;
};
}  // namespace

Event<>& GoogleMobileAdsConsentController::Showform() { return PerEngine<ConsentEvents>().showform; }

bool GoogleMobileAdsConsentController::CanRequestAds() const { return sdk::Consent::CanRequestAds(); }

bool GoogleMobileAdsConsentController::PrivacyOptionsRequired() {
    return sdk::Consent::PrivacyOptionsRequirement() == sdk::PrivacyOptionsRequirementStatus::Required;
}

void GoogleMobileAdsConsentController::GatherConsent(Completion onComplete) {
    Debug::Log("Gathering consent.");
    sdk::ConsentRequestParameters request;
    request.TagForUnderAgeOfConsent = false;
    request.ConsentDebugSettings.debugGeographyDisabled = true;
    // A call without a completion ends here, before it can start an update or a form.
    if (!onComplete) return;
    waiting_.push_back(std::move(onComplete));
    // A gathering already running answers this caller too: never two forms.
    if (gathering_) return;
    // Set before Update, so a callback that ran inside that call would have its Finish clear the
    // flag last, not leave it stuck on.
    gathering_ = true;
    // The callbacks may come after this component is destroyed, so they hold a handle and look it
    // up again at each stage.
    Ref<GoogleMobileAdsConsentController> self(this);
    sdk::Consent::Update(request, [self](std::optional<sdk::FormError> updateError) {
        GoogleMobileAdsConsentController* c = self.get();
        if (!c) return;
        if (updateError) {
            c->Finish(updateError->Message);
            return;
        }
        Debug::Log("Consent information updated.");
        if (c->CanRequestAds()) {
            c->Finish(std::nullopt);
            return;
        }
        sdk::Consent::LoadAndShowConsentFormIfRequired([self](std::optional<sdk::FormError> formError) {
            GoogleMobileAdsConsentController* c2 = self.get();
            if (!c2) return;
            if (formError) {
                c2->Finish(formError->Message);
                return;
            }
            Event<>& shown = Showform();
            if (shown.ListenerCount() > 0) shown.Invoke();
            // Dismissed without an error: the gathering is over, so the ads may start.
            c2->Finish(std::nullopt);
        });
    });
}

void GoogleMobileAdsConsentController::Finish(std::optional<std::string> error) {
    gathering_ = false;
    std::vector<Completion> callers;
    // The queue is emptied and the flag cleared before any completion runs, so a completion may
    // call GatherConsent again: it starts a new gathering and does not grow the list being walked.
    callers.swap(waiting_);
    for (auto& fn : callers)
        if (fn) fn(error);
}

void GoogleMobileAdsConsentController::ShowPrivacyOptionsForm(Completion onComplete) {
    Debug::Log("Showing privacy options form.");
    if (!onComplete) return;
    sdk::Consent::ShowPrivacyOptionsForm([onComplete](std::optional<sdk::FormError> e) {
        onComplete(e ? std::optional<std::string>(e->Message) : std::nullopt);
    });
}
