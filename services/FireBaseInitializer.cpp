#include "services/FireBaseInitializer.h"

#include "platform/log.h"
#include "platform/task.h"
#include "services/FirebaseAnalyticsHandler.h"

using namespace engine;

void FireBaseInitializer::Awake() {
    if (Instance) return;
    Instance = this;
    if (!gameObject()->parent()) DontDestroyOnLoad(gameObject());
    Ref<FireBaseInitializer> self(this);
    Dependencies::CheckAndFixDependenciesAsync().ContinueWithOnMainThread([self](const Task<DependencyStatus>& check) {
        if (FireBaseInitializer* f = self.get()) f->OnChecked(check.Result());
    });
}

void FireBaseInitializer::OnChecked(DependencyStatus status) {
    // A check that did not complete reads as unavailable of another kind.
    _dependencyStatus = status;
    if (status != DependencyStatus::Available) {
        Debug::LogError(std::string("Could not resolve all Firebase dependencies: ") + DependencyStatusName(status));
        return;
    }
    _firebaseInitialized = true;
    // Without a handler there is nothing to configure: its events would go nowhere anyway.
    if (FirebaseAnalyticsHandler* handler = FirebaseAnalyticsHandler::Instance.get()) handler->InitializeFirebase_Analytics();
}
