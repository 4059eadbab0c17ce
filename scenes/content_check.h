#pragma once
// Checks a content file as it loads, before anything is read out of it:
// types, counts, ranges and the sizes the scenes are built for. Well-formed
// JSON with a wrong value must be refused here, not crash or hang a scene.
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace scenes {

// The rules are picked by the file's name ("city.json"); files without rules
// pass. On a fault, `error` is one line naming the file, the field and what
// is wrong with it, e.g.
//   /data/content/city.json: traffic.carsPerLoop: must be between 0 and 20, is 1000000
bool CheckContentFile(const std::filesystem::path& file, const nlohmann::json& j, std::string& error);

// The line for a fault the JSON library reported while reading `file`.
std::string ContentErrorLine(std::string_view file, std::string_view libraryMessage);

}  // namespace scenes
