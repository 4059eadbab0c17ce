#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gameplay/LevelManager.h"
#include "menus/MinimapChoice.h"
#include "menus/Avatarselection.h"
#include "menus/BusSelection.h"
#include "menus/DeviceSetting.h"
#include "menus/MainMenuManager.h"
#include "menus/ModeSelection.h"
#include "menus/PlayerProfile.h"
#include "menus/Setting.h"
#include "menus/loading.h"
#include "menus/SavedProgress.h"
#include "menus/sceneSwitchManager.h"
#include "platform/event.h"
#include "platform/orbit_camera.h"
#include "platform/render.h"
#include "platform/ui_anim.h"
#include "ads/BannerPlacements.h"
#include "ads/PrivacyOptionsButton.h"
#include "scenes/ads_scene.h"
#include "scenes/build.h"
#include "scenes/loading_bar.h"
#include "scenes/shown_state.h"
#include "platform/audio.h"
#include "scenes/reward_buttons.h"
#include "scenes/scenes.h"

namespace scenes {

using namespace engine;

namespace {

// The menu's builder: its layout, and the switcher whose click sound every menu
// button plays before what it is for.
struct MenuKit {
    // Held by value, so a kit made by Item can carry its own index without touching the kit it
    // came from.
    UiBuilder ui;
    // Not owned; the component lives on the SceneSwitcher object, which must exist before a kit is
    // made.
    sceneSwitchManager* sw;

    // Returns a new kit for entry `index` of a repeated group, with the same switcher, so buttons
    // made through it still click. The tenth button of a grid, for example, is made through
    // Item(9).
    MenuKit Item(int index) const { return {ui.Item(index), sw}; }
    // The click sound is given to the builder as the button's first call and `call` is added after
    // it. Callers may add more with Wire on the returned button, which is how one press runs
    // several steps.
    Button* Btn(const std::string& name, GameObject* parent, Call call, bool active = true) const {
        Button* b = ui.Btn(name, parent, BIND(sw, &sceneSwitchManager::playButtonClickSound), active);
        Wire(b, std::move(call));
        return b;
    }
    // For captions that come from content or are computed, such as a level's number. It has no
    // `active` argument, so a caller that wants the button hidden does that afterwards, as the
    // cross promotion buttons do.
    Button* Btn(const std::string& name, GameObject* parent, const std::string& caption, Call call) const {
        Button* b = ui.Btn(name, parent, caption, BIND(sw, &sceneSwitchManager::playButtonClickSound));
        Wire(b, std::move(call));
        return b;
    }
};

// A module: a screen root with its title.
GameObject* Module(const UiBuilder& ui, const std::string& name, GameObject* menu, bool shown) {
    // The child name "Title" is relied on later: BuildLevelGrids finds the label by it to show the
    // chosen weather's heading.
    GameObject* m = ui.Screen(name, menu, shown);
    ui.Label("Title", m);
    return m;
}

// A panel over its screen, hidden until something opens it.
GameObject* Panel(const UiBuilder& ui, const std::string& name, GameObject* parent, bool shown = false) {
    GameObject* p = ui.Ui(name, parent, shown);
    p->AddComponent<Image>()->SetSprite("panel");
    AnimatePanel(p);
    return p;
}

// One grid of ten level buttons per weather, each under its lock cover until opened.
void BuildLevelGrids(const Content& content, const MenuKit& m, GameObject* screen, loading* loader) {
    auto* lm = screen->AddComponent<LevelManager>();
    lm->ModeTextToShow = screen->transform().Find("Title")->gameObject()->GetComponent<Text>();
    std::vector<LevelManager::ButtonRef>* buttons[] = {&lm->dayLevels, &lm->autumnLevels, &lm->snowLevels,
                                                       &lm->nightLevels};
    std::vector<LevelManager::ButtonRef>* covers[] = {&lm->dayLevelsPanelShower, &lm->autumnLevelsPanelShower,
                                                      &lm->snowLevelsPanelShower, &lm->nightLevelsPanelShower};
    for (size_t w = 0; w < content.weathers.size() && w < 4; ++w) {
        lm->modeTexts.push_back(content.weathers[w].name + " Levels");
        GameObject* grid = m.ui.Item(static_cast<int>(w)).Ui(content.weathers[w].name + "Levels", screen, false);
        lm->levelsBasedOnModes.push_back(grid);
        for (int k = 0; k < 10; ++k) {
            const int level = static_cast<int>(w) * 10 + k;
            Button* b = m.Item(k).Btn("Level" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1), grid,
                                      std::to_string(k + 1), BIND(lm, &LevelManager::OnLevelButtonClick, level));
            Wire(b, BIND(loader, &loading::load_screen, kGameplayScene));
            b->interactable = false;
            // Tapping a locked level explains how levels open.
            Button* lock = m.ui.Btn("Lock", b->gameObject(), BIND(lm, &LevelManager::showUnlockAllLevelsPanel));
            lock->targetGraphic->SetSprite("lock");
            buttons[w]->push_back(b);
            covers[w]->push_back(lock);
        }
    }
    GameObject* unlockAll = Panel(m.ui, "UnlockAllLevelsPanel", screen);
    m.ui.Label("Message", unlockAll);
    m.Btn("CloseButton", unlockAll, BIND(lm, &LevelManager::closeUnlockAllLevelsPanel));
    lm->unlockAllLevelsPanel = unlockAll;
    lm->UnlockAllLevelsButton =
        m.Btn("UnlockAllLevelsButton", screen, BIND(lm, &LevelManager::showUnlockAllLevelsPanel))->gameObject();
}


// A coin balance: the number the game writes, with a coin beside it so it reads
// as money.
Text* CoinBalance(const UiBuilder& ui, GameObject* parent) {
    ui.Picture("CoinIcon", parent, "coin");
    Text* t = ui.Label("Coins", parent);
    // Every balance on screen moves the moment the coins do.
    t->gameObject()->AddComponent<CoinsShown>()->text = t;
    return t;
}

// A radio button with its two markers; returns them through `selected` / `unselected`.
// Item `index` of its group, whose markers share one entry.
Button* Radio(const MenuKit& m, int index, const std::string& name, GameObject* parent, Call call,
              Ref<GameObject>& selected, Ref<GameObject>& unselected, bool on) {
    // The button is laid out by its own name, while the markers use the entry `index`, as their
    // names are the same in each radio button.
    Button* btn = m.Btn(name, parent, std::move(call));
    // `on` gives exactly one of the two markers at the start. Both references are written straight
    // into the screen's fields, through which the screen can swap them later.
    selected = m.ui.Item(index).Picture("Selected", btn->gameObject(), "radio_on", on)->gameObject();
    unselected = m.ui.Item(index).Picture("Unselected", btn->gameObject(), "radio_off", !on)->gameObject();
    return btn;
}

// The four control markers every controls panel has, in the same places.
struct ControlMarkers {
    // Pointers to a screen's own fields, so ControlRadios can fill two unrelated component types.
    // Callers list them by position, so the order here, selected before unselected for wheel,
    // arrows, left and right, must match theirs.
    Ref<GameObject> *selectedSteering, *unSelectedSteering, *selectedArrows, *UnselectedArrows;
    Ref<GameObject> *selectedLeft, *unselectedLeft, *selectedRight, *unselectedRight;
};
// T is any component with the four click handlers named below; the main menu's settings and the
// garage's controls panel both use it. The first look is wheel and left drive, set by the `on`
// arguments. All eight pointers must be set, since they are dereferenced unchecked.
template <class T>
void ControlRadios(const MenuKit& m, GameObject* parent, T* screen, const ControlMarkers& k) {
    Radio(m, 0, "SteeringWheel", parent, BIND(screen, &T::onSteeringModeClick), *k.selectedSteering,
          *k.unSelectedSteering, true);
    Radio(m, 1, "Arrows", parent, BIND(screen, &T::onArrowsModeClick), *k.selectedArrows, *k.UnselectedArrows, false);
    Radio(m, 2, "LeftDrive", parent, BIND(screen, &T::onLeftDriveRadioClick), *k.selectedLeft, *k.unselectedLeft,
          true);
    Radio(m, 3, "RightDrive", parent, BIND(screen, &T::onRightDriveRadioClick), *k.selectedRight,
          *k.unselectedRight, false);
}

// One social gift button: the gift, then its page (or the share sheet).
struct Social {
    // Points to a string literal and doubles as the button's object name, by which the garage
    // finds the button again.
    const char* name;
    // Points into the MenusData given to Socials(), which must outlive the list.
    const GiftTexts* texts;
    std::string page;  // empty: the share sheet
};

// The position in this list is what ties things together: entry i goes with call i of GiftCalls()
// and with texts 3i to 3i + 2 of the caller's list. Reordering or adding an entry means changing
// all of them.
std::vector<Social> Socials(const MenusData& m) {
    return {{"FacebookButton", &m.facebook, m.facebookPage},
            {"TwitterButton", &m.twitter, m.twitterPage},
            {"ShareButton", &m.share, ""},
            {"YoutubeButton", &m.youtube, m.youtubePage}};
}

// The gift operations of a screen, in the order of Socials().
template <class T>
std::vector<Call> GiftCalls(T* screen) {
    // Position 2 is sharing here as in Socials(). A swapped pair would give one service's gift for
    // a press on another's button.
    return {BIND(screen, &T::facebookLikeButton), BIND(screen, &T::twitterFollowButton),
            BIND(screen, &T::shareButton), BIND(screen, &T::youtubeSubscribeButton)};
}

// The social buttons of a free-coins panel. With `texts`, each button carries its
// three gift texts (advert, reward, taken), handed back in that order.
template <class T>
void SocialButtons(const MenuKit& m, GameObject* panel, T* screen, const MenusData& menus,
                   std::vector<Ref<GameObject>*> texts) {
    const auto socials = Socials(menus);
    auto gifts = GiftCalls(screen);
    // Both lists have four entries; the loop runs over `socials` and indexes `gifts` with the same
    // i, so `gifts` must not be shorter.
    for (size_t i = 0; i < socials.size(); ++i) {
        const MenuKit item = m.Item(static_cast<int>(i));
        // The gift is bound first and the page or share sheet after it, so the gift is handled
        // before the player is sent elsewhere. Each call is moved out once, as `gifts` is not used
        // again.
        Button* b = item.Btn(socials[i].name, panel, std::move(gifts[i]));
        // The choice rests on the page alone, not on the button's name: a service whose page is
        // left empty in the content gets the share sheet too.
        if (socials[i].page.empty())
            Wire(b, BIND(screen, &T::shareGameButton));
        else
            Wire(b, BIND(screen, &T::linkOpener, socials[i].page));
        GameObject* g = b->gameObject();
        Text* advert = item.ui.Label("Advert", g, socials[i].texts->advert);
        Text* reward = item.ui.Label("Reward", g, socials[i].texts->reward);
        Text* taken = item.ui.Label("Taken", g, socials[i].texts->taken);
        // A gift starts as not yet taken: advert and reward show, this one is hidden. Changing
        // that is left to the screen, which needs the references handed back below.
        taken->gameObject()->SetActive(false);
        // Writes only whole groups of three that fit. The last button, i = 3, needs 12 entries and
        // fills 9 to 11; with an empty list nothing is written and the labels keep their first
        // state.
        if (texts.size() >= 3 * (i + 1)) {
            *texts[3 * i] = advert->gameObject();
            *texts[3 * i + 1] = reward->gameObject();
            *texts[3 * i + 2] = taken->gameObject();
        }
    }
}

void BuildMainMenu(const Content& c, const MenuKit& m, GameObject* screen, const AudioClipPtr& menuMusic) {
    const UiBuilder& ui = m.ui;
    sceneSwitchManager* sw = m.sw;
    auto* mm = screen->AddComponent<MainMenuManager>();
    mm->InMainScene = true;
    mm->MainAudio = menuMusic;
    mm->rateUsLink = c.links.storePage;
    mm->moreAppsLink = c.menus.moreApps;
    mm->privacyPolicyLink = c.links.privacyPolicy;
    mm->supportMail = c.links.supportMail;
    mm->storePageLink = c.links.storePage;
    mm->totalCashText = CoinBalance(ui, screen);

    // The chosen avatar stands on a small stage with the camera circling it.
    GameObject* stage = Obj("AvatarStage", screen);
    GameObject* avatars = Obj("Avatars", stage);
    for (size_t i = 0; i < c.menus.avatars.size(); ++i) {
        GameObject* a = Obj("Avatar" + std::to_string(i + 1), avatars, i == 0);
        ui.Item(static_cast<int>(i)).Label("Name", a, c.menus.avatars[i]);
        mm->Avatars.push_back(a);
    }
    GameObject* cam = Obj("Camera", stage);
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    auto* orbit = cam->AddComponent<OrbitCamera>();
    orbit->target = avatars;
    mm->orbitCamera = orbit;

    // The profile card; the profile pages fill it.
    GameObject* card = ui.Ui("ProfileCard", screen);
    ui.Picture("Icon", card, "");
    ui.Label("Name", card);
    ui.Label("Age", card);
    ui.Picture("Flag", card, "");

    m.Btn("PlayButton", screen, BIND(sw, &sceneSwitchManager::Playmenu));

    // Settings.
    GameObject* settings = Panel(ui, "SettingsPanel", screen);
    mm->settingsPanel = settings;
    m.Btn("SettingsButton", screen, BIND(mm, &MainMenuManager::onSettingsPanelClick));
    auto slider = [&](const std::string& name, float value) {
        ui.Label(name + "Label", settings);
        auto* s = ui.Ui(name, settings)->AddComponent<Slider>();
        s->SetValueWithoutNotify(value);
        return s;
    };
    Slider* volume = slider("VolumeSlider", 1);
    Listen(volume->onValueChanged, BIND_EVENT(mm, &MainMenuManager::Sound));
    mm->volumeSlider = volume;
    // The game has one master volume; the effects slider only shows its own position.
    mm->fxSlider = slider("FxSlider", 1);
    ControlRadios(m, settings, mm,
                  {&mm->selectedSteering, &mm->unSelectedSteering, &mm->selectedArrows, &mm->UnselectedArrows,
                   &mm->selectedLeftDrivePanel, &mm->unselectedLeftDrivePanel, &mm->selectedRightDrivePanel,
                   &mm->unselectedRightDrivePanel});
    mm->soundButtonOn = m.Btn("SoundOnButton", settings, BIND(mm, &MainMenuManager::onSoundOnButtonClick))->gameObject();
    mm->soundButtonOn->SetActive(false);
    mm->soundButtonOff =
        m.Btn("SoundOffButton", settings, BIND(mm, &MainMenuManager::onSoundOffButtonClick))->gameObject();
    Button* settingsBack = m.Btn("BackButton", settings, BIND(sw, &sceneSwitchManager::ShowInter, "Setting_Save"));
    Wire(settingsBack, BIND(mm, &MainMenuManager::backFromSettingsPanel));
    // The minimap's choice: turning with the bus, or north up.
    auto* map = settings->AddComponent<MinimapChoice>();
    map->northUpButton = m.Btn("MinimapNorthUpButton", settings, BIND(map, &MinimapChoice::onNorthUpClick))->gameObject();
    map->turnsButton =
        m.Btn("MinimapTurnsButton", settings, BIND(map, &MinimapChoice::onTurnsWithBusClick))->gameObject();
    // It goes at once, though the menu waits a moment before it is hidden.
    Wire(settingsBack, StartOutro(settings));
    // Opened, it shows what is stored: the volume playing and the controls in use.
    Ref<Slider> volumeRef(volume);
    Listen(settings->AddComponent<ShownHook>()->shown,
           Call{[volumeRef] {
                    if (Slider* s = volumeRef.get()) s->SetValueWithoutNotify(AudioListener::volume());
                },
                "the volume slider shows the volume"});
    Listen(settings->GetComponent<ShownHook>()->shown, BIND(mm, &MainMenuManager::checkDrivingPreference));
    auto* privacy = settings->AddComponent<PrivacyOptionsButton>();
    privacy->button = m.Btn("PrivacyOptionsButton", settings, BIND(privacy, &PrivacyOptionsButton::onPrivacyOptionsButtonClick))
                          ->gameObject();
    // What the phone adds: steering by tilting it, and its buzz.
    auto* device = settings->AddComponent<DeviceSetting>();
    auto caption = [](Button* b) {
        Transform* t = b->gameObject()->transform().Find("Caption");
        return Ref<Text>(t ? t->gameObject()->GetComponent<Text>() : nullptr);
    };
    device->tiltCaption = caption(m.Btn("TiltButton", settings, BIND(device, &DeviceSetting::onTiltClick)));
    device->vibrationCaption = caption(m.Btn("VibrationButton", settings, BIND(device, &DeviceSetting::onVibrationClick)));

    // Free coins with the one-time gifts.
    GameObject* coins = Panel(ui, "CoinsPanel", screen);
    mm->coinsPanel = coins;
    m.Btn("FreeCoinsButton", screen, BIND(mm, &MainMenuManager::onCoinsPanelClick));
    mm->totalCashText1 = CoinBalance(ui, coins);
    SocialButtons(m, coins, mm, c.menus,
                  {&mm->facebooktext1, &mm->facebooktext2, &mm->facebooktext3, &mm->twittertext1, &mm->twittertext2,
                   &mm->twittertext3, &mm->sharetext1, &mm->sharetext2, &mm->sharetext3, &mm->youtubetext1,
                   &mm->youtubetext2, &mm->youtubetext3});
    Listen(coins->AddComponent<ShownHook>()->shown, BIND(mm, &MainMenuManager::checkIfOfferAvailedOrNot));
    m.Btn("BackButton", coins, BIND(mm, &MainMenuManager::backFromCoinsPanel));

    GameObject* offers = Panel(ui, "OffersPanel", screen);
    mm->offersPanel = offers;
    m.Btn("OffersButton", screen, BIND(mm, &MainMenuManager::onOffersPanelClick));
    ui.Label("Message", offers, c.menus.offersText);
    mm->totalCashText2 = CoinBalance(ui, offers);
    m.Btn("BackButton", offers, BIND(mm, &MainMenuManager::backFromOffersPanel));
    // The offer's own button: the free coins it speaks of.
    Button* offerCoins = m.Btn("FreeCoinsButton", offers, BIND(mm, &MainMenuManager::backFromOffersPanel));
    Wire(offerCoins, BIND(mm, &MainMenuManager::onCoinsPanelClick));

    GameObject* about = Panel(ui, "AboutUsPanel", screen);
    mm->aboutUsPanel = about;
    m.Btn("AboutButton", screen, BIND(mm, &MainMenuManager::onAboutUsClick));
    ui.Label("Message", about, c.menus.aboutText);
    m.Btn("BackButton", about, BIND(mm, &MainMenuManager::onAboutUsBackClick));

    // Links out.
    m.Btn("RateUsButton", screen, BIND(mm, &MainMenuManager::onRateUsButtonClick));
    m.Btn("MoreGamesButton", screen, BIND(mm, &MainMenuManager::onMoreAppsButtonClick));
    m.Btn("PrivacyPolicyButton", screen, BIND(mm, &MainMenuManager::onPrivacyPolicyButtonClick));
    m.Btn("ShareButton", screen, BIND(mm, &MainMenuManager::shareGameButton));
    m.Btn("ContactButton", screen, BIND(mm, &MainMenuManager::SendEmail, c.menus.mailSubject));

    // Leaving the game.
    GameObject* exit = Panel(ui, "ExitConfirmationPanel", screen);
    mm->exitConfirmationPanel = exit;
    m.Btn("ExitButton", screen, BIND(mm, &MainMenuManager::OnExitButtonClick));
    ui.Label("Message", exit);
    m.Btn("YesButton", exit, BIND(mm, &MainMenuManager::onYesButtonClick));
    m.Btn("NoButton", exit, BIND(mm, &MainMenuManager::onNoButtonClick));
    // While the player decides: the medium rectangle and the other games.
    exit->AddComponent<ExitSetingAds>();
    BuildCrossPromotionStrip(c, ui, exit)->SetActive(true);
}

// A garage button plays the garage's own click sound first.
Button* GarageButton(const UiBuilder& ui, const std::string& name, GameObject* parent, BusSelection* bs, Call call,
                     bool shown = true) {
    // The counterpart of MenuKit::Btn for the garage. Use one or the other for a button, as both
    // already include a click sound. Pass `shown` as false for buttons that BusSelection brings up
    // itself.
    Button* btn = ui.Btn(name, parent, BIND(bs, &BusSelection::playButtonSound), shown);
    Wire(btn, std::move(call));
    return btn;
}

// A garage button that watches an advert: off until a rewarded ad is ready.
Button* GatedGarageButton(const UiBuilder& ui, const std::string& name, GameObject* parent, BusSelection* bs, Call call,
                          bool shown = true) {
    Button* btn = GarageButton(ui, name, parent, bs, std::move(call), shown);
    GateOnRewardedAd(btn);
    return btn;
}

void BuildGarage(const Content& c, const MenuKit& m, GameObject* screen) {
    const UiBuilder& ui = m.ui;
    sceneSwitchManager* sw = m.sw;
    auto* bs = screen->AddComponent<BusSelection>();
    bs->buttonClickSound = sw->buttonClickSound;
    bs->storePageLink = c.links.storePage;
    bs->totalCash = CoinBalance(ui, screen);

    GameObject* showroom = Obj("Showroom", screen);
    GameObject* markers = Obj("Markers", showroom);
    for (size_t i = 0; i < c.buses.size(); ++i) {
        const BusData& d = c.buses[i];
        const std::string n = std::to_string(i);
        GameObject* marker = Obj("Marker" + n, markers);
        marker->transform().SetPosition({0, 0, 0});
        bs->busesResetPositions.push_back(marker);
        GameObject* bus = Obj("Bus" + n, showroom, i == 0);
        ui.Item(static_cast<int>(i)).Label("Name", bus, d.name);
        bs->buses.push_back(bus);
        bs->accelerationSliderValue.push_back(d.acceleration);
        bs->handlingSliderValue.push_back(d.handling);
        bs->brakeSliderValue.push_back(d.braking);
        bs->PowerSliderValue.push_back(d.power);
        bs->busPrices.push_back(d.price == 0 ? c.menus.freeLabel : std::to_string(d.price) + c.menus.priceSuffix);
    }

    GameObject* stats = ui.Ui("Stats", screen);
    auto stat = [&](const std::string& name) {
        ui.Label(name + "Label", stats);
        // A bar that shows the bus's figure: nothing a thumb can drag.
        auto* bar = ui.Ui(name + "Slider", stats)->AddComponent<Slider>();
        bar->interactable = false;
        return bar;
    };
    bs->accelerationSlider = stat("Acceleration");
    bs->handlingSlider = stat("Handling");
    bs->brakeSlider = stat("Brake");
    bs->PowerSlider = stat("Power");

    // A locked bus: its price (which also buys it), a buy button and an advert unlock.
    Button* price = GarageButton(ui, "PriceImage", screen, bs, BIND(bs, &BusSelection::onBuyButtonClick), false);
    price->interactable = false;  // the garage makes it pressable at its start
    bs->busPriceImage = price->gameObject();
    bs->busPriceText = ui.Label("PriceText", price->gameObject());
    GameObject* buyButtons = ui.Ui("BuyButtons", screen);
    for (size_t i = 0; i < c.buses.size(); ++i)
        bs->buyBusButtons.push_back(GarageButton(ui.Item(static_cast<int>(i)), "BuyButton" + std::to_string(i),
                                                 buyButtons, bs, BIND(bs, &BusSelection::onBuyButtonClick), false)
                                        ->gameObject());
    bs->UnlockTrucksBtn =
        GatedGarageButton(ui, "WatchAdUnlockButton", screen, bs, BIND(bs, &BusSelection::onUnlockButtonClick), false)
            ->gameObject();

    // Play: this bus, on to the mode screen, whose back step returns here.
    Button* play = GarageButton(ui, "PlayButton", screen, bs, BIND(bs, &BusSelection::onPlayButtonClick));
    Wire(play, BIND(bs, &BusSelection::setFromGarageBool));
    Wire(play, BIND(sw, &sceneSwitchManager::ShowInter, "Garage_Select"));
    Wire(play, BIND(sw, &sceneSwitchManager::turnOnModule, 2));
    bs->playButton = play->gameObject();

    bs->leftArrowButton =
        GarageButton(ui, "LeftArrowButton", screen, bs, BIND(bs, &BusSelection::onPreviousButtonClick));
    bs->rightArrowButton = GarageButton(ui, "RightArrowButton", screen, bs, BIND(bs, &BusSelection::onNextButtonClick));
    Button* back = GarageButton(ui, "BackButton", screen, bs, BIND(bs, &BusSelection::BackButton));
    Wire(back, BIND(sw, &sceneSwitchManager::ShowInter, "Garage_Back"));
    Wire(back, BIND(sw, &sceneSwitchManager::turnOnModule, 0));

    // Purchase results.
    GameObject* success = Panel(ui, "SuccessfulPurchasePanel", screen);
    bs->successfulPurchasePanel = success;
    ui.Label("Message", success);
    Button* ok = GarageButton(ui, "OkButton", success, bs, BIND(bs, &BusSelection::onSuccessfulPanelOkButtonClick));
    Wire(ok, BIND(bs, &BusSelection::UnlockAllVehicelsButtonClick));

    GameObject* freeCoins = Panel(ui, "FreeCoinsPanel", screen);
    bs->freeCoinsPanel = freeCoins;

    GameObject* failure = Panel(ui, "UnSuccessfulPurchasePanel", screen);
    bs->UnSuccessfulPurchasePanel = failure;
    Text* failText = ui.Label("Message", failure);
    // The refusal says how many coins the shown bus still needs.
    Ref<Text> failRef(failText);
    Ref<BusSelection> bsRef(bs);
    Listen(failure->AddComponent<ShownHook>()->shown,
           Call{[failRef, bsRef, text = failText->text] {
                    if (BusSelection* b = bsRef.get()) ShowMissing(failRef.get(), text, BusSelection::Price(b->ShownBus()));
                },
                "the message says the coins missing"});
    Button* failOk = GarageButton(ui, "OkButton", failure, bs, BIND(sw, &sceneSwitchManager::ShowInter, "Garage_NoCoin"));
    Wire(failOk, BIND(bs, &BusSelection::onUnSuccessfulPanelOkButtonClick));
    Wire(failOk, StartOutro(failure));
    // The free coins open in place of the dialog, not behind it.
    GarageButton(ui, "FreeCoinsButton", failure, bs, SetShown(failure, false));
    Wire(failure->transform().Find("FreeCoinsButton")->gameObject()->GetComponent<Button>(),
         BIND(bs, &BusSelection::onFreeCoinsPanelClick));

    // Unlock-all offer: a hint pointing at it, and its panel. The button goes once
    // every bus is unlocked, which is checked each time the garage opens.
    GameObject* offerPanel = Panel(ui, "UnlockAllCarsPanel", screen);
    bs->unlockAllCarsBackPanel = offerPanel;
    Button* unlockAll = GarageButton(ui, "UnlockAllVehiclesButton", screen, bs, SetShown(offerPanel, true));
    bs->UnlockAllVehicelsButton = unlockAll->gameObject();
    ui.Label("Message", offerPanel);
    Button* toCoins =
        GarageButton(ui, "FreeCoinsButton", offerPanel, bs, BIND(bs, &BusSelection::onExitPanelBackButtonClick));
    Wire(toCoins, BIND(bs, &BusSelection::onFreeCoinsPanelClick));
    GarageButton(ui, "BackButton", offerPanel, bs, BIND(bs, &BusSelection::onExitPanelBackButtonClick));
    GameObject* hint = ui.Ui("UnlockAllCarsArrowsPanel", screen);
    bs->unlockAllCarsArrowsPanel = hint;
    ui.Label("Message", hint);
    GarageButton(ui, "CloseButton", hint, bs, BIND(bs, &BusSelection::purchaseAllCarArrowsPanelBackButtonClick));
    Listen(screen->AddComponent<ShownHook>()->shown, BIND(bs, &BusSelection::UnlockAllVehicelsButtonClick));

    // Free coins: the gifts and coins for an advert.
    GarageButton(ui, "FreeCoinsButton", screen, bs, BIND(bs, &BusSelection::onFreeCoinsPanelClick));
    bs->totalCash1 = CoinBalance(ui, freeCoins);
    SocialButtons(m, freeCoins, bs, c.menus,
                  {&bs->facebooktext1, &bs->facebooktext2, &bs->facebooktext3, &bs->twittertext1, &bs->twittertext2,
                   &bs->twittertext3, &bs->sharetext1, &bs->sharetext2, &bs->sharetext3, &bs->youtubetext1,
                   &bs->youtubetext2, &bs->youtubetext3});
    // The texts follow the gifts: when the panel opens and after each press.
    for (const char* name : {"FacebookButton", "TwitterButton", "ShareButton", "YoutubeButton"})
        Wire(freeCoins->transform().Find(name)->gameObject()->GetComponent<Button>(),
             BIND(bs, &BusSelection::checkIfOfferAvailedOrNot));
    Listen(freeCoins->AddComponent<ShownHook>()->shown, BIND(bs, &BusSelection::checkIfOfferAvailedOrNot));
    const int advertCoins = c.menus.coinsForAdvert;
    const std::string coinsText = std::to_string(advertCoins);
    FillCaption(GatedGarageButton(ui, "WatchAdCoinsButton", freeCoins, bs, BIND(bs, &BusSelection::WatchAdCoin, advertCoins)),
                "coins", coinsText);
    GarageButton(ui, "BackButton", freeCoins, bs, BIND(bs, &BusSelection::onFreeCoinsPanelBackClick));

    GameObject* offers = Panel(ui, "OffersPanel", screen);
    bs->offersPanel = offers;
    GarageButton(ui, "OffersButton", screen, bs, BIND(bs, &BusSelection::onOffersPanelClick));
    ui.Label("Message", offers, c.menus.offersText);
    Button* offerAd =
        GatedGarageButton(ui, "WatchAdCoinsButton", offers, bs, BIND(bs, &BusSelection::userClickedOnAButtonInOfferPanel));
    FillCaption(offerAd, "coins", coinsText);
    Wire(offerAd, BIND(bs, &BusSelection::WatchAdCoin, advertCoins));
    Button* offerCoins =
        GarageButton(ui, "FreeCoinsButton", offers, bs, BIND(bs, &BusSelection::userClickedOnAButtonInOfferPanel));
    Wire(offerCoins, BIND(bs, &BusSelection::onOffersPanelBackClick));
    Wire(offerCoins, BIND(bs, &BusSelection::onFreeCoinsPanelClick));
    // Back is a button of the offer too: it counts as the player's answer.
    Button* offerBack = GarageButton(ui, "BackButton", offers, bs, BIND(bs, &BusSelection::userClickedOnAButtonInOfferPanel));
    Wire(offerBack, BIND(bs, &BusSelection::onOffersPanelBackClick));

    GarageButton(ui, "ShareButton", screen, bs, BIND(bs, &BusSelection::shareGameButton));
    GarageButton(ui, "RateUsButton", screen, bs, BIND(bs, &BusSelection::linkOpener, c.links.storePage));

    // The controls panel: wheel or arrows, left or right drive, for the next level.
    GameObject* controls = Panel(ui, "ControlsPanel", screen);
    auto* setting = controls->AddComponent<Setting>();
    ControlRadios(m, controls, setting,
                  {&setting->selectedSteering, &setting->unSelectedSteering, &setting->selectedArrows,
                   &setting->UnselectedArrows, &setting->selectedLeftDrivePanel, &setting->unselectedLeftDrivePanel,
                   &setting->selectedRightDrivePanel, &setting->unselectedRightDrivePanel});
    Ref<Setting> settingRef(setting);
    Listen(controls->AddComponent<ShownHook>()->shown, Call{[settingRef] {
                                                                 if (Setting* s = settingRef.get())
                                                                     SavedProgress::ShowStoredControls(*s);
                                                             },
                                                             "the controls panel shows the stored controls"});
    GarageButton(ui, "BackButton", controls, bs, SetShown(controls, false));
    GarageButton(ui, "ControlsButton", screen, bs, SetShown(controls, true));
}

void BuildModeSelection(const Content& c, const MenuKit& m, GameObject* screen) {
    const UiBuilder& ui = m.ui;
    sceneSwitchManager* sw = m.sw;
    auto* ms = screen->AddComponent<ModeSelection>();
    ms->storePageLink = c.links.storePage;
    ms->totalCoinsText = CoinBalance(ui, screen);

    GameObject* modes = ui.Ui("ModePanel", screen);
    ms->ModePanel = modes;
    m.Btn("CareerButton", modes, BIND(ms, &ModeSelection::CareerMode));
    Button* modeBack = m.Btn("BackButton", modes, BIND(sw, &sceneSwitchManager::ShowInter, "Mode_Back"));
    Wire(modeBack, BIND(sw, &sceneSwitchManager::turnOnModuleFromMode, 0));

    GameObject* weathers = ui.Ui("WeatherPanel", screen, false);
    ms->WeatherPanel = weathers;
    GameObject* nightOffer = Panel(ui, "NightModePanel", screen);
    ms->NightMoodPannal = nightOffer;
    // The night button sits at index 2 of the button and lock lists, as the screen
    // expects; the buttons still pass the weathers' own numbers (3 = night).
    const int order[] = {0, 1, 3, 2};
    for (int slot = 0; slot < 4; ++slot) {
        const int mode = order[slot];
        const std::string& name = c.weathers[static_cast<size_t>(mode)].name;
        const MenuKit item = m.Item(slot);
        Button* b = item.Btn(name + "Button", weathers, name, BIND(ms, &ModeSelection::modeToPlay, mode));
        Wire(b, BIND(sw, &sceneSwitchManager::turnOnModule, 3));
        ms->modesButtons.push_back(b->gameObject());
        const bool locked = mode == 3;
        b->interactable = !locked;
        // Tapping the lock offers the night mode.
        Button* lock = ui.Btn("Lock", b->gameObject(), BIND(ms, &ModeSelection::InapforNightMood), locked);
        lock->targetGraphic->SetSprite("lock");
        ms->lockImages.push_back(lock->gameObject());
        if (locked) ms->inAppOnSnow = item.ui.Picture("PriceBadge", b->gameObject(), "badge_10000")->gameObject();
    }
    // The weather page has a title of its own in place of the mode screen's.
    ui.Label("Title", weathers);
    GameObject* modeTitle = screen->transform().Find("Title")->gameObject();
    Listen(weathers->AddComponent<ShownHook>()->shown, SetShown(modeTitle, false));
    Listen(modes->AddComponent<ShownHook>()->shown, SetShown(modeTitle, true));
    Button* weatherBack = m.Btn("BackButton", weathers, BIND(sw, &sceneSwitchManager::ShowInter, "Weather_Back"));
    Wire(weatherBack, SetShown(weathers, false));
    Wire(weatherBack, SetShown(modes, true));

    Text* nightText = ui.Label("Message", nightOffer, c.menus.nightModeOffer);
    Text* nightMissing = ui.Label("Missing", nightOffer);
    Ref<Text> missingRef(nightMissing);
    Listen(nightOffer->AddComponent<ShownHook>()->shown,
           Call{[missingRef, text = nightMissing->text] {
                    if (!missingRef.get()) return;
                    ShowMissing(missingRef.get(), text, 10000);
                    missingRef->gameObject()->SetActive(SavedProgress::TotalCash.Get() < 10000);
                },
                "the night offer says the coins missing"});
    (void)nightText;
    Button* buy = m.Btn("BuyButton", nightOffer, BIND(ms, &ModeSelection::OnBuybtnclick));
    // Once bought, the offer has done its job and closes.
    Ref<ModeSelection> msRef(ms);
    Wire(buy, Call{[msRef] {
                       if (ModeSelection* m = msRef.get())
                           if (SavedProgress::NightMode.Get() == 1) m->Onbackbtn();
                   },
                   BIND_LABEL(ms, &ModeSelection::Onbackbtn) + " once bought"});
    m.Btn("CloseButton", nightOffer, BIND(ms, &ModeSelection::Onbackbtn));

    GameObject* offers = Panel(ui, "OffersPanel", screen);
    ms->offersPanel = offers;
    ms->UnlockAllModes = m.Btn("UnlockAllModesButton", modes, BIND(ms, &ModeSelection::onOffersPanelClick))->gameObject();
    m.Btn("OffersButton", screen, BIND(ms, &ModeSelection::onOffersPanelClick));
    ui.Label("Message", offers, c.menus.offersText);
    m.Btn("BackButton", offers, BIND(ms, &ModeSelection::onOffersPanelBackButtonClick));
    // Opened for the night (its Buy, or Unlock all modes) without the coins: how many are missing.
    Text* offerMissing = ui.Label("Missing", offers);
    Listen(offers->AddComponent<ShownHook>()->shown,
           Call{[ref = Ref<Text>(offerMissing), text = offerMissing->text] {
                    if (!ref.get()) return;
                    ShowMissing(ref.get(), text, 10000);
                    ref->gameObject()->SetActive(SavedProgress::NightMode.Get() != 1 &&
                                                 SavedProgress::TotalCash.Get() < 10000);
                },
                "the offer says the coins missing for the night"});
    // The offer's own button: the free coins it speaks of.
    Button* modeOfferCoins = m.Btn("FreeCoinsButton", offers, BIND(ms, &ModeSelection::onOffersPanelBackButtonClick));

    GameObject* freeCoins = Panel(ui, "FreeCoinsPanel", screen);
    ms->freeCoinsPanel = freeCoins;
    m.Btn("FreeCoinsButton", screen, BIND(ms, &ModeSelection::onFreeCoinsPanelClick));
    Wire(modeOfferCoins, BIND(ms, &ModeSelection::onFreeCoinsPanelClick));
    SocialButtons(m, freeCoins, ms, c.menus, {});
    m.Btn("BackButton", freeCoins, BIND(ms, &ModeSelection::onFreeCoinsPanelBackClick));

    m.Btn("ShareButton", screen, BIND(ms, &ModeSelection::shareGameButton));

    GameObject* promos = ui.Ui("CrossPromotion", screen);
    for (size_t i = 0; i < c.menus.crossPromotion.size(); ++i) {
        const CrossPromoData& p = c.menus.crossPromotion[i];
        const MenuKit item = m.Item(static_cast<int>(i));
        Button* b = item.Btn("CrossPromo" + std::to_string(i + 1), promos, p.name,
                             BIND(ms, &ModeSelection::linkOpener, p.link));
        item.ui.Picture("Picture", b->gameObject(), p.picture);
        b->gameObject()->SetActive(false);
        ms->CrossPromoAds.push_back(b->gameObject());
    }
}

// The first-run profile pages: name, age and gender; a picture; a country.
GameObject* BuildProfilePages(const Content& c, const MenuKit& m, GameObject* menu, GameObject* mainMenu) {
    const UiBuilder& ui = m.ui;
    GameObject* root = ui.Screen("ProfilePages", menu, false);
    auto* pp = root->AddComponent<PlayerProfile>();
    pp->AvatarSelection = root;
    pp->MainMenu = mainMenu;
    pp->allIcon = c.menus.playerPictures;
    for (const CountryData& k : c.menus.countries) pp->allFlag.push_back(k.flag);
    Text* coins = CoinBalance(ui, root);
    pp->totalCashText = {mainMenu->transform().Find("Coins")->gameObject()->GetComponent<Text>(), coins};

    GameObject* player = Panel(ui, "PlayerPanel", root);
    pp->playerPanel = player;
    ui.Label("Title", player);
    auto field = [&](const std::string& name, Call save) {
        ui.Label(name + "Label", player);
        auto* f = ui.Ui(name + "Field", player)->AddComponent<InputField>();
        // Saved as typed, so Save never finds a field still being edited unsaved.
        Listen(f->onValueChanged, std::move(save));
        return f;
    };
    pp->nameField = field("Name", BIND(pp, &PlayerProfile::NameSave));
    pp->ageField = field("Age", BIND(pp, &PlayerProfile::AgeSave));
    for (int g = 0; g < 2; ++g) {
        const std::string& gender = c.menus.genders[static_cast<size_t>(g)];
        Button* b = m.Item(g).Btn(gender + "Button", player, gender, BIND(pp, &PlayerProfile::GenderSelect, g));
        pp->genderOutline.push_back(ui.Picture("Outline", b->gameObject(), "outline", false)->gameObject());
    }
    // Its handler is set when the page opens.
    pp->playerSave = ui.Btn("SaveButton", player, Call{});

    GameObject* pictures = Panel(ui, "PlayerSelection", root);
    pp->PlayerSelection = pictures;
    ui.Label("Title", pictures);
    Image* picturePreview = ui.Picture("Preview", pictures, c.menus.playerPictures[0]);
    for (size_t i = 0; i < c.menus.playerPictures.size(); ++i) {
        const int index = static_cast<int>(i);
        Button* b = m.Item(index).Btn("Picture" + std::to_string(i + 1), pictures,
                                      BIND(pp, &PlayerProfile::PlayerSelect, index));
        b->targetGraphic->SetSprite(c.menus.playerPictures[i]);
        pp->outline_p.push_back(ui.Picture("Outline", b->gameObject(), "outline", false)->gameObject());
    }
    m.Btn("SaveButton", pictures, BIND(pp, &PlayerProfile::OpenCountry));

    GameObject* countries = Panel(ui, "CountryPanel", root);
    pp->countryPanel = countries;
    ui.Label("Title", countries);
    Image* flagPreview = ui.Picture("Preview", countries, c.menus.countries[0].flag);
    for (size_t i = 0; i < c.menus.countries.size(); ++i) {
        const int index = static_cast<int>(i);
        const MenuKit item = m.Item(index);
        Button* b = item.Btn(c.menus.countries[i].name, countries, c.menus.countries[i].name,
                             BIND(pp, &PlayerProfile::CountrySelect, index));
        item.ui.Picture("Flag", b->gameObject(), c.menus.countries[i].flag);
        pp->outline_c.push_back(ui.Picture("Outline", b->gameObject(), "outline", false)->gameObject());
    }
    // Its handler is set when the picture page is saved.
    pp->countrySave = ui.Btn("SaveButton", countries, Call{});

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
void BuildAvatarScreen(const Content& c, const MenuKit& m, GameObject* menu, GameObject* next) {
    const UiBuilder& ui = m.ui;
    GameObject* root = ui.Screen("AvatarScreen", menu);
    auto* av = root->AddComponent<Avatarselection>();
    av->Avatarselectionn = root;
    av->MainMenu = next;
    ui.Label("Title", root);
    auto* picked = root->AddComponent<PickedMarks>();
    picked->picked = [] { return SavedProgress::Avatarr.Get() - 1; };
    for (int a = 1; a <= 4; ++a) {
        Button* b = m.Item(a - 1).Btn("Avatar" + std::to_string(a), root, c.menus.avatars[static_cast<size_t>(a - 1)],
                                      BIND(av, &Avatarselection::Avatarsel, a));
        // The picked avatar is outlined.
        picked->marks.push_back(ui.Picture("Outline", b->gameObject(), "outline", false)->gameObject());
    }
    auto* name = ui.Ui("NameField", root)->AddComponent<InputField>();
    // Stored as typed, so the profile page opens with it.
    Listen(name->onValueChanged, BIND_EVENT(av, &Avatarselection::SubmitName));
    Listen(name->onValueChanged, BIND(av, &Avatarselection::SOnValueChange));
    Listen(name->onEndEdit, BIND(av, &Avatarselection::OnEndEdit));
    av->name = name;
    m.Btn("NextButton", root, BIND(av, &Avatarselection::OnNext));
}

}  // namespace

void BuildMenuScene(const Content& content) {
    const UiBuilder ui(content.ui.menu);
    GameObject* menu = ui.Screen("Menu");

    // The modules, in the order of their indexes. The main menu starts hidden: the
    // first-run screens below decide when it shows.
    GameObject* mainMenu = Module(ui, "MainMenu", menu, false);
    GameObject* garage = Module(ui, "Garage", menu, false);
    GameObject* modeSelection = Module(ui, "ModeSelection", menu, false);
    GameObject* levelSelection = Module(ui, "LevelSelection", menu, false);

    auto* sw = Obj("SceneSwitcher", menu)->AddComponent<sceneSwitchManager>();
    sw->allModules = {mainMenu, garage, modeSelection, levelSelection};
    // Content holds no click sound yet; a short named clip stands in for it.
    sw->buttonClickSound = Sound("ButtonClickSound", sw->gameObject(), AudioClip::Create("ButtonClick", 0.15f));
    const MenuKit m{ui, sw};

    GameObject* loadingScreen = ui.Screen("LoadingScreen", menu);
    auto* loader = loadingScreen->AddComponent<loading>();
    GameObject* loadingPanel = ui.Screen("LoadingPanel", loadingScreen, false);
    ui.Picture("Background", loadingPanel, "loading_background");
    // Light words on the dark blue of the loading picture.
    ui.Label("Caption", loadingPanel)->color = Color{1, 1, 1, 1};
    loader->load = loadingPanel;
    auto* bar = loadingPanel->AddComponent<LoadingBar>();
    bar->fill = ui.Picture("Progress", loadingPanel, "progress");
    bar->loader = loader;
    // The loading screen shows the medium rectangle; it must go with the panel, not
    // stay over the driving controls of the level. Its caption and bar keep beside it.
    loadingPanel->AddComponent<RecBannerobj>();
    loadingPanel->GetComponent<RectTransform>()->clearOfAllBanners = true;

    AudioClipPtr menuMusic = AudioClip::Create(content.menuMusic.name, content.menuMusic.seconds);
    AudioSource* music = Sound("BackgroundMusic", menu, menuMusic);
    music->gameObject()->SetTag("Background Music");
    music->playOnAwake = true;  // the switcher makes it loop at the scene's start

    BuildMainMenu(content, m, mainMenu, menuMusic);
    BuildGarage(content, m, garage);
    BuildModeSelection(content, m, modeSelection);

    BuildLevelGrids(content, m, levelSelection, loader);
    m.Btn("BackButton", levelSelection, BIND(sw, &sceneSwitchManager::turnOnModule, 2));
    for (GameObject* screen : {mainMenu, garage, modeSelection, levelSelection}) RaisePanels(screen);

    // The first run: the avatar screen, then the profile pages, then the main menu.
    // Each screen hands over to the next one; once done, each steps aside at once
    // at the scene's start, so later runs open on the main menu.
    GameObject* profile = BuildProfilePages(content, m, menu, mainMenu);
    BuildAvatarScreen(content, m, menu, profile);

    DressMenuScene(content);
}

}  // namespace scenes
