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
};

struct AutopilotSummary {
    std::vector<AutopilotLevel> levels;
    int completed = 0;
    double gameSeconds = 0, wallSeconds = 0;
    long long frames = 0;
    long long peakMemoryKb = 0;  // the process's peak resident size
    double ratio() const { return wallSeconds > 0 ? gameSeconds / wallSeconds : 0; }
};

// Plays `levels` on the running game of `run`, printing one line per level to
// `out`. Nothing when every level was completed and every check held, else
// what went wrong (as a scenario failure reads).
ScenarioResult Autoplay(ScenarioRun& run, LevelRange levels, AutopilotSummary& summary, std::ostream& out);
void PrintSummary(const AutopilotSummary& summary, std::ostream& out);

// Peak resident memory of this process in KiB (0 where unknown).
long long PeakMemoryKb();

}  // namespace app
