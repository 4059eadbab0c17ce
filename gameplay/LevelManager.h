#pragma once
// The level selection screen: ten level buttons per weather, opened in order by
// the weather's progress counter.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class LevelManager : public engine::Component {
public:
    ENGINE_COMPONENT(LevelManager)
    using ButtonRef = engine::Ref<engine::Button>;

    std::vector<ButtonRef> dayLevels, autumnLevels, snowLevels, nightLevels;
    std::vector<ButtonRef> dayLevelsPanelShower, autumnLevelsPanelShower, snowLevelsPanelShower, nightLevelsPanelShower;
    std::vector<std::string> modeTexts;
    engine::Ref<engine::Text> ModeTextToShow;
    std::vector<engine::Ref<engine::GameObject>> levelsBasedOnModes;
    engine::Ref<engine::GameObject> unlockAllLevelsPanel;
    engine::Ref<engine::GameObject> UnlockAllLevelsButton;

    void OnEnable() override;   // the screen is shown: refresh
    void OnDisable() override;  // the screen is hidden

    void OnLevelButtonClick(int levelToPlay);
    void OnLevelcomp();
    void UnlockAllModesClickButton();
    void showUnlockAllLevelsPanel();
    void closeUnlockAllLevelsPanel();
    void linkOpener(const std::string& linkToOpen);
};
