/*
 * Deals one grid row out to the seven buttons: ApplyRow sets pictures and Finallinks from the same
 * game numbers, and OpenUrl reads only Finallinks, so a press follows the row applied last.
 */
#include "ads/CrossPromotion.h"

#include "platform/device.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/ui.h"

using namespace engine;

void CrossPromotion::CreateRandomAds() { ApplyRow(Random::Range(0, 6)); }

void CrossPromotion::ApplyRow(int r) {
    if (r < 0 || r > 5) return;
    for (size_t c = 0; c < 7; ++c) {
        const int game = a[r][c];
        Debug::Log("az" + std::to_string(game));
        const size_t g = static_cast<size_t>(game);
        if (c < Buttons.size() && g < ButtonImages.size())
            if (GameObject* b = Buttons[c].get())
                if (auto* img = b->GetComponent<Image>()) img->SetSprite(ButtonImages[g]);
        // Written even when the game has no link, so nothing stays from an earlier row. In row 1,
        // button 2 shows game 3 and gets links[3].
        Finallinks[c] = g < links.size() ? links[g] : std::string();
    }
}

void CrossPromotion::OpenUrl(int button) {
    if (button < 0 || button >= 7) return;
    const std::string& link = Finallinks[static_cast<size_t>(button)];
    if (!link.empty()) Application::OpenURL(link);
}
