#pragma once
// Runs the client libraries' dependency check once and, when it passes, switches
// the analytics handler on. A later copy stays inert; nothing retries a failure.
#include "platform/object.h"
#include "platform/remote_config.h"
#include "platform/scene.h"

class FireBaseInitializer : public engine::Component {
public:
    ENGINE_COMPONENT(FireBaseInitializer)
    static inline engine::Ref<FireBaseInitializer> Instance;

    // Set when the check passed.
    bool _firebaseInitialized = false;
    engine::DependencyStatus dependencyStatus() const { return _dependencyStatus; }

    void Awake() override;

private:
    void OnChecked(engine::DependencyStatus status);
    // Until the check answers: unavailable of another kind.
    engine::DependencyStatus _dependencyStatus = engine::DependencyStatus::UnavailableOther;
};
