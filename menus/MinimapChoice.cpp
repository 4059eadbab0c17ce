#include "menus/MinimapChoice.h"

#include "menus/SavedProgress.h"

using namespace SavedProgress;

void MinimapChoice::OnEnable() { Show(); }

void MinimapChoice::onNorthUpClick() {
    MinimapNorthUp.Set(1);
    Show();
}

void MinimapChoice::onTurnsWithBusClick() {
    MinimapNorthUp.Set(0);
    Show();
}

void MinimapChoice::Show() {
    // A damaged store may hold anything: only 1 means north up.
    const bool northUp = MinimapNorthUp.Get() == 1;
    engine::Show(northUpButton, !northUp);
    engine::Show(turnsButton, northUp);
}
