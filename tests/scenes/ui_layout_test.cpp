// The screens' layout files against the scenes the builders make from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/ui.h"
#include "scenes/content.h"
#include "scenes/scenes.h"
#include "scenes/ui_layout.h"
#include "tests/support/game_scenes.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Ties a layout file to the scene built from it. The file name serves only the failure messages;
// the entries come from the layout pointer, which points into the Content passed in and is valid
// only as long as that is.
struct SceneCase {
    const char* file;
    const scenes::UiLayout* (*layout)(const scenes::Content&);
    void (*build)(const scenes::Content&);
};

const SceneCase kScenes[] = {
    {"launch.json", [](const scenes::Content& c) { return &c.ui.launch; }, scenes::BuildLaunchScene},
    {"menu.json", [](const scenes::Content& c) { return &c.ui.menu; }, scenes::BuildMenuScene},
    {"gameplay.json", [](const scenes::Content& c) { return &c.ui.gameplay; }, scenes::BuildGameplayScene},
};

// Parents come before their children, and inactive objects are included, so panels that start
// hidden are checked too.
void Collect(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (int i = 0; i < g->transform().childCount(); ++i) Collect(g->transform().GetChild(i)->gameObject(), out);
}

// Every object of a scene as its builder leaves it, before any component has run.
std::vector<GameObject*> Built(Engine& eng, const SceneCase& s, const scenes::Content& c) {
    // The builder puts its objects into the current engine, so eng must already exist and must
    // outlive the pointers returned here.
    s.build(c);
    std::vector<GameObject*> all;
    for (GameObject* r : eng.Roots()) Collect(r, all);
    return all;
}

// Null unless the object is a Button with a child called "Caption" that has a Text. Callers use
// the null to tell captioned buttons from everything else.
Text* CaptionOf(GameObject* g) {
    Transform* t = g->GetComponent<Button>() ? g->transform().Find("Caption") : nullptr;
    return t ? t->gameObject()->GetComponent<Text>() : nullptr;
}

// "+{coins} coins" matches "+300 coins": the game fills the holes.
bool SaysAsWritten(const std::string& written, const std::string& shown) {
    // Holds the fixed text around the holes: "+{coins} coins" gives "+" and " coins". There is one
    // piece more than there are holes, and a piece is empty where a hole starts or ends the text
    // or touches another.
    std::vector<std::string> pieces{""};  // the written text between its holes
    for (size_t i = 0; i < written.size(); ++i) {
        // A brace that is not closed, or an empty pair "{}", is no hole and is kept as ordinary
        // text.
        const size_t close = written[i] == '{' ? written.find('}', i) : std::string::npos;
        if (close != std::string::npos && close > i + 1) {
            pieces.emplace_back();
            i = close;
        } else {
            pieces.back() += written[i];
        }
    }
    // A single piece means no holes, so the text must match exactly.
    if (pieces.size() == 1) return shown == written;
    if (shown.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
    size_t at = pieces.front().size();
    for (size_t k = 1; k + 1 < pieces.size(); ++k) {
        // Searching from at + 1 makes each hole take at least one character. Taking the earliest
        // match leaves the most room for the pieces that follow.
        at = shown.find(pieces[k], at + 1);
        if (at == std::string::npos) return false;
        at += pieces[k].size();
    }
    // The last piece must end the text, with at least one character before it for the final hole.
    // For "+300 coins" at is 1 and the length 10 is at least 1 + 1 + 6, so it matches; "+ coins"
    // has length 7 and does not. Testing the length first also keeps the subtraction from going
    // below zero.
    const std::string& last = pieces.back();
    return shown.size() >= at + 1 + last.size() && shown.compare(shown.size() - last.size(), last.size(), last) == 0;
}

// Exact float equality on all four anchors, with no tolerance. An object without a RectTransform
// does not match.
bool SameRect(const RectTransform* r, const scenes::UiRect& want) {
    return r && r->anchorMin.x == want.min.x && r->anchorMin.y == want.min.y && r->anchorMax.x == want.max.x &&
           r->anchorMax.y == want.max.y;
}

}  // namespace

// Each key names objects of its scene, and they show what the entry says: a key
// for an object that is gone, renamed or never reads it fails here.
TEST(UiLayoutFiles, EveryEntryShowsInItsBuiltScene) {
    const scenes::Content& c = testing_support::GameContent();
    for (const SceneCase& s : kScenes) {
        Engine eng;
        const auto objects = Built(eng, s, c);
        for (const scenes::UiEntry& e : s.layout(c)->entries()) {
            const bool pattern = e.key.find('*') != std::string::npos;
            std::vector<GameObject*> hits;
            for (GameObject* g : objects)
                if (pattern ? scenes::PathMatches(e.key, g->Path()) : g->Path() == e.key) hits.push_back(g);
            // Reported once and skipped, since with no objects to look at the checks below would
            // only repeat the failure.
            if (hits.empty()) {
                ADD_FAILURE() << s.file << ": \"" << e.key << "\" names no object";
                continue;
            }
            // A stepped entry places its first item at its rect; the others follow.
            bool placed = !e.rect, onPhone = !e.phone, said = !e.text && !e.caption;
            // Each of the three flags starts true when the entry does not set that field, and
            // otherwise one matching object is enough. The early true also protects the optionals:
            // the right-hand side of || dereferences rect, phone or text only when it is present.
            for (GameObject* g : hits) {
                const auto* rt = g->GetComponent<RectTransform>();
                placed = placed || SameRect(rt, *e.rect);
                onPhone = onPhone || (rt && rt->hasCompactAnchors && rt->compactAnchorMin.x == e.phone->min.x &&
                                      rt->compactAnchorMin.y == e.phone->min.y &&
                                      rt->compactAnchorMax.x == e.phone->max.x &&
                                      rt->compactAnchorMax.y == e.phone->max.y);
                // A caption is read from the button's child, a text from the object itself.
                const Text* t = e.caption ? CaptionOf(g) : g->GetComponent<Text>();
                said = said || (t && SaysAsWritten(e.caption ? *e.caption : *e.text, t->text));
            }
            EXPECT_TRUE(placed) << s.file << ": \"" << e.key << "\" rect is not where its object sits";
            EXPECT_TRUE(onPhone) << s.file << ": \"" << e.key << "\" phone rect is not where its object sits on a phone";
            EXPECT_TRUE(said) << s.file << ": \"" << e.key << "\" text is not what its object says";
        }
    }
}

// A text or a captioned button with no entry would keep words out of the designer's reach.
TEST(UiLayoutFiles, EveryTextAndCaptionedButtonHasAnEntry) {
    const scenes::Content& c = testing_support::GameContent();
    for (const SceneCase& s : kScenes) {
        Engine eng;
        for (GameObject* g : Built(eng, s, c)) {
            GameObject* parent = g->transform().parent() ? g->transform().parent()->gameObject() : nullptr;
            // A button's caption is covered by the button's own entry and needs none itself. When
            // neither side has a Text, two nulls compare equal and this is true as well, which
            // does no harm because the next line asks for a Text first.
            const bool ownCaption = parent && CaptionOf(parent) == g->GetComponent<Text>();
            const bool says = (g->GetComponent<Text>() && !ownCaption) || CaptionOf(g);
            if (says) {
                // The true lets Find accept pattern entries, which is how repeated objects such as
                // level buttons are covered.
                EXPECT_NE(s.layout(c)->Find(g->Path(), true), nullptr) << s.file << ": no entry for " << g->Path();
            }
        }
    }
}

// Together the rows fix the rules: '*' may stand for nothing, may occur several times in a segment
// and does not cross a slash, and the pattern must cover the path to its end, so "*Button" does
// not match "BackButtons".
TEST(UiLayout, PathPatterns) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    } cases[] = {
        {"Menu/Garage/PlayButton", "Menu/Garage/PlayButton", true},
        {"Menu/*Levels/Level*", "Menu/DayLevels/Level07", true},
        {"Menu/*Levels/Level*", "Menu/DayLevels/Level07/Lock", false},
        {"Menu/*/Selected", "Menu/A/B/Selected", false},  // '*' stays within one segment
        {"Menu/*", "Menu/", true},
        {"Menu/*Button", "Menu/BackButtons", false},
        {"*/Name", "Bus1/Name", true},
        {"Menu/a*b*c", "Menu/aXbYbZc", true},
    };
    for (const Case& k : cases) EXPECT_EQ(scenes::PathMatches(k.pattern, k.path), k.match) << k.pattern << " ~ " << k.path;
}

// GoogleTest makes a new fixture for each test, so each one gets an empty folder of its own.
class UiLayoutFile : public ::testing::Test {
protected:
    UiLayoutFile() {
        std::string tmpl = (fs::temp_directory_path() / "ui-layout-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
    }
    ~UiLayoutFile() override { fs::remove_all(dir_); }
    // The stream is a temporary and closes before the next line reads the file. The fixed name
    // "menu.json" is what the error messages are later searched for.
    bool Load(const std::string& json, scenes::UiLayout& out, std::string& error) {
        std::ofstream(dir_ / "menu.json") << json;
        return out.Load(dir_ / "menu.json", error);
    }
    fs::path dir_;
};

TEST_F(UiLayoutFile, ExactKeyWinsThenTheLongestPatternAndOnlyRepeatedObjectsTakePatterns) {
    scenes::UiLayout ui;
    std::string error;
    ASSERT_TRUE(Load(R"({
        "Panel/*": {"caption": "any"},
        "Panel/Star*": {"caption": "star", "rect": [0.1, 0.5, 0.2, 0.6], "step": [0.15, -0.2], "columns": 3},
        "Panel/Star2": {"caption": "second"}
    })",
                     ui, error))
        << error;
    EXPECT_EQ(*ui.Find("Panel/Star2", true)->caption, "second");
    EXPECT_EQ(*ui.Find("Panel/Star4", true)->caption, "star");
    EXPECT_EQ(*ui.Find("Panel/Moon", true)->caption, "any");
    EXPECT_EQ(ui.Find("Panel/Star4"), nullptr);  // an object made once has its own key or none

    // Item i: i % 3 columns across, i / 3 rows down.
    const scenes::UiEntry& star = *ui.Find("Panel/Star1", true);
    struct Case {
        int index;
        float x0, y0;
    } cases[] = {{0, 0.1f, 0.5f}, {2, 0.1f + 0.15f * 2, 0.5f}, {4, 0.1f + 0.15f, 0.5f - 0.2f}};
    // Item 4 falls in column 4 % 3 = 1 and row 4 / 3 = 1, so it starts at x 0.1 + 0.15 = 0.25 and
    // y 0.5 - 0.2 = 0.3. The step runs from one start to the next, so items 0.1 wide stand 0.05
    // apart, and the width stays the same for each index.
    for (const Case& k : cases) {
        const scenes::UiRect r = star.RectOf(k.index);
        EXPECT_FLOAT_EQ(r.min.x, k.x0) << k.index;
        EXPECT_FLOAT_EQ(r.min.y, k.y0) << k.index;
        EXPECT_FLOAT_EQ(r.max.x - r.min.x, 0.1f) << k.index;
    }
}

// The misspelt "captoin" is deliberate: an unknown field is refused rather than ignored, so a
// typing mistake cannot silently leave the old look in place.
TEST_F(UiLayoutFile, AMalformedEntryIsRefusedNamingTheFileAndKey) {
    struct Case {
        const char* json;
        const char* says;
    } cases[] = {
        {R"({"A/B": {"captoin": "Play"}})", "\"A/B\" unknown field \"captoin\""},
        {R"({"A/B": {"rect": [0, 0, 1]}})", "\"A/B\" rect must be four numbers"},
        {R"({"A/B": {"rect": [0.5, 0, 0.2, 1]}})", "\"A/B\" rect must not end before it starts"},
        {R"({"A/B": {"phone": [0, 0.5, 1, 0.2]}})", "\"A/B\" phone must not end before it starts"},
        {R"({"A/B": {"caption": 3}})", "\"A/B\" caption must be a text"},
        {R"({"A/B": {"columns": 0}})", "\"A/B\" columns must be a whole number from 1"},
        {R"({"A/B": {"caption": "x", "text": "y"}})", "\"A/B\" has both a caption and a text"},
        {R"({"A//B": {}})", "\"A//B\" is not an object path"},
        {R"({"A/B": "Play"})", "\"A/B\" must be an object"},
        {R"(["A/B"])", "is not a JSON object"},
        {R"({"A/B": {)", "is not a JSON object"},
    };
    for (const Case& k : cases) {
        scenes::UiLayout ui;
        std::string error;
        EXPECT_FALSE(Load(k.json, ui, error)) << k.json;
        EXPECT_NE(error.find("menu.json"), std::string::npos) << error;
        EXPECT_NE(error.find(k.says), std::string::npos) << error;
    }
}

// The designer's edit reaches the game when it starts: content is read at run time.
TEST_F(UiLayoutFile, AChangedCaptionShowsInTheBuiltSceneFromTheFolderRead) {
    // Copied to a subfolder so that the complete content can be loaded from there, with one
    // caption changed and the shipped files untouched.
    fs::copy(scenes::DefaultContentDir(), dir_ / "content", fs::copy_options::recursive);
    const fs::path file = dir_ / "content" / "ui" / "menu.json";
    std::string text;
    {
        // The inner block closes the input before the same file is opened again for writing.
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Key, spacing and value must appear in the file exactly like this. The assertion below
    // catches a changed file before replace is given an invalid position.
    const std::string from = R"("Menu/Garage/PlayButton": {"caption": "Play")";
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, from.size(), R"("Menu/Garage/PlayButton": {"caption": "Drive")");
    std::ofstream(file) << text;

    scenes::Content c;
    std::string error;
    ASSERT_TRUE(scenes::LoadContent(dir_ / "content", c, error)) << error;
    Engine eng;
    scenes::BuildMenuScene(c);
    GameObject* caption = GameObject::FindByPath("Menu/Garage/PlayButton/Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetComponent<Text>()->text, "Drive");
    // Another button with the same word keeps it, which shows that the edit reached only the
    // object its key names.
    EXPECT_EQ(GameObject::FindByPath("Menu/MainMenu/PlayButton/Caption")->GetComponent<Text>()->text, "Play");
}
