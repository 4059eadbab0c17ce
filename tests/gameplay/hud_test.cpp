// The level's screen while driving: a speedometer, objectives that keep off the
// road ahead, the low-fuel badge by its gauge and a short cut-scene flash.
#include <gtest/gtest.h>

#include <cmath>

#include "gameplay/GameManager.h"
#include "gameplay/carRigidBody.h"
#include "platform/present.h"
#include "platform/vehicle.h"
#include "tests/support/game_level.h"

using namespace engine;
using Level = testing_support::GameLevel;

namespace {

// Each layout is checked on a wide window and on a small phone, because parts placed by share of
// the screen and parts of fixed size can collide on one and not on the other.
constexpr Vector2 kWindow{1280, 720}, kPhone{780, 360};

// Where the road ahead of the bus is seen, out to some 50 m in front of it.
Rect RoadAhead(Vector2 screen) { return {screen.x * 0.3f, screen.y * 0.25f, screen.x * 0.4f, screen.y * 0.35f}; }
// The comparisons are strict, so rectangles that only share an edge do not overlap.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
// Finds the first text quad with exactly this wording, or null if it is not drawn. The pointer
// leads into v.ui, so it must not be used once that list has changed.
const UiQuad* Words(const FrameView& v, std::string_view text) {
    for (const UiQuad& q : v.ui)
        if (q.kind == UiKind::Text && q.text == text) return &q;
    return nullptr;
}
// Any shown panel picture over the road ahead.
bool PanelOverRoad(const FrameView& v) {
    // A panel faded to an alpha of 0.01 or less is taken as unseen, so it may lie over the road.
    for (const UiQuad& q : v.ui)
        if (q.picture == "panel" && q.color.a > 0.01f && Overlap(q.rect, RoadAhead(v.screen))) return true;
    return false;
}

// Starts the engine and holds the accelerator, but lets no time pass; callers run the level
// themselves to get the bus moving.
void Drive(Level& l) {
    l.Press("HUD/StartButton");
    GameObject::FindByPath("HUD/DrivingControls/ButtonsLeft/Gas")->GetComponent<PedalControl>()->SetPressed(true);
}

}  // namespace

TEST(Hud, TheSpeedometerReadsTheBusSpeedInWholeKilometresAnHour) {
    Level l;
    auto* reading = GameObject::FindByPath("HUD/Speedometer/Speed")->GetComponent<Text>();
    // The text is written as frames run, so one frame must pass before the first reading.
    l.h.Frame();
    EXPECT_EQ(reading->text, "0");
    Drive(l);
    l.h.Run(4);
    const float kmh = l.gm->BusController()->speed();
    // Makes sure the bus is really moving; a gauge stuck at "0" could otherwise match a standing
    // bus.
    ASSERT_GT(kmh, 10);
    // The reading rounds to the nearest whole number and does not cut off: 41.6 shows as "42".
    EXPECT_EQ(reading->text, std::to_string(static_cast<int>(std::lround(kmh))));
    EXPECT_EQ(GameObject::FindByPath("HUD/Speedometer/Unit")->GetComponent<Text>()->text, "km/h");
}

TEST(Hud, AnObjectiveIsAPanelWhileTheBusStandsAndALineAtTheTopWhileItMoves) {
    Level l;
    Presenter p;
    // Kept so that the same words can be looked for in both forms of the objective, panel and
    // line.
    const std::string objective = l.gm->startGameObjectiveText->text;
    for (Vector2 screen : {kWindow, kPhone}) {
        const FrameView& v = p.Build(screen);
        const UiQuad* words = Words(v, objective);
        ASSERT_NE(words, nullptr);
        EXPECT_TRUE(Overlap(words->rect, RoadAhead(screen))) << "standing, it is the panel in the middle";
    }
    Drive(l);
    l.h.Run(2);
    // The line form depends on the bus moving, so the speed is checked before the layout is.
    ASSERT_GT(l.gm->BusController()->speed(), 5);
    ASSERT_TRUE(l.Shown(l.gm->startGameObjectivePanel)) << "the objective is still there";
    for (Vector2 screen : {kWindow, kPhone}) {
        const FrameView& v = p.Build(screen);
        const UiQuad* words = Words(v, objective);
        ASSERT_NE(words, nullptr) << screen.x;
        // y grows upwards here. 0.6 of the height is the top edge of RoadAhead (0.25 + 0.35), so
        // the words start above the road: over 432 on the 720-high window.
        EXPECT_GT(words->rect.y, screen.y * 0.6f) << "a line at the top, " << screen.x;
        EXPECT_FALSE(PanelOverRoad(v)) << screen.x;
        // Its OK button stays big enough for a thumb on a phone (40 dp each way).
        const Rect ok = p.RectOf(*GameObject::FindByPath("HUD/StartObjectivePanel/OkButton"));
        // The shorter side is what counts for a thumb, and half a unit is allowed for rounding.
        if (screen.x == kPhone.x) {
            EXPECT_GE(std::min(ok.width, ok.height), 40 - 0.5f);
        }
    }
    // Its OK works from the line, and the clock starts as from the panel.
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.h.Run(1);
    EXPECT_FALSE(l.Shown(l.gm->startGameObjectivePanel));

    // The next objective, shown while the bus stands, is the panel again.
    GameObject::FindByPath("HUD/DrivingControls/ButtonsLeft/Gas")->GetComponent<PedalControl>()->SetPressed(false);
    // Letting go of the pedal would leave the bus rolling, so its speed is taken away as well; the
    // second that follows lets the screen settle.
    l.gm->BusBody()->velocity = {};
    l.h.Run(1);
    // The text is set before the panel is shown, so the next frame already draws the new words.
    l.gm->secondTriggerObjectiveText->text = "Drive on to the finish.";
    l.gm->onSecondTriggerObjectivePanel->SetActive(true);
    l.h.Frame();
    const UiQuad* words = Words(p.Build(kWindow), "Drive on to the finish.");
    ASSERT_NE(words, nullptr);
    EXPECT_TRUE(Overlap(words->rect, RoadAhead(kWindow)));
}

TEST(Hud, LowFuelIsABadgeByTheFuelGaugeNotAPanelOverTheRoad) {
    Level l;
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.h.Run(1);
    Drive(l);
    l.h.Frame();
    // The tank is set low by hand instead of being driven empty; the next frame must notice it and
    // show the warning.
    carRigidBody::Instance->currentamount = 20;
    l.h.Frame();
    ASSERT_TRUE(l.Shown("HUD/LowFuelWarning"));
    Presenter p;
    for (Vector2 screen : {kWindow, kPhone}) {
        const FrameView& v = p.Build(screen);
        const UiQuad* words = Words(v, "Fuel is running low. Find a fuel station!");
        ASSERT_NE(words, nullptr);
        EXPECT_FALSE(Overlap(words->rect, RoadAhead(screen))) << screen.x;
        // Both rectangles are resolved for the same screen size, otherwise their edges could not
        // be compared.
        const Rect gauge = GameObject::FindByPath("HUD/Fuel")->GetComponent<RectTransform>()->ResolvedRect(screen);
        const Rect badge = GameObject::FindByPath("HUD/LowFuelWarning")->GetComponent<RectTransform>()->ResolvedRect(screen);
        // The badge's left edge should meet the gauge's right edge and their middles should line
        // up, within 2% of the screen: about 26 across and 14 up or down.
        if (screen.x == kWindow.x) {
            EXPECT_NEAR(badge.x, gauge.xMax(), screen.x * 0.02f) << "beside the gauge";
            EXPECT_NEAR(badge.y + badge.height / 2, gauge.y + gauge.height / 2, screen.y * 0.02f);
        }
        EXPECT_FALSE(PanelOverRoad(v)) << screen.x;
    }
}

TEST(Hud, TheCutSceneFlashIsWhiteAtOnceAndGoneWithinAThirdOfASecond) {
    Level l;
    l.Press("HUD/StartObjectivePanel/OkButton");
    l.h.Run(1);
    GameObject* bus = l.gm->Bus();
    // Puts the bus on the first trigger instead of driving there; the two frames after it let the
    // trigger act and bring up the load panel.
    bus->transform().SetPositionAndRotation(l.gm->firstTriggerCube[0]->transform().position(),
                                            l.gm->firstTriggerCube[0]->transform().rotation());
    l.h.Frames(2);
    l.Press("HUD/LoadUnloadPanel/LoadButton");
    Presenter p;
    // Gives the strongest alpha among flash pictures that cover the whole screen, or 0 when there
    // is none. It builds a new view on each call, so it reads the present moment.
    auto white = [&] {
        const FrameView& v = p.Build(kWindow);
        float most = 0;
        for (const UiQuad& q : v.ui)
            if (q.picture == "flash" && q.rect.width >= v.screen.x && q.rect.height >= v.screen.y)
                most = std::max(most, q.color.a);
        return most;
    };
    EXPECT_GT(white(), 0.9f);
    // The flash has to fall from above 0.9 to below 0.05 within these 0.3 s.
    l.h.Run(0.3);
    EXPECT_LT(white(), 0.05f);
    EXPECT_TRUE(l.Shown(l.gm->FlashPanel)) << "the panel itself stays as the cut-scene has it";
    l.h.Run(2);
    EXPECT_EQ(white(), 0) << "and the cut-scene is seen through it";
}
