/*
 * Refuses a parsed content file whose fields have the wrong type, count or range, and words the
 * message that says why. CheckContentFile picks a rule function by file name and hands it a Walk,
 * whose getters step from the root down to each field and carry the path that a message needs. The
 * first fault is kept, and after it the getters do nothing, so the rules run straight on without
 * testing each call. Only where a rule reads a value itself must it ask Failed() first, because
 * the JSON library throws on a missing key or a wrong type.
 */
#include "content_check.h"

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace scenes {
namespace {

using nlohmann::json;

// What the scenes are built for. A count above these would build thousands
// of objects (a million traffic cars never finish loading); the stored keys
// hold unlocks for seven buses.
constexpr size_t kMaxText = 1000;
// Applied to each axis in both directions, so a coordinate runs from -100000 to 100000.
constexpr double kMaxCoordinate = 100000;  // metres from the city's centre
constexpr int kMaxCarsPerLoop = 20;
// Needed beside the two limits on their own: 100 loops of 20 cars each would pass both and still
// make 2000 cars.
constexpr size_t kMaxTrafficCars = 400;
constexpr size_t kMaxLoops = 100, kMaxLoopPoints = 1000;
constexpr size_t kMaxBuses = 7;
constexpr size_t kMaxListed = 300;  // stations, tracks, pictures, countries, promotions, scenery
// The city's scenery in all: every zone, walker and target, row, tree and leaf
// is an object of the gameplay scene.
constexpr size_t kMaxCityObjects = 20000;
// One row at both limits makes 1 + 200 * 17 = 3401 objects, so five such rows fit under
// kMaxCityObjects and a sixth does not.
constexpr int kMaxTreesPerRow = 200, kMaxLeavesPerTree = 16;

// Walks one file. Every getter names the field it looks at; the first fault
// ends the walk with its line in `error`.
class Walk {
public:
    // Keeps a view and a reference, not copies: the file name and the error string must both
    // outlive the Walk.
    Walk(std::string_view file, std::string& error) : file_(file), error_(error) {}

    bool Failed() const { return failed_; }

    // Writes the message only for the first fault, so later ones cannot replace the cause. An
    // empty path means the root of the file. The result is false every time, which lets
    // CheckContentFile return it directly; the getters that return pointers discard it with a
    // comma and return null.
    bool Fail(const std::string& path, const std::string& what) {
        if (!failed_) error_ = std::string(file_) + ": " + (path.empty() ? "the file" : path) + ": " + what;
        failed_ = true;
        return false;
    }

    // The member `key` of the object `j`, or null (and the fault) if absent.
    const json* Member(const json& j, const std::string& path, const char* key) {
        if (failed_) return nullptr;
        // Tested before the lookup, since find() on a list or a number just gives end() and the
        // fault would read as a missing key.
        if (!j.is_object()) return Fail(path, "must be an object, is " + Kind(j)), nullptr;
        auto it = j.find(key);
        // A key that is there with the value null passes here and is refused by the type test of
        // whichever getter reads it.
        if (it == j.end()) return Fail(Join(path, key), "is missing"), nullptr;
        // Points into the caller's document, so it holds only while that document is alive and
        // unchanged.
        return &*it;
    }

    void Text(const json& j, const std::string& path, const char* key) {
        if (const json* v = Member(j, path, key)) TextAt(*v, Join(path, key));
    }

    // Takes a value already in hand, such as a list entry; Text finds the member first and then
    // comes here. An empty text counts as a fault, just like a missing one.
    void TextAt(const json& v, const std::string& p) {
        if (failed_) return;
        if (!v.is_string()) return void(Fail(p, "must be a text, is " + Kind(v)));
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty()) return void(Fail(p, "must not be empty"));
        // Counts bytes, not letters: in UTF-8 an accented letter takes two, so such a text reaches
        // the limit sooner.
        if (s.size() > kMaxText)
            Fail(p, "must be at most " + std::to_string(kMaxText) + " bytes, is " + std::to_string(s.size()));
    }

    void Number(const json& j, const std::string& path, const char* key, double lo, double hi) {
        if (const json* v = Member(j, path, key)) NumberAt(*v, Join(path, key), lo, hi);
    }

    // Both bounds are inclusive, and whole numbers are accepted as well as fractions.
    void NumberAt(const json& v, const std::string& p, double lo, double hi) {
        if (failed_) return;
        if (!v.is_number()) return void(Fail(p, "must be a number, is " + Kind(v)));
        const double d = v.get<double>();
        // The finite test has to be there: NaN compares false with both bounds and would otherwise
        // pass.
        if (!std::isfinite(d) || d < lo || d > hi)
            Fail(p, "must be between " + Num(lo) + " and " + Num(hi) + ", is " + v.dump());
    }

    void Integer(const json& j, const std::string& path, const char* key, long long lo, long long hi) {
        const json* v = Member(j, path, key);
        if (!v) return;
        const std::string p = Join(path, key);
        // Whole numbers only: 2.5 coins or 1e12 cars would not fit what reads them.
        if (!v->is_number_integer()) return void(Fail(p, "must be a whole number, is " + Kind(*v)));
        // The library stores whole numbers from 0 up as unsigned when it parses them, and negative
        // ones as signed. The unsigned case compares with `hi` before converting:
        // 18446744073709551615 would turn into -1 as a long long, but is refused by then. `hi`
        // must not be negative, or its own conversion would make it a huge limit.
        const bool ok = v->is_number_unsigned()
                            ? v->get<unsigned long long>() <= static_cast<unsigned long long>(hi) &&
                                  static_cast<long long>(v->get<unsigned long long>()) >= lo
                            : v->get<long long>() >= lo && v->get<long long>() <= hi;
        if (!ok) Fail(p, "must be between " + std::to_string(lo) + " and " + std::to_string(hi) + ", is " + v->dump());
    }

    // The array `key`, holding `lo` to `hi` entries; each checked by `each`.
    const json* Array(const json& j, const std::string& path, const char* key, size_t lo, size_t hi,
                      const std::function<void(const json&, const std::string&, size_t)>& each = {}) {
        const json* v = Member(j, path, key);
        if (!v) return nullptr;
        return ArrayAt(*v, Join(path, key), lo, hi, each);
    }

    // Returns the list only if its size and every entry passed, so a caller may use a non-null
    // result without checking further.
    const json* ArrayAt(const json& v, const std::string& p, size_t lo, size_t hi,
                        const std::function<void(const json&, const std::string&, size_t)>& each = {}) {
        if (failed_) return nullptr;
        if (!v.is_array()) return Fail(p, "must be a list, is " + Kind(v)), nullptr;
        // The size comes before the entries, so an oversized list is refused without being walked.
        if (v.size() < lo || v.size() > hi) {
            const std::string want = lo == hi ? "exactly " + std::to_string(lo)
                                     : hi == SIZE_MAX ? "at least " + std::to_string(lo)
                                                      : std::to_string(lo) + " to " + std::to_string(hi);
            return Fail(p, "must hold " + want + " entries, holds " + std::to_string(v.size())), nullptr;
        }
        // `each` may be left empty, and calling an empty std::function throws, hence the test in
        // the loop's condition. The loop also stops at the entry that fails.
        for (size_t i = 0; each && i < v.size() && !failed_; ++i) each(v, p, i);
        // The callback reports through the Walk rather than by a return value, so a fault inside
        // an entry shows only in failed_.
        return failed_ ? nullptr : &v;
    }

    // A point is a list of exactly three numbers; a fault names the axis by its index, as in
    // "start.position[1]".
    void Point(const json& v, const std::string& p) {
        ArrayAt(v, p, 3, 3, [&](const json& a, const std::string& ap, size_t i) {
            NumberAt(a[i], Index(ap, i), -kMaxCoordinate, kMaxCoordinate);
        });
    }

    void Pose(const json& j, const std::string& path, const char* key) {
        if (const json* v = Member(j, path, key)) PoseAt(*v, Join(path, key));
    }

    // Both fields are required. The yaw may go ten full turns either way.
    void PoseAt(const json& v, const std::string& p) {
        if (const json* pos = Member(v, p, "position")) Point(*pos, Join(p, "position"));
        Number(v, p, "yaw", -3600, 3600);
    }

    // Join("", "levels") gives "levels" and Join("levels[3]", "caption") gives
    // "levels[3].caption", so fields at the root carry no leading dot.
    static std::string Join(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }
    static std::string Index(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

private:
    std::string_view file_;
    std::string& error_;
    // Goes from false to true once and is not reset, so each file needs a Walk of its own.
    bool failed_ = false;

    // Worded to end a sentence like "must be a number, is a list". Numbers and booleans appear as
    // their value, since a wrong value tells more than its type.
    static std::string Kind(const json& v) {
        switch (v.type()) {
            case json::value_t::null: return "null";
            case json::value_t::object: return "an object";
            case json::value_t::array: return "a list";
            case json::value_t::string: return "the text " + engine::LogQuote(v.get_ref<const std::string&>(), 32);
            case json::value_t::boolean: return v.get<bool>() ? "true" : "false";
            case json::value_t::number_float: return v.dump();
            case json::value_t::number_integer:
            case json::value_t::number_unsigned: return v.dump();
            default: return "something else";
        }
    }

    // Prints a bound the way a person would write it: the library dumps 20 as "20.0", which
    // becomes "20", while 0.1 stays as it is.
    static std::string Num(double d) {
        std::string s = json(d).dump();
        if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
        return s;
    }
};

using Each = std::function<void(const json&, const std::string&, size_t)>;

void Levels(Walk& w, const json& j) {
    // Ten levels for each of the four weathers: saved progress names all 40.
    w.Array(j, "", "levels", 40, 40, [&](const json& a, const std::string& p, size_t i) {
        const json& l = a[i];
        const std::string lp = Walk::Index(p, i);
        w.Text(l, lp, "caption");
        // The three texts sit one object deeper than the caption, so their path is extended to
        // match: "levels[0].objectives.start".
        if (const json* o = w.Member(l, lp, "objectives"))
            for (const char* k : {"start", "pickup", "dropoff"}) w.Text(*o, Walk::Join(lp, "objectives"), k);
        for (const char* k : {"start", "pickup", "pickupBusPose", "dropoff", "finish"}) w.Pose(l, lp, k);
    });
}

void Weathers(Walk& w, const json& j) {
    w.Array(j, "", "weathers", 4, 4, [&](const json& a, const std::string& p, size_t i) {
        for (const char* k : {"name", "skybox", "scenery"}) w.Text(a[i], Walk::Index(p, i), k);
    });
}

void Buses(Walk& w, const json& j) {
    w.Array(j, "", "buses", 4, kMaxBuses, [&](const json& a, const std::string& p, size_t i) {
        const std::string bp = Walk::Index(p, i);
        w.Text(a[i], bp, "name");
        // The upper limit of a billion still fits the int that BusData keeps the price in.
        w.Integer(a[i], bp, "price", 0, 1000000000);
        // The garage's stat bars and the bus's handling run from 0 to 1.
        for (const char* k : {"speed", "handling", "braking", "acceleration", "power"}) w.Number(a[i], bp, k, 0, 1);
        w.Integer(a[i], bp, "seats", 1, 200);
    });
}

void Track(Walk& w, const json& j, const std::string& p) {
    w.Text(j, p, "name");
    // The lower bound keeps out tracks of no length or a negative one.
    w.Number(j, p, "seconds", 0.1, 3600);
}

void Music(Walk& w, const json& j) {
    if (const json* m = w.Member(j, "", "menu")) Track(w, *m, "menu");
    w.Array(j, "", "gameplay", 1, kMaxListed,
            [&](const json& a, const std::string& p, size_t i) { Track(w, a[i], Walk::Index(p, i)); });
}

// Adds up the objects each scenery list will make as it checks them, then holds the sum against
// kMaxCityObjects. The lists are limited singly too, but the tree rows multiply, so only the sum
// shows the real size.
void City(Walk& w, const json& j) {
    w.Array(j, "", "fuelStations", 0, kMaxListed,
            [&](const json& a, const std::string& p, size_t i) { w.PoseAt(a[i], Walk::Index(p, i)); });
    // The scenery's lists may be left out; what is there is in range.
    size_t objects = 0;
    // Asked first because Array treats an absent key as a fault, and this list is optional.
    if (j.contains("trafficReleaseZones"))
        if (const json* zones = w.Array(j, "", "trafficReleaseZones", 0, kMaxListed,
                                        [&](const json& a, const std::string& p, size_t i) {
                                            const std::string zp = Walk::Index(p, i);
                                            if (const json* v = w.Member(a[i], zp, "position"))
                                                w.Point(*v, Walk::Join(zp, "position"));
                                            if (a[i].contains("yaw")) w.Number(a[i], zp, "yaw", -360, 360);
                                            // Looked up with find() rather than Member, so a zone
                                            // without a size passes; one that is there needs three
                                            // lengths from 0.1 to 1000.
                                            if (const auto size = a[i].find("size"); size != a[i].end())
                                                w.ArrayAt(*size, Walk::Join(zp, "size"), 3, 3,
                                                          [&](const json& xyz, const std::string& sp, size_t k) {
                                                              w.NumberAt(xyz[k], Walk::Index(sp, k), 0.1, 1000);
                                                          });
                                        }))
            objects += zones->size();
    if (j.contains("pedestrians"))
        if (const json* people = w.Array(j, "", "pedestrians", 0, kMaxListed,
                                         [&](const json& a, const std::string& p, size_t i) {
                                             const std::string pp = Walk::Index(p, i);
                                             for (const char* k : {"from", "to"})
                                                 if (const json* v = w.Member(a[i], pp, k)) w.Point(*v, Walk::Join(pp, k));
                                             if (a[i].contains("speed")) w.Number(a[i], pp, "speed", 0, 20);
                                         }))
            objects += 2 * people->size();  // a walker and its target
    if (const auto trees = j.find("trees"); trees != j.end() && trees->is_object()) {
        const json& t = *trees;
        // The number counted for each tree when the file does not give leavesPerTree.
        long long leaves = 3;
        if (t.contains("leavesPerTree")) {
            w.Integer(t, "trees", "leavesPerTree", 0, kMaxLeavesPerTree);
            // Read only after Integer has passed it; get() on a text here would throw.
            if (!w.Failed()) leaves = t.at("leavesPerTree").get<long long>();
        }
        if (t.contains("wind")) {
            const json& wind = t.at("wind");
            if (wind.contains("amplitude")) w.Number(wind, "trees.wind", "amplitude", 0, 10);
            if (wind.contains("frequency")) w.Number(wind, "trees.wind", "frequency", 0, 20);
            if (wind.contains("direction")) w.Point(wind.at("direction"), "trees.wind.direction");
        }
        if (t.contains("rows"))
            w.Array(t, "trees", "rows", 0, kMaxListed, [&](const json& a, const std::string& p, size_t i) {
                const std::string rp = Walk::Index(p, i);
                for (const char* k : {"from", "to"})
                    if (const json* v = w.Member(a[i], rp, k)) w.Point(*v, Walk::Join(rp, k));
                w.Integer(a[i], rp, "trees", 1, kMaxTreesPerRow);
                // A row counts as one object, and each tree as itself plus its leaves: 10 trees
                // with 3 leaves give 1 + 10 * 4 = 41. After a fault the count may be missing or
                // not a number, so it is not read.
                if (!w.Failed()) objects += 1 + a[i].at("trees").get<size_t>() * static_cast<size_t>(1 + leaves);
            });
    }
    // After a fault the sum is only partial and is not judged. The message names the trees because
    // zones and walkers together reach at most 300 + 600 = 900 objects, so it takes rows to go
    // over.
    if (!w.Failed() && objects > kMaxCityObjects)
        return void(w.Fail("trees", "the scenery makes " + std::to_string(objects) + " objects, more than " +
                                        std::to_string(kMaxCityObjects)));
    const json* t = w.Member(j, "", "traffic");
    if (!t) return;
    w.Integer(*t, "traffic", "carsPerLoop", 0, kMaxCarsPerLoop);
    w.Number(*t, "traffic", "cruiseKmh", 0, 200);
    // A car needs a road of two points at least to go anywhere.
    const json* loops = w.Array(*t, "traffic", "loops", 0, kMaxLoops, [&](const json& a, const std::string& p, size_t i) {
        w.ArrayAt(a[i], Walk::Index(p, i), 2, kMaxLoopPoints, [&](const json& pts, const std::string& pp, size_t k) {
            w.Point(pts[k], Walk::Index(pp, k));
        });
    });
    if (loops && !w.Failed()) {
        // carsPerLoop can be read without a test of its own here, as Integer has passed it. 20
        // loops of 20 cars make 400 and pass; 21 loops make 420 and are refused.
        const size_t cars = loops->size() * t->at("carsPerLoop").get<size_t>();
        if (cars > kMaxTrafficCars)
            w.Fail("traffic.carsPerLoop", "gives " + std::to_string(cars) + " cars on " + std::to_string(loops->size()) +
                                              " loops, more than " + std::to_string(kMaxTrafficCars));
    }
}

void Links(Walk& w, const json& j) {
    for (const char* k : {"storePage", "supportMail", "privacyPolicy"}) w.Text(j, "", k);
}

void Menus(Walk& w, const json& j) {
    // Three texts for each network, in the order of GiftTexts: advert, reward, taken.
    if (const json* g = w.Member(j, "", "giftTexts"))
        for (const char* k : {"facebook", "twitter", "share", "youtube"})
            w.Array(*g, "giftTexts", k, 3, 3, [&](const json& a, const std::string& p, size_t i) { w.TextAt(a[i], Walk::Index(p, i)); });
    if (const json* s = w.Member(j, "", "socialLinks"))
        for (const char* k : {"facebook", "twitter", "youtube"}) w.Text(*s, "socialLinks", k);
    for (const char* k : {"moreApps", "mailSubject", "aboutText", "offersText", "nightModeOffer"}) w.Text(j, "", k);
    if (const json* g = w.Member(j, "", "garage")) {
        w.Text(*g, "garage", "freeLabel");
        w.Text(*g, "garage", "priceSuffix");
        w.Integer(*g, "garage", "coinsForAdvert", 1, 100000);
    }
    w.Array(j, "", "crossPromotion", 3, kMaxListed, [&](const json& a, const std::string& p, size_t i) {
        for (const char* k : {"name", "picture", "link"}) w.Text(a[i], Walk::Index(p, i), k);
    });
    // Shared by the lists whose entries are plain texts rather than objects.
    const Each text = [&](const json& a, const std::string& p, size_t i) { w.TextAt(a[i], Walk::Index(p, i)); };
    w.Array(j, "", "avatars", 4, 4, text);
    w.Array(j, "", "genders", 2, 2, text);
    w.Array(j, "", "playerPictures", 1, kMaxListed, text);
    w.Array(j, "", "countries", 1, kMaxListed, [&](const json& a, const std::string& p, size_t i) {
        for (const char* k : {"name", "flag"}) w.Text(a[i], Walk::Index(p, i), k);
    });
}

void Ads(Walk& w, const json& j) {
    w.Integer(j, "", "minRamGB", 0, 1024);
    w.Integer(j, "", "appOpenStartupSeconds", 0, 3600);
    // The countdown object is required, though 0 seconds is allowed in it.
    if (const json* c = w.Member(j, "", "countdown")) w.Integer(*c, "countdown", "seconds", 0, 60);
}

}  // namespace

// Leaves `error` untouched when the file passes, so callers should go by the returned value.
bool CheckContentFile(const std::filesystem::path& file, const json& j, std::string& error) {
    using Rules = void (*)(Walk&, const json&);
    static const std::pair<std::string_view, Rules> kFiles[] = {
        {"levels.json", Levels}, {"weathers.json", Weathers}, {"buses.json", Buses}, {"music.json", Music},
        {"city.json", City},     {"links.json", Links},       {"menus.json", Menus},     {"ads.json", Ads},
    };
    // Only the last part of the path is compared, exactly and with case, so the folder does not
    // matter. `shown` is a named variable because the Walk keeps a view of it.
    const std::string name = file.filename().string(), shown = file.string();
    for (const auto& [known, rules] : kFiles) {
        if (known != name) continue;
        Walk w(shown, error);
        if (!j.is_object()) return w.Fail("", "must hold an object");
        rules(w, j);
        return !w.Failed();
    }
    // Reached only when no entry of the table has this name.
    return true;
}

std::string ContentErrorLine(std::string_view file, std::string_view libraryMessage) {
    // "[json.exception.type_error.302] type must be number, but is string"
    std::string_view m = libraryMessage;
    if (m.starts_with("[json.exception.")) {
        // Cuts through the first "] ", which leaves "type must be number, but is string" from the
        // example above. Without that mark the message is kept whole.
        const size_t close = m.find("] ");
        if (close != std::string_view::npos) m.remove_prefix(close + 2);
    }
    return std::string(file) + ": " + engine::LogQuote(m, 200);
}

}  // namespace scenes
