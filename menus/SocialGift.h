#pragma once
#include "platform/prefs.h"

// The one-time gift of 100 coins for a social button. The flag is shared by every
// screen that shows the button, so a gift taken on one is gone on the others.
inline void PaySocialGift(const char* flagKey) {
    if (engine::PlayerPrefs::GetInt(flagKey) != 0) return;
    engine::PlayerPrefs::SetInt("TotalCash", engine::PlayerPrefs::GetInt("TotalCash") + 100);
    engine::PlayerPrefs::SetInt(flagKey, 1);
}
