/*
 * Turns each press into a stored 0 or 1 and a newly marked radio pair, passing this component as
 * the marker holder.
 */
#include "menus/Setting.h"

#include "menus/SavedProgress.h"
#include "platform/log.h"

using namespace SavedProgress;

void Setting::onSteeringModeClick() {
    ChooseSteering(*this, 1);
    engine::Debug::Log("steer1q");
}
void Setting::onArrowsModeClick() { ChooseSteering(*this, 0); }
void Setting::onLeftDriveRadioClick() { ChooseDriveSide(*this, 0); }
void Setting::onRightDriveRadioClick() { ChooseDriveSide(*this, 1); }
