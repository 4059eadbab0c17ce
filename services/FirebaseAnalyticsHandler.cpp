/*
 * Passes the game's events on to AppAnalytics behind a single flag. InitializeFirebase_Analytics
 * configures the client and then sets isInitialized, which each logging method tests before it
 * sends; Awake keeps one component as Instance for callers to reach.
 */
#include "services/FirebaseAnalyticsHandler.h"

#include <algorithm>

#include "platform/analytics.h"
#include "platform/log.h"
#include "services/FireBaseInitializer.h"

using namespace engine;

void FirebaseAnalyticsHandler::Awake() {
    // A later copy removes itself (the component only, not its object).
    if (Instance && Instance.get() != this) {
        Destroy(this);
        return;
    }
    Instance = this;
}

void FirebaseAnalyticsHandler::InitializeFirebase_Analytics() {
    Debug::Log("Enabling data collection.");
    AppAnalytics::SetAnalyticsCollectionEnabled(true);
    Debug::Log("Set user properties.");
    AppAnalytics::SetUserProperty(kUserPropertySignUpMethod, "Google");
    AppAnalytics::SetSessionTimeoutDuration(30 * 60);
    // Set last, so no event passes the logging methods before the collection, the user property
    // and the timeout are configured.
    isInitialized = true;
}

void FirebaseAnalyticsHandler::LogFirebaseEvent(const std::string& eventName) {
    // The initializer's flag as an optional boolean: empty when there is none.
    std::string state;
    if (FireBaseInitializer* init = FireBaseInitializer::Instance.get()) state = init->_firebaseInitialized ? "True" : "False";
    // Written ahead of the gate, so a dropped event still leaves its debug line.
    Debug::Log(state + " " + eventName);
    if (isInitialized) AppAnalytics::LogEvent(eventName);
}

void FirebaseAnalyticsHandler::LogFirebaseEvent(const std::string& eventName, const std::string& parameterName,
                                                const std::string& parameterValue) {
    if (isInitialized) AppAnalytics::LogEvent(eventName, parameterName, parameterValue);
}

void FirebaseAnalyticsHandler::LogFirebaseEvent_Group(const std::string& eventName, int totalParameters,
                                                      const std::vector<std::string>& parameterName,
                                                      const std::vector<std::string>& parameterValue) {
    if (!isInitialized) return;
    // A negative total becomes 0 before the cast, which would otherwise turn -1 into a huge size.
    // A total of 5 with three names and two values gives n = 2; with n = 0 the event still goes
    // out, without parameters.
    const size_t n = std::min({static_cast<size_t>(std::max(0, totalParameters)), parameterName.size(), parameterValue.size()});
    std::vector<AnalyticsParameter> parameters;
    parameters.reserve(n);
    for (size_t i = 0; i < n; ++i) parameters.push_back({parameterName[i], parameterValue[i]});
    AppAnalytics::LogEvent(eventName, std::move(parameters));
}
