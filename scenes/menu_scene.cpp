#include <functional>
#include <string>

#include "gameplay/LevelManager.h"
#include "menus/dontDestryOnLoad.h"
#include "menus/loading.h"
#include "menus/sceneSwitchManager.h"
#include "platform/event.h"
#include "scenes/build.h"
#include "scenes/scenes.h"

namespace scenes {

using namespace engine;

namespace {

constexpr Vector2 kTitleMin{0.1f, 0.8f}, kTitleMax{0.9f, 0.95f};
constexpr Vector2 kForwardMin{0.7f, 0.05f}, kForwardMax{0.95f, 0.15f};
constexpr Vector2 kBackMin{0.05f, 0.05f}, kBackMax{0.3f, 0.15f};

// A menu button: the shared click sound, then what it is for.
Button* MenuButton(const std::string& name, GameObject* parent, const std::string& caption, sceneSwitchManager* sw,
                   std::function<void()> call, const std::string& what, Vector2 anchorMin, Vector2 anchorMax) {
    Button* b = Btn(name, parent, caption, Bind(sw, &sceneSwitchManager::playButtonClickSound),
                    "sceneSwitchManager.playButtonClickSound", anchorMin, anchorMax);
    Wire(b, std::move(call), what);
    return b;
}

// A module: a screen root with its title; only the main menu starts shown.
GameObject* Module(const std::string& name, GameObject* menu, const std::string& title, bool shown) {
    GameObject* m = Screen(name, menu, shown);
    Label("Title", m, title, kTitleMin, kTitleMax);
    return m;
}

// One grid of ten level buttons per weather, each under its lock cover until opened.
void BuildLevelGrids(const Content& content, GameObject* screen, sceneSwitchManager* sw, loading* loader) {
    auto* lm = screen->AddComponent<LevelManager>();
    lm->ModeTextToShow = screen->transform().Find("Title")->gameObject()->GetComponent<Text>();
    std::vector<LevelManager::ButtonRef>* buttons[] = {&lm->dayLevels, &lm->autumnLevels, &lm->snowLevels,
                                                       &lm->nightLevels};
    std::vector<LevelManager::ButtonRef>* covers[] = {&lm->dayLevelsPanelShower, &lm->autumnLevelsPanelShower,
                                                      &lm->snowLevelsPanelShower, &lm->nightLevelsPanelShower};
    for (size_t m = 0; m < content.weathers.size() && m < 4; ++m) {
        lm->modeTexts.push_back(content.weathers[m].name + " Levels");
        GameObject* grid = UiObj(content.weathers[m].name + "Levels", screen, {0.1f, 0.2f}, {0.9f, 0.75f}, false);
        lm->levelsBasedOnModes.push_back(grid);
        for (int k = 0; k < 10; ++k) {
            const int level = static_cast<int>(m) * 10 + k;
            const float x = 0.02f + 0.196f * static_cast<float>(k % 5), y = k < 5 ? 0.55f : 0.05f;
            Button* b = MenuButton("Level" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1), grid,
                                   std::to_string(k + 1), sw, Bind(lm, &LevelManager::OnLevelButtonClick, level),
                                   "LevelManager.OnLevelButtonClick(" + std::to_string(level) + ")", {x, y},
                                   {x + 0.18f, y + 0.4f});
            Wire(b, Bind(loader, &loading::load_screen, kGameplayScene),
                 "loading.load_screen(" + std::to_string(kGameplayScene) + ")");
            b->interactable = false;
            // Tapping a locked level explains how levels open.
            Button* lock = Btn("Lock", b->gameObject(), "", Bind(lm, &LevelManager::showUnlockAllLevelsPanel),
                               "LevelManager.showUnlockAllLevelsPanel", {0, 0}, {1, 1});
            lock->targetGraphic->SetSprite("lock");
            buttons[m]->push_back(b);
            covers[m]->push_back(lock);
        }
    }
    GameObject* unlockAll = Screen("UnlockAllLevelsPanel", screen, false);
    Label("Message", unlockAll, "Finish the levels in order to open the next ones.", {0.1f, 0.4f}, {0.9f, 0.7f});
    MenuButton("CloseButton", unlockAll, "Close", sw, Bind(lm, &LevelManager::closeUnlockAllLevelsPanel),
               "LevelManager.closeUnlockAllLevelsPanel", kForwardMin, kForwardMax);
    lm->unlockAllLevelsPanel = unlockAll;
    lm->UnlockAllLevelsButton = MenuButton("UnlockAllLevelsButton", screen, "Unlock all", sw,
                                           Bind(lm, &LevelManager::showUnlockAllLevelsPanel),
                                           "LevelManager.showUnlockAllLevelsPanel", {0.7f, 0.8f}, {0.95f, 0.9f})
                                    ->gameObject();
}

}  // namespace

void BuildMenuScene(const Content& content) {
    GameObject* menu = Screen("Menu");

    // The modules, in the order of their indexes.
    GameObject* mainMenu = Module("MainMenu", menu, "Main Menu", true);
    GameObject* garage = Module("Garage", menu, "Garage", false);
    GameObject* modeSelection = Module("ModeSelection", menu, "Select Mode", false);
    GameObject* levelSelection = Module("LevelSelection", menu, "Select Level", false);

    auto* sw = Obj("SceneSwitcher", menu)->AddComponent<sceneSwitchManager>();
    sw->allModules = {mainMenu, garage, modeSelection, levelSelection};
    // Content holds no click sound yet; a short named clip stands in for it.
    sw->buttonClickSound = Sound("ButtonClickSound", sw->gameObject(), AudioClip::Create("ButtonClick", 0.15f));

    GameObject* loadingScreen = Screen("LoadingScreen", menu);
    auto* loader = loadingScreen->AddComponent<loading>();
    GameObject* loadingPanel = Screen("LoadingPanel", loadingScreen, false);
    Picture("Background", loadingPanel, "loading_background");
    Label("Caption", loadingPanel, "Loading...", {0.3f, 0.1f}, {0.7f, 0.2f});
    loader->load = loadingPanel;

    AudioSource* music =
        Sound("BackgroundMusic", menu, AudioClip::Create(content.menuMusic.name, content.menuMusic.seconds));
    music->gameObject()->SetTag("Background Music");
    music->playOnAwake = true;  // the switcher makes it loop at the scene's start

    MenuButton("PlayButton", mainMenu, "Play", sw, Bind(sw, &sceneSwitchManager::Playmenu),
               "sceneSwitchManager.Playmenu", kForwardMin, kForwardMax);

    // What the garage's setFromGarageBool does, until the garage screen is built out.
    Button* next = MenuButton("NextButton", garage, "Next", sw,
                              [] {
                                  if (auto* flags = dontDestryOnLoad::instance.get()) flags->comingFromGarage = true;
                              },
                              "dontDestryOnLoad.comingFromGarage = true", kForwardMin, kForwardMax);
    Wire(next, Bind(sw, &sceneSwitchManager::turnOnModule, 2), "sceneSwitchManager.turnOnModule(2)");
    MenuButton("BackButton", garage, "Back", sw, Bind(sw, &sceneSwitchManager::turnOnModule, 0),
               "sceneSwitchManager.turnOnModule(0)", kBackMin, kBackMax);

    MenuButton("CareerButton", modeSelection, "Career", sw, Bind(sw, &sceneSwitchManager::turnOnModule, 3),
               "sceneSwitchManager.turnOnModule(3)", {0.35f, 0.45f}, {0.65f, 0.6f});
    MenuButton("BackButton", modeSelection, "Back", sw, Bind(sw, &sceneSwitchManager::turnOnModuleFromMode, 0),
               "sceneSwitchManager.turnOnModuleFromMode(0)", kBackMin, kBackMax);

    BuildLevelGrids(content, levelSelection, sw, loader);
    MenuButton("BackButton", levelSelection, "Back", sw, Bind(sw, &sceneSwitchManager::turnOnModule, 2),
               "sceneSwitchManager.turnOnModule(2)", kBackMin, kBackMax);
}

}  // namespace scenes
