#pragma once
// A UI object for layout tests: a rect between two anchors of its parent.
#include <string>

#include "platform/object.h"
#include "platform/ui.h"

namespace testing_support {

inline engine::GameObject* UiObject(const std::string& name, engine::GameObject* parent, engine::Vector2 lo,
                                    engine::Vector2 hi) {
    engine::GameObject* g = engine::GameObject::Create(name, parent);
    auto* r = g->AddComponent<engine::RectTransform>();
    r->anchorMin = lo;
    r->anchorMax = hi;
    return g;
}

}  // namespace testing_support
