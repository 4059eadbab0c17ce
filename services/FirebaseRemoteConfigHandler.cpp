/*
 * Drives the remote configuration client through a chain of main-thread continuations.
 * CheckInitilization waits for the ads side's dictionary, the defaults are registered,
 * FetchDataAsync starts the fetch, and FetchComplete activates the result and raises the update
 * event. While a component is enabled, that event runs LoadManual_RemoteData, which feeds the
 * editor's entries through the AddOrUpdateKey methods. The chain itself is static and needs no
 * live component; only the initialized flag, which lets it start once, belongs to the instance.
 */
#include "services/FirebaseRemoteConfigHandler.h"

#include <cctype>
#include <charconv>
#include <string_view>

#include "ads/AdmobManager.h"
#include "ads/AdsController.h"
#include "platform/device_clock.h"
#include "platform/log.h"
#include "platform/per_engine.h"

using namespace engine;

namespace {

// Held outside the component, so the static FetchComplete can raise either event without an
// instance.
struct StoreEvents {
    Event<> updated, failed;
};

// Returns a view into the caller's text, valid only as long as that text. The casts matter because
// isspace is undefined for a negative char.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Letter case and outer whitespace are ignored: " TRUE " parses, while "1" and an empty text do
// not. On failure `out` keeps its value.
bool ParseBool(std::string_view s, bool& out) {
    s = Trim(s);
    auto same = [&](std::string_view word) {
        if (s.size() != word.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
        return true;
    };
    // The comma expression assigns `out` first and then returns true, so the result says that the
    // text parsed, not which boolean it held.
    if (same("true")) return out = true, true;
    if (same("false")) return out = false, true;
    return false;
}

// A 32-bit signed decimal integer, nothing else: "2.5" does not parse.
bool ParseInt(std::string_view s, int32_t& out) {
    s = Trim(s);
    // from_chars takes a minus but no plus, so one plus is dropped here: "+7" gives 7. "+-7" keeps
    // its plus and is refused; without the second test it would read as -7.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // Both tests are needed: "12abc" stops at the letter without an error, and "3000000000" uses
    // up its digits but is out of range.
    return ec == std::errc() && p == s.data() + s.size();
}

std::string EntryName(size_t index, const FirebaseRemoteConfigHandler::remoteData& e) {
    return "RemoteData[" + std::to_string(index) + "] (key \"" + e.key + "\")";
}

}  // namespace

Event<>& FirebaseRemoteConfigHandler::RemoteConfigUpdated() { return PerEngine<StoreEvents>().updated; }
Event<>& FirebaseRemoteConfigHandler::RemoteConfigureFailed() { return PerEngine<StoreEvents>().failed; }

void FirebaseRemoteConfigHandler::Awake() {
    // A later copy stays, inert: only the first one is the store.
    if (Instance) return;
    Instance = this;
    if (!gameObject()->parent()) DontDestroyOnLoad(gameObject());
}

void FirebaseRemoteConfigHandler::OnEnable() {
    // The returned id is kept because OnDisable needs it to remove this listener.
    updatedListener_ = RemoteConfigUpdated().AddListener(Bind(this, &FirebaseRemoteConfigHandler::LoadManual_RemoteData),
                                                         "FirebaseRemoteConfigHandler.LoadManual_RemoteData");
}

void FirebaseRemoteConfigHandler::OnDisable() {
    if (updatedListener_) RemoteConfigUpdated().RemoveListener(updatedListener_);
    // Zero means not subscribed, so a repeated OnDisable removes nothing.
    updatedListener_ = 0;
}

void FirebaseRemoteConfigHandler::PrintStatus(const std::string& text) {
    AdsController* ads = AdsController::Instance.get();
    if (ads && ads->DebugMode) Debug::Log(text);
}

void FirebaseRemoteConfigHandler::CheckInitilization() {
    // While the dictionary is not ready this does nothing, so the call can be repeated; once it
    // has gone through, `initialized` stops further ones.
    if (AdmobManager::DictUpdated()) InitializeFirebase_RemoteConfig(dict);
}

void FirebaseRemoteConfigHandler::InitializeFirebase_RemoteConfig(const std::map<std::string, ConfigDefault>& dictionary) {
    if (initialized) return;
    // The continuation ignores how the registration ended, so the fetch starts in any case.
    RemoteConfig::SetDefaultsAsync(dictionary).ContinueWithOnMainThread([](const Task<>&) { FetchDataAsync(); });
    // Set before the defaults are in: a second call while they register changes nothing.
    initialized = true;
}

Task<> FirebaseRemoteConfigHandler::FetchDataAsync() {
    PrintStatus("Fetching data...");
    // The fetch is followed by FetchComplete, which starts the activation without waiting for it,
    // so the end of this task does not mean that the new values are active.
    return RemoteConfig::FetchAsync(0).ContinueWithOnMainThread(&FirebaseRemoteConfigHandler::FetchComplete);
}

void FirebaseRemoteConfigHandler::FetchComplete(const Task<>& fetchTask) {
    // The task's state only picks a status line. Which event is raised depends on the client's own
    // lastFetchStatus below.
    if (fetchTask.IsCanceled())
        PrintStatus("Fetch canceled.");
    else if (fetchTask.IsFaulted())
        PrintStatus("Fetch encountered an error.");
    else if (fetchTask.IsCompleted())
        PrintStatus("Fetch completed successfully!");

    const ConfigInfo info = RemoteConfig::Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Success:
            RemoteConfig::ActivateAsync().ContinueWithOnMainThread([](const Task<bool>&) {
                PrintStatus("Remote data loaded and ready (last fetch time " + DeviceClock::Format(RemoteConfig::Info().fetchTime) +
                            ").");
                Event<>& updated = RemoteConfigUpdated();
                if (updated.ListenerCount() > 0) updated.Invoke();
            });
            break;
        case LastFetchStatus::Failure: {
            Event<>& failed = RemoteConfigureFailed();
            // Listeners run before the reason is printed. `info` was copied beforehand, so a
            // listener that starts another fetch does not alter the reason reported here.
            if (failed.ListenerCount() > 0) failed.Invoke();
            switch (info.lastFetchFailureReason) {
                case FetchFailureReason::Throttled:
                    PrintStatus("*****Fetch throttled until ****" + DeviceClock::Format(info.throttledEndTime));
                    break;
                case FetchFailureReason::Error:
                    PrintStatus("****************Fetch failed for unknown reason*********");
                    break;
                case FetchFailureReason::Invalid: break;
            }
            break;
        }
        // A pending fetch raises neither event.
        case LastFetchStatus::Pending: PrintStatus("Latest Fetch call still pending"); break;
    }
}

void FirebaseRemoteConfigHandler::AddKey(const std::string& key, ConfigDefault defaultValue) {
    RemoteConfig::SetDefaultsAsync({{key, std::move(defaultValue)}});
    // The key is captured by value because the continuation can run after this method has returned
    // and the caller's string is gone.
    RemoteConfig::FetchAsync(0).ContinueWithOnMainThread([key](const Task<>& fetch) {
        // A cancelled or faulted fetch ends here without a status line or an event.
        if (!fetch.IsCompletedSuccessfully()) return;
        // Raising the update after this activation would run LoadManual_RemoteData again, which is
        // itself a caller of this path.
        RemoteConfig::ActivateAsync().ContinueWithOnMainThread(
            [key](const Task<bool>&) { PrintStatus("Key added to Remote Config: " + key); });
    });
}

std::string FirebaseRemoteConfigHandler::AddOrUpdateKey(const std::string& key, const std::string& value,
                                                        const std::string& defaultValue) {
    if (RemoteConfig::HasKey(key)) {
        std::string text = RemoteConfig::GetValue(key).StringValue();
        PrintStatus("Already have this key: " + key);
        return text;
    }
    AddKey(key, defaultValue);
    // An unknown key gives the caller's `value`, not `defaultValue`, which only goes to the
    // client. With value "A" and default "B", this call returns "A".
    return value;
}

double FirebaseRemoteConfigHandler::AddOrUpdateKey_Number(const std::string& key, double value, double defaultValue) {
    if (RemoteConfig::HasKey(key)) return RemoteConfig::GetValue(key).DoubleValue();
    AddKey(key, defaultValue);
    return value;
}

bool FirebaseRemoteConfigHandler::AddOrUpdateKey_Bool(const std::string& key, bool value, bool defaultValue) {
    if (RemoteConfig::HasKey(key)) return RemoteConfig::GetValue(key).BooleanValue();
    AddKey(key, defaultValue);
    return value;
}

// The results of the AddOrUpdateKey calls are dropped: the pass serves to register the entries'
// keys that the client does not know yet.
void FirebaseRemoteConfigHandler::LoadManual_RemoteData() {
    for (size_t i = 0; i < RemoteData.size(); ++i) {
        // A copy: a listener of the calls below may change the list.
        const remoteData entry = RemoteData[i];
        switch (entry.valueType) {
            case remoteData::Bool: {
                bool value = false, fallback = false;
                // Both texts must parse, so a bad default rejects the entry even when its value is
                // good.
                if (ParseBool(entry.value, value) && ParseBool(entry.defaultvalue, fallback))
                    AddOrUpdateKey_Bool(entry.key, value, fallback);
                else
                    PrintStatus("Value is not a valid Boolean at " + EntryName(i, entry));
                break;
            }
            case remoteData::Number: {
                int32_t value = 0, fallback = 0;
                // Numbers are parsed as 32-bit integers and then widened to double without loss,
                // so "2.5" is rejected here although AddOrUpdateKey_Number could take it.
                if (ParseInt(entry.value, value) && ParseInt(entry.defaultvalue, fallback))
                    AddOrUpdateKey_Number(entry.key, value, fallback);
                else
                    PrintStatus("Value is not a valid number at " + EntryName(i, entry));
                break;
            }
            case remoteData::String: AddOrUpdateKey(entry.key, entry.value, entry.defaultvalue); break;
            // Reached only by a stored type outside the enum, such as 3.
            default: Debug::LogError("Unknown value type."); break;
        }
        // Written for rejected entries too, and whether or not DebugMode is on.
        Debug::Log("Processed value: " + entry.value);
    }
}
