#pragma once
// The white flash as a cut-scene cuts in, as a camera's flash: shown, it covers
// the screen in white and fades out within `fadeSeconds` of real time (the
// cut-scenes run in slow motion), then stays clear until it is shown again.
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class CutSceneFlash : public engine::Component {
public:
    ENGINE_COMPONENT(CutSceneFlash)
    float fadeSeconds = 0.3f;
    void OnEnable() override;
    void Update() override;
    // How white it is now: 1 at the flash, 0 once it has faded.
    float strength() const { return strength_; }

private:
    double shownAt_ = 0;
    float strength_ = 0;
};
