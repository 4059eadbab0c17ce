// The window host's parts that need no display: which addresses go out, what a
// share sheet is handed, text that stays inside its rect, UTF-8, and the
// synthesised sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "host/font.h"
#include "host/opener.h"
#include "host/painter.h"
#include "host/sound.h"
#include "menus/MainMenuManager.h"
#include "platform/engine.h"
#include "platform/present.h"

using host::Font;
using host::MayOpen;

// The scheme is matched whatever its case, something must follow it, and it must open the string,
// so a leading option such as -e is refused. A line break refuses even an address that starts
// well.
TEST(Opener, OnlyWebAndMailAddressesGoOut) {
    struct Case {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://play.google.com/store/apps/details?id=com.busgame", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x", true},
        {"mailto:support@busgame.example?subject=Hi%20there", true},
        {"market://details?id=bus", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-e https://example.com", false},
        {"https://", false},
        {"mailto:", false},
        {"https://example.com/\nrm -rf /", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MayOpen(c.url), c.allowed) << c.url;
}

// A small shell script stands in for the system's opener and records what it was started with, so
// the test sees the real argument list and not just the return value.
TEST(Opener, TheAddressReachesTheOpenerAsOneArgument) {
    const auto dir = std::filesystem::temp_directory_path() / "busgame_opener_test";
    std::filesystem::create_directories(dir);
    const auto script = dir / "fake-opener";
    const auto out = dir / "args";
    // The directory name is fixed, so a file left by an earlier run would end the wait below at
    // once and be read as this run's result.
    std::filesystem::remove(out);
    // Writes the argument count, then each argument, with a bar after each. One intact address
    // gives 1, a bar, the address and a bar; an address split at its space would give a higher
    // count.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" << out.string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    {
        host::Opener opener(script.string());
        // Spaces, quotes and a semicolon: a shell would split or run them.
        ASSERT_TRUE(opener.Open("https://example.com/a b';touch x;'"));
        // Refused before anything starts: a second launch would overwrite the recorded arguments
        // with this address.
        EXPECT_FALSE(opener.Open("file:///etc/passwd"));
        // The script runs as its own process, so its output is polled for, up to 200 times 10 ms,
        // or 2 s.
        for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opener.Reap();
    }
    // The shell creates the output file before printf fills it, so the file existing does not yet
    // mean its text is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string got((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(got, "1|https://example.com/a b';touch x;'|");
    std::filesystem::remove_all(dir);
}

// Goes through the menu's own call first, so the intent it builds and the reader that unpacks it
// are held to the same layout. The table then varies one thing at a time: text is shared only from
// a send, bare or inside a chooser, of plain text that carries the text extra.
TEST(Opener, TheShareSheetIsHandedTheGamesShareTextAndNothingElse) {
    engine::Engine eng;
    const std::string store = "https://play.google.com/store/apps/details?id=com.busgame.citycoach";
    MainMenuManager::StartShareSheet(store);
    std::vector<engine::AndroidStartedActivity> started;
    engine::HostRequests::Get().intents.Drain(started);
    // Fatal, because started[0] is read next.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(host::SharedText(started[0]), store);

    const std::string send = "android.intent.action.SEND", text = "android.intent.extra.TEXT";
    struct Case {
        const char* what;
        engine::AndroidStartedActivity intent;
        std::optional<std::string> shared;
    } cases[] = {
        {"a send by itself", {"android.content.Intent", send, {{text, "hi"}}, "text/plain", "", ""}, "hi"},
        {"a chooser around a view", {"android.content.Intent", "android.intent.action.CHOOSER", {{text, "hi"}}, "text/plain", "Share", "android.intent.action.VIEW"}, std::nullopt},
        {"a picture", {"android.content.Intent", send, {{text, "hi"}}, "image/png", "", ""}, std::nullopt},
        {"no text", {"android.content.Intent", send, {{"android.intent.extra.SUBJECT", "hi"}}, "text/plain", "", ""}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(host::SharedText(c.intent), c.shared) << c.what;
}

// Each lead byte gives the length and the top bits, each following byte six more: C3 AB is 3 * 64
// + 0x2B = 0xEB. A bad or cut sequence yields one U+FFFD and decoding goes on, so the b after FF
// survives. That literal is written in two pieces because b is a hex digit and would otherwise
// join the escape.
TEST(Font, Utf8DecodesWholeCharactersAndMarksBadBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"Zo\xC3\xAB", {'Z', 'o', 0xEB}},
        {"\xE2\x98\x85!", {0x2605, '!'}},
        {"\xF0\x9F\x9A\x8C", {0x1F68C}},
        {"a\xC3", {'a', 0xFFFD}},   // cut short
        {"\xFF" "b", {0xFFFD, 'b'}},  // never a lead byte
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> got;
        // NextCodepoint moves i forward itself; it has to pass at least one byte even on bad input
        // or this loop would not end.
        for (size_t i = 0; i < c.text.size();) got.push_back(Font::NextCodepoint(c.text, i));
        EXPECT_EQ(got, c.codepoints) << c.text;
    }
}

TEST(Painter, TextStaysInsideItsRectAtAnySize) {
    Font font;
    std::string error;
    // The font is read from its system path, and a machine without it fails the test instead of
    // skipping it.
    ASSERT_TRUE(font.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error)) << error;
    host::Painter painter(font);
    const std::string lines[] = {"OK", "Fuel is running low. Find a fuel station!",
                                 "Out of time! Watch an advert for 60 more seconds?", "Zoë Ødegård — ★★★"};
    // From roomy to tight: the long lines cannot fit 120 by 30 or a 90-wide column at a fixed
    // large size on one line.
    const engine::Rect rects[] = {{10, 10, 300, 60}, {0, 0, 120, 30}, {100, 200, 600, 300}, {5, 5, 90, 200}};
    for (const auto& text : lines)
        for (const engine::Rect& r : rects) {
            engine::FrameView v;
            v.screen = {1280, 720};
            engine::UiQuad q;
            q.kind = engine::UiKind::Text;
            q.rect = r;
            q.text = text;
            q.color = {0, 0, 0, 1};
            v.ui.push_back(q);
            v.camera.valid = true;  // no backdrop
            painter.Paint(v, 0);
            int glyphs = 0;
            for (const host::UiPrim& p : painter.prims()) {
                // The first parameter holds the kind of prim, stored as a float; anything but a
                // glyph is passed over.
                if (static_cast<int>(p.params[0]) != host::kGlyph) continue;
                ++glyphs;
                // A glyph's rect is x, y, width, height. The pixel or three of slack lets its quad
                // reach slightly past the text's rect.
                EXPECT_GE(p.rect[0], r.x - 1) << text;
                EXPECT_LE(p.rect[0] + p.rect[2], r.xMax() + 3) << text << " in " << r.width;
                EXPECT_GE(p.rect[1], r.y - 3) << text;
                EXPECT_LE(p.rect[1] + p.rect[3], r.yMax() + 3) << text;
            }
            // Without this, text that drew nothing would pass every bound above.
            EXPECT_GT(glyphs, 0) << text;
        }
}

// Regrouped by shader, the UI must still draw as painted: any two prims that overlap
// keep their order, none is lost or doubled, and prims that do not overlap share draws.
TEST(Painter, BatchingKeepsTheOrderOfEveryTwoPrimsThatOverlap) {
    Font font;
    std::string error;
    ASSERT_TRUE(font.Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", error)) << error;
    host::Painter painter(font);
    engine::FrameView v;
    v.screen = {1280, 720};
    v.camera.valid = true;  // no backdrop
    // A grid of buttons (rounded boxes under captions) and a column of plain labels,
    // some of them crossing the buttons, and a minimap that clips.
    const char* words[] = {"Play", "Garage", "Settings", "Free coins"};
    for (int i = 0; i < 12; ++i) {
        engine::UiQuad b;
        b.kind = engine::UiKind::Button;
        // Four columns 200 apart and three rows 120 apart, each button 180 by 60, so the buttons
        // themselves never touch.
        b.rect = {40.0f + 200.0f * static_cast<float>(i % 4), 60.0f + 120.0f * static_cast<float>(i / 4), 180, 60};
        b.color = {1, 0.7f, 0.1f, 1};
        b.text = words[i % 4];
        b.fontSize = 20;
        v.ui.push_back(b);
        engine::UiQuad t;
        t.kind = engine::UiKind::Text;
        // Placed to cross the buttons: label 2 spans x 320 to 480 and y 80 to 110, over button 1
        // at x 240 to 420 and y 60 to 120.
        t.rect = {140.0f + 90.0f * static_cast<float>(i % 3), 40.0f * static_cast<float>(i), 160, 30};
        t.text = words[(i + 1) % 4];
        t.fontSize = 16;
        t.color = {0, 0, 0, 1};
        t.onWorld = i % 2 == 0;  // on a plate
        v.ui.push_back(t);
    }
    engine::UiQuad map;
    map.kind = engine::UiKind::Minimap;
    map.rect = {1000, 400, 260, 200};
    v.ui.push_back(map);
    painter.Paint(v, 0);
    // Works on the prims left by Paint, so it must come after it; prims() keeps the painted order
    // for comparison.
    painter.Batch();
    const auto& painted = painter.prims();
    const auto& batched = painter.batched();
    ASSERT_EQ(batched.size(), painted.size());
    // Where each painted prim went (prims are matched by their bytes, in order).
    auto same = [](const host::UiPrim& a, const host::UiPrim& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // at[i] is the place of painted prim i in the batched list, -1 until found. Marking places as
    // taken keeps two identical prims from claiming the same one, and with equal sizes it means
    // nothing was doubled either.
    std::vector<int> at(painted.size(), -1);
    std::vector<bool> taken(batched.size(), false);
    for (size_t i = 0; i < painted.size(); ++i)
        for (size_t j = 0; j < batched.size(); ++j)
            if (!taken[j] && same(painted[i], batched[j])) {
                at[i] = static_cast<int>(j);
                taken[j] = true;
                break;
            }
    ASSERT_EQ(std::count(at.begin(), at.end(), -1), 0) << "a prim was lost";
    // The upright box around a prim turned about its centre by the angle in params[3]. A 40 by 10
    // prim at a quarter turn has half-extents 5 and 20, so its box is 10 wide and 40 tall. The box
    // can be larger than the shape, which makes the order check stricter, not looser.
    auto box = [](const host::UiPrim& p) {
        const float c = std::fabs(std::cos(p.params[3])), s = std::fabs(std::sin(p.params[3]));
        const float hw = (p.rect[2] * c + p.rect[3] * s) / 2, hh = (p.rect[2] * s + p.rect[3] * c) / 2;
        return engine::Rect{p.rect[0] + p.rect[2] / 2 - hw, p.rect[1] + p.rect[3] / 2 - hh, 2 * hw, 2 * hh};
    };
    int overlapping = 0;
    for (size_t i = 0; i < painted.size(); ++i)
        for (size_t k = i + 1; k < painted.size(); ++k) {
            const engine::Rect a = box(painted[i]), b = box(painted[k]);
            // Boxes that merely share an edge do not count as overlapping.
            if (a.x >= b.xMax() || b.x >= a.xMax() || a.y >= b.yMax() || b.y >= a.yMax()) continue;
            ++overlapping;
            EXPECT_LT(at[i], at[k]) << "prims " << i << " and " << k << " overlap and traded places";
        }
    // Guards the layout: with few overlaps the order check would prove little.
    EXPECT_GT(overlapping, 100);
    // Each draw holds one shader's prims, the draws cover the list once, in order,
    // and there are far fewer of them than shader changes in the painted order.
    int changes = 1, next = 0;
    // Starting at 1, this counts the runs of equal shaders, which is how many draws the painted
    // order would need.
    for (size_t i = 1; i < painted.size(); ++i) changes += host::ShaderOf(painted[i]) != host::ShaderOf(painted[i - 1]);
    for (const host::UiDraw& d : painter.draws()) {
        // Each draw must begin where the last ended, so there are no gaps or repeats; the check
        // after the loop confirms that the end is reached.
        EXPECT_EQ(d.first, next);
        next += d.count;
        for (int j = d.first; j < d.first + d.count; ++j)
            EXPECT_EQ(host::ShaderOf(batched[static_cast<size_t>(j)]), d.shader);
    }
    EXPECT_EQ(next, static_cast<int>(batched.size()));
    // Fewer than a third as many: 60 runs would allow at most 19 draws.
    EXPECT_LT(painter.draws().size() * 3, static_cast<size_t>(changes)) << changes << " shader changes as painted";
}

TEST(Sound, EachClipIsHeardAndAsLongAsItsClip) {
    struct Case {
        const char* name;
        float seconds;
    } cases[] = {{"EngineHum", 1}, {"Horn", 1}, {"Indicators", 0.8f}, {"PressureBrakes", 1.1f}, {"Door", 1},
                 {"MoneyEarned", 1.5f}, {"Timeout", 2}, {"ButtonClick", 0.2f}, {"Menu Theme", 96}};
    for (const Case& c : cases) {
        const auto samples = host::Sound::Synthesize(c.name, c.seconds);
        // The product is cut to a whole number of samples, so the clip must match to the sample.
        EXPECT_EQ(samples.size(), static_cast<size_t>(c.seconds * host::Sound::kRate)) << c.name;
        // Summed as double because three full-scale squares already overflow a 32-bit int, and the
        // theme runs for 96 seconds.
        double sum = 0;
        for (int16_t s : samples) sum += static_cast<double>(s) * s;
        // Root mean square on the 16-bit scale, where 300 is about one percent of the peak. A clip
        // with no samples gives NaN, which fails here too.
        EXPECT_GT(std::sqrt(sum / static_cast<double>(samples.size())), 300) << c.name << " is too quiet";
    }
}
