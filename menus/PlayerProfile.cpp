/*
 * Leads a new player through the profile pages and paints the result on the menu. Start looks at
 * ProfileDone: once it is set, the menu and its summary appear at once, otherwise the first page
 * opens with a starting balance. Each choice is written to its stored key as it is made, and
 * ProfileSet later reads the keys back, so the pages share their state through the store. Leaving
 * a page calls Gate and hands PlayOutro a callback that swaps the panels.
 */
#include "menus/PlayerProfile.h"

#include "ads/AdsController.h"
#include "menus/MainMenuManager.h"
#include "menus/SavedProgress.h"
#include "menus/sceneSwitchManager.h"
#include "platform/event.h"
#include "platform/log.h"

using namespace engine;
using namespace SavedProgress;

namespace {

// Without a sceneSwitchManager this does nothing, and the page change that called it still goes
// ahead.
void Gate(const char* key) {
    if (sceneSwitchManager* sw = sceneSwitchManager::instance.get()) sw->ShowInter(key);
}

std::string FieldText(const Ref<InputField>& f) { return f ? f->text() : std::string(); }

// The sign is tested before the cast, because -1 as a size_t would be a huge number.
bool InRange(int i, size_t count) { return i >= 0 && static_cast<size_t>(i) < count; }

}  // namespace

void PlayerProfile::Start() {
    if (AdsController* ads = AdsController::Instance.get()) {
        ads->HideAllBanners_Admob();
        ads->ShowBanner_TopAdaptive();
    }
    // PlayerComplete sets this flag, so a player who quits on the picture or country page comes
    // straight to the menu next time.
    if (ProfileDone.Get(0) != 0) {
        Show(MainMenu, true);
        Show(AvatarSelection, false);
        ProfileSet();
        return;
    }
    OpenProfile();
    // Sets the balance rather than adding to it: a second start before the first page is saved
    // gives 500 again, not 1000.
    TotalCash.Set(500);
    for (auto& t : totalCashText) SetText(t, std::to_string(TotalCash.Get()));
}

void PlayerProfile::OpenProfile() {
    Show(AvatarSelection, true);
    Show(playerPanel, true);
    // Without notifying: filling the fields is not the player typing.
    // The name typed on the avatar screen carries over until the player types another.
    if (!ProfileName.Present() && !NameAvatar.Get().empty()) ProfileName.Set(NameAvatar.Get());
    if (InputField* f = nameField.get()) f->SetTextWithoutNotify(ProfileName.Get());
    if (InputField* f = ageField.get()) f->SetTextWithoutNotify(ProfileAge.Get());
    // Get reads 0 while the key is absent, which would mark option 0 as chosen, so presence is
    // tested first.
    if (PlayerGender.Present()) {
        const int g = PlayerGender.Get();
        if (InRange(g, genderOutline.size()) && g <= 1) {
            Show(genderOutline[static_cast<size_t>(g)], true);
            if (genderOutline.size() > 1) Show(genderOutline[static_cast<size_t>(1 - g)], false);
        } else {
            Debug::LogWarning("Saved \"" + std::string(PlayerGender.name()) + "\" is " + std::to_string(g) +
                              ", out of range 0..1; none chosen");
        }
    }
    // Every handler goes, so opening the page again never saves it twice.
    if (Button* b = playerSave.get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Bind(this, &PlayerProfile::PlayerComplete), "PlayerProfile.PlayerComplete");
    }
}

// A refused call writes nothing, so the stored choice and the outlines stay as they were.
void PlayerProfile::GenderSelect(int g) {
    if (g < 0 || g > 1 || genderOutline.size() < 2) return;
    Show(genderOutline[static_cast<size_t>(g)], true);
    // With two options, 1 - g is the other one: 0 gives 1 and 1 gives 0.
    Show(genderOutline[static_cast<size_t>(1 - g)], false);
    PlayerGender.Set(g);
}

void PlayerProfile::NameSave() { ProfileName.Set(FieldText(nameField)); }
void PlayerProfile::AgeSave() { ProfileAge.Set(FieldText(ageField)); }

void PlayerProfile::PlayerSelect(int index) {
    // The index must fit both lists, so an outline without a matching sprite cannot be stored as
    // the choice.
    if (!InRange(index, outline_p.size()) || !InRange(index, allIcon.size())) return;
    for (auto& o : outline_p) Show(o, false);
    Show(outline_p[static_cast<size_t>(index)], true);
    // Only the preview changes here; the other images follow when OpenCountry calls ProfileSet.
    if (mmIcon.size() > 1)
        if (Image* i = mmIcon[1].get()) i->SetSprite(allIcon[static_cast<size_t>(index)]);
    PlayerIcon.Set(index);
}

void PlayerProfile::OpenCountry() {
    ProfileSet();
    if (Button* b = countrySave.get()) {
        // Clearing first keeps one press from running CountryComplete twice after a second visit.
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(Bind(this, &PlayerProfile::CountryComplete), "PlayerProfile.CountryComplete");
    }
    Gate("PlayerSelection_Save");
    // The callback captures copies of the references, not this component.
    GO page = PlayerSelection, next = countryPanel;
    MainMenuManager::PlayOutro(page, [page, next] {
        Show(next, true);
        Show(page, false);
    });
}

void PlayerProfile::CountrySelect(int index) {
    if (!InRange(index, outline_c.size()) || !InRange(index, allFlag.size())) return;
    for (auto& o : outline_c) Show(o, false);
    Show(outline_c[static_cast<size_t>(index)], true);
    if (!mmFlag.empty())
        if (Image* i = mmFlag[0].get()) i->SetSprite(allFlag[static_cast<size_t>(index)]);
    Country.Set(index);
}

void PlayerProfile::PlayerComplete() {
    Gate("PlayerProfile_Save");
    GO page = playerPanel, next = PlayerSelection;
    MainMenuManager::PlayOutro(page, [page, next] {
        Show(page, false);
        Show(next, true);
    });
    // Written outside the callback, so saving does not depend on the outro finishing.
    ProfileDone.Set(1);
    ProfileSet();
}

void PlayerProfile::CountryComplete() {
    ProfileSet();
    Gate("CountrySelection_Save");
    GO page = countryPanel, root = AvatarSelection, mainMenu = MainMenu;
    MainMenuManager::PlayOutro(page, [page, root, mainMenu] {
        Show(page, false);
        // Hiding the root takes every profile page off the screen with it.
        Show(root, false);
        Show(mainMenu, true);
    });
}

void PlayerProfile::ProfileSet() {
    // The field's text stands in only while the key is absent. It is a temporary passed as a view,
    // which lives until the end of this statement, and Get returns a string of its own.
    const std::string age = ProfileAge.Get(FieldText(ageField)) + " Years";
    const std::string playerName = ProfileName.Get(FieldText(nameField));
    // A stored choice out of range (a damaged store) reads as 0.
    const int icon = allIcon.empty() ? 0 : IndexInto(PlayerIcon, allIcon.size());
    const int flag = allFlag.empty() ? 0 : IndexInto(Country, allFlag.size());
    for (auto& t : mmAge) SetText(t, age);
    for (auto& t : mmName) SetText(t, playerName);
    // With no sprites the images keep what they show, and index 0 is never used on an empty list.
    if (!allIcon.empty())
        for (auto& i : mmIcon)
            if (Image* x = i.get()) x->SetSprite(allIcon[static_cast<size_t>(icon)]);
    if (!allFlag.empty())
        for (auto& i : mmFlag)
            if (Image* x = i.get()) x->SetSprite(allFlag[static_cast<size_t>(flag)]);
}
