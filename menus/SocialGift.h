#pragma once
// The one-time social gifts that the main menu, the garage and the mode screen
// offer: 100 coins per social button, once. The flag is shared by every screen
// that shows the button, so a gift taken on one is gone on the others.
#include "menus/SavedProgress.h"
#include "platform/object.h"
#include "platform/scene.h"

inline void PaySocialGift(const SavedProgress::IntKey& flag) {
    if (flag.Get() != 0) return;
    SavedProgress::EarnCoins(100);
    flag.Set(1);
}

// What a screen does with the texts that advertise a gift still to be taken.
enum class UnpaidGiftTexts { Leave, Show };

// Each social button's gift texts from its flag, in the order Facebook, Twitter,
// share, YouTube: texts 1 and 2 advertise the gift, text 3 says it is taken. A
// flag other than 0 and 1 (a damaged store) leaves the texts as they are.
template <class Screen>
void RefreshGiftTexts(const Screen& s, UnpaidGiftTexts unpaid) {
    using GO = engine::Ref<engine::GameObject>;
    struct Gift {
        const SavedProgress::IntKey& flag;
        const GO &advert1, &advert2, &taken;
    };
    const Gift gifts[] = {{SavedProgress::CoinsGivenOnFaceBookClick, s.facebooktext1, s.facebooktext2, s.facebooktext3},
                          {SavedProgress::CoinsGivenOnTwitterClick, s.twittertext1, s.twittertext2, s.twittertext3},
                          {SavedProgress::CoinsGivenOnShareClick, s.sharetext1, s.sharetext2, s.sharetext3},
                          {SavedProgress::CoinsGivenOnYoutubeClick, s.youtubetext1, s.youtubetext2, s.youtubetext3}};
    for (const Gift& g : gifts) {
        const int flag = g.flag.Get();
        if (flag != 0 && flag != 1) continue;
        const bool paid = flag == 1;
        if (paid || unpaid == UnpaidGiftTexts::Show) {
            engine::Show(g.advert1, !paid);
            engine::Show(g.advert2, !paid);
        }
        engine::Show(g.taken, paid);
    }
}
