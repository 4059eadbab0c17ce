#pragma once
// Placement components a scene puts on a panel so the medium rectangle (banner
// slot 2) shows while the panel is open and hides when it closes. Four tiny
// classes that differ only in the facade call they make, so they share this file.
// A panel that opens while slot 2 already shows changes nothing; the first of
// two such panels to close hides it.
#include "ads/AdsController.h"
#include "platform/scene.h"

class ExitSetingAds : public engine::Component {
public:
    ENGINE_COMPONENT(ExitSetingAds)
    void OnEnable() override {
        if (AdsController* a = AdsController::Instance.get()) a->ShowBanner_Admob(2);
    }
    void OnDisable() override {
        if (AdsController* a = AdsController::Instance.get()) a->HideBanner_Admob(2);
    }
};

class FAilPauseComp : public engine::Component {
public:
    ENGINE_COMPONENT(FAilPauseComp)
    void OnEnable() override {
        if (AdsController* a = AdsController::Instance.get()) a->ShowBanner_Admob(2);
    }
    void OnDisable() override {
        if (AdsController* a = AdsController::Instance.get()) a->HideBanner_Admob(2);
    }
};

class PauseAds : public engine::Component {
public:
    ENGINE_COMPONENT(PauseAds)
    void OnEnable() override {
        if (AdsController* a = AdsController::Instance.get()) a->ShowBanner_MrectBottomLeft();
    }
    void OnDisable() override {
        if (AdsController* a = AdsController::Instance.get()) a->HideBanner_MrectBottomLeft();
    }
};

class RecBannerobj : public engine::Component {
public:
    ENGINE_COMPONENT(RecBannerobj)
    void OnEnable() override {
        if (AdsController* a = AdsController::Instance.get()) a->ShowBanner_MrectBottomLeft();
    }
    void OnDisable() override {
        if (AdsController* a = AdsController::Instance.get()) a->HideBanner_MrectBottomLeft();
    }
};
