/*
 * Refreshes what a screen shows from the game's state in LateUpdate, comparing with what is
 * already shown so that a frame without change writes nothing. ShowMissing is instead called with
 * a price and writes its message at once.
 */
#include "scenes/shown_state.h"

#include <algorithm>

#include "menus/SavedProgress.h"
#include "platform/render.h"

namespace scenes {

using namespace engine;

void ShowMissing(Text* message, const std::string& text, int64_t price) {
    if (!message) return;
    const int64_t missing = std::max<int64_t>(0, price - SavedProgress::TotalCash.Get());
    std::string s = text;
    // With a price of 500 and 320 coins, "{missing}" (9 characters) becomes "180"; only its first
    // occurrence is filled in.
    if (const size_t at = s.find("{missing}"); at != std::string::npos) s.replace(at, 9, std::to_string(missing));
    message->text = s;
}

void PickedMarks::LateUpdate() {
    const int p = picked ? picked() : -1;
    for (size_t i = 0; i < marks.size(); ++i)
        if (GameObject* m = marks[i].get(); m && m->activeSelf() != (static_cast<int>(i) == p))
            m->SetActive(static_cast<int>(i) == p);
}

void CoinsShown::LateUpdate() {
    const int64_t coins = SavedProgress::TotalCash.Get();
    Text* t = text.get();
    // shown_ starts at -1, so a balance of 0 is still written the first time.
    if (!t || coins == shown_) return;
    shown_ = coins;
    t->text = std::to_string(coins);
}

void IndicatorLamp::LateUpdate() {
    GameObject* l = lit.get();
    if (!l) return;
    const auto* animator = gameObject()->GetComponent<Animator>();
    const AudioSource* s = tick.get();
    bool on = animator && animator->enabled();
    // Without a playing clip the lamp stays lit for as long as the animator is enabled.
    if (on && s && s->clip && s->isPlaying()) on = s->time() < s->clip->length() / 2;
    if (l->activeSelf() != on) l->SetActive(on);
}

void PromoName::LateUpdate() {
    const Image* p = picture.get();
    Text* t = text.get();
    if (!p || !t) return;
    for (const auto& [sprite, name] : names)
        if (sprite == p->sprite()) {
            if (t->text != name) t->text = name;
            return;
        }
}

}  // namespace scenes
