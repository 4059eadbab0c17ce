/*
 * Exercises two kinds of failure: states that end in the fatal handler, and errors after which the
 * game goes on. For the first kind a throwing handler is installed, so that the fatal call unwinds
 * back into the test with its message, and the previous handler is put back afterwards. The death
 * tests instead let a child process really stop. For the second kind the tests read the log and
 * check that the call returned empty, or that other sequences kept running.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "tests/support/harness.h"

using namespace engine;
using testing_support::Harness;

namespace {

// Adds nothing to Component; it exists so that a test has something to call StartCoroutine on.
class Host : public Component {
public:
    ENGINE_COMPONENT(Host)
};

// A type of its own lets FatalMessageOf catch just the handler's exception; another runtime_error
// passes through and fails the test.
struct Stopped : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Catches the game's fatal path for one test: the handler throws what it was given.
class CatchFatal {
public:
    // SetFatalHandler hands back the handler it replaces, which old_ keeps for the destructor. The
    // message is copied into the exception because a string_view owns no text.
    CatchFatal() : old_(SetFatalHandler([](std::string_view what) { throw Stopped(std::string(what)); })) {}
    ~CatchFatal() { SetFatalHandler(std::move(old_)); }

private:
    FatalHandler old_;
};

std::string FatalMessageOf(const std::function<void()>& fn) {
    // Declared outside the try block, so the throwing handler stays installed while the objects
    // made by fn are unwound.
    CatchFatal guard;
    try {
        fn();
    } catch (const Stopped& s) {
        return s.what();
    }
    // Reached when fn returns normally; the text matches no expected message, so a missing fatal
    // call fails the comparison.
    return "(went on)";
}

// Sets its flag on destruction, which shows from outside that a coroutine's locals were destroyed.
struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
};

Coroutine Throws(bool* unwound) {
    Guard g{unwound};
    // Waiting first puts the throw in a later resumption, not in the call that starts the
    // sequence.
    co_await NextFrame{};
    throw std::runtime_error("boom");
}
Coroutine CallsAThrower(bool* unwound, bool* wentOn) {
    // The exception leaves through this await, so the assignment after it must not run.
    co_await Throws(unwound);
    *wentOn = true;
}
Coroutine Counts(int* n) {
    for (;;) {
        co_await NextFrame{};
        ++*n;
    }
}

}  // namespace

// The states the runtime cannot go on from all take the one fatal path, which a
// host or a test can take over.
struct FatalCase {
    const char* name;
    // Runs under CatchFatal and builds its own Harness where the case needs an engine, so the
    // cases do not depend on each other.
    std::function<void()> act;
    const char* message;
};

TEST(Fatal, EachUnrecoverableStateReachesTheHandlerWithItsMessage) {
    const FatalCase cases[] = {
        {"no engine", [] { GameObject::Create("lost"); }, "no engine is running"},
        {"no engine for a facade", [] { AudioListener::SetVolume(0.5f); }, "no engine is running"},
        {"second engine",
         [] {
             Harness a;
             Harness b;
         },
         "only one engine may run at a time"},
        {"empty reference",
         [] {
             Harness h;
             Ref<GameObject> r;
             r->SetActive(true);
         },
         "dereferenced an empty or destroyed reference"},
        {"destroyed reference",
         [] {
             Harness h;
             Ref<GameObject> r = GameObject::Create("gone");
             // No frame runs between Destroy and the next use, so the reference has to count as
             // destroyed at once.
             Destroy(r.get());
             r->SetActive(true);
         },
         "dereferenced an empty or destroyed reference"},
    };
    for (const auto& c : cases) EXPECT_EQ(FatalMessageOf(c.act), c.message) << c.name;
    // Unwinding left no engine behind: a new one starts.
    Harness after;
    EXPECT_EQ(Engine::Current(), &after.engine());
}

TEST(Fatal, SettingAHandlerReturnsThePreviousOne) {
    std::string seen;
    // The first call returns the default handler and the second returns this one. Fatal("x")
    // therefore reaches the "test" handler and leaves seen empty; once this handler is back,
    // Fatal("lost") writes "host: lost".
    FatalHandler defaultHandler = SetFatalHandler([&](std::string_view w) {
        seen = "host: " + std::string(w);
        throw Stopped("host");
    });
    FatalHandler hostHandler = SetFatalHandler([](std::string_view) { throw Stopped("test"); });
    EXPECT_THROW(Fatal("x"), Stopped);
    EXPECT_EQ(seen, "");
    SetFatalHandler(std::move(hostHandler));
    EXPECT_THROW(Fatal("lost"), Stopped);
    EXPECT_EQ(seen, "host: lost");
    // The host handler refers to the local variable seen, so it must be replaced before the test
    // returns.
    SetFatalHandler(std::move(defaultHandler));
}

TEST(FatalDeathTest, ByDefaultTheMessageIsPrintedAndTheProcessStops) {
    EXPECT_DEATH(Fatal("the store is gone"), "fatal: the store is gone");
}

TEST(FatalDeathTest, AHandlerThatReturnsStillStopsTheProcess) {
    // The statement runs in a child process, so the handler set there needs no restoring here. The
    // length-limited format is needed because a string_view need not end in a null byte.
    EXPECT_DEATH(
        {
            SetFatalHandler(
                [](std::string_view what) { std::fprintf(stderr, "host saw: %.*s\n", int(what.size()), what.data()); });
            Fatal("lost");
        },
        "host saw: lost");
}

// Errors the game can go on from: logged, the call returns empty.
TEST(Failure, AChildIndexOutOfRangeIsLoggedAndReadsEmpty) {
    Harness h;
    GameObject* route = GameObject::Create("Route");
    GameObject::Create("Arrow0", route);
    GameObject::Create("Arrow1", route);
    // With two children the valid indices are 0 and 1, so these are one below, the first one past
    // the end, and one far past it.
    for (int i : {-1, 2, 40}) {
        Debug::Clear();
        EXPECT_EQ(route->transform().GetChild(i), nullptr) << i;
        EXPECT_TRUE(Debug::Contains("child index " + std::to_string(i) + " out of range on 'Route' (2 children)")) << i;
        // An ASSERT, because back() on an empty list in the next check would be undefined
        // behaviour.
        ASSERT_FALSE(Debug::Entries().empty());
        EXPECT_EQ(Debug::Entries().back().level, LogLevel::Error);
    }
    EXPECT_EQ(route->transform().GetChild(1)->gameObject()->name(), "Arrow1");
}

// A throwing sequence ends (its caller too, when it is nested), its locals are
// destroyed, and the other sequences and the frame loop go on.
TEST(Failure, AnExceptionInASequenceEndsOnlyThatSequence) {
    Harness h;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    h.Frame();
    bool unwound = false, wentOn = false;
    int ticks = 0;
    host->StartCoroutine(CallsAThrower(&unwound, &wentOn));
    host->StartCoroutine(Counts(&ticks));
    Debug::Clear();
    h.Frames(3);
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(wentOn);
    EXPECT_TRUE(Debug::Contains("unhandled exception in a timed sequence"));
    // Both the thrower and the sequence awaiting it are gone, which leaves the counter alone.
    EXPECT_EQ(h.engine().SequenceCount(), 1u);
    // Three frames give three ticks, so the exception did not cost the other sequence a turn.
    EXPECT_EQ(ticks, 3);
}
