#include "gameplay/LevelManager.h"

#include "ads/AdsController.h"
#include "menus/sceneSwitchManager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/time.h"

using namespace engine;

void LevelManager::OnEnable() {
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->HideBanner_TopLeft();
        ads->ShowBanner_TopAdaptive();
    }
    UnlockAllModesClickButton();
    Time::SetTimeScale(1);
    // The stored mode picks a title and a grid; a damaged store falls back to day.
    int mode = PlayerPrefs::GetInt("ModeToPlay");
    if (mode < 0 || static_cast<size_t>(mode) >= levelsBasedOnModes.size() || static_cast<size_t>(mode) >= modeTexts.size()) {
        Debug::LogWarning("Saved \"ModeToPlay\" is " + std::to_string(mode) + ", out of range; using 0");
        mode = 0;
    }
    if (Text* t = ModeTextToShow.get()) t->text = modeTexts[static_cast<size_t>(mode)];
    if (GameObject* grid = levelsBasedOnModes[static_cast<size_t>(mode)].get()) grid->SetActive(true);
    OnLevelcomp();
    OnLevelcomp();
}

void LevelManager::OnDisable() {
    for (auto& g : levelsBasedOnModes)
        if (GameObject* o = g.get()) o->SetActive(false);
}

void LevelManager::OnLevelcomp() {
    struct Mode {
        const char* counter;
        std::vector<ButtonRef>* buttons;
        std::vector<ButtonRef>* covers;
    };
    const Mode modes[] = {{"DayLevelsCompleted", &dayLevels, &dayLevelsPanelShower},
                          {"AutumnLevelsCompleted", &autumnLevels, &autumnLevelsPanelShower},
                          {"SnowLevelsCompleted", &snowLevels, &snowLevelsPanelShower},
                          {"NightLevelsCompleted", &nightLevels, &nightLevelsPanelShower}};
    for (const Mode& m : modes) {
        const int done = PlayerPrefs::GetInt(m.counter);
        for (size_t k = 0; k < m.buttons->size(); ++k) {
            if (done < static_cast<int>(k)) continue;
            if (Button* b = (*m.buttons)[k].get()) b->interactable = true;
            if (k < m.covers->size())
                if (Button* cover = (*m.covers)[k].get()) cover->gameObject()->SetActive(false);
        }
    }
}

void LevelManager::UnlockAllModesClickButton() {
    if (PlayerPrefs::GetInt("SnowLevelsCompleted") == 9 && PlayerPrefs::GetInt("AutumnLevelsCompleted") == 9 &&
        PlayerPrefs::GetInt("DayLevelsCompleted") == 9)
        if (GameObject* b = UnlockAllLevelsButton.get()) b->SetActive(false);
}

void LevelManager::OnLevelButtonClick(int levelToPlay) {
    PlayerPrefs::SetInt("LevelToPlay", levelToPlay);
    if (sceneSwitchManager* sw = sceneSwitchManager::instance.get()) sw->ShowInter("Level_Play");
}

void LevelManager::showUnlockAllLevelsPanel() {
    if (GameObject* p = unlockAllLevelsPanel.get()) p->SetActive(true);
}
void LevelManager::closeUnlockAllLevelsPanel() {
    if (GameObject* p = unlockAllLevelsPanel.get()) p->SetActive(false);
}
void LevelManager::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
