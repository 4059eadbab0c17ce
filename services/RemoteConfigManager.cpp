#include "services/RemoteConfigManager.h"

#include "platform/event.h"
#include "platform/log.h"
#include "platform/remote_config.h"
#include "platform/task.h"

using namespace engine;

void RemoteConfigManager::Awake() {
    if (Instance && Instance.get() != this) {
        // A later copy (the launch scene loaded again) goes, and fetches nothing:
        // its sequence could not outlive its object anyway.
        Destroy(gameObject());
        return;
    }
    Instance = this;
    DontDestroyOnLoad(gameObject());
    StartCoroutine(InitializeFirebaseAndFetch());
}

bool RemoteConfigManager::GetBool(std::string_view key) const {
    auto it = BoolValues.find(key);
    if (it == BoolValues.end()) {
        Debug::LogWarning("⚠️ Key not found: " + std::string(key) + ", returning FALSE by default.");
        return false;
    }
    return it->second;
}

bool RemoteConfigManager::PlayBtnMainMenu() {
    RemoteConfigManager* m = Instance.get();
    return m && m->GetBool("MM_Play");
}

Coroutine RemoteConfigManager::InitializeFirebaseAndFetch() {
    Task<DependencyStatus> check = Dependencies::CheckAndFixDependenciesAsync();
    // By reference: the compiler mishandles a capture with a destructor in an awaited temporary.
    co_await WaitUntil{[&check] { return check.IsCompleted(); }};
    if (check.Result() != DependencyStatus::Available) {
        Debug::LogError("❌ Firebase dependencies not resolved.");
        co_return;
    }
    FetchFirebaseBooleans();
}

void RemoteConfigManager::FetchFirebaseBooleans() {
    Debug::Log("📡 Fetching Firebase Remote Config...");
    Ref<RemoteConfigManager> self(this);
    RemoteConfig::FetchAsync(0).ContinueWithOnMainThread([self](const Task<>& fetch) {
        // A cancelled fetch brought nothing: it is retried like a failed one.
        if (RemoteConfigManager* m = self.get()) m->OnFetched(fetch.IsCompletedSuccessfully());
    });
}

void RemoteConfigManager::OnFetched(bool succeeded) {
    if (succeeded) {
        Ref<RemoteConfigManager> self(this);
        RemoteConfig::ActivateAsync().ContinueWithOnMainThread([self](const Task<bool>&) {
            if (RemoteConfigManager* m = self.get()) m->LoadSwitches();
        });
        return;
    }
    Debug::LogWarning("⚠️ Firebase fetch failed. Retrying...");
    ++CurrentRetry;
    if (CurrentRetry < MaxRetryAttempts) {
        // Game time: a retry waits while the game's time stands still.
        Invoke(Bind(this, &RemoteConfigManager::FetchFirebaseBooleans), RetryDelay);
        return;
    }
    Debug::LogWarning("🚨 Max retries reached. Re-initializing Firebase...");
    CurrentRetry = 0;
    StartCoroutine(InitializeFirebaseAndFetch());
}

void RemoteConfigManager::LoadSwitches() {
    for (const char* key : BoolKeys) {
        bool value = false;
        // One value that is not a boolean reads false and the pass goes on, so the
        // keys after it (NoInternet among them) still load.
        const ConfigValue remote = RemoteConfig::GetValue(key);
        if (!remote.TryBoolean(value)) {
            Debug::LogWarning(std::string("⚠️ [Firebase Bool] ") + key + " is not a boolean (\"" + remote.text +
                              "\"), reading FALSE.");
            value = false;
        }
        BoolValues[key] = value;
        Debug::Log(std::string("✅ [Firebase Bool] ") + key + " = " + (value ? "True" : "False"));
    }
    CurrentRetry = 0;
}
