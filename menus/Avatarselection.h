#pragma once
// The first-run avatar screen: pick one of four avatars and type a name. On later
// runs it steps aside at once.
#include <string>

#include "platform/object.h"
#include "platform/scene.h"
#include "platform/ui.h"

class Avatarselection : public engine::Component {
public:
    ENGINE_COMPONENT(Avatarselection)
    using GO = engine::Ref<engine::GameObject>;

    engine::Ref<engine::InputField> name;
    GO Avatarselectionn;  // this screen's root
    GO MainMenu;          // what the screen hands over to
    bool CheckIt = false;
    static inline std::string namee;

    void Start() override;
    void Update() override;

    void Avatarsel(int num);
    void OnNext();
    void SOnValueChange();
    void OnEndEdit();
    void SubmitName(const std::string& arg0);

private:
    void AttachSubmitName();
    bool submitAttached_ = false;
};
