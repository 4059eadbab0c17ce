#pragma once
// The cross-promotion strip: seven image buttons showing the promoted games in
// one of six fixed orders, picked at random each time the strip opens; a button
// opens the link of the game it shows. Short arrays or a button number outside
// them do nothing for the missing entries.
#include <array>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/scene.h"

class CrossPromotion : public engine::Component {
public:
    ENGINE_COMPONENT(CrossPromotion)
    std::vector<engine::Ref<engine::GameObject>> Buttons;  // 7, each with an image
    std::vector<std::string> ButtonImages;                  // one picture per promoted game
    std::vector<std::string> links;                         // one link per promoted game
    std::array<std::string, 7> Finallinks;
    static constexpr int a[6][7] = {
        {0, 1, 2, 3, 4, 5, 6}, {6, 5, 3, 4, 2, 1, 0}, {2, 6, 4, 1, 5, 3, 0},
        {4, 2, 1, 3, 5, 0, 6}, {3, 0, 2, 5, 1, 4, 6}, {1, 5, 0, 2, 3, 4, 6},
    };

    void OnEnable() override { CreateRandomAds(); }
    void CreateRandomAds();
    // Lays the buttons out in row `r` of the grid.
    void ApplyRow(int r);
    void OpenUrl(int button);
};
