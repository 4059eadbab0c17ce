#pragma once
// The settings' choice of minimap: turning with the bus, or north kept up. Two
// buttons in one place, the one shown offering the other way; each press is saved
// at once and the next level's minimap follows it.
#include "platform/object.h"
#include "platform/scene.h"

class MinimapChoice : public engine::Component {
public:
    ENGINE_COMPONENT(MinimapChoice)
    using GO = engine::Ref<engine::GameObject>;
    GO northUpButton;  // shown while the map turns with the bus
    GO turnsButton;    // shown while north is up

    void onNorthUpClick();
    void onTurnsWithBusClick();
    void OnEnable() override;

private:
    void Show();
};
