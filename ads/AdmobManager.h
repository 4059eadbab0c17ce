#pragma once
// The ads SDK's manager on the advertising object. Its ad formats come with the
// ads SDK layer; the remote configuration store already reads its flag.
#include "platform/per_engine.h"

class AdmobManager {
public:
    // Set once the ads start-up has filled the store's default map; per engine.
    static bool& DictUpdated() { return engine::PerEngine<Flags>().dictUpdated; }

private:
    struct Flags {
        bool dictUpdated = false;
    };
};
