#pragma once
// Gathers the player's consent through the SDK's consent module before any ad
// request. One gathering at a time: a second call while one runs waits for the
// first and hears its answer. The completion gets an error message, or nothing.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/scene.h"

class GoogleMobileAdsConsentController : public engine::Component {
public:
    ENGINE_COMPONENT(GoogleMobileAdsConsentController)
    using Completion = std::function<void(std::optional<std::string> error)>;

    // Raised when a consent form was dismissed without an error; per engine.
    static engine::Event<>& Showform();

    // True when the consent status is obtained or not required.
    bool CanRequestAds() const;
    void GatherConsent(Completion onComplete);
    void ShowPrivacyOptionsForm(Completion onComplete);
    // The settings panel shows its privacy button only while this holds.
    static bool PrivacyOptionsRequired();

private:
    void Finish(std::optional<std::string> error);
    bool gathering_ = false;
    std::vector<Completion> waiting_;
};
