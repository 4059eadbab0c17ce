#pragma once
// Configures the first analytics client once the dependency check has passed,
// and carries the game's events to it. Every logging operation does nothing
// until then: events that come earlier are dropped, not queued.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"

class FirebaseAnalyticsHandler : public engine::Component {
public:
    ENGINE_COMPONENT(FirebaseAnalyticsHandler)
    static inline engine::Ref<FirebaseAnalyticsHandler> Instance;

    bool isInitialized = false;

    // Called by FireBaseInitializer when the check passed.
    void InitializeFirebase_Analytics();
    // An event without parameters; also writes a debug line (a scene button may call it).
    void LogFirebaseEvent(const std::string& eventName);
    void LogFirebaseEvent(const std::string& eventName, const std::string& parameterName, const std::string& parameterValue);
    // An event with parameters taken pairwise from the two arrays; at most
    // `totalParameters`, and never past the shorter array.
    void LogFirebaseEvent_Group(const std::string& eventName, int totalParameters,
                                const std::vector<std::string>& parameterName,
                                const std::vector<std::string>& parameterValue);

    void Awake() override;
};
