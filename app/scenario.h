#pragma once
// Scenarios: scripted play-throughs of the game's scenes for QA. One command a
// line (wait, click, set-pref, expect-...); the first failed expectation or bad
// line stops the run. The script is data: it is never formatted or executed.
//
// Adding commands. The runner looks every command up in a table of name ->
// handler and usage line (ScenarioCommands). A set of commands lives in its own
// file, app/scenario_<set>.cpp, as one function
//     void Add<Set>ScenarioCommands(ScenarioCommands& table);
// that calls table.Add(...) once per command; declare it below, beside
// AddPlayerScenarioCommands, and list it in kCommandSets in app/scenario.cpp.
// A handler gets the run (the engine, frames, output, per-run state) and the
// rest of the line, and returns nothing when the line passed, else what was
// expected and what was found. A command added with Setup::BeforeStart may run
// before scene 0 loads: such lines at the top of a script (and right after a
// `restart`) apply to the store and the engine before the game's first frame,
// as the phone's state would be before the app opens. Document every command
// in docs/scenarios.md; the suite checks that each usage line is there.
#include <charconv>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <typeindex>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace app {

// The frame the runner advances by: real time moves in whole frames of this.
constexpr double kScenarioStep = 1.0 / 60.0;

// What a host adds to a run: how one frame is advanced (a window ticks the engine
// and draws), and how `screenshot NAME` saves the frame (an error text, or empty
// when saved). Without them frames tick headless and screenshots are skipped
// with a note.
struct ScenarioHost {
    std::function<void(double step)> frame;
    std::function<std::string(const std::string& name)> screenshot;
};

// Nothing when a line passed, else "expected ..., found ...".
using ScenarioResult = std::optional<std::string>;

// Thrown by the run's next frame once SIGINT or SIGTERM asked for a stop; the
// runner catches it, so it never crosses a frame of the engine.
struct StoppedBySignal {};

// What a command can reach while it runs.
class ScenarioRun {
public:
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    // The running game's engine; a new one after `restart`.
    engine::Engine& engine() { return *engine_; }
    // Advances one frame of kScenarioStep real time (the game starts first if
    // it has not yet).
    void Frame();
    void Frames(long long n);
    std::ostream& out() { return out_; }
    int line() const { return line_; }
    int frames() const { return frames_; }
    // How many times the game has been started: 1, then one more per restart.
    // Per-engine records (opened addresses) start afresh with each.
    int starts() const { return starts_; }
    // Log lines written since the run began have a sequence above this.
    uint64_t logStart() const { return logStart_; }
    // The window (or nothing) the run plays in.
    const ScenarioHost& host() const { return host_; }

    // Closes the game after a final commit of the store and builds a new engine
    // on the same store; scene 0 loads with the next command that needs the
    // game. False when the run was handed an engine it does not own.
    bool Restart();

    // State a command set keeps for the whole run, made on first use (from the
    // run when T takes a ScenarioRun&).
    template <class T>
    T& State() {
        auto& slot = state_[std::type_index(typeid(T))];
        if (!slot) {
            if constexpr (std::is_constructible_v<T, ScenarioRun&>)
                slot = std::make_shared<T>(*this);
            else
                slot = std::make_shared<T>();
        }
        return *static_cast<T*>(slot.get());
    }

private:
    friend class ScenarioRunner;
    ScenarioRun(engine::Engine* eng, std::ostream& out, ScenarioHost host);
    void StartIfNeeded();
    void Step();

    engine::Engine* engine_;
    std::ostream& out_;
    std::function<void()> restart_;  // empty when the engine is not ours
    ScenarioHost host_;
    bool started_ = false;
    int line_ = 0, frames_ = 0, starts_ = 0;
    uint64_t logStart_ = 0;
    std::map<std::type_index, std::shared_ptr<void>> state_;
};

using ScenarioHandler = std::function<ScenarioResult(ScenarioRun& run, std::string_view args)>;

struct ScenarioCommand {
    enum class Setup : uint8_t { NeedsGame, BeforeStart };
    std::string name;
    std::string usage;  // "drag PATH VALUE": the name, then its arguments
    ScenarioHandler handler;
    Setup setup = Setup::NeedsGame;
};

class ScenarioCommands {
public:
    // `usage` starts with the command's name. False (and nothing added) when
    // the name is taken.
    bool Add(std::string usage, ScenarioHandler handler,
             ScenarioCommand::Setup setup = ScenarioCommand::Setup::NeedsGame);
    const ScenarioCommand* Find(std::string_view name) const;
    const std::vector<ScenarioCommand>& all() const { return commands_; }

private:
    std::vector<ScenarioCommand> commands_;
};

// Every command a scenario can use: the built-in sets and the listed ones.
const ScenarioCommands& DefaultScenarioCommands();

// The command sets (see the top of this file).
void AddCoreScenarioCommands(ScenarioCommands& table);    // app/scenario.cpp
void AddPlayerScenarioCommands(ScenarioCommands& table);  // app/scenario_player.cpp
void AddServicesScenarioCommands(ScenarioCommands& table);  // app/scenario_services.cpp
void AddAdsScenarioCommands(ScenarioCommands& table);       // app/scenario_ads.cpp
void AddAutopilotScenarioCommands(ScenarioCommands& table);  // app/autopilot.cpp
void AddWindowScenarioCommands(ScenarioCommands& table);     // app/scenario_window.cpp

// Helpers for handlers: parsing the rest of a line and quoting it in messages.
namespace scenario {

// Input quoted in a message: at most this many characters of it.
constexpr size_t kQuoteLimit = 60;

std::string_view Trim(std::string_view s);
// The first word and the trimmed rest.
std::pair<std::string_view, std::string_view> SplitWord(std::string_view s);
// The trimmed rest and the last word.
std::pair<std::string_view, std::string_view> SplitLastWord(std::string_view s);

// A whole number or decimal; a leading '+' is allowed.
template <class T>
bool ParseNumber(std::string_view s, T& out) {
    if (s.size() > 1 && s.front() == '+' && s[1] != '-') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// `s` made safe for a one-line message: control bytes, broken UTF-8 and line
// or direction marks escaped (\n, \x1b, \u{2028}), cut after `limit`
// characters with "..." after the cut.
std::string Excerpt(std::string_view s, size_t limit = kQuoteLimit);
// The excerpt in double quotes ("..." follows the closing quote when cut).
std::string Quote(std::string_view s);
// Quote, or `nothing` for an empty text.
std::string Found(std::string_view s);
// "3 lines", "1 line".
std::string Count(long long n, const char* noun);
// Shortest text that reads back as the same float.
std::string FormatFloat(float f);
// Within 0.0001 (one part in 10000 above 1); NaN matches only NaN.
bool NearlyEqual(float found, float expected);

}  // namespace scenario

// Runs `script` on the running engine, whose scenes are registered. Setup lines
// at the top run first; scene 0 then loads as the game does at start-up, one
// frame passes, and the other lines follow. `name` is what messages call the
// script ("login.scenario:12: ..."). Output of commands and the closing summary
// go to `out`, the failure message to `err`. `restart` fails here: the engine
// is the caller's. Returns 0 when every line passed, 1 at the first failure.
int RunScenario(engine::Engine& eng, std::istream& script, const std::string& name, std::ostream& out,
                std::ostream& err, const ScenarioHost& host = {});

// A game the runner starts itself and can start again on `restart`.
struct ScenarioGame {
    engine::EngineConfig config;  // its store is kept across restarts
    std::function<void()> registerScenes;
};
int RunScenario(ScenarioGame game, std::istream& script, const std::string& name, std::ostream& out,
                std::ostream& err, const ScenarioHost& host = {});

// Runs the scenario file on a fresh engine made from `config`, with the scenes
// `registerScenes` registers. A file that cannot be read is a failure (1).
int RunScenarioFile(const std::filesystem::path& file, engine::EngineConfig config,
                    const std::function<void()>& registerScenes, std::ostream& out, std::ostream& err,
                    const ScenarioHost& host = {});

}  // namespace app
