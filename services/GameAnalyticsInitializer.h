#pragma once
// Initialises the second analytics client at start: on an iPhone only once the
// tracking prompt has been answered (whichever answer), elsewhere at once.
#include "platform/object.h"
#include "platform/scene.h"

class GameAnalyticsInitializer : public engine::Component {
public:
    ENGINE_COMPONENT(GameAnalyticsInitializer)

    void GameAnalyticsATTListenerNotDetermined();
    void GameAnalyticsATTListenerRestricted();
    void GameAnalyticsATTListenerDenied();
    void GameAnalyticsATTListenerAuthorized();

    void Start() override;
};
