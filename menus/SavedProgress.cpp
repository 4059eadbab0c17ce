/*
 * Carries out the checks behind the key declarations, lists the keys and moves coins. A StoredKey
 * read that finds a number outside its range ends in Repaired, and each Set asks Writable before
 * it touches the store. The coin functions and IndexInto go through Get and Set as well, so they
 * start from a value already brought into range.
 */
#include "menus/SavedProgress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/log.h"

namespace SavedProgress {

namespace {

// What a family helper hands out for an index that names no key: reads give the
// default, writes are dropped.
constexpr IntKey kNoKey{"", 0, "no such key"};

// For the seven bus keys, index 6 gives the last one, while 7 or -1 logs a warning and gives
// kNoKey. Both results are objects that last the whole run, so the returned reference stays valid.
const IntKey& FromFamily(std::span<const IntKey> family, int index, const char* what) {
    if (index >= 0 && static_cast<size_t>(index) < family.size()) return family[static_cast<size_t>(index)];
    engine::Debug::LogWarning(std::string("No stored key for ") + what + " " + std::to_string(index) + "; reading 0");
    return kNoKey;
}

// The initialisers follow KeyInfo's field order: each overload fills the default of its own kind
// and leaves the other two at zero or empty.
constexpr KeyInfo Info(const IntKey& k) { return {k.name(), Kind::Int, k.absent(), 0, {}, k.note(), k.range()}; }
constexpr KeyInfo Info(const FloatKey& k) { return {k.name(), Kind::Float, 0, k.absent(), {}, k.note(), k.range()}; }
constexpr KeyInfo Info(const TextKey& k) { return {k.name(), Kind::Text, 0, 0, k.absent(), k.note(), k.range()}; }

void WarnRepaired(std::string_view name, const std::string& stored, const std::string& now) {
    engine::Debug::LogWarning("Saved \"" + std::string(name) + "\" is " + stored + ", out of its range; reading " + now);
}

// The array takes its size from the rows. A key left out still reads and writes but is missing
// from All.
constexpr auto kAll = std::to_array<KeyInfo>({
    Info(TotalCash),
    Info(NightMode),
    Info(BusPurchasedKeys[0]),
    Info(BusPurchasedKeys[1]),
    Info(BusPurchasedKeys[2]),
    Info(BusPurchasedKeys[3]),
    Info(BusPurchasedKeys[4]),
    Info(BusPurchasedKeys[5]),
    Info(BusPurchasedKeys[6]),
    Info(ModeLevelsCompletedKeys[0]),
    Info(ModeLevelsCompletedKeys[1]),
    Info(ModeLevelsCompletedKeys[2]),
    Info(ModeLevelsCompletedKeys[3]),
    Info(LevelsCompleted),
    Info(ModeToPlay),
    Info(LevelToPlay),
    Info(BusToPlay),
    Info(BusToPlayInGame),
    Info(SteeringModeToPlay),
    Info(DriveModeToPlay),
    Info(MinimapNorthUp),
    Info(Volume),
    Info(Started),
    Info(Music),
    Info(TiltSteering),
    Info(VibrationOff),
    Info(FirstTime),
    Info(Avatarr),
    Info(NameAvatar),
    Info(ProfileDone),
    Info(ProfileName),
    Info(ProfileAge),
    Info(PlayerGender),
    Info(PlayerIcon),
    Info(Country),
    Info(CoinsGivenOnFaceBookClick),
    Info(CoinsGivenOnTwitterClick),
    Info(CoinsGivenOnShareClick),
    Info(CoinsGivenOnYoutubeClick),
    Info(RateUsButtonClicked),
    Info(StartButtonHand),
    Info(RewardedIndex),
    Info(Gerage),
    Info(UserDidNotClickAnyButtonOnOfferPanel),
});

}  // namespace

bool Writable(std::string_view name) {
    if (!name.empty()) return true;
    engine::Debug::LogError("A write to a stored key that does not exist was dropped");
    return false;
}

const IntKey& BusPurchased(int bus) { return FromFamily(BusPurchasedKeys, bus, "bus"); }
const IntKey& ModeLevelsCompleted(int mode) { return FromFamily(ModeLevelsCompletedKeys, mode, "weather"); }

std::span<const KeyInfo> All() { return kAll; }

int32_t Repaired(std::string_view name, int32_t stored, Range range) {
    // Every int32_t fits exactly in a double, so clamping loses nothing: 12 in a range of 0 to 10
    // becomes 10, and -3 becomes 0. The range must not be empty, which Get checks before calling.
    const auto v = static_cast<int32_t>(std::clamp<double>(stored, range.lo, range.hi));
    WarnRepaired(name, std::to_string(stored), std::to_string(v));
    engine::PlayerPrefs::SetInt(name, v);
    return v;
}

float Repaired(std::string_view name, float stored, Range range, float absent) {
    // NaN is caught first because it compares false with both bounds and would pass through the
    // clamp. Infinity needs no such case: in a range of 0 to 1 it becomes 1.
    const float v = std::isnan(stored) ? absent : static_cast<float>(std::clamp<double>(stored, range.lo, range.hi));
    WarnRepaired(name, std::to_string(stored), std::to_string(v));
    engine::PlayerPrefs::SetFloat(name, v);
    return v;
}

// Unlike Repaired, this leaves the store alone: a stored 7 with five entries gives 0 and stays 7,
// so the warning returns on the next call. A count of 0 also gives 0, so the caller must check for
// an empty list before indexing.
int IndexInto(const IntKey& key, size_t count) {
    const int v = key.Get();
    if (v >= 0 && static_cast<size_t>(v) < count) return v;
    engine::Debug::LogWarning("Saved \"" + std::string(key.name()) + "\" is " + std::to_string(v) + ", out of range 0.." +
                              std::to_string(count == 0 ? 0 : count - 1) + "; using 0");
    return 0;
}

void EarnCoins(int32_t coins) {
    using Limits = std::numeric_limits<int32_t>;
    // Added in 64 bits, since 2147483600 + 100 would overflow 32; the clamp then stores
    // 2147483647.
    const int64_t sum = int64_t{TotalCash.Get()} + coins;
    TotalCash.Set(static_cast<int32_t>(std::clamp<int64_t>(sum, Limits::min(), Limits::max())));
}

bool SpendCoins(int32_t price) {
    // A price of -50 becomes 0, so the call succeeds and the balance does not grow.
    price = std::max(price, 0);
    const int32_t cash = TotalCash.Get();
    if (cash < price) return false;
    // Cannot go below 0, because cash is at least price here.
    TotalCash.Set(cash - price);
    return true;
}

void ChooseControl(const IntKey& key, int value, engine::RadioOption whenZero, engine::RadioOption whenOne) {
    key.Set(value);
    // Any value other than 1 marks the zero option, although the key was given the value
    // unchanged.
    if (value == 1) engine::ChooseRadio(whenOne, whenZero);
    else engine::ChooseRadio(whenZero, whenOne);
}

}  // namespace SavedProgress
