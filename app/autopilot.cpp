// The autopilot (see app/autopilot.h): a player who knows the way. Each frame it
// looks at what the screen shows and does what a player would do about it; the
// lookups of the level's objects are made once per scene, so the autopilot costs
// the frame next to nothing and the campaign runs far faster than real time.
#include "app/autopilot.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "app/rookie.h"
#include "menus/SavedProgress.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/traffic.h"
#include "platform/time.h"
#include "platform/ui.h"
#include "platform/vehicle.h"

namespace app {

using namespace engine;
using namespace scenario;

namespace {

// Indexed by level / 10, and spelled as in the menu's object names: level index 25 gives "Snow",
// hence "SnowButton" and "SnowLevels".
const char* const kWeathers[] = {"Day", "Autumn", "Snow", "Night"};
// MenuStep checks that buying the night takes exactly this many coins, so it has to change
// together with the game's price.
constexpr int kNightPrice = 10000;
constexpr int kMaxAttempts = 3;
// However a level goes, it is over well within this (a level's clock is under 4
// minutes and the end panels take seconds); past it the autopilot is stuck.
constexpr double kLevelRealSeconds = 900;
// Limits the way from any screen to a level's start, the first run's profile pages included.
constexpr double kMenuRealSeconds = 120;

std::string Two(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

bool Shown(const GameObject* g) { return g && g->activeInHierarchy(); }
bool Shown(const Ref<GameObject>& g) { return Shown(g.get()); }

// Being shown is not enough: a locked level's button can be on screen and still not be
// interactable.
bool Tappable(GameObject* g) {
    if (!Shown(g)) return false;
    auto* b = g->GetComponent<Button>();
    return b && b->enabled() && b->interactable;
}

// Reads the number a text begins with and ignores the rest: "120 m" gives 120. A text that starts
// with anything else, a space included, gives 0, and "1,500" gives 1, so the labels read this way
// must start with plain digits.
int TextNumber(const Ref<Text>& t) {
    int v = 0;
    if (const Text* text = t.get()) std::from_chars(text->text.data(), text->text.data() + text->text.size(), v);
    return v;
}

// The level's objects, found once when its scene starts.
struct LevelView {
    Ref<GameObject> hud, startPanel, startOk, startButton, loadButton, unloadButton, pickupPanel, pickupOk;
    Ref<GameObject> dropoffPanel, dropoffOk, completePanel, nextButton, failedPanel, retryButton, extraLife, extraLifeNo;
    Ref<GameObject> refillPanel, payButton, closeButton, rateUs, rateUsNo, unlockAll, unlockAllNo, offers, offersClose;
    Ref<GameObject> pickup, dropoff, finish;
    // What the rookie sees: the guidance arrow of each leg, each stop's marker,
    // the clock and the metres left; and the traffic it may touch.
    Ref<GameObject> arrows[3], signs[3];
    // The objects under the level's three route legs whose names start with "Turn".
    std::vector<Ref<GameObject>> markings;
    Ref<Text> clock, distance;
    // Colliders of the traffic cars, kept so that CountContacts need not search the scene in each
    // frame.
    std::vector<Ref<BoxCollider>> cars;
    Ref<Text> price, reward, secondsLeft;
    Ref<Image> fuelGauge;
    Ref<VehicleInputPanel> input;
    std::vector<Ref<GameObject>> stations;
    int level = 0;  // 0..39

    // Runs once at a level's start, while most panels are still hidden, so it counts on the path
    // lookup to return inactive objects too. A path that is not there leaves an empty handle,
    // which Shown and Tap treat as not shown.
    void Find(int levelIndex) {
        level = levelIndex;
        auto at = [](const std::string& p) { return Ref<GameObject>(GameObject::FindByPath(p)); };
        auto text = [](const std::string& p) {
            GameObject* g = GameObject::FindByPath(p);
            return Ref<Text>(g ? g->GetComponent<Text>() : nullptr);
        };
        hud = at("HUD");
        if (GameObject* h = hud.get()) input = h->GetComponent<VehicleInputPanel>();
        startPanel = at("HUD/StartObjectivePanel");
        startOk = at("HUD/StartObjectivePanel/OkButton");
        startButton = at("HUD/StartButton");
        loadButton = at("HUD/LoadUnloadPanel/LoadButton");
        unloadButton = at("HUD/LoadUnloadPanel/UnloadButton");
        pickupPanel = at("HUD/PickupObjectivePanel");
        pickupOk = at("HUD/PickupObjectivePanel/OkButton");
        dropoffPanel = at("HUD/DropoffObjectivePanel");
        dropoffOk = at("HUD/DropoffObjectivePanel/OkButton");
        completePanel = at("HUD/LevelCompletePanel");
        nextButton = at("HUD/LevelCompletePanel/Inner/NextButton");
        reward = text("HUD/LevelCompletePanel/Inner/LevelReward");
        secondsLeft = text("HUD/LevelCompletePanel/Inner/RemainingTime");
        failedPanel = at("HUD/LevelFailedPanel");
        retryButton = at("HUD/LevelFailedPanel/RestartButton");
        extraLife = at("HUD/ExtraLifePanel");
        extraLifeNo = at("HUD/ExtraLifePanel/NoButton");
        refillPanel = at("HUD/RefillPanel");
        payButton = at("HUD/RefillPanel/PayButton");
        closeButton = at("HUD/RefillPanel/CloseButton");
        price = text("HUD/RefillPanel/Price");
        rateUs = at("HUD/RateUsPanel");
        rateUsNo = at("HUD/RateUsPanel/NoButton");
        unlockAll = at("HUD/UnlockEverythingPanel");
        unlockAllNo = at("HUD/UnlockEverythingPanel/NoButton");
        offers = at("HUD/OffersPanel");
        offersClose = at("HUD/OffersPanel/CloseButton");
        if (GameObject* g = GameObject::FindByPath("HUD/Fuel/Gauge")) fuelGauge = g->GetComponent<Image>();
        // Paths count levels from 1 with two digits: index 0 gives "Levels/Level01/" and index 39
        // gives "Levels/Level40/".
        const std::string lv = "Levels/Level" + Two(level + 1) + "/";
        pickup = at(lv + "PickupStop");
        dropoff = at(lv + "DropoffStop");
        finish = at(lv + "Finish");
        const char* legs[3] = {"ToPickup", "ToDropoff", "ToFinish"};
        const char* stops[3] = {"PickupStop", "DropoffStop", "Finish"};
        // The two name lists run in step: entry k is one leg of the route and the stop that this
        // leg leads to.
        for (int k = 0; k < 3; ++k) {
            arrows[k] = at(lv + "Route/" + legs[k] + "/Arrow");
            signs[k] = at(lv + stops[k] + "/Look/Sign");
        }
        markings.clear();
        for (const char* leg : legs)
            if (GameObject* g = GameObject::FindByPath(lv + "Route/" + leg))
                for (int i = 0; i < g->transform().childCount(); ++i)
                    if (GameObject* m = g->transform().GetChild(i)->gameObject(); m->name().starts_with("Turn"))
                        markings.emplace_back(m);
        clock = text("HUD/Timer/Clock");
        distance = text("HUD/MiniMap/Distance");
        cars.clear();
        if (GameObject* t = GameObject::FindByPath("Traffic"))
            for (int i = 0; i < t->transform().childCount(); ++i) {
                // Children of the traffic object that are not cars, or have no box to touch, are
                // left out.
                GameObject* car = t->transform().GetChild(i)->gameObject();
                if (car->GetComponent<TrafficCar>())
                    if (auto* box = car->GetComponent<BoxCollider>()) cars.emplace_back(box);
            }
        stations.clear();
        if (GameObject* s = GameObject::FindByPath("FuelStations"))
            for (int i = 0; i < s->transform().childCount(); ++i) stations.emplace_back(s->transform().GetChild(i)->gameObject());
    }
};

// Plays a range of levels the way a player would. Play runs PlayLevel for each level; that calls
// ReachLevel to tap through the menus and then Drive, which answers panels and steers until the
// level ends. An empty ScenarioResult means all is well, and a filled one carries the "expected
// ..., found ..." text that stops the run. The coins, the progress and the dying HUD of the last
// level are kept between levels, so that the next one can be checked against them.
class Autopilot {
public:
    Autopilot(ScenarioRun& run, LevelRange range, AutopilotSummary& summary, std::ostream& out,
              AutopilotDriving driving)
        : run_(run), range_(range), summary_(summary), out_(out), rookie_(driving == AutopilotDriving::Rookie) {
        // Errors logged before the autopilot started are not its concern: the cursor starts at the
        // newest entry there is.
        const auto& log = Debug::Entries();
        logCursor_ = log.empty() ? 0 : log.back().sequence;
    }

    ScenarioResult Play() {
        const auto wallStart = std::chrono::steady_clock::now();
        const double gameStart = Time::GameTime();
        const int framesStart = run_.frames();
        ScenarioResult failure;
        // The range counts from 1 and includes both ends, while levels are indexed from 0: levels
        // 3-5 run indexes 2, 3 and 4. The first failure ends the loop, but the totals below are
        // still filled in.
        for (int level = range_.first - 1; level < range_.last && !failure; ++level) failure = PlayLevel(level);
        if (!failure) failure = ErrorsLogged();
        // Times and frames are added up and the peak is a maximum, so one summary can collect
        // several runs.
        summary_.gameSeconds += Time::GameTime() - gameStart;
        summary_.wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        summary_.frames += run_.frames() - framesStart;
        summary_.peakMemoryKb = std::max(summary_.peakMemoryKb, PeakMemoryKb());
        return failure;
    }

private:
    // ---- One level, from wherever the game stands to its complete panel ----

    ScenarioResult PlayLevel(int level) {
        AutopilotLevel result;
        result.level = level + 1;
        // Zeroed here and not by the driver's Reset, which Drive calls at every attempt, so that
        // the count covers all attempts at the level.
        driver_.reversals = 0;
        rookieDriver_.Reset();
        rookieDriver_.reversals = 0;
        // Drive returns without a failure but with `completed` false when the level was lost and
        // Retry was tapped. The loop then comes round, and ReachLevel waits for the restarted
        // scene.
        for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
            result.attempts = attempt;
            if (auto f = ReachLevel(level)) return f;
            bool completed = false;
            if (auto f = Drive(level, completed, result)) return f;
            if (completed) break;
        }
        result.coins = SavedProgress::TotalCash.Get();
        result.reversals = rookieDriver_.reversals;
        // The result is recorded before a lost level is reported, so the summary also lists the
        // level that ended the run.
        summary_.levels.push_back(result);
        if (result.completed) ++summary_.completed;
        if (rookie_) {
            out_ << "level " << result.level << ": " << (result.completed ? "completed" : "failed") << ", "
                 << result.secondsLeft << " of " << result.levelSeconds << " s left, "
                 << Count(result.buildingContacts, "contact") << " with buildings, "
                 << Count(result.trafficContacts, "contact") << " with traffic, reversed "
                 << Count(result.reversals, "time")
                 << (result.attempts > 1 ? ", attempt " + std::to_string(result.attempts) : std::string()) << '\n';
        } else
        out_ << "level " << result.level << ": " << (result.completed ? "completed" : "failed") << ", "
             << result.secondsLeft << " s left, " << result.coins << " coins"
             << (result.attempts > 1 ? ", attempt " + std::to_string(result.attempts) : std::string())
             << (driver_.reversals ? ", backed away " + Count(driver_.reversals, "time") : std::string()) << '\n';
        out_.flush();
        if (!result.completed)
            return "expected level " + std::to_string(level + 1) + " completed, found it failed " +
                   Count(kMaxAttempts, "time");
        return ErrorsLogged();
    }

    // From any screen to the level's start in the gameplay scene.
    ScenarioResult ReachLevel(int level) {
        // Real seconds become passes of the loop by way of the scenario's fixed step: at 1/60 s a
        // step, 120 s would be 7200 passes. A tap runs a frame of its own on top of that.
        const long long budget = std::llround(kMenuRealSeconds / kScenarioStep);
        for (long long f = 0; f < budget; ++f) {
            // The level just left is still on screen until the game changes scene.
            if (endedHud_ && f < 600) {
                // Tapping now would hit the old level's buttons. The handle turns empty when that
                // scene is destroyed; after 600 passes the wait is given up, so that a screen that
                // never goes cannot use up the whole budget.
                run_.Frame();
                continue;
            }
            endedHud_ = {};
            // Three things must agree before driving starts: the gameplay scene, the saved level
            // number and the opening objective on screen. The saved number alone could belong to a
            // level whose scene has not loaded yet.
            if (SceneManager::GetActiveScene().buildIndex == 2 && SavedProgress::LevelToPlay.Get() == level)
                if (GameObject* start = GameObject::FindByPath("HUD/StartObjectivePanel"); Shown(start)) return {};
            if (auto f = MenuStep(level)) return f;
            run_.Frame();
        }
        return "expected to reach level " + std::to_string(level + 1) + " within " +
               std::to_string(static_cast<int>(kMenuRealSeconds)) + " s, found scene " +
               std::to_string(SceneManager::GetActiveScene().buildIndex) + " with " + WhatIsShown();
    }

    // One tap in the menus towards the level, if one is due.
    ScenarioResult MenuStep(int level) {
        // Decides from what is shown now and keeps no plan, so it works from any screen, and a tap
        // that did not take is tried again on a later pass. An empty result means "nothing wrong",
        // not "arrived"; ReachLevel decides that.
        const int scene = SceneManager::GetActiveScene().buildIndex;
        if (scene == 2) {
            // Another level on screen: its end panel or its pause panel leads to the menu.
            for (const char* p : {"HUD/LevelCompletePanel/Inner/MenuButton", "HUD/LevelFailedPanel/MenuButton"})
                if (TapOnce(p)) return {};
            // The pause panel may need time to open. Its menu button is simply not tappable until
            // then, and a later pass gets it.
            if (Shown(GameObject::FindByPath("HUD/PauseButton"))) TapOnce("HUD/PauseButton");
            TapOnce("HUD/PausePanel/MenuButton");
            return {};
        }
        if (scene != 1) return {};  // the splash
        // The menu's screens may lie under the loading panel, so nothing is tapped while it is up.
        if (Shown(GameObject::FindByPath("Menu/LoadingScreen/LoadingPanel"))) return {};
        // The first run: a driver, a profile, a picture and a country.
        if (Shown(GameObject::FindByPath("Menu/AvatarScreen"))) {
            // The picture is tapped once and Next on later passes. Without that memory each pass
            // would choose the picture again and never get to Next.
            if (TapFirstTime("Menu/AvatarScreen/Avatar3")) return {};
            TapOnce("Menu/AvatarScreen/NextButton");
            return {};
        }
        struct Page {
            const char* panel;
            const char* choice;
        };
        // The three first-run pages work alike: one choice, then Save. The first page found on
        // screen is handled and the rest wait for a later pass.
        for (const Page& p : {Page{"Menu/ProfilePages/PlayerPanel", "FemaleButton"},
                              Page{"Menu/ProfilePages/PlayerSelection", "Picture2"},
                              Page{"Menu/ProfilePages/CountryPanel", "Japan"}}) {
            if (!Shown(GameObject::FindByPath(p.panel))) continue;
            if (TapFirstTime(std::string(p.panel) + "/" + p.choice)) return {};
            TapOnce(std::string(p.panel) + "/SaveButton");
            return {};
        }
        if (Shown(GameObject::FindByPath("Menu/MainMenu"))) {
            TapOnce("Menu/MainMenu/PlayButton");
            return {};
        }
        if (Shown(GameObject::FindByPath("Menu/Garage"))) {
            TapOnce("Menu/Garage/PlayButton");
            return {};
        }
        // Ten levels to a weather: level index 37 gives mode 3, the night, and the button
        // "Level08" in its grid.
        const int mode = level / 10;
        const std::string weather = kWeathers[mode];
        if (Shown(GameObject::FindByPath("Menu/ModeSelection"))) {
            if (Shown(GameObject::FindByPath("Menu/ModeSelection/NightModePanel"))) {
                const int coins = SavedProgress::TotalCash.Get();
                // Without the coins the campaign cannot go on, so this is reported at once rather
                // than after the menu's time has run out.
                if (coins < kNightPrice)
                    return "expected " + std::to_string(kNightPrice) + " coins for the night, found " + std::to_string(coins);
                if (TapOnce("Menu/ModeSelection/NightModePanel/BuyButton")) {
                    // Tap has already run a frame, so the purchase is expected to show in the
                    // saved values here: the price gone exactly, and the night marked as owned.
                    const int after = SavedProgress::TotalCash.Get();
                    if (after != coins - kNightPrice || SavedProgress::NightMode.Get() != 1)
                        return "expected the night bought for " + std::to_string(kNightPrice) + " of " +
                               std::to_string(coins) + " coins, found " + std::to_string(after) + " coins left";
                    out_ << "night bought: " << after << " coins left\n";
                    // Drive compares the coins at a level's start with those the last level left.
                    // The purchase is taken off here, or it would be reported as missing money. A
                    // negative value means that no level has been played yet.
                    if (lastCoins_ >= 0) lastCoins_ -= kNightPrice;
                }
                return {};
            }
            // The offers panel lies over the weather buttons, so it is closed before they are
            // looked at.
            if (TapOnce("Menu/ModeSelection/OffersPanel/BackButton")) return {};
            if (Shown(GameObject::FindByPath("Menu/ModeSelection/WeatherPanel"))) {
                const std::string button = "Menu/ModeSelection/WeatherPanel/" + weather + "Button";
                // A locked weather refuses this tap, and the pass goes on to its lock, which leads
                // to the night's panel handled above.
                if (TapOnce(button)) return {};
                TapOnce(button + "/Lock");  // the night's offer
                return {};
            }
            TapOnce("Menu/ModeSelection/ModePanel/CareerButton");
            return {};
        }
        if (Shown(GameObject::FindByPath("Menu/LevelSelection"))) {
            const std::string grid = "Menu/LevelSelection/" + weather + "Levels";
            // The grid of another weather is open: go back a page and choose the weather again.
            if (!Shown(GameObject::FindByPath(grid))) {
                TapOnce("Menu/LevelSelection/BackButton");
                return {};
            }
            const std::string button = grid + "/Level" + Two(level % 10 + 1);
            if (TapOnce(button)) return {};
            // A tap can also fail because the same button was tapped less than a second ago.
            // Tappable looks at the button's own state and not at that pause, so a short wait is
            // not taken for a lock.
            if (Shown(GameObject::FindByPath(button)) && !Tappable(GameObject::FindByPath(button)))
                return "expected level " + std::to_string(level + 1) + " open in the level selection, found it locked";
        }
        return {};
    }

    // The level itself, from its opening objective to its end.
    ScenarioResult Drive(int level, bool& completed, AutopilotLevel& result) {
        LevelView v;
        // The handles belong to this scene. A retry loads the level again, so each attempt looks
        // everything up afresh.
        v.Find(level);
        driver_.Reset();
        const int coinsAtStart = SavedProgress::TotalCash.Get();
        const int doneAtStart = SavedProgress::LevelsCompleted.Get();
        // Between levels only what the autopilot bought moves the coins, and
        // nothing takes progress back.
        if (lastCoins_ >= 0 && coinsAtStart != lastCoins_)
            return "expected " + std::to_string(lastCoins_) + " coins at the start of level " +
                   std::to_string(level + 1) + ", found " + std::to_string(coinsAtStart);
        if (doneAtStart < lastDone_)
            return "expected at least " + std::to_string(lastDone_) + " levels completed, found " +
                   std::to_string(doneAtStart);
        // Levels finished within this weather. CheckLevelEnd uses it to tell a first completion
        // from a replay.
        const int counterAtStart = SavedProgress::ModeLevelsCompleted(level / 10).Get();
        // Coins paid for fuel during this attempt; the sums checked at its end allow for them.
        int spent = 0;
        // `refuelling` is set once the fuel is paid for, so that a panel still closing is not paid
        // a second time. It is cleared when the bus gets back to driving.
        bool started = false, refuelling = false;
        // Passes spent on the extra-life panel: the first one taps its offer, and those after 180
        // tap No, so a panel whose offer leads nowhere cannot hold the level up.
        int extraLifeFrames = 0;
        Ref<GameObject> scene = v.hud;
        const long long budget = std::llround(kLevelRealSeconds / kScenarioStep);
        for (long long f = 0; f < budget; ++f) {
            // The level should end on a complete or failed panel. A HUD that is gone means the
            // game left the scene without showing either.
            if (!scene) return "expected level " + std::to_string(level + 1) + " to end on a panel, found it gone";
            VehicleInputPanel* input = v.input.get();
            // Panels that ask something come first, as they cover the road.
            if (Shown(v.completePanel)) {
                // The pedals are let go before the panel is dealt with; a pedal held by SetPressed
                // stays down until something lifts it.
                driver_.Release(input);
                result.completed = completed = true;
                result.secondsLeft = SecondsLeftShown(v);
                if (auto fail = CheckLevelEnd(level, v, coinsAtStart, spent, doneAtStart, counterAtStart)) return fail;
                lastCoins_ = SavedProgress::TotalCash.Get();
                lastDone_ = SavedProgress::LevelsCompleted.Get();
                return LeaveCompletePanel(level, v);
            }
            if (Shown(v.failedPanel)) {
                driver_.Release(input);
                // A failed level pays nothing: the coins are what it started with, less fuel.
                const int coins = SavedProgress::TotalCash.Get();
                // Checked before Retry is tapped, because the tap runs a frame and the game may
                // move on in it. Starting with 500 coins and paying 120 for fuel must leave 380.
                if (coins != coinsAtStart - spent)
                    return "expected " + std::to_string(coinsAtStart - spent) + " coins after level " +
                           std::to_string(level + 1) + " failed, found " + std::to_string(coins);
                // The tap is refused until the button can be pressed; the loop then goes on and
                // comes back to this panel. Once it takes, the old HUD is remembered so that
                // ReachLevel waits for it to go.
                if (Tap(v.retryButton)) {
                    lastCoins_ = coins;
                    endedHud_ = v.hud;
                    return {};
                }
            } else if (Shown(v.extraLife)) {
                driver_.Release(input);
                // The extra life is taken when the panel offers it (an advert's
                // button); without one the level is played again.
                if (++extraLifeFrames == 1) TapOtherThan(v.extraLife, "NoButton");
                else if (extraLifeFrames > 180) Tap(v.extraLifeNo);
            } else if (Shown(v.rateUs)) {
                Tap(v.rateUsNo);
            } else if (Shown(v.unlockAll)) {
                Tap(v.unlockAllNo);
            } else if (Shown(v.offers)) {
                Tap(v.offersClose);
            } else if (Shown(v.refillPanel)) {
                driver_.Release(input);
                if (!refuelling) {
                    const int price = TextNumber(v.price), coins = SavedProgress::TotalCash.Get();
                    // Without a gauge the tank counts as full, so the panel is closed and not
                    // paid.
                    const float fill = v.fuelGauge ? v.fuelGauge->fillAmount() : 1;
                    // Pays only when the coins cover the price, the tank is below nine tenths and
                    // the button takes the tap. In any other case the panel is closed, which lets
                    // the bus drive on.
                    if (coins >= price && fill < 0.9f && Tap(v.payButton)) {
                        // The difference is measured after the tap, as what really left the purse,
                        // and must equal the price on the panel.
                        const int paid = coins - SavedProgress::TotalCash.Get();
                        if (paid != price)
                            return "expected " + std::to_string(price) + " coins paid for fuel, found " + std::to_string(paid);
                        spent += paid;
                        refuelling = true;
                    } else {
                        Tap(v.closeButton);
                    }
                }
            } else if (Shown(v.startPanel)) {
                Tap(v.startOk);
            } else if (Shown(v.pickupPanel)) {
                Tap(v.pickupOk);
            } else if (Shown(v.dropoffPanel)) {
                Tap(v.dropoffOk);
            } else if (Shown(v.loadButton)) {
                // The bus should stand still while passengers get on or off, so no pedal stays
                // down from the approach.
                driver_.Release(input);
                Tap(v.loadButton);
            } else if (Shown(v.unloadButton)) {
                driver_.Release(input);
                Tap(v.unloadButton);
            } else if (!started && Tappable(v.startButton.get())) {
                // Once the tap has taken, the button is left alone even if it is still on screen,
                // so the driving branch gets its turn.
                started = Tap(v.startButton);
            } else {
                // No panel is in the way any more, so the next fuel stop or extra-life panel
                // starts from scratch.
                refuelling = false;
                extraLifeFrames = 0;
                DriveOn(v, input, result);
            }
            // One frame for each pass, which is what the budget above is counted in.
            run_.Frame();
        }
        return "expected level " + std::to_string(level + 1) + " over within " +
               std::to_string(static_cast<int>(kLevelRealSeconds)) + " s, found " + WhatIsShown() + ", " +
               BusReport(v);
    }

    void DriveOn(LevelView& v, VehicleInputPanel* input, AutopilotLevel& result) {
        // Only a bus the player can drive, through pedals on screen: not one the
        // game holds at a stop or in a cut-scene.
        VehicleController* bus = PlayerVehicle::Current();
        // While the game holds the bus, the counters are cleared as well as the pedals. Otherwise
        // the standstill at a stop would count as being stuck, and the bus would back away when it
        // got its controls back.
        if (!AutopilotDriver::Drivable(input, bus)) {
            driver_.Release(input);
            driver_.Wait();
            rookieDriver_.Wait(input);
            return;
        }
        if (rookie_) {
            CountContacts(v, bus, result);
            // Keeps the highest clock reading seen, which stands for the level's allowance in the
            // report. An unreadable clock gives 0 and so changes nothing.
            result.levelSeconds = std::max(result.levelSeconds, ClockSeconds(v));
            rookieDriver_.Step(input, bus, Sight(v, bus));
            return;
        }
        GameObject* target = nullptr;
        // The stops are tried in the order of the route and the first one shown is the goal, so
        // the game itself moves the autopilot to the next leg by showing its stop.
        for (const auto* stop : {&v.pickup, &v.dropoff, &v.finish})
            if (Shown(*stop)) {
                target = stop->get();
                break;
            }
        if (!target) {
            driver_.Release(input);
            return;
        }
        // Low on fuel: the nearest station first.
        const float fuel = v.fuelGauge ? v.fuelGauge->fillAmount() : 1;
        // Below 35 per cent the nearest visible station replaces the stop as the goal until the
        // gauge rises again. Nearest is in a straight line, not along the streets. With no station
        // in sight the bus keeps to its stop.
        if (fuel < 0.35f) {
            GameObject* station = nullptr;
            float best = 0;
            for (auto& s : v.stations) {
                GameObject* g = s.get();
                if (!Shown(g)) continue;
                const float d = Vector3::Distance(g->transform().position(), bus->transform().position());
                if (!station || d < best) {
                    best = d;
                    station = g;
                }
            }
            if (station) target = station;
        }
        driver_.Step(input, bus, target->transform().position());
    }

    // ---- What the rookie sees, and what it touches ----

    static float TurnFrom(const Transform& bus, Vector3 d) {
        // Signed degrees on the ground plane from the nose to `d`: 0 ahead, 90 to the right, -90
        // to the left. Height is dropped so that a slope or a raised sign does not count as a
        // turn. A vector with almost no length has no direction and gives 0.
        d.y = 0;
        if (d.SqrMagnitude() < 1e-6f) return 0;
        return std::atan2(Vector3::Dot(d, bus.right()), Vector3::Dot(d, bus.forward())) * kRadToDeg;
    }

    // The rookie gets this instead of the target's position: what the HUD, the arrow and the
    // camera's view would tell a person. Nothing here reveals a stop that is out of view.
    static RookieSight Sight(const LevelView& v, VehicleController* bus) {
        RookieSight s;
        const Transform& bt = bus->transform();
        s.kmh = bus->speed();
        for (const auto& a : v.arrows)
            if (Shown(a)) {
                s.arrow = true;
                // The arrow's own pointing direction counts, not where it stands. 0 means that it
                // points the way the bus is heading.
                s.arrowTurn = TurnFrom(bt, a->transform().forward());
            }
        if (const Text* t = v.distance.get(); t && Shown(t->gameObject()) && !t->text.empty())
            s.metresLeft = static_cast<float>(TextNumber(v.distance));
        // A stop's marker, or a turn marked on the road, is seen once it stands in
        // the camera's view, not too far off.
        const Camera* cam = Camera::Active();
        // Keeps the nearest marking within 80 m and 30 degrees of the nose; a negative turnAhead
        // means none so far. One at 60 m followed by one at 25 m leaves 25.
        for (const auto& m : v.markings) {
            GameObject* g = m.get();
            if (!Shown(g) || !cam) continue;
            const Vector3 d = g->transform().position() - bt.position();
            if (std::fabs(TurnFrom(bt, d)) > 30) continue;
            const float metres = d.Magnitude();
            if (metres < 80 && (s.turnAhead < 0 || metres < s.turnAhead)) s.turnAhead = metres;
        }
        for (const auto& sign : v.signs) {
            GameObject* g = sign.get();
            if (!Shown(g) || !cam) continue;
            // Whether the marker is seen is judged from the camera, but the turn towards it is
            // given from the bus, since it is the bus that must be steered. With a field of view
            // of 60 the marker may lie up to 48 degrees to either side.
            const Transform& ct = cam->transform();
            const Vector3 d = g->transform().position() - ct.position();
            if (d.Magnitude() > 70 || std::fabs(TurnFrom(ct, d)) > cam->fieldOfView * 0.8f) continue;
            s.marker = true;
            s.markerTurn = TurnFrom(bt, g->transform().position() - bt.position());
        }
        return s;
    }

    static int ClockSeconds(const LevelView& v) {
        // "2:35" gives 155. A missing clock or any other form gives 0.
        const Text* t = v.clock.get();
        int m = 0, sec = 0;
        if (!t || std::sscanf(t->text.c_str(), "%d:%d", &m, &sec) != 2) return 0;
        return m * 60 + sec;
    }

    // New contacts of the bus's shell with scenery and with traffic cars.
    void CountContacts(const LevelView& v, VehicleController* bus, AutopilotLevel& result) {
        const auto* shell = bus->GetComponent<BoxCollider>();
        if (!shell) return;
        OrientedBox box = shell->worldBox();
        // The shell is widened by 5 cm on each side, because the physics pushes touching bodies
        // apart and their exact boxes would hardly ever overlap.
        box.half.x += 0.05f;
        box.half.z += 0.05f;
        bool car = false;
        for (const auto& c : v.cars)
            if (const BoxCollider* other = c.get(); other && other->isActiveAndEnabled() && other->worldBox().Overlaps(box))
                car = true;
        // Scenery is tested only when no car is touched, so that a car in the box is not counted
        // as a building as well.
        const bool scenery = !car && Physics::CheckBox(box, bus->GetComponent<Rigidbody>());
        // The beginning of a touch is counted, not its length: leaning on a car for 100 frames
        // adds one, and a new count needs a frame without contact in between.
        if (car && !touchingCar_) ++result.trafficContacts;
        if (scenery && !touchingScenery_) ++result.buildingContacts;
        touchingCar_ = car;
        touchingScenery_ = scenery;
    }

    static int SecondsLeftShown(const LevelView& v) { return TextNumber(v.secondsLeft); }

    // What a finished level must have paid and saved, as the panel shows it.
    ScenarioResult CheckLevelEnd(int level, const LevelView& v, int coinsAtStart, int spent, int doneAtStart,
                                 int counterAtStart) {
        // Works from the figures the player sees. With 45 s left the panel must show 900 coins;
        // from 1000 coins, with 150 spent on fuel, the purse must then hold 1750.
        const int reward = TextNumber(v.reward);
        const int coins = SavedProgress::TotalCash.Get();
        if (reward != 20 * SecondsLeftShown(v))
            return "expected a reward of 20 coins a second left, found " + std::to_string(reward) + " for " +
                   std::to_string(SecondsLeftShown(v)) + " s";
        if (coins != coinsAtStart + reward - spent)
            return "expected " + std::to_string(coinsAtStart + reward - spent) + " coins after level " +
                   std::to_string(level + 1) + ", found " + std::to_string(coins);
        // The counter is how many levels of this weather are done, so with 4 done, place 4 is new
        // and both counters must rise by one. Place 2 is a replay, and neither may move.
        const bool first = level % 10 >= counterAtStart;
        const int done = SavedProgress::LevelsCompleted.Get();
        const int counter = SavedProgress::ModeLevelsCompleted(level / 10).Get();
        const int wanted = first ? 1 : 0;
        if (done != doneAtStart + wanted || counter != counterAtStart + wanted)
            return "expected progress " + std::to_string(doneAtStart + wanted) + " and " +
                   std::to_string(counterAtStart + wanted) + " as the panel of level " + std::to_string(level + 1) +
                   " shows, found " + std::to_string(done) + " and " + std::to_string(counter);
        return {};
    }

    ScenarioResult LeaveCompletePanel(int level, LevelView& v) {
        // The last level of day, autumn and snow moves on to the next weather by itself.
        if (level % 10 == 9 && level != 39) {
            // Nothing is tapped here. Remembering the HUD makes ReachLevel wait until the game has
            // changed the scene.
            endedHud_ = v.hud;
            return {};
        }
        if (level + 1 >= range_.last) return {};  // the run ends on the panel
        // Offers may open over the panel and are turned down first. Next is tried on each pass
        // that finds none of them, up to 600 passes, as the panel's animation can hold it back.
        for (int f = 0; f < 600; ++f) {
            if (Shown(v.rateUs)) Tap(v.rateUsNo);
            else if (Shown(v.unlockAll)) Tap(v.unlockAllNo);
            else if (Tap(v.nextButton)) {
                endedHud_ = v.hud;
                return {};
            }
            run_.Frame();
        }
        return "expected the Next button of level " + std::to_string(level + 1) + ", found " + WhatIsShown();
    }

    // ---- Taps ----

    // A tap as a player's, then the frame it starts; false if nothing took it.
    bool Tap(const Ref<GameObject>& g) { return Tap(g.get()); }
    // Panels animate out: the same button is not tapped again within a second.
    bool Tap(GameObject* g) {
        // The tests go from cheap to final: the button must be usable, must not have been tapped
        // in the last 60 frames, and must accept the press. Only an accepted press is remembered.
        // The frame run at the end lets callers read its effect, such as coins spent, right after
        // the call.
        if (!Tappable(g)) return false;
        if (g == lastTapped_.get() && run_.frames() - lastTapFrame_ < 60) return false;
        if (!g->GetComponent<Button>()->Press()) return false;
        lastTapped_ = g;
        lastTapFrame_ = run_.frames();
        run_.Frame();
        return true;
    }
    bool TapOnce(const std::string& path) { return Tap(GameObject::FindByPath(path)); }
    bool TapFirstTime(const std::string& path) {
        // Remembered by path, and only after a tap that took, so a button that is still animating
        // in is tried again.
        if (chosen_.count(path)) return false;
        if (!TapOnce(path)) return false;
        chosen_.insert(path);
        return true;
    }
    // For panels whose offer button may go by different names: it taps the first direct child that
    // can be tapped and is not the named one.
    void TapOtherThan(const Ref<GameObject>& panel, std::string_view name) {
        GameObject* p = panel.get();
        if (!p) return;
        for (int i = 0; i < p->transform().childCount(); ++i) {
            GameObject* c = p->transform().GetChild(i)->gameObject();
            if (c->name() != name && Tap(c)) return;
        }
    }

    // ---- Reports ----

    ScenarioResult ErrorsLogged() {
        // Reports the first new error and leaves the cursor on it, so the same entry is not
        // reported twice and later ones wait for the next call.
        for (const LogEntry& e : Debug::Entries()) {
            if (e.sequence <= logCursor_) continue;
            logCursor_ = e.sequence;
            if (e.level == LogLevel::Error) return "expected no error in the log, found " + Quote(e.text);
        }
        return {};
    }

    // Names the panels of this list that are on screen, so that a timeout message says where the
    // game got stuck.
    static std::string WhatIsShown() {
        std::string shown;
        for (const char* p : {"HUD/StartObjectivePanel", "HUD/LevelCompletePanel", "HUD/LevelFailedPanel",
                              "HUD/ExtraLifePanel", "HUD/RefillPanel", "HUD/PausePanel", "HUD/LoadUnloadPanel",
                              "Menu/MainMenu", "Menu/Garage", "Menu/ModeSelection", "Menu/LevelSelection"})
            if (Shown(GameObject::FindByPath(p))) shown += (shown.empty() ? "" : ", ") + std::string(p);
        return shown.empty() ? std::string("no panel") : shown;
    }

    std::string BusReport(const LevelView& v) const {
        VehicleController* bus = PlayerVehicle::Current();
        if (!bus) return "no bus";
        // Chosen as in DriveOn but without the detour to a fuel station, so the distance is to the
        // stop even when the bus was on its way to fuel.
        GameObject* target = nullptr;
        for (const auto* stop : {&v.pickup, &v.dropoff, &v.finish})
            if (Shown(*stop)) {
                target = stop->get();
                break;
            }
        char buf[160];
        std::snprintf(buf, sizeof buf, "the bus at %.0f, %.0f doing %.0f km/h, %s %.0f m away, %d reversals",
                      bus->transform().position().x, bus->transform().position().z, bus->speed(),
                      target ? target->name().c_str() : "no stop",
                      target ? Vector3::Distance(target->transform().position(), bus->transform().position()) : 0.0f,
                      driver_.reversals);
        return buf;
    }

    ScenarioRun& run_;
    LevelRange range_;
    AutopilotSummary& summary_;
    std::ostream& out_;
    AutopilotDriver driver_;
    const bool rookie_;
    RookieDriver rookieDriver_;
    bool touchingScenery_ = false, touchingCar_ = false;
    uint64_t logCursor_ = 0;
    // A negative lastCoins_ means that no level has ended yet and switches off the check of the
    // starting coins.
    int lastCoins_ = -1, lastDone_ = 0;  // as the last level left them
    Ref<GameObject> lastTapped_;
    int lastTapFrame_ = -1000;
    std::set<std::string> chosen_;
    // The screen of a level that has asked for another scene: nothing is tapped
    // until it goes.
    Ref<GameObject> endedHud_;
};

}  // namespace

// ---- The driver ----

void AutopilotDriver::Reset() {
    // Emptying the way makes Aim plan a new route on the next step. `reversals` is left alone, as
    // PlayLevel counts it over all attempts.
    Wait();
    side_ = 1;
    way_.clear();
}

// Drops any backing away or passing that is under way, not just the stuck count.
void AutopilotDriver::Wait() { stuckFrames_ = reverseFrames_ = detourFrames_ = 0; }

void AutopilotDriver::Hold(PedalControl* p, bool on) {
    // Does nothing when the pedal is already in the wanted state, so callers may ask in every
    // frame.
    if (!p || p->pressed() == on) return;
    // A finger goes down only on a control that is shown; it can always lift.
    if (on && !p->isActiveAndEnabled()) return;
    p->SetPressed(on);
}

// A steering wheel takes the amount as it is, while the two buttons are on or off with a dead
// zone: 0.1 presses neither, and 0.5 presses the right one. Both are set each time, so changing
// sides lifts the other button.
void AutopilotDriver::Steer(VehicleInputPanel& panel, float amount) {
    if (panel.mode == VehicleInputMode::SteeringWheel) {
        if (SteeringWheelControl* w = panel.steeringWheel.get()) w->SetInput(amount);
        return;
    }
    Hold(panel.slots[VehicleInputPanel::Right].get(), amount > 0.15f);
    Hold(panel.slots[VehicleInputPanel::Left].get(), amount < -0.15f);
}

void AutopilotDriver::Release(VehicleInputPanel* panel) {
    if (!panel) return;
    for (auto& slot : panel->slots) Hold(slot.get(), false);
    if (SteeringWheelControl* w = panel->steeringWheel.get()) w->SetInput(0);
}

// The bus must accept control, be moved by physics and not have its position frozen, and the gas
// pedal must be on screen. A missing panel, bus or body gives false, which lets callers pass null.
bool AutopilotDriver::Drivable(const VehicleInputPanel* panel, const VehicleController* bus) {
    const Rigidbody* body = bus ? bus->GetComponent<Rigidbody>() : nullptr;
    const PedalControl* gas = panel ? panel->slots[VehicleInputPanel::Gas].get() : nullptr;
    return bus && bus->canControl && body && !body->isKinematic &&
           !HasConstraint(body->constraints, RigidbodyConstraints::FreezePosition) && gas && gas->isActiveAndEnabled();
}

// Called once a frame and does one of three things: back away, pass the obstacle, or drive
// normally. Block starts the first, which runs on into the second and then back into the third.
// Each is counted in frames, so a skipped call stretches it.
void AutopilotDriver::Step(VehicleInputPanel* panel, VehicleController* bus, const Vector3& target) {
    if (!Drivable(panel, bus)) {
        Release(panel);
        Wait();
        return;
    }
    Transform& bt = bus->transform();
    const float kmh = bus->speed();
    float dist = 0;
    Vector3 aim = target;
    // Without a street map the bus is steered straight at the target, and `dist` is the whole way
    // there rather than the way to the next corner.
    const StreetMap* map = StreetMap::Current();
    if (map && !map->grid.empty()) {
        aim = Aim(map->grid, bt, kmh, target, dist);
    } else {
        way_.clear();
        Vector3 d = target - bt.position();
        d.y = 0;
        dist = d.Magnitude();
    }
    Vector3 to = aim - bt.position();
    to.y = 0;
    // Positive to the right, negative to the left; 180 either way is straight behind.
    const float angle = std::atan2(Vector3::Dot(to, bt.right()), Vector3::Dot(to, bt.forward())) * kRadToDeg;
    PedalControl* gas = panel->slots[VehicleInputPanel::Gas].get();
    PedalControl* brake = panel->slots[VehicleInputPanel::Brake].get();
    if (reverseFrames_ > 0) {
        // Backing away: the brake held from a standstill reverses, the wheels
        // turned so that the nose swings to one side...
        --reverseFrames_;
        Hold(gas, false);
        Hold(brake, true);
        Steer(*panel, static_cast<float>(-side_));
        // The last frame of backing away starts the passing phase, so the two follow each other
        // without a normal step that would steer back at the obstacle.
        if (reverseFrames_ == 0) detourFrames_ = kDetourFrames;
        return;
    }
    if (detourFrames_ > 0) {
        // ...then on at a walking pace, still turning that way, to pass beside it.
        --detourFrames_;
        Hold(brake, false);
        Hold(gas, kmh < 15);
        Steer(*panel, static_cast<float>(side_));
        // Being stuck is watched here as well. If the bus cannot get past on this side either,
        // Block ends the phase and sends it back again.
        stuckFrames_ = std::fabs(kmh) < 2 ? stuckFrames_ + 1 : 0;
        if (stuckFrames_ > kStuckFrames) {
            detourFrames_ = 0;
            Block(angle);
        }
        return;
    }
    // Slower near the target, before a turn and in tight turns, so that the bus
    // takes the corner and stops in the volume.
    const float wanted = std::clamp(dist * 1.2f, 14.0f, 50.0f) * (std::fabs(angle) > 50 ? 0.4f : 1.0f);
    // `dist` sets the speed within limits: 30 m asks for 36 km/h, 5 m for the minimum of 14, and
    // 100 m for the maximum of 50. Aiming more than 50 degrees off cuts that to two fifths, so 50
    // becomes 20.
    const bool pushing = kmh < wanted;
    Hold(gas, pushing);
    // Between the wanted speed and 8 km/h above it neither pedal is held. At a wanted 36 the gas
    // goes off at 36 and the brake comes on above 44, which keeps the bus from switching between
    // the two.
    Hold(brake, kmh > wanted + 8);
    // Full lock from 25 degrees off. With steering buttons the dead zone of 0.15 then means that
    // anything under 3.75 degrees is left alone.
    Steer(*panel, std::clamp(angle / 25, -1.0f, 1.0f));
    // Gas held and the bus hardly moving: something stands in the way.
    stuckFrames_ = pushing && std::fabs(kmh) < 2 ? stuckFrames_ + 1 : 0;
    if (stuckFrames_ > kStuckFrames) Block(angle);
}

// Returns the point to steer at and sets `toTurn` to the distance to the next corner, which Step
// turns into a speed. The route is kept between calls and planned anew only when needed.
Vector3 AutopilotDriver::Aim(const StreetGrid& grid, const Transform& bus, float kmh, const Vector3& target,
                             float& toTurn) {
    const Vector3 pos = bus.position();
    if (!way_.empty()) cursor_.Update(way_, pos);
    // A new stop, or off the way (round a car, a wrong turn): the way from here.
    if (way_.size() < 2 || Vector3::Distance(wayTarget_, target) > 1 || cursor_.offset > grid.width / 2 + 4) {
        // The heading goes into the route, not just the place. On a street 8 m wide the limit
        // above is 8 m off the line, so swinging round a parked car does not cause a new plan.
        grid.Route(pos, bus.forward(), target, way_);
        wayTarget_ = target;
        // The old cursor's segment number means nothing on the new way, so it starts from the
        // beginning and is then moved to where the bus is.
        cursor_ = {};
        cursor_.Update(way_, pos);
    }
    // No way through the streets was found, so head straight for the target.
    if (way_.size() < 2) {
        toTurn = Vector3::Distance(pos, target);
        return target;
    }
    // The next corner of the way, or its end.
    const size_t next = std::min(cursor_.segment + 1, way_.size() - 1);
    Vector3 corner = way_[next] - pos;
    corner.y = 0;
    toTurn = corner.Magnitude();
    // Looks further ahead the faster it goes, as a driver does.
    const float ahead = 7 + kmh / 3.6f * 0.7f;
    // 36 km/h is 10 m/s, which looks 14 m ahead; at a standstill it is 7 m.
    Vector3 aim = cursor_.PointAhead(way_, ahead);
    // Off the centre line (round something in the way) it drifts back gently rather
    // than cut straight back across, keeping clear of the kerb; a corner is taken
    // from the middle.
    const Vector3 a = way_[cursor_.segment], b = way_[cursor_.segment + 1];
    Vector3 along = b - a;
    along.y = 0;
    const float length = along.Magnitude();
    // Applies only while the point ahead lies on the same segment. Near a corner the aim stays on
    // the centre line, since the sideways shift of this street would be wrong for the next one.
    if (length > 1e-3f && cursor_.along + ahead < length) {
        along = along / length;
        // Points to the right of the direction of travel: for a street running along +z it is +x.
        const Vector3 side{along.z, 0, -along.x};
        const float keep = std::max(0.0f, grid.width / 2 - 1.4f);
        // The aim keeps 85 per cent of the present offset, so a bus 2 m to the right aims 1.7 m to
        // the right and closes in step by step. On a street 8 m wide the shift stops at 2.6 m.
        aim += side * std::clamp(Vector3::Dot(pos - a, side) * 0.85f, -keep, keep);
    }
    return aim;
}

// Starts backing away and picks the side. With an even number of reversals so far the angle
// decides, with an odd number the side is flipped: a first block at +10 degrees goes right, the
// second left, and the third goes by the angle again.
void AutopilotDriver::Block(float angle) {
    stuckFrames_ = 0;
    reverseFrames_ = kReverseFrames;
    // Round the side the target lies on; a second block in a row tries the other.
    side_ = reversals % 2 == 0 ? (angle >= 0 ? 1 : -1) : -side_;
    ++reversals;
}

// A single number stands for a range of one: "7" gives 7 to 7 and "3-12" gives 3 to 12. A range
// that starts below 1, ends past the campaign or runs backwards is refused, and `out` is written
// only on success.
bool ParseLevelRange(std::string_view text, LevelRange& out) {
    text = Trim(text);
    const size_t dash = text.find('-');
    int a = 0, b = 0;
    if (dash == std::string_view::npos) {
        if (!ParseNumber(text, a)) return false;
        b = a;
    } else if (!ParseNumber(text.substr(0, dash), a) || !ParseNumber(text.substr(dash + 1), b)) {
        return false;
    }
    if (a < 1 || b > kCampaignLevels || a > b) return false;
    out = {a, b};
    return true;
}

// A new Autopilot for each call, so remembered coins, taps and first-run choices do not carry over
// from an earlier run.
ScenarioResult Autoplay(ScenarioRun& run, LevelRange levels, AutopilotSummary& summary, std::ostream& out,
                        AutopilotDriving driving) {
    return Autopilot(run, levels, summary, out, driving).Play();
}

// In KiB. Where the status file or its line is missing, the process's resource usage is asked
// instead, and 0 means that neither gave an answer.
long long PeakMemoryKb() {
    // The high-water mark since the last reset, where the system keeps one.
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long long kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lld kB", &kb) == 1) break;
        std::fclose(f);
        if (kb >= 0) return kb;
    }
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return usage.ru_maxrss;  // KiB on Linux
}

// Resets the mark that PeakMemoryKb reads as VmHWM, so that a later measurement does not report an
// earlier peak. Where the file cannot be opened, nothing happens.
void ResetPeakMemory() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

namespace {
// RunScenario hands back no more than a status, so the autoplay command copies its figures through
// this pointer.
AutopilotSummary* g_campaign = nullptr;  // the summary RunCampaign collects
}  // namespace

int RunCampaign(ScenarioGame game, LevelRange levels, AutopilotSummary& summary, std::ostream& out,
                std::ostream& err, AutopilotDriving driving) {
    // The campaign is played as a scenario of one line, such as "autoplay 1-40", so it runs
    // through the same command as a written script.
    std::istringstream script(std::string(driving == AutopilotDriving::Rookie ? "autoplay-rookie " : "autoplay ") +
                              std::to_string(levels.first) + "-" + std::to_string(levels.last) + "\n");
    g_campaign = &summary;
    const int status = RunScenario(std::move(game), script, "autoplay", out, err);
    // Cleared as soon as the scenario is over, since the caller's summary may not outlive this
    // call and a later autoplay command would write to it.
    g_campaign = nullptr;
    return status;
}

// The second figure is the number of levels played, not asked for: a run of ten that stops at the
// third counts three.
void PrintSummary(const AutopilotSummary& s, std::ostream& out) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "autopilot: %d of %zu levels completed, %.1f game seconds in %.2f wall seconds (%.0fx real time), "
                  "%lld frames, peak memory %.1f MB\n",
                  s.completed, s.levels.size(), s.gameSeconds, s.wallSeconds, s.ratio(), s.frames,
                  static_cast<double>(s.peakMemoryKb) / 1024.0);
    out << buf;
    out.flush();
}

// Registers both ways of driving with one handler; `driving` is captured by value because the loop
// variable is gone by the time a command runs.
void AddAutopilotScenarioCommands(ScenarioCommands& t) {
    for (const AutopilotDriving driving : {AutopilotDriving::Regular, AutopilotDriving::Rookie})
        t.Add(driving == AutopilotDriving::Rookie ? "autoplay-rookie LEVELS" : "autoplay LEVELS",
              [driving](ScenarioRun& run, std::string_view args) -> ScenarioResult {
                  LevelRange range;
                  if (!ParseLevelRange(args, range)) return "expected levels A-B from 1 to 40, found " + Found(args);
                  AutopilotSummary summary;
                  // A failure is held back until the summary has been printed and copied, so that
                  // a run that broke off still reports how far it got.
                  ScenarioResult failure = Autoplay(run, range, summary, run.out(), driving);
                  PrintSummary(summary, run.out());
                  if (g_campaign) *g_campaign = summary;
                  return failure;
              });
}

}  // namespace app
