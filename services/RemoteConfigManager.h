#pragma once
// The game's remote boolean switches: 32 fixed keys fetched once per run, with
// retries (RetryDelay seconds of game time apart, MaxRetryAttempts a cycle, then
// the cycle starts again from the dependency check). A key that has not been
// loaded reads false, so nothing gated happens before the switches arrive or
// while the service cannot be reached.
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/coroutine.h"
#include "platform/object.h"
#include "platform/scene.h"

class RemoteConfigManager : public engine::Component {
public:
    ENGINE_COMPONENT(RemoteConfigManager)
    static inline engine::Ref<RemoteConfigManager> Instance;

    float RetryDelay = 10;
    int MaxRetryAttempts = 3;

    // The loaded value; a key never loaded (or not a switch) warns and reads false.
    bool GetBool(std::string_view key) const;
    // "MM_Play" of the live instance; false without one.
    static bool PlayBtnMainMenu();

    engine::Coroutine InitializeFirebaseAndFetch();
    void FetchFirebaseBooleans();

    // The switch keys, in loading order.
    static const std::array<const char*, 32>& SwitchKeys() { return BoolKeys; }

    void Awake() override;

private:
    void OnFetched(bool succeeded);
    void LoadSwitches();

    static constexpr std::array<const char*, 32> BoolKeys = {
        "PlayerProfile_Save", "PlayerSelection_Save", "CountrySelection_Save", "MM_Play",
        "Setting_Save", "Exit_No", "Garage_Select", "Garage_Back",
        "Garage_NoCoin", "Career_Mode", "Mode_Back", "Weather_Select",
        "Weather_Back", "Level_Play", "Level_Back", "StartGameObjective_Continue",
        "StartEngine", "Pause", "Resume", "Pause_Restart",
        "Pause_Home", "Complete_Next", "Complete_Home", "Complete_Restart",
        "Failed_Home", "Failed_Restart", "levelFailed", "levelComplete",
        "InGameSetting_Save", "FirstLoad_Btn", "SecondTriggerObjective_Continue", "NoInternet",
    };
    std::map<std::string, bool, std::less<>> BoolValues;
    int CurrentRetry = 0;
};
