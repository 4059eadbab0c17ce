#include <functional>
#include <string>

#include "gameplay/LevelManager.h"
#include "menus/Avatarselection.h"
#include "menus/BusSelection.h"
#include "menus/MainMenuManager.h"
#include "menus/ModeSelection.h"
#include "menus/PlayerProfile.h"
#include "menus/Setting.h"
#include "menus/loading.h"
#include "menus/sceneSwitchManager.h"
#include "platform/event.h"
#include "platform/orbit_camera.h"
#include "menus/SavedProgress.h"
#include "platform/render.h"
#include "platform/ui_anim.h"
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

// A module: a screen root with its title.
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


// A panel over its screen, hidden until something opens it.
GameObject* Panel(const std::string& name, GameObject* parent, bool shown = false) {
    GameObject* p = UiObj(name, parent, {0.1f, 0.1f}, {0.9f, 0.9f}, shown);
    p->AddComponent<Image>()->SetSprite("panel");
    return p;
}

std::string Call(const std::string& op, const std::string& arg) { return op + "(" + arg + ")"; }

// Shows or hides an object: scene wiring for a button that opens or closes a panel.
std::function<void()> SetShown(GameObject* g, bool on) {
    Ref<GameObject> ref(g);
    return [ref, on] {
        if (GameObject* o = ref.get()) o->SetActive(on);
    };
}
std::string ShownLabel(GameObject* g, bool on) { return g->Path() + (on ? " shown" : " hidden"); }

std::function<void()> Gate(sceneSwitchManager* sw, const std::string& key) {
    return Bind(sw, &sceneSwitchManager::ShowInter, key);
}
std::string GateLabel(const std::string& key) { return "sceneSwitchManager.ShowInter(" + key + ")"; }

// A radio button with its two markers; returns them through `selected` / `unselected`.
Button* Radio(const std::string& name, GameObject* parent, std::function<void()> call, const std::string& what,
              Vector2 a, Vector2 b, Ref<GameObject>& selected, Ref<GameObject>& unselected, bool on,
              sceneSwitchManager* sw) {
    Button* btn = MenuButton(name, parent, name, sw, std::move(call), what, a, b);
    selected = Picture("Selected", btn->gameObject(), "radio_on", {0, 0}, {0.2f, 1}, on)->gameObject();
    unselected = Picture("Unselected", btn->gameObject(), "radio_off", {0, 0}, {0.2f, 1}, !on)->gameObject();
    return btn;
}

// The four control markers every controls panel has, in the same places.
struct ControlMarkers {
    Ref<GameObject> *selectedSteering, *unSelectedSteering, *selectedArrows, *UnselectedArrows;
    Ref<GameObject> *selectedLeft, *unselectedLeft, *selectedRight, *unselectedRight;
};
template <class T>
void ControlRadios(GameObject* parent, T* screen, const std::string& type, const ControlMarkers& m,
                   sceneSwitchManager* sw) {
    Radio("SteeringWheel", parent, Bind(screen, &T::onSteeringModeClick), type + ".onSteeringModeClick", {0.05f, 0.5f},
          {0.45f, 0.6f}, *m.selectedSteering, *m.unSelectedSteering, true, sw);
    Radio("Arrows", parent, Bind(screen, &T::onArrowsModeClick), type + ".onArrowsModeClick", {0.55f, 0.5f},
          {0.95f, 0.6f}, *m.selectedArrows, *m.UnselectedArrows, false, sw);
    Radio("LeftDrive", parent, Bind(screen, &T::onLeftDriveRadioClick), type + ".onLeftDriveRadioClick",
          {0.05f, 0.35f}, {0.45f, 0.45f}, *m.selectedLeft, *m.unselectedLeft, true, sw);
    Radio("RightDrive", parent, Bind(screen, &T::onRightDriveRadioClick), type + ".onRightDriveRadioClick",
          {0.55f, 0.35f}, {0.95f, 0.45f}, *m.selectedRight, *m.unselectedRight, false, sw);
}

// One social gift button: the gift, then its page (or the share sheet).
struct Social {
    const char* name;
    const GiftTexts* texts;
    std::string page;  // empty: the share sheet
};

std::vector<Social> Socials(const MenusData& m) {
    return {{"FacebookButton", &m.facebook, m.facebookPage},
            {"TwitterButton", &m.twitter, m.twitterPage},
            {"ShareButton", &m.share, ""},
            {"YoutubeButton", &m.youtube, m.youtubePage}};
}

// The gift operations of a screen, in the order of Socials().
template <class T>
std::vector<std::pair<void (T::*)(), const char*>> GiftOps() {
    return {{&T::facebookLikeButton, "facebookLikeButton"},
            {&T::twitterFollowButton, "twitterFollowButton"},
            {&T::shareButton, "shareButton"},
            {&T::youtubeSubscribeButton, "youtubeSubscribeButton"}};
}

// The social buttons of a free-coins panel. With `texts`, each button carries its
// three gift texts (advert, reward, taken), handed back in that order.
template <class T>
void SocialButtons(GameObject* panel, T* screen, const std::string& type, const MenusData& m, sceneSwitchManager* sw,
                   std::vector<Ref<GameObject>*> texts) {
    const auto socials = Socials(m);
    const auto ops = GiftOps<T>();
    for (size_t i = 0; i < socials.size(); ++i) {
        const float y = 0.65f - 0.13f * static_cast<float>(i);
        Button* b = MenuButton(socials[i].name, panel, "", sw, Bind(screen, ops[i].first), type + "." + ops[i].second,
                               {0.2f, y}, {0.8f, y + 0.11f});
        if (socials[i].page.empty())
            Wire(b, Bind(screen, &T::shareGameButton), type + ".shareGameButton");
        else
            Wire(b, Bind(screen, &T::linkOpener, socials[i].page), Call(type + ".linkOpener", socials[i].page));
        GameObject* g = b->gameObject();
        Text* advert = Label("Advert", g, socials[i].texts->advert, {0, 0.5f}, {1, 1});
        Text* reward = Label("Reward", g, socials[i].texts->reward, {0, 0}, {1, 0.5f});
        Text* taken = Label("Taken", g, socials[i].texts->taken, {0, 0}, {1, 1});
        taken->gameObject()->SetActive(false);
        if (texts.size() >= 3 * (i + 1)) {
            *texts[3 * i] = advert->gameObject();
            *texts[3 * i + 1] = reward->gameObject();
            *texts[3 * i + 2] = taken->gameObject();
        }
    }
}

void BuildMainMenu(const Content& c, GameObject* screen, sceneSwitchManager* sw, const AudioClipPtr& menuMusic) {
    auto* mm = screen->AddComponent<MainMenuManager>();
    const std::string T = "MainMenuManager";
    mm->InMainScene = true;
    mm->MainAudio = menuMusic;
    mm->rateUsLink = c.links.storePage;
    mm->moreAppsLink = c.menus.moreApps;
    mm->privacyPolicyLink = c.links.privacyPolicy;
    mm->supportMail = c.links.supportMail;
    mm->storePageLink = c.links.storePage;
    mm->totalCashText = Label("Coins", screen, "0", {0.75f, 0.9f}, {0.95f, 0.98f});

    // The chosen avatar stands on a small stage with the camera circling it.
    GameObject* stage = Obj("AvatarStage", screen);
    GameObject* avatars = Obj("Avatars", stage);
    for (size_t i = 0; i < c.menus.avatars.size(); ++i) {
        GameObject* a = Obj("Avatar" + std::to_string(i + 1), avatars, i == 0);
        Label("Name", a, c.menus.avatars[i], {0.4f, 0.2f}, {0.6f, 0.25f});
        mm->Avatars.push_back(a);
    }
    GameObject* cam = Obj("Camera", stage);
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    auto* orbit = cam->AddComponent<OrbitCamera>();
    orbit->target = avatars;
    mm->orbitCamera = orbit;

    // The profile card; the profile pages fill it.
    GameObject* card = UiObj("ProfileCard", screen, {0.02f, 0.82f}, {0.4f, 0.98f});
    Picture("Icon", card, "", {0, 0}, {0.3f, 1});
    Label("Name", card, "", {0.32f, 0.5f}, {0.8f, 1});
    Label("Age", card, "", {0.32f, 0}, {0.8f, 0.5f});
    Picture("Flag", card, "", {0.82f, 0.3f}, {1, 0.7f});

    MenuButton("PlayButton", screen, "Play", sw, Bind(sw, &sceneSwitchManager::Playmenu), "sceneSwitchManager.Playmenu",
               kForwardMin, kForwardMax);

    // Settings.
    GameObject* settings = Panel("SettingsPanel", screen);
    settings->AddComponent<UIAnimation>();  // its closing animation
    mm->settingsPanel = settings;
    MenuButton("SettingsButton", screen, "Settings", sw, Bind(mm, &MainMenuManager::onSettingsPanelClick),
               T + ".onSettingsPanelClick", {0.05f, 0.65f}, {0.2f, 0.73f});
    auto slider = [&](const std::string& name, float y, float value) {
        Label(name + "Label", settings, name, {0.05f, y}, {0.3f, y + 0.08f});
        auto* s = UiObj(name, settings, {0.35f, y}, {0.95f, y + 0.08f})->AddComponent<Slider>();
        s->SetValueWithoutNotify(value);
        return s;
    };
    Slider* volume = slider("VolumeSlider", 0.8f, 1);
    Ref<MainMenuManager> mmRef(mm);
    volume->onValueChanged.AddListener(
        [mmRef](float v) {
            if (MainMenuManager* m = mmRef.get()) m->Sound(v);
        },
        T + ".Sound");
    mm->volumeSlider = volume;
    // The game has one master volume; the effects slider only shows its own position.
    mm->fxSlider = slider("FxSlider", 0.7f, 1);
    ControlRadios(settings, mm, T,
                  {&mm->selectedSteering, &mm->unSelectedSteering, &mm->selectedArrows, &mm->UnselectedArrows,
                   &mm->selectedLeftDrivePanel, &mm->unselectedLeftDrivePanel, &mm->selectedRightDrivePanel,
                   &mm->unselectedRightDrivePanel},
                  sw);
    mm->soundButtonOn = MenuButton("SoundOnButton", settings, "Sound: off", sw,
                                   Bind(mm, &MainMenuManager::onSoundOnButtonClick), T + ".onSoundOnButtonClick",
                                   {0.35f, 0.2f}, {0.65f, 0.3f})
                            ->gameObject();
    mm->soundButtonOn->SetActive(false);
    mm->soundButtonOff = MenuButton("SoundOffButton", settings, "Sound: on", sw,
                                    Bind(mm, &MainMenuManager::onSoundOffButtonClick), T + ".onSoundOffButtonClick",
                                    {0.35f, 0.2f}, {0.65f, 0.3f})
                             ->gameObject();
    Button* settingsBack = MenuButton("BackButton", settings, "Back", sw, Gate(sw, "Setting_Save"),
                                      GateLabel("Setting_Save"), kBackMin, kBackMax);
    Wire(settingsBack, Bind(mm, &MainMenuManager::backFromSettingsPanel), T + ".backFromSettingsPanel");

    // Free coins with the one-time gifts.
    GameObject* coins = Panel("CoinsPanel", screen);
    mm->coinsPanel = coins;
    MenuButton("FreeCoinsButton", screen, "Free coins", sw, Bind(mm, &MainMenuManager::onCoinsPanelClick),
               T + ".onCoinsPanelClick", {0.05f, 0.55f}, {0.2f, 0.63f});
    mm->totalCashText1 = Label("Coins", coins, "0", {0.7f, 0.85f}, {0.95f, 0.95f});
    SocialButtons(coins, mm, T, c.menus, sw,
                  {&mm->facebooktext1, &mm->facebooktext2, &mm->facebooktext3, &mm->twittertext1, &mm->twittertext2,
                   &mm->twittertext3, &mm->sharetext1, &mm->sharetext2, &mm->sharetext3, &mm->youtubetext1,
                   &mm->youtubetext2, &mm->youtubetext3});
    coins->AddComponent<ShownHook>()->shown.AddListener(Bind(mm, &MainMenuManager::checkIfOfferAvailedOrNot),
                                                        T + ".checkIfOfferAvailedOrNot");
    MenuButton("BackButton", coins, "Back", sw, Bind(mm, &MainMenuManager::backFromCoinsPanel),
               T + ".backFromCoinsPanel", kBackMin, kBackMax);

    GameObject* offers = Panel("OffersPanel", screen);
    mm->offersPanel = offers;
    MenuButton("OffersButton", screen, "Offers", sw, Bind(mm, &MainMenuManager::onOffersPanelClick),
               T + ".onOffersPanelClick", {0.05f, 0.45f}, {0.2f, 0.53f});
    Label("Message", offers, c.menus.offersText, {0.1f, 0.4f}, {0.9f, 0.7f});
    mm->totalCashText2 = Label("Coins", offers, "0", {0.7f, 0.85f}, {0.95f, 0.95f});
    MenuButton("BackButton", offers, "Back", sw, Bind(mm, &MainMenuManager::backFromOffersPanel),
               T + ".backFromOffersPanel", kBackMin, kBackMax);

    GameObject* about = Panel("AboutUsPanel", screen);
    mm->aboutUsPanel = about;
    MenuButton("AboutButton", screen, "About", sw, Bind(mm, &MainMenuManager::onAboutUsClick), T + ".onAboutUsClick",
               {0.05f, 0.35f}, {0.2f, 0.43f});
    Label("Message", about, c.menus.aboutText, {0.1f, 0.3f}, {0.9f, 0.8f});
    MenuButton("BackButton", about, "Back", sw, Bind(mm, &MainMenuManager::onAboutUsBackClick),
               T + ".onAboutUsBackClick", kBackMin, kBackMax);

    // Links out.
    MenuButton("RateUsButton", screen, "Rate us", sw, Bind(mm, &MainMenuManager::onRateUsButtonClick),
               T + ".onRateUsButtonClick", {0.8f, 0.65f}, {0.95f, 0.73f});
    MenuButton("MoreGamesButton", screen, "More games", sw, Bind(mm, &MainMenuManager::onMoreAppsButtonClick),
               T + ".onMoreAppsButtonClick", {0.8f, 0.55f}, {0.95f, 0.63f});
    MenuButton("PrivacyPolicyButton", screen, "Privacy", sw, Bind(mm, &MainMenuManager::onPrivacyPolicyButtonClick),
               T + ".onPrivacyPolicyButtonClick", {0.8f, 0.45f}, {0.95f, 0.53f});
    MenuButton("ShareButton", screen, "Share", sw, Bind(mm, &MainMenuManager::shareGameButton), T + ".shareGameButton",
               {0.8f, 0.35f}, {0.95f, 0.43f});
    MenuButton("ContactButton", screen, "Contact us", sw, Bind(mm, &MainMenuManager::SendEmail, c.menus.mailSubject),
               Call(T + ".SendEmail", c.menus.mailSubject), {0.8f, 0.25f}, {0.95f, 0.33f});

    // Leaving the game.
    GameObject* exit = Panel("ExitConfirmationPanel", screen);
    exit->AddComponent<UIAnimation>();  // its closing animation
    mm->exitConfirmationPanel = exit;
    MenuButton("ExitButton", screen, "Exit", sw, Bind(mm, &MainMenuManager::OnExitButtonClick),
               T + ".OnExitButtonClick", {0.05f, 0.25f}, {0.2f, 0.33f});
    Label("Message", exit, "Do you want to leave the game?", {0.1f, 0.5f}, {0.9f, 0.8f});
    MenuButton("YesButton", exit, "Yes", sw, Bind(mm, &MainMenuManager::onYesButtonClick), T + ".onYesButtonClick",
               {0.15f, 0.15f}, {0.45f, 0.3f});
    MenuButton("NoButton", exit, "No", sw, Bind(mm, &MainMenuManager::onNoButtonClick), T + ".onNoButtonClick",
               {0.55f, 0.15f}, {0.85f, 0.3f});
}

// A garage button plays the garage's own click sound first.
Button* GarageButton(const std::string& name, GameObject* parent, const std::string& caption, BusSelection* bs,
                     std::function<void()> call, const std::string& what, Vector2 a, Vector2 b, bool shown = true) {
    Button* btn = Btn(name, parent, caption, Bind(bs, &BusSelection::playButtonSound), "BusSelection.playButtonSound", a,
                      b, shown);
    Wire(btn, std::move(call), what);
    return btn;
}

void BuildGarage(const Content& c, GameObject* screen, sceneSwitchManager* sw) {
    auto* bs = screen->AddComponent<BusSelection>();
    const std::string T = "BusSelection";
    bs->buttonClickSound = sw->buttonClickSound;
    bs->storePageLink = c.links.storePage;
    bs->totalCash = Label("Coins", screen, "0", {0.75f, 0.9f}, {0.95f, 0.98f});

    GameObject* showroom = Obj("Showroom", screen);
    GameObject* markers = Obj("Markers", showroom);
    for (size_t i = 0; i < c.buses.size(); ++i) {
        const BusData& d = c.buses[i];
        const std::string n = std::to_string(i);
        GameObject* marker = Obj("Marker" + n, markers);
        marker->transform().SetPosition({0, 0, 0});
        bs->busesResetPositions.push_back(marker);
        GameObject* bus = Obj("Bus" + n, showroom, i == 0);
        Label("Name", bus, d.name, {0.3f, 0.75f}, {0.7f, 0.8f});
        bs->buses.push_back(bus);
        bs->accelerationSliderValue.push_back(d.acceleration);
        bs->handlingSliderValue.push_back(d.handling);
        bs->brakeSliderValue.push_back(d.braking);
        bs->PowerSliderValue.push_back(d.power);
        bs->busPrices.push_back(d.price == 0 ? c.menus.freeLabel : std::to_string(d.price) + c.menus.priceSuffix);
    }

    GameObject* stats = UiObj("Stats", screen, {0.05f, 0.3f}, {0.35f, 0.7f});
    auto stat = [&](const std::string& name, float y) {
        Label(name + "Label", stats, name, {0, y}, {0.4f, y + 0.2f});
        return UiObj(name + "Slider", stats, {0.45f, y}, {1, y + 0.2f})->AddComponent<Slider>();
    };
    bs->accelerationSlider = stat("Acceleration", 0.75f);
    bs->handlingSlider = stat("Handling", 0.5f);
    bs->brakeSlider = stat("Brake", 0.25f);
    bs->PowerSlider = stat("Power", 0.0f);

    // A locked bus: its price (which also buys it), a buy button and an advert unlock.
    Button* price = GarageButton("PriceImage", screen, "", bs, Bind(bs, &BusSelection::onBuyButtonClick),
                                 T + ".onBuyButtonClick", {0.4f, 0.2f}, {0.6f, 0.28f}, false);
    price->interactable = false;  // the garage makes it pressable at its start
    bs->busPriceImage = price->gameObject();
    bs->busPriceText = Label("PriceText", price->gameObject(), "", {0, 0}, {1, 1});
    GameObject* buyButtons = UiObj("BuyButtons", screen, {0.4f, 0.05f}, {0.6f, 0.15f});
    for (size_t i = 0; i < c.buses.size(); ++i)
        bs->buyBusButtons.push_back(GarageButton("BuyButton" + std::to_string(i), buyButtons, "Buy", bs,
                                                 Bind(bs, &BusSelection::onBuyButtonClick), T + ".onBuyButtonClick",
                                                 {0, 0}, {1, 1}, false)
                                        ->gameObject());
    bs->UnlockTrucksBtn = GarageButton("WatchAdUnlockButton", screen, "Unlock: watch an advert", bs,
                                       Bind(bs, &BusSelection::onUnlockButtonClick), T + ".onUnlockButtonClick",
                                       {0.62f, 0.05f}, {0.8f, 0.15f}, false)
                              ->gameObject();

    // Play: this bus, on to the mode screen, whose back step returns here.
    Button* play = GarageButton("PlayButton", screen, "Play", bs, Bind(bs, &BusSelection::onPlayButtonClick),
                                T + ".onPlayButtonClick", kForwardMin, kForwardMax);
    Wire(play, Bind(bs, &BusSelection::setFromGarageBool), T + ".setFromGarageBool");
    Wire(play, Gate(sw, "Garage_Select"), GateLabel("Garage_Select"));
    Wire(play, Bind(sw, &sceneSwitchManager::turnOnModule, 2), "sceneSwitchManager.turnOnModule(2)");
    bs->playButton = play->gameObject();

    bs->leftArrowButton = GarageButton("LeftArrowButton", screen, "<", bs, Bind(bs, &BusSelection::onPreviousButtonClick),
                                       T + ".onPreviousButtonClick", {0.02f, 0.45f}, {0.1f, 0.55f});
    bs->rightArrowButton = GarageButton("RightArrowButton", screen, ">", bs, Bind(bs, &BusSelection::onNextButtonClick),
                                        T + ".onNextButtonClick", {0.9f, 0.45f}, {0.98f, 0.55f});
    Button* back = GarageButton("BackButton", screen, "Back", bs, Bind(bs, &BusSelection::BackButton),
                                T + ".BackButton", kBackMin, kBackMax);
    Wire(back, Gate(sw, "Garage_Back"), GateLabel("Garage_Back"));
    Wire(back, Bind(sw, &sceneSwitchManager::turnOnModule, 0), "sceneSwitchManager.turnOnModule(0)");

    // Purchase results.
    GameObject* success = Panel("SuccessfulPurchasePanel", screen);
    bs->successfulPurchasePanel = success;
    Label("Message", success, "The bus is yours!", {0.1f, 0.5f}, {0.9f, 0.8f});
    Button* ok = GarageButton("OkButton", success, "OK", bs, Bind(bs, &BusSelection::onSuccessfulPanelOkButtonClick),
                              T + ".onSuccessfulPanelOkButtonClick", {0.35f, 0.15f}, {0.65f, 0.3f});
    Wire(ok, Bind(bs, &BusSelection::UnlockAllVehicelsButtonClick), T + ".UnlockAllVehicelsButtonClick");

    GameObject* freeCoins = Panel("FreeCoinsPanel", screen);
    bs->freeCoinsPanel = freeCoins;

    GameObject* failure = Panel("UnSuccessfulPurchasePanel", screen);
    bs->UnSuccessfulPurchasePanel = failure;
    Label("Message", failure, "Not enough coins.", {0.1f, 0.5f}, {0.9f, 0.8f});
    Button* failOk = GarageButton("OkButton", failure, "OK", bs, Gate(sw, "Garage_NoCoin"), GateLabel("Garage_NoCoin"),
                                  {0.15f, 0.15f}, {0.45f, 0.3f});
    Wire(failOk, Bind(bs, &BusSelection::onUnSuccessfulPanelOkButtonClick), T + ".onUnSuccessfulPanelOkButtonClick");
    GarageButton("FreeCoinsButton", failure, "Free coins", bs, Bind(bs, &BusSelection::onFreeCoinsPanelClick),
                 T + ".onFreeCoinsPanelClick", {0.55f, 0.15f}, {0.85f, 0.3f});

    // Unlock-all offer: a hint pointing at it, and its panel. The button goes once
    // every bus is unlocked, which is checked each time the garage opens.
    GameObject* offerPanel = Panel("UnlockAllCarsPanel", screen);
    bs->unlockAllCarsBackPanel = offerPanel;
    Button* unlockAll = GarageButton("UnlockAllVehiclesButton", screen, "Unlock all", bs, SetShown(offerPanel, true),
                                     ShownLabel(offerPanel, true), {0.75f, 0.8f}, {0.95f, 0.88f});
    bs->UnlockAllVehicelsButton = unlockAll->gameObject();
    Label("Message", offerPanel, "Each bus opens for its price in coins, or for one advert.", {0.1f, 0.5f},
          {0.9f, 0.8f});
    Button* toCoins = GarageButton("FreeCoinsButton", offerPanel, "Free coins", bs,
                                   Bind(bs, &BusSelection::onExitPanelBackButtonClick),
                                   T + ".onExitPanelBackButtonClick", {0.55f, 0.15f}, {0.85f, 0.3f});
    Wire(toCoins, Bind(bs, &BusSelection::onFreeCoinsPanelClick), T + ".onFreeCoinsPanelClick");
    GarageButton("BackButton", offerPanel, "Back", bs, Bind(bs, &BusSelection::onExitPanelBackButtonClick),
                 T + ".onExitPanelBackButtonClick", {0.15f, 0.15f}, {0.45f, 0.3f});
    GameObject* hint = UiObj("UnlockAllCarsArrowsPanel", screen, {0.6f, 0.7f}, {0.95f, 0.8f});
    bs->unlockAllCarsArrowsPanel = hint;
    Label("Message", hint, "Unlock every bus here", {0, 0}, {0.8f, 1});
    GarageButton("CloseButton", hint, "x", bs, Bind(bs, &BusSelection::purchaseAllCarArrowsPanelBackButtonClick),
                 T + ".purchaseAllCarArrowsPanelBackButtonClick", {0.82f, 0}, {1, 1});
    screen->AddComponent<ShownHook>()->shown.AddListener(Bind(bs, &BusSelection::UnlockAllVehicelsButtonClick),
                                                         T + ".UnlockAllVehicelsButtonClick");

    // Free coins: the gifts and coins for an advert.
    GarageButton("FreeCoinsButton", screen, "Free coins", bs, Bind(bs, &BusSelection::onFreeCoinsPanelClick),
                 T + ".onFreeCoinsPanelClick", {0.05f, 0.8f}, {0.2f, 0.88f});
    bs->totalCash1 = Label("Coins", freeCoins, "0", {0.7f, 0.85f}, {0.95f, 0.95f});
    SocialButtons(freeCoins, bs, T, c.menus, sw,
                  {&bs->facebooktext1, &bs->facebooktext2, &bs->facebooktext3, &bs->twittertext1, &bs->twittertext2,
                   &bs->twittertext3, &bs->sharetext1, &bs->sharetext2, &bs->sharetext3, &bs->youtubetext1,
                   &bs->youtubetext2, &bs->youtubetext3});
    // The texts follow the gifts: when the panel opens and after each press.
    for (const char* name : {"FacebookButton", "TwitterButton", "ShareButton", "YoutubeButton"})
        Wire(freeCoins->transform().Find(name)->gameObject()->GetComponent<Button>(),
             Bind(bs, &BusSelection::checkIfOfferAvailedOrNot), T + ".checkIfOfferAvailedOrNot");
    freeCoins->AddComponent<ShownHook>()->shown.AddListener(Bind(bs, &BusSelection::checkIfOfferAvailedOrNot),
                                                            T + ".checkIfOfferAvailedOrNot");
    const int advertCoins = c.menus.coinsForAdvert;
    std::string plusCoins(1, '+');
    plusCoins += std::to_string(advertCoins) + " coins";
    GarageButton("WatchAdCoinsButton", freeCoins, plusCoins + ": watch an advert", bs,
                 Bind(bs, &BusSelection::WatchAdCoin, advertCoins), Call(T + ".WatchAdCoin", std::to_string(advertCoins)),
                 {0.2f, 0.08f}, {0.8f, 0.18f});
    GarageButton("BackButton", freeCoins, "Back", bs, Bind(bs, &BusSelection::onFreeCoinsPanelBackClick),
                 T + ".onFreeCoinsPanelBackClick", {0.02f, 0.02f}, {0.18f, 0.1f});

    GameObject* offers = Panel("OffersPanel", screen);
    bs->offersPanel = offers;
    GarageButton("OffersButton", screen, "Offers", bs, Bind(bs, &BusSelection::onOffersPanelClick),
                 T + ".onOffersPanelClick", {0.05f, 0.7f}, {0.2f, 0.78f});
    Label("Message", offers, c.menus.offersText, {0.1f, 0.55f}, {0.9f, 0.8f});
    Button* offerAd = GarageButton("WatchAdCoinsButton", offers, plusCoins, bs,
                                   Bind(bs, &BusSelection::userClickedOnAButtonInOfferPanel),
                                   T + ".userClickedOnAButtonInOfferPanel", {0.15f, 0.3f}, {0.45f, 0.45f});
    Wire(offerAd, Bind(bs, &BusSelection::WatchAdCoin, advertCoins), Call(T + ".WatchAdCoin", std::to_string(advertCoins)));
    Button* offerCoins = GarageButton("FreeCoinsButton", offers, "Free coins", bs,
                                      Bind(bs, &BusSelection::userClickedOnAButtonInOfferPanel),
                                      T + ".userClickedOnAButtonInOfferPanel", {0.55f, 0.3f}, {0.85f, 0.45f});
    Wire(offerCoins, Bind(bs, &BusSelection::onOffersPanelBackClick), T + ".onOffersPanelBackClick");
    Wire(offerCoins, Bind(bs, &BusSelection::onFreeCoinsPanelClick), T + ".onFreeCoinsPanelClick");
    GarageButton("BackButton", offers, "Back", bs, Bind(bs, &BusSelection::onOffersPanelBackClick),
                 T + ".onOffersPanelBackClick", kBackMin, kBackMax);

    GarageButton("ShareButton", screen, "Share", bs, Bind(bs, &BusSelection::shareGameButton), T + ".shareGameButton",
                 {0.8f, 0.6f}, {0.95f, 0.68f});
    GarageButton("RateUsButton", screen, "Rate us", bs, Bind(bs, &BusSelection::linkOpener, c.links.storePage),
                 Call(T + ".linkOpener", c.links.storePage), {0.8f, 0.5f}, {0.95f, 0.58f});

    // The controls panel: wheel or arrows, left or right drive, for the next level.
    GameObject* controls = Panel("ControlsPanel", screen);
    auto* setting = controls->AddComponent<Setting>();
    ControlRadios(controls, setting, "Setting",
                  {&setting->selectedSteering, &setting->unSelectedSteering, &setting->selectedArrows,
                   &setting->UnselectedArrows, &setting->selectedLeftDrivePanel, &setting->unselectedLeftDrivePanel,
                   &setting->selectedRightDrivePanel, &setting->unselectedRightDrivePanel},
                  sw);
    GarageButton("BackButton", controls, "Back", bs, SetShown(controls, false), ShownLabel(controls, false), kBackMin,
                 kBackMax);
    GarageButton("ControlsButton", screen, "Controls", bs, SetShown(controls, true), ShownLabel(controls, true),
                 {0.05f, 0.6f}, {0.2f, 0.68f});
}

void BuildModeSelection(const Content& c, GameObject* screen, sceneSwitchManager* sw) {
    auto* ms = screen->AddComponent<ModeSelection>();
    const std::string T = "ModeSelection";
    ms->storePageLink = c.links.storePage;
    ms->totalCoinsText = Label("Coins", screen, "0", {0.75f, 0.9f}, {0.95f, 0.98f});

    GameObject* modes = UiObj("ModePanel", screen, {0, 0}, {1, 0.8f});
    ms->ModePanel = modes;
    MenuButton("CareerButton", modes, "Career", sw, Bind(ms, &ModeSelection::CareerMode), T + ".CareerMode",
               {0.35f, 0.45f}, {0.65f, 0.6f});
    Button* modeBack = MenuButton("BackButton", modes, "Back", sw, Gate(sw, "Mode_Back"), GateLabel("Mode_Back"),
                                  kBackMin, kBackMax);
    Wire(modeBack, Bind(sw, &sceneSwitchManager::turnOnModuleFromMode, 0), "sceneSwitchManager.turnOnModuleFromMode(0)");

    GameObject* weathers = UiObj("WeatherPanel", screen, {0, 0}, {1, 0.8f}, false);
    ms->WeatherPanel = weathers;
    GameObject* nightOffer = Panel("NightModePanel", screen);
    ms->NightMoodPannal = nightOffer;
    // The night button sits at index 2 of the button and lock lists, as the screen
    // expects; the buttons still pass the weathers' own numbers (3 = night).
    const int order[] = {0, 1, 3, 2};
    for (int slot = 0; slot < 4; ++slot) {
        const int mode = order[slot];
        const std::string& name = c.weathers[static_cast<size_t>(mode)].name;
        const float x = 0.05f + 0.23f * static_cast<float>(slot);
        Button* b = MenuButton(name + "Button", weathers, name, sw, Bind(ms, &ModeSelection::modeToPlay, mode),
                               Call(T + ".modeToPlay", std::to_string(mode)), {x, 0.4f}, {x + 0.2f, 0.65f});
        Wire(b, Bind(sw, &sceneSwitchManager::turnOnModule, 3), "sceneSwitchManager.turnOnModule(3)");
        ms->modesButtons.push_back(b->gameObject());
        const bool locked = mode == 3;
        b->interactable = !locked;
        // Tapping the lock offers the night mode.
        Button* lock = Btn("Lock", b->gameObject(), "", Bind(ms, &ModeSelection::InapforNightMood),
                           T + ".InapforNightMood", {0, 0}, {1, 1}, locked);
        lock->targetGraphic->SetSprite("lock");
        ms->lockImages.push_back(lock->gameObject());
        if (locked) ms->inAppOnSnow = Picture("PriceBadge", b->gameObject(), "badge_10000", {0.6f, 0.8f}, {1, 1})->gameObject();
    }
    Button* weatherBack = MenuButton("BackButton", weathers, "Back", sw, Gate(sw, "Weather_Back"),
                                     GateLabel("Weather_Back"), kBackMin, kBackMax);
    Wire(weatherBack, SetShown(weathers, false), ShownLabel(weathers, false));
    Wire(weatherBack, SetShown(modes, true), ShownLabel(modes, true));

    Label("Message", nightOffer, c.menus.nightModeOffer, {0.1f, 0.5f}, {0.9f, 0.8f});
    Button* buy = MenuButton("BuyButton", nightOffer, "Buy", sw, Bind(ms, &ModeSelection::OnBuybtnclick),
                             T + ".OnBuybtnclick", {0.55f, 0.15f}, {0.85f, 0.3f});
    // Once bought, the offer has done its job and closes.
    Ref<ModeSelection> msRef(ms);
    Wire(buy,
         [msRef] {
             if (ModeSelection* m = msRef.get())
                 if (SavedProgress::NightMode.Get() == 1) m->Onbackbtn();
         },
         T + ".Onbackbtn once bought");
    MenuButton("CloseButton", nightOffer, "Close", sw, Bind(ms, &ModeSelection::Onbackbtn), T + ".Onbackbtn",
               {0.15f, 0.15f}, {0.45f, 0.3f});

    GameObject* offers = Panel("OffersPanel", screen);
    ms->offersPanel = offers;
    ms->UnlockAllModes = MenuButton("UnlockAllModesButton", modes, "Unlock all modes", sw,
                                    Bind(ms, &ModeSelection::onOffersPanelClick), T + ".onOffersPanelClick",
                                    {0.7f, 0.8f}, {0.95f, 0.9f})
                             ->gameObject();
    MenuButton("OffersButton", screen, "Offers", sw, Bind(ms, &ModeSelection::onOffersPanelClick),
               T + ".onOffersPanelClick", {0.05f, 0.8f}, {0.2f, 0.88f});
    Label("Message", offers, c.menus.offersText, {0.1f, 0.4f}, {0.9f, 0.7f});
    MenuButton("BackButton", offers, "Back", sw, Bind(ms, &ModeSelection::onOffersPanelBackButtonClick),
               T + ".onOffersPanelBackButtonClick", kBackMin, kBackMax);

    GameObject* freeCoins = Panel("FreeCoinsPanel", screen);
    ms->freeCoinsPanel = freeCoins;
    MenuButton("FreeCoinsButton", screen, "Free coins", sw, Bind(ms, &ModeSelection::onFreeCoinsPanelClick),
               T + ".onFreeCoinsPanelClick", {0.05f, 0.7f}, {0.2f, 0.78f});
    SocialButtons(freeCoins, ms, T, c.menus, sw, {});
    MenuButton("BackButton", freeCoins, "Back", sw, Bind(ms, &ModeSelection::onFreeCoinsPanelBackClick),
               T + ".onFreeCoinsPanelBackClick", kBackMin, kBackMax);

    MenuButton("ShareButton", screen, "Share", sw, Bind(ms, &ModeSelection::shareGameButton), T + ".shareGameButton",
               {0.8f, 0.7f}, {0.95f, 0.78f});

    GameObject* promos = UiObj("CrossPromotion", screen, {0.75f, 0.15f}, {0.98f, 0.4f});
    for (size_t i = 0; i < c.menus.crossPromotion.size(); ++i) {
        const CrossPromoData& p = c.menus.crossPromotion[i];
        Button* b = MenuButton("CrossPromo" + std::to_string(i + 1), promos, p.name, sw,
                               Bind(ms, &ModeSelection::linkOpener, p.link), Call(T + ".linkOpener", p.link), {0, 0},
                               {1, 1});
        Picture("Picture", b->gameObject(), p.picture, {0, 0.3f}, {1, 1});
        b->gameObject()->SetActive(false);
        ms->CrossPromoAds.push_back(b->gameObject());
    }
}

// The first-run profile pages: name, age and gender; a picture; a country.
GameObject* BuildProfilePages(const Content& c, GameObject* menu, GameObject* mainMenu, sceneSwitchManager* sw) {
    GameObject* root = Screen("ProfilePages", menu, false);
    auto* pp = root->AddComponent<PlayerProfile>();
    const std::string T = "PlayerProfile";
    pp->AvatarSelection = root;
    pp->MainMenu = mainMenu;
    pp->allIcon = c.menus.playerPictures;
    for (const CountryData& k : c.menus.countries) pp->allFlag.push_back(k.flag);
    Text* coins = Label("Coins", root, "0", {0.75f, 0.9f}, {0.95f, 0.98f});
    pp->totalCashText = {mainMenu->transform().Find("Coins")->gameObject()->GetComponent<Text>(), coins};

    GameObject* player = Panel("PlayerPanel", root);
    player->AddComponent<UIAnimation>();  // its closing animation
    pp->playerPanel = player;
    Label("Title", player, "Your profile", kTitleMin, kTitleMax);
    Ref<PlayerProfile> ppRef(pp);
    auto field = [&](const std::string& name, float y, void (PlayerProfile::*save)(), const std::string& what) {
        Label(name + "Label", player, name, {0.1f, y}, {0.35f, y + 0.1f});
        auto* f = UiObj(name + "Field", player, {0.4f, y}, {0.9f, y + 0.1f})->AddComponent<InputField>();
        // Saved as typed, so Save never finds a field still being edited unsaved.
        f->onValueChanged.AddListener(
            [ppRef, save](const std::string&) {
                if (PlayerProfile* p = ppRef.get()) (p->*save)();
            },
            what);
        return f;
    };
    pp->nameField = field("Name", 0.65f, &PlayerProfile::NameSave, T + ".NameSave");
    pp->ageField = field("Age", 0.5f, &PlayerProfile::AgeSave, T + ".AgeSave");
    for (int g = 0; g < 2; ++g) {
        const float x = 0.2f + 0.35f * static_cast<float>(g);
        Button* b = MenuButton(c.menus.genders[static_cast<size_t>(g)] + "Button", player,
                               c.menus.genders[static_cast<size_t>(g)], sw, Bind(pp, &PlayerProfile::GenderSelect, g),
                               Call(T + ".GenderSelect", std::to_string(g)), {x, 0.3f}, {x + 0.25f, 0.42f});
        pp->genderOutline.push_back(Picture("Outline", b->gameObject(), "outline", {0, 0}, {1, 1}, false)->gameObject());
    }
    // Its handler is set when the page opens.
    pp->playerSave = Btn("SaveButton", player, "Save", {}, "", kForwardMin, kForwardMax);

    GameObject* pictures = Panel("PlayerSelection", root);
    pictures->AddComponent<UIAnimation>();  // its closing animation
    pp->PlayerSelection = pictures;
    Label("Title", pictures, "Pick your picture", kTitleMin, kTitleMax);
    Image* picturePreview = Picture("Preview", pictures, c.menus.playerPictures[0], {0.4f, 0.62f}, {0.6f, 0.78f});
    for (size_t i = 0; i < c.menus.playerPictures.size(); ++i) {
        const float x = 0.05f + 0.15f * static_cast<float>(i % 6), y = i < 6 ? 0.35f : 0.18f;
        const int index = static_cast<int>(i);
        Button* b = MenuButton("Picture" + std::to_string(i + 1), pictures, "", sw,
                               Bind(pp, &PlayerProfile::PlayerSelect, index),
                               Call(T + ".PlayerSelect", std::to_string(index)), {x, y}, {x + 0.13f, y + 0.15f});
        b->targetGraphic->SetSprite(c.menus.playerPictures[i]);
        pp->outline_p.push_back(Picture("Outline", b->gameObject(), "outline", {0, 0}, {1, 1}, false)->gameObject());
    }
    MenuButton("SaveButton", pictures, "Save", sw, Bind(pp, &PlayerProfile::OpenCountry), T + ".OpenCountry",
               kForwardMin, kForwardMax);

    GameObject* countries = Panel("CountryPanel", root);
    countries->AddComponent<UIAnimation>();  // its closing animation
    pp->countryPanel = countries;
    Label("Title", countries, "Where are you from?", kTitleMin, kTitleMax);
    Image* flagPreview = Picture("Preview", countries, c.menus.countries[0].flag, {0.4f, 0.62f}, {0.6f, 0.78f});
    for (size_t i = 0; i < c.menus.countries.size(); ++i) {
        const float x = 0.05f + 0.18f * static_cast<float>(i % 5), y = i < 5 ? 0.4f : 0.2f;
        const int index = static_cast<int>(i);
        Button* b = MenuButton(c.menus.countries[i].name, countries, c.menus.countries[i].name, sw,
                               Bind(pp, &PlayerProfile::CountrySelect, index),
                               Call(T + ".CountrySelect", std::to_string(index)), {x, y}, {x + 0.16f, y + 0.15f});
        Picture("Flag", b->gameObject(), c.menus.countries[i].flag, {0.1f, 0.35f}, {0.9f, 0.95f});
        pp->outline_c.push_back(Picture("Outline", b->gameObject(), "outline", {0, 0}, {1, 1}, false)->gameObject());
    }
    // Its handler is set when the picture page is saved.
    pp->countrySave = Btn("SaveButton", countries, "Save", {}, "", kForwardMin, kForwardMax);

    // The summary: on the main menu's card, and the two pages' previews.
    GameObject* card = mainMenu->transform().Find("ProfileCard")->gameObject();
    auto text = [&](const char* n) { return Ref<Text>(card->transform().Find(n)->gameObject()->GetComponent<Text>()); };
    auto image = [&](const char* n) { return Ref<Image>(card->transform().Find(n)->gameObject()->GetComponent<Image>()); };
    pp->mmName = {text("Name")};
    pp->mmAge = {text("Age")};
    pp->mmIcon = {image("Icon"), picturePreview};
    pp->mmFlag = {flagPreview, image("Flag")};
    return root;
}

// The first-run avatar screen; it hands over to `next`.
void BuildAvatarScreen(const Content& c, GameObject* menu, GameObject* next, sceneSwitchManager* sw) {
    GameObject* root = Screen("AvatarScreen", menu);
    auto* av = root->AddComponent<Avatarselection>();
    const std::string T = "Avatarselection";
    av->Avatarselectionn = root;
    av->MainMenu = next;
    Label("Title", root, "Choose your driver", kTitleMin, kTitleMax);
    for (int a = 1; a <= 4; ++a) {
        const float x = 0.05f + 0.23f * static_cast<float>(a - 1);
        MenuButton("Avatar" + std::to_string(a), root, c.menus.avatars[static_cast<size_t>(a - 1)], sw,
                   Bind(av, &Avatarselection::Avatarsel, a), Call(T + ".Avatarsel", std::to_string(a)), {x, 0.4f},
                   {x + 0.2f, 0.7f});
    }
    auto* name = UiObj("NameField", root, {0.3f, 0.25f}, {0.7f, 0.33f})->AddComponent<InputField>();
    Ref<Avatarselection> avRef(av);
    name->onValueChanged.AddListener(
        [avRef](const std::string&) {
            if (Avatarselection* a = avRef.get()) a->SOnValueChange();
        },
        T + ".SOnValueChange");
    name->onEndEdit.AddListener(
        [avRef](const std::string&) {
            if (Avatarselection* a = avRef.get()) a->OnEndEdit();
        },
        T + ".OnEndEdit");
    av->name = name;
    MenuButton("NextButton", root, "Next", sw, Bind(av, &Avatarselection::OnNext), T + ".OnNext", kForwardMin,
               kForwardMax);
}

}  // namespace

void BuildMenuScene(const Content& content) {
    GameObject* menu = Screen("Menu");

    // The modules, in the order of their indexes. The main menu starts hidden: the
    // first-run screens below decide when it shows.
    GameObject* mainMenu = Module("MainMenu", menu, "Main Menu", false);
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

    AudioClipPtr menuMusic = AudioClip::Create(content.menuMusic.name, content.menuMusic.seconds);
    AudioSource* music = Sound("BackgroundMusic", menu, menuMusic);
    music->gameObject()->SetTag("Background Music");
    music->playOnAwake = true;  // the switcher makes it loop at the scene's start

    BuildMainMenu(content, mainMenu, sw, menuMusic);
    BuildGarage(content, garage, sw);
    BuildModeSelection(content, modeSelection, sw);

    BuildLevelGrids(content, levelSelection, sw, loader);
    MenuButton("BackButton", levelSelection, "Back", sw, Bind(sw, &sceneSwitchManager::turnOnModule, 2),
               "sceneSwitchManager.turnOnModule(2)", kBackMin, kBackMax);

    // The first run: the avatar screen, then the profile pages, then the main menu.
    // Each screen hands over to the next one; once done, each steps aside at once
    // at the scene's start, so later runs open on the main menu.
    GameObject* profile = BuildProfilePages(content, menu, mainMenu, sw);
    BuildAvatarScreen(content, menu, profile, sw);

    DressMenuScene(content);
}

}  // namespace scenes
