#pragma once
// An objective panel that keeps off the road: while the bus stands it is the
// panel in the middle of the screen; once the bus moves it becomes a short line
// at the top, its text and OK button side by side, and it comes back when the
// bus stands again. The line's places are empty objects laid out from content
// (`line`, `lineText`, `lineButton`); the panel's own are kept from its first frame.
#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class ObjectiveStrip : public engine::Component {
public:
    ENGINE_COMPONENT(ObjectiveStrip)
    engine::Ref<engine::RectTransform> line, lineText, lineButton;
    engine::Ref<engine::RectTransform> text, button;  // the panel's objective text and OK button
    float movingKmh = 3;    // faster than this, the panel steps aside
    float standingKmh = 1;  // slower than this, it comes back

    void Update() override;
    bool asLine() const { return asLine_; }

private:
    struct Place {
        engine::Vector2 anchorMin, anchorMax, offsetMin, offsetMax;
        bool compact = false;
        engine::Vector2 compactMin, compactMax;
    };
    static Place Of(const engine::RectTransform& r);
    static void Put(engine::RectTransform* r, const Place& p);
    void Layout(bool asLine);
    bool kept_ = false, asLine_ = false;
    Place panel_, text_, button_;
};
