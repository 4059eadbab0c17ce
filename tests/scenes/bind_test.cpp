// Wired calls name themselves after the member they call, so a listing cannot drift from the wiring.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"
#include "scenes/build.h"

using namespace engine;
using scenes::Call;

namespace {

// Records each call as text, so one string shows which members ran, with what values and in what
// order: Pick(2, "red") appends "Pick 2 red;".
class Depot : public Component {
public:
    ENGINE_COMPONENT(Depot)
    void Open() { calls += "Open;"; }
    void Pick(int bus, const std::string& colour) { calls += "Pick " + std::to_string(bus) + " " + colour + ";"; }
    void Lights(bool on) { calls += on ? "on;" : "off;"; }
    void Volume(float v) { calls += "Volume " + std::to_string(v) + ";"; }
    std::string calls;
};

// Adds no members of its own. &Workshop::Open has the type of a Depot member, so a label can read
// "Workshop.Open" only if the class is taken from the target object.
class Workshop : public Depot {
public:
    ENGINE_COMPONENT(Workshop)
};

// Wiring written once for any depot, as the builders' shared panels are.
template <class T>
Call OpenOf(T* screen) {
    return BIND(screen, &T::Open);
}

}  // namespace

TEST(Bind, TheLabelIsTheTargetsClassTheMemberAndTheArguments) {
    Engine eng;
    GameObject* g = GameObject::Create("OffersPanel");
    auto* depot = g->AddComponent<Depot>();
    auto* workshop = GameObject::Create("Workshop")->AddComponent<Workshop>();
    const std::string red = "red";
    struct Case {
        Call call;
        const char* label;
    } cases[] = {
        {BIND(depot, &Depot::Open), "Depot.Open"},
        {BIND(depot, &Depot::Pick, 2, red), "Depot.Pick(2, red)"},
        {BIND(depot, &Depot::Lights, false), "Depot.Lights(false)"},
        {BIND(g, &GameObject::SetActive, false), "OffersPanel.SetActive(false)"},  // an object goes by its name
        {OpenOf(workshop), "Workshop.Open"},
    };
    for (const Case& k : cases) EXPECT_EQ(k.call.label, k.label);
    EXPECT_EQ(BIND_LABEL(depot, &Depot::Open) + " + " + BIND_LABEL(workshop, &Workshop::Lights), "Depot.Open + Workshop.Lights");

    // Open was bound in the table as well but is not called here. Its absence from the expected
    // string shows that making a Call does not run it.
    cases[1].call.fn();
    cases[2].call.fn();
    EXPECT_EQ(depot->calls, "Pick 2 red;off;");
    cases[3].call.fn();
    EXPECT_FALSE(g->activeSelf());
}

TEST(Bind, EventsTakeACallThatIgnoresTheirValuesOrAHandlerThatPassesThemOn) {
    Engine eng;
    auto* depot = GameObject::Create("Depot")->AddComponent<Depot>();
    Event<float> slider;
    scenes::Listen(slider, BIND_EVENT(depot, &Depot::Volume));
    scenes::Listen(slider, BIND(depot, &Depot::Open));
    // Labels and handlers both follow the order of listening. Volume receives the 0.5, which
    // std::to_string writes with six decimals, while Open runs without the value.
    EXPECT_EQ(slider.Labels(), (std::vector<std::string>{"Depot.Volume", "Depot.Open"}));
    slider.Invoke(0.5f);
    EXPECT_EQ(depot->calls, "Volume 0.500000;Open;");
}
