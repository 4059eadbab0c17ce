#pragma once
// The remote configuration store between the advertising side and the remote
// configuration client: it registers the default map, runs one fetch, activates
// it and announces the update; afterwards it answers a key's value, or the
// caller's own, as text, number or boolean. Status lines go through PrintStatus,
// so they appear only while the ads facade's DebugMode is on.
//
// The events are per engine (a test never hears the last one's listeners).
// Continuations run on the main thread at the frame's delivery point.
#include <map>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/object.h"
#include "platform/remote_config.h"
#include "platform/scene.h"
#include "platform/task.h"

class FirebaseRemoteConfigHandler : public engine::Component {
public:
    ENGINE_COMPONENT(FirebaseRemoteConfigHandler)
    static inline engine::Ref<FirebaseRemoteConfigHandler> Instance;

    // A manual entry, set in the editor.
    struct remoteData {
        enum Type : int { String = 0, Number = 1, Bool = 2 };
        std::string key, value, defaultvalue;
        Type valueType = String;
    };
    std::vector<remoteData> RemoteData;
    // Default values; the ads start-up fills it before initialisation.
    std::map<std::string, engine::ConfigDefault> dict;
    bool initialized = false;

    // Raised when a fetch succeeded and its activation has ended.
    static engine::Event<>& RemoteConfigUpdated();
    // Raised when a fetch ended with the failure status.
    static engine::Event<>& RemoteConfigureFailed();

    std::string AddOrUpdateKey(const std::string& key, const std::string& value, const std::string& defaultValue);
    double AddOrUpdateKey_Number(const std::string& key, double value, double defaultValue);
    bool AddOrUpdateKey_Bool(const std::string& key, bool value, bool defaultValue);

    // Starts initialisation once the ads start-up has filled `dict`.
    void CheckInitilization();
    void InitializeFirebase_RemoteConfig(const std::map<std::string, engine::ConfigDefault>& dictionary);
    static engine::Task<> FetchDataAsync();
    static void FetchComplete(const engine::Task<>& fetchTask);
    void LoadManual_RemoteData();
    static void PrintStatus(const std::string& text);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    // Registers an unknown key's default and fetches it; never raises the update.
    static void AddKey(const std::string& key, engine::ConfigDefault defaultValue);
    uint64_t updatedListener_ = 0;
};
