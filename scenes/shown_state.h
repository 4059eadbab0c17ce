#pragma once
// Small pieces of scene wiring that keep what a screen shows in step with the
// game's state, every frame, so no screen has to remember to refresh them: the
// marker of a pick, a coin balance, an indicator lamp that blinks with its tick,
// a promotion tile's name.
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace scenes {

// Shows the mark of the picked option and hides the others. `picked` gives the
// option's index; anything out of range marks none.
class PickedMarks : public engine::Component {
public:
    ENGINE_COMPONENT(PickedMarks)
    std::vector<engine::Ref<engine::GameObject>> marks;
    std::function<int()> picked;
    void LateUpdate() override;
};

// A text that reads the player's coins: written the frame the balance moves.
class CoinsShown : public engine::Component {
public:
    ENGINE_COMPONENT(CoinsShown)
    engine::Ref<engine::Text> text;
    void LateUpdate() override;

private:
    int64_t shown_ = -1;
};

// An indicator lamp: its lit child shows for the first half of each tick of the
// indicator's sound while the lamp's animator runs (the game turns it on and off).
class IndicatorLamp : public engine::Component {
public:
    ENGINE_COMPONENT(IndicatorLamp)
    engine::Ref<engine::GameObject> lit;
    engine::Ref<engine::AudioSource> tick;
    void LateUpdate() override;
};

// A promotion tile's caption: the name of the game whose picture the tile shows.
class PromoName : public engine::Component {
public:
    ENGINE_COMPONENT(PromoName)
    engine::Ref<engine::Image> picture;
    engine::Ref<engine::Text> text;
    std::vector<std::pair<std::string, std::string>> names;  // picture, game
    void LateUpdate() override;
};

// Writes `text` into `message` with "{missing}" filled in: the coins the player
// lacks for `price`, as a refused purchase says.
void ShowMissing(engine::Text* message, const std::string& text, int64_t price);

}  // namespace scenes
