// Scenario commands for the window: saving what it shows.
#include "app/scenario.h"

namespace app {

using namespace scenario;

void AddWindowScenarioCommands(ScenarioCommands& table) {
    table.Add("screenshot NAME", [](ScenarioRun& run, std::string_view args) -> ScenarioResult {
        const std::string_view name = Trim(args);
        // A plain file name: the folder is the run's, never the script's to choose.
        if (name.empty() || name.find_first_of("/\\") != std::string_view::npos || name.front() == '.')
            return "expected a file name without folders, found " + Found(name);
        if (!run.host().screenshot) {
            run.out() << "screenshot " << Excerpt(name) << " skipped: no window\n";
            run.out().flush();
            return std::nullopt;
        }
        std::string failure = run.host().screenshot(std::string(name));
        if (!failure.empty()) return failure;
        return std::nullopt;
    });
}

}  // namespace app
