#pragma once
// The designer's data: levels, weathers, buses and music, read from content/*.json,
// and the screens' captions and layout, from content/ui/*.json.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/math.h"
#include "scenes/looks.h"
#include "scenes/ui_layout.h"
#include "scenes/world_data.h"

namespace scenes {

struct Pose {
    engine::Vector3 position;
    float yaw = 0;  // degrees about the vertical axis
    engine::Quaternion rotation() const { return engine::Quaternion::Euler(0, yaw, 0); }
};

struct LevelData {
    std::string caption;
    std::string objectiveStart, objectivePickup, objectiveDropoff;
    Pose start, pickup, pickupBusPose, dropoff, finish;
};

struct WeatherData {
    std::string name, skybox, scenery;
};

struct BusData {
    std::string name;
    int price = 0;
    float speed = 0, handling = 0, braking = 0;
    int seats = 0;
    float acceleration = 0, power = 0;  // the garage's stat bars, 0..1
};

struct MusicData {
    std::string name;
    float seconds = 0;
};

struct TrafficData {
    int carsPerLoop = 0;
    float cruiseKmh = 0;
    std::vector<std::vector<engine::Vector3>> loops;  // closed loops of road points
};

struct LinksData {
    std::string storePage, supportMail, privacyPolicy;
};

// The menu screens' texts, links and pictures.
struct GiftTexts {
    std::string advert, reward, taken;  // texts 1 and 2 advertise the gift, 3 says it was taken
};

struct CrossPromoData {
    std::string name, picture, link;
};

struct CountryData {
    std::string name, flag;
};

struct MenusData {
    GiftTexts facebook, twitter, share, youtube;
    std::string facebookPage, twitterPage, youtubePage, moreApps;
    std::string mailSubject, aboutText, offersText, nightModeOffer;
    std::string freeLabel, priceSuffix;  // bus price labels: "Free", or the price and the suffix
    int coinsForAdvert = 0;
    std::vector<CrossPromoData> crossPromotion;  // at least 3
    std::vector<std::string> avatars;            // 4
    std::vector<std::string> genders;            // 2
    std::vector<std::string> playerPictures;     // sprites, at least 1
    std::vector<CountryData> countries;          // at least 1
};

struct Content {
    std::vector<LevelData> levels;      // 40: ten per weather
    std::vector<WeatherData> weathers;  // 4
    std::vector<BusData> buses;         // 4
    MusicData menuMusic;
    std::vector<MusicData> gameplayMusic;
    std::vector<Pose> fuelStations;
    TrafficData traffic;
    WorldData world;
    LinksData links;
    MenusData menus;
    // Where each scene's UI sits and what it says: content/ui/<scene>.json.
    struct {
        UiLayout launch, menu, gameplay;
    } ui;
    LooksData looks;  // what the scenes look like: content/looks.json
};

// Content beside the executable, else in its install prefix; --content-dir overrides it.
std::filesystem::path DefaultContentDir();
// Reads and checks every file; on failure returns false with a message naming the file.
bool LoadContent(const std::filesystem::path& dir, Content& out, std::string& error);

}  // namespace scenes
