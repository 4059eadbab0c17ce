#pragma once
// The flags object: one for the whole run, kept across scene loads. Its flags
// tell the menu scene where the player is coming back from; they are never saved.
#include "platform/object.h"
#include "platform/scene.h"

class dontDestryOnLoad : public engine::Component {
public:
    ENGINE_COMPONENT(dontDestryOnLoad)
    static inline engine::Ref<dontDestryOnLoad> instance;

    // Opens the menu scene on module 0. Only the scene sets it.
    bool comingFromGamePlay = false;
    // The garage led to the mode screen: the mode screen's back step returns there.
    bool comingFromGarage = false;
    // A mode's last level was completed: open the main menu once.
    bool comingFromGamePlayAfterCompletingMode = false;

    void Awake() override;
    void Start() override;
};
