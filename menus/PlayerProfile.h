#pragma once
// The first-run profile pages: name, age and gender; a player picture; a country
// flag. Then the profile summary on the menu screens. On later runs it only fills
// the summary and steps aside.
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class PlayerProfile : public engine::Component {
public:
    ENGINE_COMPONENT(PlayerProfile)
    using GO = engine::Ref<engine::GameObject>;
    using TextRef = engine::Ref<engine::Text>;
    using ImageRef = engine::Ref<engine::Image>;

    GO AvatarSelection;  // the root of all pages
    GO playerPanel, PlayerSelection, countryPanel;
    GO MainMenu;
    engine::Ref<engine::InputField> nameField, ageField;
    engine::Ref<engine::Button> playerSave, countrySave;
    std::vector<GO> genderOutline;  // two
    std::vector<GO> outline_p;      // one per player picture
    std::vector<GO> outline_c;      // one per country
    std::vector<std::string> allIcon, allFlag;  // sprites; index = the stored choice
    std::vector<TextRef> mmName, mmAge;
    std::vector<ImageRef> mmIcon;  // at least two; [1] is the picture page's preview
    std::vector<ImageRef> mmFlag;  // at least one; [0] is the country page's preview
    std::vector<TextRef> totalCashText;

    void Start() override;

    void OpenProfile();
    void GenderSelect(int g);
    void NameSave();
    void AgeSave();
    void PlayerSelect(int index);
    void OpenCountry();
    void CountrySelect(int index);

private:
    void PlayerComplete();
    void CountryComplete();
    void ProfileSet();
};
