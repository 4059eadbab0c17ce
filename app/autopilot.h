#pragma once
// The autopilot: plays the campaign through the game's real scenes and buttons
// as a player would, and says how each level went. It taps what a player taps
// (menus, panels, the pedals and the steering of the shown layout), drives the
// bus to each stop, pays at fuel stations, reverses and steers round what
// blocks it, and checks on the way that saved progress and coins only move as
// the game's rules allow and that nothing is logged as an error.
//
// `busgame --headless --autoplay [--levels A-B]` runs it on a game of its own;
// the scenario command `autoplay LEVELS` runs it inside a scenario.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/scenario.h"
#include "platform/math.h"
#include "platform/streets.h"
#include "platform/vehicle.h"

namespace app {

// Levels as the player sees them: 1 to 40 (day 1-10, autumn 11-20, snow 21-30,
// night 31-40).
constexpr int kCampaignLevels = 40;

struct LevelRange {
    int first = 1, last = kCampaignLevels;
};
// "A-B" or "A", within 1..40 and A <= B.
bool ParseLevelRange(std::string_view text, LevelRange& out);

struct AutopilotLevel {
    int level = 0;      // 1..40
    bool completed = false;
    int secondsLeft = 0;  // on the clock at the finish
    int coins = 0;        // the balance once the level is over
    int attempts = 0;     // 1 unless the level had to be played again
    // Counted for the rookie: the level's time on the clock at its start, new
    // contacts of the bus with scenery and with traffic cars, times it reversed.
    int levelSeconds = 0, buildingContacts = 0, trafficContacts = 0, reversals = 0;
};

struct AutopilotSummary {
    std::vector<AutopilotLevel> levels;
    int completed = 0;
    double gameSeconds = 0, wallSeconds = 0;
    long long frames = 0;
    long long peakMemoryKb = 0;  // the process's peak resident size
    double ratio() const { return wallSeconds > 0 ? gameSeconds / wallSeconds : 0; }
};

// The autopilot's hands and feet: gas, brake and steering through the shown
// driving controls, towards a point, one frame at a time. In a city with a street
// map it knows the way: it follows the shortest way along the streets, slowing
// for each turn, and works the way out again when it has left it. When the bus
// stands with the gas held (a car or anything solid in the way) it backs away
// with the wheels turned, then heads on again.
class AutopilotDriver {
public:
    static constexpr int kStuckFrames = 75;     // 1.25 s against something
    static constexpr int kReverseFrames = 150;  // 2.5 s backing away
    static constexpr int kDetourFrames = 150;   // 2.5 s passing beside it

    // One frame towards `target`. A bus the game holds (at a stop, in a
    // cut-scene, out of fuel, its pedals hidden) is let be, fingers off.
    void Step(engine::VehicleInputPanel* panel, engine::VehicleController* bus, const engine::Vector3& target);
    // The player can drive it: the game does not hold it and its pedals are shown.
    static bool Drivable(const engine::VehicleInputPanel* panel, const engine::VehicleController* bus);
    // Every finger off the controls.
    void Release(engine::VehicleInputPanel* panel);
    // The game holds the bus: whatever was under way starts afresh.
    void Wait();
    void Reset();

    int reversals = 0;  // times the bus backed away
    // The way it follows (empty where the city has no street map).
    const std::vector<engine::Vector3>& way() const { return way_; }

private:
    static void Hold(engine::PedalControl* p, bool on);
    static void Steer(engine::VehicleInputPanel& panel, float amount);
    void Block(float angle);
    // Where to head for now on the way to `target`, and how far on the next turn
    // (or the target) is.
    engine::Vector3 Aim(const engine::StreetGrid& grid, const engine::Transform& bus, float kmh,
                        const engine::Vector3& target, float& toTurn);
    int stuckFrames_ = 0, reverseFrames_ = 0, detourFrames_ = 0, side_ = 1;
    std::vector<engine::Vector3> way_;
    engine::RouteCursor cursor_;
    engine::Vector3 wayTarget_;
};

// Who drives between the stops: the autopilot's own driver, who knows the way, or
// the rookie (app/rookie.h), who goes by what the screen shows.
enum class AutopilotDriving { Regular, Rookie };

// Plays `levels` on the running game of `run`, printing one line per level to
// `out`. Nothing when every level was completed and every check held, else
// what went wrong (as a scenario failure reads).
ScenarioResult Autoplay(ScenarioRun& run, LevelRange levels, AutopilotSummary& summary, std::ostream& out,
                        AutopilotDriving driving = AutopilotDriving::Regular);
void PrintSummary(const AutopilotSummary& summary, std::ostream& out);

// Peak resident memory of this process in KiB (0 where unknown): since the last
// ResetPeakMemory where the system allows a reset, else since the start.
long long PeakMemoryKb();
void ResetPeakMemory();

// The game started afresh on `game` and `levels` played by the autopilot, as
// `busgame --autoplay` does; the exit status of the run (0 when every level was
// completed), with the figures in `summary`.
int RunCampaign(ScenarioGame game, LevelRange levels, AutopilotSummary& summary, std::ostream& out,
                std::ostream& err, AutopilotDriving driving = AutopilotDriving::Regular);

}  // namespace app
