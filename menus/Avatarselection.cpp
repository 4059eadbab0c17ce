/*
 * Handles the first-run choice of avatar and name: the first start marks the run and sets the cash
 * to 500, while later starts go straight to the main menu. The name is saved through a listener on
 * the input field, attached by Update or OnNext.
 */
#include "menus/Avatarselection.h"

#include "menus/SavedProgress.h"

using namespace engine;
using namespace SavedProgress;

void Avatarselection::Start() {
    if (FirstTime.Get() != 0) {
        Show(Avatarselectionn, false);
        Show(MainMenu, true);
        return;
    }
    FirstTime.Set(1);
    TotalCash.Set(500);
}

void Avatarselection::Update() {
    if (CheckIt) AttachSubmitName();
}

// Once only: a second listener would store the same name twice.
void Avatarselection::AttachSubmitName() {
    InputField* field = name.get();
    if (submitAttached_ || !field) return;
    submitAttached_ = true;
    // The listener checks this Ref on each call instead of trusting a raw pointer.
    Ref<Avatarselection> self(this);
    field->onEndEdit.AddListener(
        [self](const std::string& text) {
            if (Avatarselection* a = self.get()) a->SubmitName(text);
        },
        "Avatarselection.SubmitName");
}

void Avatarselection::Avatarsel(int num) {
    // Numbers outside 1 to 4 leave the saved choice unchanged.
    if (num >= 1 && num <= 4) Avatarr.Set(num);
}

void Avatarselection::OnNext() {
    AttachSubmitName();
    Show(Avatarselectionn, false);
    Show(MainMenu, true);
}

void Avatarselection::SOnValueChange() { CheckIt = true; }
void Avatarselection::OnEndEdit() { CheckIt = false; }

void Avatarselection::SubmitName(const std::string& arg0) {
    namee = arg0;
    NameAvatar.Set(arg0);
}
