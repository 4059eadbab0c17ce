/*
 * Finds the content folder and loads its JSON files into one Content. LoadContent reads file after
 * file into a local copy, with ReadJson for the parsing and small Read functions for the parts;
 * these use at(), so a missing key or a wrong type throws and is caught once, in LoadContent. Then
 * come the checks on counts, the mail address and prices, and last LoadLooks. The result is moved
 * to the caller only when all of that succeeds, so a failed load leaves the old content as it was.
 */
#include "content.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "menus/BusSelection.h"
#include "scenes/world_build.h"

namespace scenes {

using nlohmann::json;

// Beside the executable first: the build tree links content/ there, and a web build
// mounts it at the same place (its working folder, as it has no executable path).
// Then an install prefix: <prefix>/bin/busgame reads <prefix>/share/busgame/content.
std::filesystem::path DefaultContentDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    // Where /proc/self/exe cannot be read, ec is set and the path is empty, and the working folder
    // takes over.
    if (ec || dir.empty()) dir = fs::current_path(ec);
    const fs::path besideExe = dir / "content";
    // For an executable in /opt/game/bin the second candidate is
    // /opt/game/bin/../share/busgame/content, which lexically_normal shortens to
    // /opt/game/share/busgame/content. Passing ec makes a path that cannot be examined count as
    // absent instead of throwing.
    for (const fs::path& c : {besideExe, dir / ".." / "share" / "busgame" / "content"})
        if (fs::is_directory(c, ec)) return c.lexically_normal();
    return besideExe;  // named in the error when nothing is found
}

namespace {

bool ReadJson(const std::filesystem::path& file, json& out, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    // With exceptions off, a syntax error yields a discarded value, which becomes a message here.
    // The catch in LoadContent is left for missing keys and wrong types.
    out = json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded()) {
        error = file.string() + " is not valid JSON";
        return false;
    }
    return true;
}

// Needs three numbers in position: a shorter array makes at() throw, while further elements are
// ignored.
Pose ReadPose(const json& j) {
    Pose p;
    const auto& pos = j.at("position");
    p.position = {pos.at(0).get<float>(), pos.at(1).get<float>(), pos.at(2).get<float>()};
    p.yaw = j.at("yaw").get<float>();
    return p;
}

MusicData ReadMusic(const json& j) { return MusicData{j.at("name").get<std::string>(), j.at("seconds").get<float>()}; }

// The texts are taken by place, not by key, so their order in menus.json must follow the fields of
// GiftTexts.
GiftTexts ReadGift(const json& j) {
    return GiftTexts{j.at(0).get<std::string>(), j.at(1).get<std::string>(), j.at(2).get<std::string>()};
}

MenusData ReadMenus(const json& j) {
    MenusData m;
    const auto& g = j.at("giftTexts");
    m.facebook = ReadGift(g.at("facebook"));
    m.twitter = ReadGift(g.at("twitter"));
    m.share = ReadGift(g.at("share"));
    m.youtube = ReadGift(g.at("youtube"));
    const auto& s = j.at("socialLinks");
    m.facebookPage = s.at("facebook").get<std::string>();
    m.twitterPage = s.at("twitter").get<std::string>();
    m.youtubePage = s.at("youtube").get<std::string>();
    m.moreApps = j.at("moreApps").get<std::string>();
    m.mailSubject = j.at("mailSubject").get<std::string>();
    m.aboutText = j.at("aboutText").get<std::string>();
    m.offersText = j.at("offersText").get<std::string>();
    m.nightModeOffer = j.at("nightModeOffer").get<std::string>();
    const auto& garage = j.at("garage");
    m.freeLabel = garage.at("freeLabel").get<std::string>();
    m.priceSuffix = garage.at("priceSuffix").get<std::string>();
    m.coinsForAdvert = garage.at("coinsForAdvert").get<int>();
    // A list of its own, apart from the cross-promotion games in the ads data, with its own
    // minimum of 3 in LoadContent.
    for (const auto& c : j.at("crossPromotion"))
        m.crossPromotion.push_back(CrossPromoData{c.at("name").get<std::string>(), c.at("picture").get<std::string>(),
                                                  c.at("link").get<std::string>()});
    m.avatars = j.at("avatars").get<std::vector<std::string>>();
    m.genders = j.at("genders").get<std::vector<std::string>>();
    m.playerPictures = j.at("playerPictures").get<std::vector<std::string>>();
    for (const auto& c : j.at("countries"))
        m.countries.push_back(CountryData{c.at("name").get<std::string>(), c.at("flag").get<std::string>()});
    return m;
}

// The support address goes into a mail link as it is: anything beyond an address
// ('?', '&', spaces) would change what the link asks for.
bool PlainMailAddress(const std::string& a) {
    size_t at = 0;
    for (char c : a) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == '+' || c == '@';
        if (!ok) return false;
        at += c == '@';
    }
    // The count has to be tested first: an empty address has at == 0 and stops there, before
    // front() and back(), which are undefined on an empty string.
    return at == 1 && a.front() != '@' && a.back() != '@';
}

}  // namespace

// error must be empty on entry, since the checks after the reading take any text in it as a
// failure.
bool LoadContent(const std::filesystem::path& dir, Content& out, std::string& error) {
    Content c;
    // Names the file being read for the message in the catch block. It has to be set before each
    // read, or an exception would blame the previous file.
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
        // Values go into BusData by position and several neighbours are floats, so a swapped pair
        // would still compile and mix up the stats.
        for (const auto& b : j.at("buses"))
            c.buses.push_back(BusData{b.at("name").get<std::string>(), b.at("price").get<int>(),
                                      b.at("speed").get<float>(), b.at("handling").get<float>(),
                                      b.at("braking").get<float>(), b.at("seats").get<int>(),
                                      b.at("acceleration").get<float>(), b.at("power").get<float>()});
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
        // j still holds city.json here, so this has to run before links.json is read into the same
        // variable.
        if (!ReadWorld(j, c.world, error)) return false;
        current = "links.json";
        if (!ReadJson(dir / current, j, error)) return false;
        c.links = LinksData{j.at("storePage").get<std::string>(), j.at("supportMail").get<std::string>(),
                            j.at("privacyPolicy").get<std::string>()};
        current = "menus.json";
        if (!ReadJson(dir / current, j, error)) return false;
        c.menus = ReadMenus(j);
        // The pairs point into c.ui, so each Load fills the local copy directly and a failure does
        // not touch the caller's layouts.
        for (auto [name, layout] : {std::pair{"launch.json", &c.ui.launch}, std::pair{"menu.json", &c.ui.menu},
                                    std::pair{"gameplay.json", &c.ui.gameplay}}) {
            current = std::string("ui/") + name;
            if (!layout->Load(dir / "ui" / name, error)) return false;
        }
    } catch (const json::exception& e) {
        error = (dir / current).string() + ": " + e.what();
        return false;
    }
    // Every index saved progress can name must exist in the scenes.
    if (c.levels.size() != 40) error = "levels.json must hold 40 levels";
    else if (c.weathers.size() != 4) error = "weathers.json must hold 4 weathers";
    else if (c.buses.size() < 4) error = "buses.json must hold at least 4 buses";
    else if (!PlainMailAddress(c.links.supportMail)) error = "links.json: supportMail must be a plain mail address";
    else if (c.menus.crossPromotion.size() < 3) error = "menus.json must hold at least 3 cross-promotion entries";
    else if (c.menus.avatars.size() != 4) error = "menus.json must hold 4 avatars";
    else if (c.menus.genders.size() != 2) error = "menus.json must hold 2 genders";
    else if (c.menus.playerPictures.empty()) error = "menus.json must hold at least 1 player picture";
    else if (c.menus.countries.empty()) error = "menus.json must hold at least 1 country";
    // Compares buses 1 to 3 with the garage's prices. The error.empty() test does two jobs: it
    // stops at the first mismatch, and it keeps c.buses[b] in range, since a list shorter than 4
    // has already led to an error.
    for (size_t b = 1; error.empty() && b < 4; ++b)
        if (c.buses[b].price != BusSelection::Price(static_cast<int>(b)))
            error = "buses.json: bus " + std::to_string(b) + " must cost " +
                    std::to_string(BusSelection::Price(static_cast<int>(b))) + ", the garage's price";
    // LoadLooks is reached only when no check has failed, because || stops at the first true
    // operand.
    if (!error.empty() || !LoadLooks(dir, c.looks, error)) return false;
    out = std::move(c);
    return true;
}

}  // namespace scenes
