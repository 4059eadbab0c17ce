#pragma once
// On the settings panel: shows its privacy button only while the consent module
// says the player must be able to change their answer, and opens the privacy
// options form when pressed.
#include "ads/GoogleMobileAdsConsentController.h"
#include "platform/object.h"
#include "platform/scene.h"

class PrivacyOptionsButton : public engine::Component {
public:
    ENGINE_COMPONENT(PrivacyOptionsButton)
    engine::Ref<engine::GameObject> button;
    engine::Ref<GoogleMobileAdsConsentController> consent;

    void OnEnable() override;
    void onPrivacyOptionsButtonClick();
};
