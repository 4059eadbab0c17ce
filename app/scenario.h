#pragma once
// Scenarios: scripted play-throughs of the game's scenes for QA. One command a
// line (wait, click, set-pref, expect-...); the first failed expectation or bad
// line stops the run. The script is data: it is never formatted or executed.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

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

// Runs `script` on the running engine, whose scenes are registered: loads scene 0
// as the game does at start-up, then one command per line. `name` is what
// messages call the script ("login.scenario:12: ..."). Output of print-prefs and
// the closing summary go to `out`, the failure message to `err`.
// Returns 0 when every line passed, 1 at the first failure.
int RunScenario(engine::Engine& eng, std::istream& script, const std::string& name, std::ostream& out,
                std::ostream& err, const ScenarioHost& host = {});

// Runs the scenario file on a fresh engine made from `config`, with the scenes
// `registerScenes` registers. A file that cannot be read is a failure (1).
int RunScenarioFile(const std::filesystem::path& file, engine::EngineConfig config,
                    const std::function<void()>& registerScenes, std::ostream& out, std::ostream& err,
                    const ScenarioHost& host = {});

}  // namespace app
