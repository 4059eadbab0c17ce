#include "services/RemoteConfigManager.h"

bool RemoteConfigManager::GetBool(std::string_view key) const {
    auto it = BoolValues.find(key);
    return it != BoolValues.end() && it->second;
}
