/*
 * Moves three rectangles between two sets of places as the bus starts and stops. Update compares
 * the speed with two limits and calls Layout only on a change of mode; Layout then picks a place
 * for each rectangle, and Of and Put copy it out and in. The panel's own places must be saved
 * before the first Layout, or they would be overwritten and lost.
 */
#include "gameplay/ObjectiveStrip.h"

#include <cmath>

#include "platform/vehicle.h"

using namespace engine;

ObjectiveStrip::Place ObjectiveStrip::Of(const RectTransform& r) {
    return {r.anchorMin, r.anchorMax, r.offsetMin, r.offsetMax, r.hasCompactAnchors, r.compactAnchorMin,
            r.compactAnchorMax};
}

void ObjectiveStrip::Put(RectTransform* r, const Place& p) {
    if (!r) return;
    r->anchorMin = p.anchorMin;
    r->anchorMax = p.anchorMax;
    r->offsetMin = p.offsetMin;
    r->offsetMax = p.offsetMax;
    r->hasCompactAnchors = p.compact;
    r->compactAnchorMin = p.compactMin;
    r->compactAnchorMax = p.compactMax;
}

void ObjectiveStrip::Layout(bool asLine) {
    asLine_ = asLine;
    auto at = [&](const Ref<RectTransform>& placeholder, const Place& own) {
        const RectTransform* p = placeholder.get();
        // A missing placeholder leaves its rectangle at its own place, even in line mode.
        return asLine && p ? Of(*p) : own;
    };
    Put(GetComponent<RectTransform>(), at(line, panel_));
    Put(text.get(), at(lineText, text_));
    Put(button.get(), at(lineButton, button_));
}

void ObjectiveStrip::Update() {
    if (!kept_) {
        if (auto* r = GetComponent<RectTransform>()) panel_ = Of(*r);
        if (RectTransform* t = text.get()) text_ = Of(*t);
        if (RectTransform* b = button.get()) button_ = Of(*b);
        kept_ = true;
    }
    VehicleController* v = PlayerVehicle::Current();
    const float kmh = v ? std::fabs(v->speed()) : 0.0f;
    // The gap between the limits stops flicker: with 3 and 1, a bus at 2 km/h keeps whichever
    // layout it has.
    if (!asLine_ && kmh > movingKmh) Layout(true);
    else if (asLine_ && kmh < standingKmh) Layout(false);
}
