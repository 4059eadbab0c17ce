#pragma once
#include <string>

// The gate both the level and the menus put in front of an interstitial: it asks
// the ads facade only when the key's remote switch is on, and never waits.
void GatedInterstitial(const std::string& remoteKey);
