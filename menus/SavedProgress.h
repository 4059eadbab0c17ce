#pragma once
// Saved progress: every key the game keeps in the stored settings, declared once
// with its kind, the value a read gives while it is absent, and what it means.
// Code reads and writes through these declarations, never through key text, so a
// misspelled key does not compile. The menus write most keys and the level reads
// them back; nothing caches a value between screens.
//
// Keys that come in families (one per bus, one per weather) are built from an
// index by a helper that checks it: an index that names no key (a damaged store,
// a scene with more entries than there are keys) gives a key that reads its
// default and drops writes with a logged error.
//
// Coins earned and spent go through EarnCoins and SpendCoins below; only the
// first-run grant sets the balance outright.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/prefs.h"
#include "platform/ui.h"

namespace SavedProgress {

using Kind = engine::PrefValue::Kind;

// False, with a logged error, for the nameless key a family helper hands out for an
// index that names none: its writes are dropped.
bool Writable(std::string_view name);

// The values a number key may hold, both ends included. Empty (the default)
// for text keys, which take any text.
struct Range {
    double lo = 1, hi = 0;
    constexpr bool Holds(double v) const { return v >= lo && v <= hi; }  // false for NaN
    constexpr bool Empty() const { return !(lo <= hi); }
};
inline constexpr Range kFlag{0, 1};
inline constexpr Range kCount{0, 2147483647.0};
// For a number that is kept as it is written, whatever it is.
inline constexpr Range kAnyNumber{-2147483648.0, 2147483647.0};

// A stored number outside its key's range (a damaged or hand-edited store, NaN,
// infinity) as the nearest value in range, or `absent` where there is none.
// Writes the repaired value back, so the one warning it logs is the only one.
int32_t Repaired(std::string_view name, int32_t stored, Range range);
float Repaired(std::string_view name, float stored, Range range, float absent);

// One stored value of one kind: `Value` is what a read gives, `Absent` the type of
// the declared default (a text default is a view, so keys stay compile-time data).
// A number key reads as a value in its range whatever the store holds.
template <class Value, class Absent, Kind K>
class StoredKey {
public:
    static constexpr Kind kind = K;
    constexpr StoredKey(std::string_view name, Absent absent, std::string_view note, Range range = {})
        : name_(name), absent_(absent), note_(note), range_(range) {}

    constexpr std::string_view name() const { return name_; }
    constexpr Absent absent() const { return absent_; }
    constexpr std::string_view note() const { return note_; }
    constexpr Range range() const { return range_; }

    Value Get() const { return Get(absent_); }
    // With the reader's own default in place of the declared one.
    Value Get(Absent whenAbsent) const {
        using engine::PlayerPrefs;
        if (name_.empty()) return Value(whenAbsent);
        if constexpr (K == Kind::Int) {
            const int32_t v = PlayerPrefs::GetInt(name_, whenAbsent);
            if (range_.Holds(v) || range_.Empty() || !PlayerPrefs::HasKey(name_)) return v;
            return Repaired(name_, v, range_);
        } else if constexpr (K == Kind::Float) {
            const float v = PlayerPrefs::GetFloat(name_, whenAbsent);
            if (range_.Holds(v) || range_.Empty() || !PlayerPrefs::HasKey(name_)) return v;
            return Repaired(name_, v, range_, absent_);
        } else {
            return PlayerPrefs::GetString(name_, whenAbsent);
        }
    }
    void Set(Absent value) const {
        using engine::PlayerPrefs;
        if (!Writable(name_)) return;
        if constexpr (K == Kind::Int) PlayerPrefs::SetInt(name_, value);
        else if constexpr (K == Kind::Float) PlayerPrefs::SetFloat(name_, value);
        else PlayerPrefs::SetString(name_, value);
    }
    bool Present() const { return !name_.empty() && engine::PlayerPrefs::HasKey(name_); }

private:
    std::string_view name_;
    Absent absent_;
    std::string_view note_;
    Range range_;
};

using IntKey = StoredKey<int32_t, int32_t, Kind::Int>;
using FloatKey = StoredKey<float, float, Kind::Float>;
using TextKey = StoredKey<std::string, std::string_view, Kind::Text>;

// ---- Coins and unlocks ----

inline constexpr IntKey TotalCash{"TotalCash", 0,
                                  "The coin balance; 500 on the first run. Never lowered below 0 by a purchase.", kCount};
inline constexpr IntKey NightMode{"NightMode", 0, "1 = the night weather is unlocked (bought or earned).", kFlag};

// "Bus0Purchased" to "Bus6Purchased": 1 = the garage's bus with that index is unlocked.
inline constexpr int kBusKeys = 7;
inline constexpr IntKey BusPurchasedKeys[kBusKeys] = {
    {"Bus0Purchased", 0, "1 = bus 0 is unlocked; the garage sets it each time it opens.", kFlag},
    {"Bus1Purchased", 0, "1 = bus 1 is unlocked (bought or unlocked for an advert).", kFlag},
    {"Bus2Purchased", 0, "1 = bus 2 is unlocked (bought or unlocked for an advert).", kFlag},
    {"Bus3Purchased", 0, "1 = bus 3 is unlocked (bought or unlocked for an advert).", kFlag},
    {"Bus4Purchased", 0, "1 = bus 4 is unlocked; nothing writes it.", kFlag},
    {"Bus5Purchased", 0, "1 = bus 5 is unlocked; nothing writes it.", kFlag},
    {"Bus6Purchased", 0, "1 = bus 6 is unlocked; nothing writes it.", kFlag},
};
const IntKey& BusPurchased(int bus);

// ---- Progress ----

// One counter per weather (0 day, 1 autumn, 2 snow, 3 night): how many of its ten
// levels have been completed in order, 0 to 10.
inline constexpr int kModeKeys = 4;
inline constexpr IntKey ModeLevelsCompletedKeys[kModeKeys] = {
    {"DayLevelsCompleted", 0, "Day levels completed in order, 0 to 10.", {0, 10}},
    {"AutumnLevelsCompleted", 0, "Autumn levels completed in order, 0 to 10.", {0, 10}},
    {"SnowLevelsCompleted", 0, "Snow levels completed in order, 0 to 10.", {0, 10}},
    {"NightLevelsCompleted", 0, "Night levels completed in order, 0 to 10.", {0, 10}},
};
const IntKey& ModeLevelsCompleted(int mode);
inline constexpr IntKey LevelsCompleted{"LevelsCompleted", 0, "The sum of the four weather counters.", {0, 40}};

// ---- Choices the menus hand to the level ----

inline constexpr IntKey ModeToPlay{"ModeToPlay", 0,
                                   "The weather of the next level: 0 day, 1 autumn, 2 snow, 3 night.", {0, kModeKeys - 1}};
inline constexpr IntKey LevelToPlay{"LevelToPlay", 0,
                                    "The level to play, 0 to 39; weather m owns 10m to 10m+9.", {0, 39}};
inline constexpr IntKey BusToPlay{"BusToPlay", 0,
                                  "The bus shown in the garage; 0 each time the garage opens.", {0, kBusKeys - 1}};
inline constexpr IntKey BusToPlayInGame{"BusToPlayInGame", 0,
                                        "The bus driven in the level; Play copies BusToPlay.", {0, kBusKeys - 1}};

// ---- Controls and sound ----

inline constexpr IntKey SteeringModeToPlay{"SteeringModeToPlay", 0, "1 = steering wheel, 0 = arrow buttons.", kFlag};
inline constexpr IntKey DriveModeToPlay{"DriveModeToPlay", 0, "Drive side: 0 = left, 1 = right.", kFlag};
inline constexpr IntKey MinimapNorthUp{"MinimapNorthUp", 0, "1 = the minimap keeps north up, 0 = it turns with the bus.", kFlag};
inline constexpr FloatKey Volume{"volume", 0.0f, "Master volume, 0 to 1; 1 after the main menu's first start.", {0, 1}};
inline constexpr IntKey Started{"start", 0, "1 once the main menu has applied its first-start defaults.", kFlag};
inline constexpr IntKey Music{"Music", 0, "The main menu's sound switch, 1 on and 0 off; nothing reads it.", kFlag};
// Beside the two control keys, which keep their meanings: the layout they choose
// stays on screen, and the tilt steers over it.
inline constexpr IntKey TiltSteering{"TiltSteering", 0, "1 = the phone's tilt steers the bus, 0 = it does not.", kFlag};
inline constexpr IntKey VibrationOff{"VibrationOff", 0, "1 = the phone never buzzes; 0 = it buzzes on a bump, a refused tap and a boarding.", kFlag};

// ---- Profile and avatar ----

inline constexpr IntKey FirstTime{"FirstTime", 0, "1 once the avatar screen has run its first-start step.", kFlag};
inline constexpr IntKey Avatarr{"Avatarr", 0, "The chosen avatar, 1 to 4; 0 = none chosen.", {0, 4}};
inline constexpr TextKey NameAvatar{"NameAvatar", "", "The name typed on the avatar screen; nothing reads it."};
inline constexpr IntKey ProfileDone{"ProfileDone", 0, "1 once the first profile page has been saved.", kFlag};
inline constexpr TextKey ProfileName{"ProfileName", "", "The player's name."};
inline constexpr TextKey ProfileAge{"ProfileAge", "", "The player's age as typed."};
inline constexpr IntKey PlayerGender{"PlayerGender", 0,
                                     "0 or 1, the chosen gender option; absent = none chosen (tested for presence).", kFlag};
inline constexpr IntKey PlayerIcon{"PlayerIcon", 0, "Index of the chosen player picture.", kCount};
inline constexpr IntKey Country{"Country", 0, "Index of the chosen country flag.", kCount};

// ---- One-time gifts, hints and prompts ----

// 1 = the one-time gift of 100 coins for that social button has been paid; shared by
// every screen that shows the button.
inline constexpr IntKey CoinsGivenOnFaceBookClick{"CoinsGivenOnFaceBookClick", 0,
                                                  "1 = the Facebook gift is paid.", kFlag};
inline constexpr IntKey CoinsGivenOnTwitterClick{"CoinsGivenOnTwitterClick", 0, "1 = the Twitter gift is paid.", kFlag};
inline constexpr IntKey CoinsGivenOnShareClick{"CoinsGivenOnShareClick", 0, "1 = the share gift is paid.", kFlag};
inline constexpr IntKey CoinsGivenOnYoutubeClick{"CoinsGivenOnYoutubeClick", 0, "1 = the YouTube gift is paid.", kFlag};
inline constexpr IntKey RateUsButtonClicked{"RateUsButtonClicked", 0,
                                            "1 = the player accepted the rating prompt.", kFlag};
inline constexpr IntKey StartButtonHand{"StartButtonHand", 0,
                                        "Level starts that showed the start button's hint; shown while at most 2.", kCount};
inline constexpr IntKey RewardedIndex{"RewardedIndex", 0, "The reward number of the last reward-button press.",
                                      kAnyNumber};;

// ---- Garage bookkeeping, kept but read by nothing ----

inline constexpr IntKey Gerage{"Gerage", 0, "1 while the garage is open with no purchase panel pending.", kFlag};
inline constexpr IntKey UserDidNotClickAnyButtonOnOfferPanel{"UserDidNotClickAnyButtonOnOfferPanel", 0,
                                                              "0 when the garage opens; 1 after an offer button.", kFlag};

// The stored value as an index into a list of `count` entries. Out of range (a
// damaged or hand-edited store) reads as 0, with a warning that names the key.
int IndexInto(const IntKey& key, size_t count);

// ---- Every key, for listings and checks ----

struct KeyInfo {
    std::string_view name;
    Kind kind;
    int32_t absentInt = 0;
    float absentFloat = 0;
    std::string_view absentText;
    std::string_view note;
    Range range;
};
// Every declared key once, in the order above. A new key goes here too.
std::span<const KeyInfo> All();

// ---- Coins ----

// Adds `coins` to the balance. The balance stops at the largest integer rather
// than wrapping round to a negative one.
void EarnCoins(int32_t coins);
// Pays `price` if the balance covers it and says so; otherwise refuses without
// touching the balance. A negative price costs nothing.
bool SpendCoins(int32_t price);

// ---- The control choices as the settings screens show them ----

// The level, the main menu and the controls panel each show the two control
// choices as radio pairs under the same marker names; a press writes the key and
// marks the pair. `Screen` is the component that holds the markers.

// Writes `value` (0 or 1) into `key` and marks the option of that value as chosen.
void ChooseControl(const IntKey& key, int value, engine::RadioOption whenZero, engine::RadioOption whenOne);

template <class Screen>
void ChooseSteering(const Screen& s, int steering) {
    ChooseControl(SteeringModeToPlay, steering, {s.selectedArrows, s.UnselectedArrows},
                  {s.selectedSteering, s.unSelectedSteering});
}

template <class Screen>
void ChooseDriveSide(const Screen& s, int side) {
    ChooseControl(DriveModeToPlay, side, {s.selectedLeftDrivePanel, s.unselectedLeftDrivePanel},
                  {s.selectedRightDrivePanel, s.unselectedRightDrivePanel});
}

// Marks both pairs from the stored choices; a value other than 0 and 1 (a damaged
// store) leaves its pair as it is.
template <class Screen>
void ShowStoredControls(const Screen& s) {
    const int side = DriveModeToPlay.Get();
    if (side == 0 || side == 1) ChooseDriveSide(s, side);
    const int steering = SteeringModeToPlay.Get();
    if (steering == 0 || steering == 1) ChooseSteering(s, steering);
}

}  // namespace SavedProgress
