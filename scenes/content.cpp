#include "content.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace scenes {

using nlohmann::json;

std::filesystem::path DefaultContentDir() { return BUSGAME_CONTENT_DIR; }

namespace {

bool ReadJson(const std::filesystem::path& file, json& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    out = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) {
        error = file.string() + " is not valid JSON";
        return false;
    }
    return true;
}

Pose ReadPose(const json& j) {
    Pose p;
    const auto& pos = j.at("position");
    p.position = {pos.at(0).get<float>(), pos.at(1).get<float>(), pos.at(2).get<float>()};
    p.yaw = j.at("yaw").get<float>();
    return p;
}

MusicData ReadMusic(const json& j) { return MusicData{j.at("name").get<std::string>(), j.at("seconds").get<float>()}; }

}  // namespace

bool LoadContent(const std::filesystem::path& dir, Content& out, std::string& error) {
    Content c;
    std::string current;
    try {
        json j;
        current = "levels.json";
        if (!ReadJson(dir / current, j, error)) return false;
        for (const auto& l : j.at("levels")) {
            LevelData d;
            d.caption = l.at("caption").get<std::string>();
            const auto& o = l.at("objectives");
            d.objectiveStart = o.at("start").get<std::string>();
            d.objectivePickup = o.at("pickup").get<std::string>();
            d.objectiveDropoff = o.at("dropoff").get<std::string>();
            d.start = ReadPose(l.at("start"));
            d.pickup = ReadPose(l.at("pickup"));
            d.pickupBusPose = ReadPose(l.at("pickupBusPose"));
            d.dropoff = ReadPose(l.at("dropoff"));
            d.finish = ReadPose(l.at("finish"));
            c.levels.push_back(std::move(d));
        }
        current = "weathers.json";
        if (!ReadJson(dir / current, j, error)) return false;
        for (const auto& w : j.at("weathers"))
            c.weathers.push_back(WeatherData{w.at("name").get<std::string>(), w.at("skybox").get<std::string>(),
                                             w.at("scenery").get<std::string>()});
        current = "buses.json";
        if (!ReadJson(dir / current, j, error)) return false;
        for (const auto& b : j.at("buses"))
            c.buses.push_back(BusData{b.at("name").get<std::string>(), b.at("price").get<int>(),
                                      b.at("speed").get<float>(), b.at("handling").get<float>(),
                                      b.at("braking").get<float>(), b.at("seats").get<int>()});
        current = "music.json";
        if (!ReadJson(dir / current, j, error)) return false;
        c.menuMusic = ReadMusic(j.at("menu"));
        for (const auto& m : j.at("gameplay")) c.gameplayMusic.push_back(ReadMusic(m));
        current = "city.json";
        if (!ReadJson(dir / current, j, error)) return false;
        for (const auto& f : j.at("fuelStations")) c.fuelStations.push_back(ReadPose(f));
        const auto& t = j.at("traffic");
        c.traffic.carsPerLoop = t.at("carsPerLoop").get<int>();
        c.traffic.cruiseKmh = t.at("cruiseKmh").get<float>();
        for (const auto& loop : t.at("loops")) {
            std::vector<engine::Vector3> points;
            for (const auto& p : loop) points.push_back({p.at(0).get<float>(), p.at(1).get<float>(), p.at(2).get<float>()});
            c.traffic.loops.push_back(std::move(points));
        }
        current = "links.json";
        if (!ReadJson(dir / current, j, error)) return false;
        c.links = LinksData{j.at("storePage").get<std::string>(), j.at("supportMail").get<std::string>(),
                            j.at("privacyPolicy").get<std::string>()};
    } catch (const json::exception& e) {
        error = (dir / current).string() + ": " + e.what();
        return false;
    }
    // Every index saved progress can name must exist in the scenes.
    if (c.levels.size() != 40) error = "levels.json must hold 40 levels";
    else if (c.weathers.size() != 4) error = "weathers.json must hold 4 weathers";
    else if (c.buses.size() < 4) error = "buses.json must hold at least 4 buses";
    if (!error.empty()) return false;
    out = std::move(c);
    return true;
}

}  // namespace scenes
