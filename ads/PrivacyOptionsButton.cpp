/*
 * Shows or hides the privacy button when the component is enabled, and on a press opens the form
 * through the wired consent controller or, failing that, the one reached from the ads facade.
 */
#include "ads/PrivacyOptionsButton.h"

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "platform/log.h"

// Asked only on enabling, so a requirement that changes while the panel is open shows at the next
// opening.
void PrivacyOptionsButton::OnEnable() { engine::Show(button, GoogleMobileAdsConsentController::PrivacyOptionsRequired()); }

void PrivacyOptionsButton::onPrivacyOptionsButtonClick() {
    GoogleMobileAdsConsentController* c = consent.get();
    // The consent controller lives on the advertising object of the launch scene.
    if (!c)
        if (AdsController* ads = AdsController::Instance.get())
            if (AdmobManager* m = ads->_admobManager.get()) c = m->_consentController.get();
    if (!c) return;
    c->ShowPrivacyOptionsForm([](std::optional<std::string> error) {
        if (error) AdmobManager::PrintStatus("Privacy options form error: " + *error);
    });
}
