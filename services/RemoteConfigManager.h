#pragma once
// The game's remote boolean switches. A key that has not been loaded reads false,
// so nothing gated happens before the switches arrive.
#include <map>
#include <string>
#include <string_view>

#include "platform/object.h"
#include "platform/scene.h"

class RemoteConfigManager : public engine::Component {
public:
    ENGINE_COMPONENT(RemoteConfigManager)
    static inline engine::Ref<RemoteConfigManager> Instance;

    float RetryDelay = 10;
    int MaxRetryAttempts = 3;

    bool GetBool(std::string_view key) const;

private:
    std::map<std::string, bool, std::less<>> BoolValues;
};
