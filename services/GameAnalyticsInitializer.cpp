/*
 * Picks the moment to start GameAnalytics by platform, routing the iPhone prompt's answer through
 * one listener method per outcome.
 */
#include "services/GameAnalyticsInitializer.h"

#include "platform/analytics.h"
#include "platform/device.h"

using namespace engine;

void GameAnalyticsInitializer::Start() {
    if (Application::platform() != RuntimePlatform::IPhonePlayer) {
        GameAnalytics::Initialize();
        return;
    }
    // The answer may arrive after this component is gone. The Ref lets the callback notice that
    // and return, where a captured raw pointer would dangle; in that case this component does not
    // initialise the client.
    Ref<GameAnalyticsInitializer> self(this);
    GameAnalytics::RequestTrackingAuthorization([self](TrackingAuthorization answer) {
        GameAnalyticsInitializer* g = self.get();
        if (!g) return;
        switch (answer) {
            case TrackingAuthorization::NotDetermined: g->GameAnalyticsATTListenerNotDetermined(); break;
            case TrackingAuthorization::Restricted: g->GameAnalyticsATTListenerRestricted(); break;
            case TrackingAuthorization::Denied: g->GameAnalyticsATTListenerDenied(); break;
            case TrackingAuthorization::Authorized: g->GameAnalyticsATTListenerAuthorized(); break;
        }
    });
}

// The four listeners act alike, so the answer does not change how the client is started from here.
void GameAnalyticsInitializer::GameAnalyticsATTListenerNotDetermined() { GameAnalytics::Initialize(); }
void GameAnalyticsInitializer::GameAnalyticsATTListenerRestricted() { GameAnalytics::Initialize(); }
void GameAnalyticsInitializer::GameAnalyticsATTListenerDenied() { GameAnalytics::Initialize(); }
void GameAnalyticsInitializer::GameAnalyticsATTListenerAuthorized() { GameAnalytics::Initialize(); }
