#include "ads/InterstitialGate.h"

#include "ads/AdsController.h"
#include "platform/log.h"
#include "services/RemoteConfigManager.h"

void GatedInterstitial(const std::string& remoteKey) {
    RemoteConfigManager* remote = RemoteConfigManager::Instance.get();
    if (!remote || !remote->GetBool(remoteKey)) {
        engine::Debug::Log("🚫 Interstitial disabled via Remote Config for key: " + remoteKey);
        return;
    }
    // The countdown runs on its own; the caller's step goes on at once.
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->ShowInterstitialAd_Loading_Admob();
        engine::Debug::Log("🎬 Showing Interstitial Ad for key: " + remoteKey + " (allowed by RemoteConfig).");
    }
}
