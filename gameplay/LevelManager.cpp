/*
 * Fills the level selection screen from the saved progress each time it is shown. OnEnable shows
 * the grid of the stored weather and opens buttons in all four; a click then stores the chosen
 * level and asks sceneSwitchManager for the interstitial gate. OnDisable hides the grids again, so
 * the next showing starts with none left over.
 */
#include "gameplay/LevelManager.h"

#include "ads/AdsController.h"
#include "menus/SavedProgress.h"
#include "menus/sceneSwitchManager.h"
#include "platform/device.h"
#include "platform/log.h"
#include "platform/time.h"

using namespace engine;
using namespace SavedProgress;

void LevelManager::OnEnable() {
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->HideBanner_TopLeft();
        ads->ShowBanner_TopAdaptive();
    }
    UnlockAllModesClickButton();
    Time::SetTimeScale(1);
    // The stored mode picks a title and a grid; a damaged store falls back to day.
    int mode = ModeToPlay.Get();
    // The mode indexes both lists below, so it has to fit the shorter one.
    if (mode < 0 || static_cast<size_t>(mode) >= levelsBasedOnModes.size() || static_cast<size_t>(mode) >= modeTexts.size()) {
        Debug::LogWarning("Saved \"" + std::string(ModeToPlay.name()) + "\" is " + std::to_string(mode) + ", out of range; using 0");
        mode = 0;
    }
    SetText(ModeTextToShow, modeTexts[static_cast<size_t>(mode)]);
    Show(levelsBasedOnModes[static_cast<size_t>(mode)], true);
    OnLevelcomp();
    OnLevelcomp();
}

void LevelManager::OnDisable() {
    for (auto& g : levelsBasedOnModes)
        Show(g, false);
}

// Level k opens once k levels of its weather are done: with 3 done, buttons 0 to 3 are open.
// Buttons are only ever opened here, so a locked start has to come from the scene.
void LevelManager::OnLevelcomp() {
    struct Mode {
        std::vector<ButtonRef>* buttons;
        std::vector<ButtonRef>* covers;
    };
    const Mode modes[] = {{&dayLevels, &dayLevelsPanelShower},
                          {&autumnLevels, &autumnLevelsPanelShower},
                          {&snowLevels, &snowLevelsPanelShower},
                          {&nightLevels, &nightLevelsPanelShower}};
    for (int mode = 0; mode < 4; ++mode) {
        const Mode& m = modes[mode];
        const int done = ModeLevelsCompleted(mode).Get();
        for (size_t k = 0; k < m.buttons->size(); ++k) {
            if (done < static_cast<int>(k)) continue;
            if (Button* b = (*m.buttons)[k].get()) b->interactable = true;
            // The cover list may be shorter than the button list; buttons beyond its end simply
            // have no cover to remove.
            if (k < m.covers->size())
                if (Button* cover = (*m.covers)[k].get()) cover->gameObject()->SetActive(false);
        }
    }
}

void LevelManager::UnlockAllModesClickButton() {
    if (ModeLevelsCompleted(2).Get() == 9 && ModeLevelsCompleted(1).Get() == 9 && ModeLevelsCompleted(0).Get() == 9)
        Show(UnlockAllLevelsButton, false);
}

void LevelManager::OnLevelButtonClick(int levelToPlay) {
    // Stored first, so the choice is saved even when no sceneSwitchManager exists.
    LevelToPlay.Set(levelToPlay);
    if (sceneSwitchManager* sw = sceneSwitchManager::instance.get()) sw->ShowInter("Level_Play");
}

void LevelManager::showUnlockAllLevelsPanel() {
    Show(unlockAllLevelsPanel, true);
}
void LevelManager::closeUnlockAllLevelsPanel() {
    Show(unlockAllLevelsPanel, false);
}
void LevelManager::linkOpener(const std::string& linkToOpen) { Application::OpenURL(linkToOpen); }
