/*
 * Turns a frame's UI into a flat list of boxes, discs, rings and glyphs, then groups that list
 * into as few draws as the overlaps allow. Paint rebuilds prims_ and segments_ from the frame's
 * quads, Notice can append one strip on top, and Batch, which has to come last, reads both lists
 * and writes batched_ and draws_. Order in prims_ is the drawing order, so what should lie on top
 * is appended later. Rects have their origin at the bottom-left with y growing upwards, and pixel
 * lengths are multiplied by scale_.
 */
#include "host/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace host {

using engine::Color;
using engine::Rect;
using engine::UiKind;
using engine::UiQuad;

namespace {

constexpr Color kPanel{0.97f, 0.96f, 0.93f, 1};
constexpr Color kShadow{0, 0, 0, 0.28f};
constexpr Color kAccent{1.0f, 0.66f, 0.12f, 1};
constexpr Color kGreyed{0.64f, 0.64f, 0.66f, 1};
constexpr Color kInk{0.08f, 0.09f, 0.12f, 1};
constexpr Color kWhite{1, 1, 1, 1};
constexpr Color kFocus{0.05f, 0.3f, 0.95f, 1};
// Behind a text over the world: dark enough for white words on a white sky.
constexpr Color kPlate{0.04f, 0.05f, 0.08f, 0.78f};

// Alpha is multiplied too, so a half-transparent tint also fades what it colours, and opaque white
// changes nothing.
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color Darker(Color c, float k) { return {c.r * k, c.g * k, c.b * k, c.a}; }
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
// Looks at the colour alone and ignores alpha. Callers treat white as "no tint asked for" and then
// use their own colour.
bool IsWhite(Color c) { return c.r > 0.99f && c.g > 0.99f && c.b > 0.99f; }

// 32-bit FNV-1a. The cast to unsigned char matters: where char is signed, a byte above 127 would
// be sign-extended and the same name would get another colour on another platform.
uint32_t Hash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char ch : s) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h;
}

// Gives a name a fixed colour: the hash picks one of 360 hues, and the six sectors of 60 degrees
// are the cases below. For a hue of 90, hue is 1.5 and x is 0.5, so case 1 gives (0.5, 1, 0). The
// default is sector 5, as hue stays below 6.
Color HashColor(std::string_view s) {
    const uint32_t h = Hash(s);
    const float hue = static_cast<float>(h % 360) / 60.0f;
    const float x = 1 - std::fabs(std::fmod(hue, 2.0f) - 1);
    Color c{0, 0, 0, 1};
    switch (static_cast<int>(hue)) {
        case 0: c = {1, x, 0, 1}; break;
        case 1: c = {x, 1, 0, 1}; break;
        case 2: c = {0, 1, x, 1}; break;
        case 3: c = {0, x, 1, 1}; break;
        case 4: c = {x, 0, 1, 1}; break;
        default: c = {1, 0, x, 1}; break;
    }
    // Squeezes each channel into 0.25 to 0.85, so no picture comes out glaring or nearly black.
    // The example above ends as (0.55, 0.85, 0.25).
    return {0.25f + 0.6f * c.r, 0.25f + 0.6f * c.g, 0.25f + 0.6f * c.b, 1};
}

// The largest rect of aspect w:h centred in r.
Rect Fit(Rect r, float w, float h) {
    // The tighter side sets the scale: a 200 by 100 rect fitted to 1:1 gives k = 100, a 100 by 100
    // square starting 50 in from the left. Neither w nor h may be zero.
    const float k = std::min(r.width / w, r.height / h);
    return {r.x + (r.width - w * k) / 2, r.y + (r.height - h * k) / 2, w * k, h * k};
}

// The shadow of a rounded box dropped by `drop`: only the band that shows below
// the box is filled, not a whole copy hidden under it.
Rect ShadowBand(Rect r, float drop, float radius) {
    // The height of at least 2 * radius lets the band keep the box's full corner radius, since Box
    // cuts a radius to half the shorter side. With drop 5 and radius 18 the band is 41 high: 5
    // show below the box and 36 are tucked under it.
    return {r.x, r.y - drop, r.width, std::min(r.height, drop + 2 * radius)};
}

// A negative d grows the rect, which is how borders are made. Too large a d ends at size zero, and
// Box then draws nothing.
Rect Inset(Rect r, float d) { return {r.x + d, r.y + d, std::max(0.0f, r.width - 2 * d), std::max(0.0f, r.height - 2 * d)}; }

// A part of r given as fractions of it (x, y from the bottom-left, w, h).
Rect Sub(Rect r, float x, float y, float w, float h) {
    return {r.x + x * r.width, r.y + y * r.height, w * r.width, h * r.height};
}

// The characters are written as UTF-8 bytes. An unknown name gives an empty view, for which Text
// draws nothing; the views point at literals and so stay valid.
std::string_view Icon(std::string_view name) {
    if (name == "Left" || name == "indicator_left") return "\xE2\x97\x80";    // ◀
    if (name == "Right" || name == "indicator_right") return "\xE2\x96\xB6";  // ▶
    if (name == "Gas") return "\xE2\x96\xB2";                                 // ▲
    if (name == "Brake") return "\xE2\x96\xBC";                               // ▼
    if (name == "Handbrake") return "P";
    if (name == "horn") return "\xE2\x99\xAB";                                // ♫
    if (name == "headlight") return "\xE2\x98\xBC";                           // ☼
    if (name == "star") return "\xE2\x98\x85";                                // ★
    return {};
}

}  // namespace

// Empty or fully transparent boxes are dropped here, so callers may pass a bar filled to zero
// without checking. The angle is in radians and turns the box about its centre.
void Painter::Box(Rect r, Color c, float radius, float gradient, float angle) {
    if (r.width <= 0 || r.height <= 0 || c.a <= 0) return;
    // The last group holds mode, radius, gradient and angle in that order; ShaderOf and Bounds
    // read them by index. The radius is cut to half the shorter side: a 100 by 20 box asked for 18
    // gets 10.
    prims_.push_back({{r.x, r.y, r.width, r.height}, {c.r, c.g, c.b, c.a}, {0, 0, 0, 0},
                      {static_cast<float>(kBox), std::min(radius, std::min(r.width, r.height) / 2), gradient, angle}});
}

void Painter::Disc(Rect r, Color c) {
    if (r.width <= 0 || c.a <= 0) return;
    prims_.push_back({{r.x, r.y, r.width, r.height}, {c.r, c.g, c.b, c.a}, {0, 0, 0, 0}, {static_cast<float>(kDisc), 0, 0, 0}});
}

// The ring's width goes in the slot where Box keeps its gradient. The angle stays 0, so Bounds
// gives the rect itself.
void Painter::Ring(Rect r, Color c, float width) {
    if (r.width <= 0 || c.a <= 0) return;
    prims_.push_back(
        {{r.x, r.y, r.width, r.height}, {c.r, c.g, c.b, c.a}, {0, 0, 0, 0}, {static_cast<float>(kRing), 0, width, 0}});
}

int Painter::BakedPx(float px) {
    // Sizes are baked into the atlas: keep to a few of them. Big ones go in steps of
    // about a tenth, so a phone's frame (large texts at three pixels to a dp) bakes
    // few enough sizes to fit the atlas at once.
    static constexpr int kLadder[] = {36, 40, 44, 48, 54, 60, 66, 72, 80, 88, 96, 108, 120, 132, 144, 160};
    int p = static_cast<int>(px);
    if (p >= 36) {
        // Keeps the last step not above p: 100 becomes 96, and anything over 160 stays at 160.
        int q = 36;
        for (int step : kLadder)
            if (step <= p) q = step;
        return q;
    }
    // Below the ladder, sizes above 16 go down to an even number and smaller ones keep single
    // pixels: 33 becomes 32, 15 stays 15, and 5 is raised to the floor of 9.
    if (p > 16) p -= p % 2;
    return std::max(p, 9);
}

// Leaves a margin on both sides of 4% of the width or half the text size, whichever is smaller. A
// 200 wide rect at 20 px loses 8 a side and leaves 184. Text derives its left padding from this
// same result, so wrapping and placing agree.
float Painter::InnerWidth(Rect r, int px) { return r.width - 2 * std::min(r.width * 0.04f, 0.5f * static_cast<float>(px)); }

// Splits the text into lines and tells whether they fit r at this size. The lines are filled in
// even when the answer is false, because Text draws them anyway once it has reached the smallest
// size. They are views into text, which must outlive them.
bool Painter::Wrap(Font& font, std::string_view text, int px, Rect r, std::vector<std::string_view>& lines) {
    const float width = InnerWidth(r, px);
    lines.clear();
    if (font.Measure(text, px) <= width) {
        lines.push_back(text);
    } else {
        // Greedy wrap at spaces.
        size_t start = 0;
        while (start < text.size()) {
            size_t end = start, lastFit = std::string_view::npos;
            // The bound includes text.size() because a trailing space puts end exactly there; the
            // search then finds nothing and the line stops at the end of the text.
            while (end <= text.size()) {
                const size_t space = text.find(' ', end);
                const size_t stop = space == std::string_view::npos ? text.size() : space;
                // Breaks only once some word has been taken. A first word wider than the line is
                // accepted as it is, otherwise the line would be empty and start would never move
                // past that word.
                if (font.Measure(text.substr(start, stop - start), px) > width && lastFit != std::string_view::npos) break;
                lastFit = stop;
                if (stop == text.size()) break;
                end = stop + 1;
            }
            lines.push_back(text.substr(start, lastFit - start));
            // Skips the space at the break. After the last line lastFit is text.size(), so start
            // lands beyond the end and the loop stops.
            start = lastFit + 1;
        }
    }
    // Each line counts as 1.2 times the text size, with a little slack. Two lines at 20 px need
    // 48: a rect 50 high allows 49.5 and passes, one 48 high allows 47.54 and fails.
    bool fits = static_cast<float>(lines.size()) * static_cast<float>(px) * 1.2f <= r.height * 0.98f + 0.5f;
    // Measured again because the wrap lets a single over-wide word through; failing here is what
    // makes Text try a smaller size.
    for (std::string_view l : lines) fits = fits && font.Measure(l, px) <= width + 0.5f;
    return fits;
}

// Lays out and appends the text centred vertically in r, and returns the box its lines cover, or
// an empty rect when nothing was drawn. With exact set, maxPx is the starting size; otherwise 62%
// of the rect's height also limits it. Either way the text shrinks until it fits. lines_ and
// glyphs_ are scratch lists, overwritten by each call.
Rect Painter::Text(std::string_view text, Rect r, Color c, float maxPx, Align align, bool halo, bool exact) {
    if (text.empty() || r.width <= 2 || r.height <= 2 || c.a <= 0) return {};
    // The loop below cuts the size by 12% and rounds it down again, so every try is smaller and it
    // ends at 9 at the latest: 44 goes to 36, then to 30. At 9 the text is drawn even if it
    // overflows.
    int px = BakedPx(exact ? maxPx : std::min(maxPx, r.height * 0.62f));
    while (!Wrap(font_, text, px, r, lines_) && px > 9) px = BakedPx(static_cast<float>(px) * 0.88f);
    const float pad = (r.width - InnerWidth(r, px)) / 2;
    const float lineH = static_cast<float>(px) * 1.2f;
    const float ascent = font_.Ascent(px), descent = font_.Descent(px);
    // From the top of the first line to the bottom of the last. Only the gaps between lines count
    // a full line height, so a single line is centred by its ascent and descent alone.
    const float block = static_cast<float>(lines_.size() - 1) * lineH + ascent + descent;
    // With y upwards, the first baseline lies one ascent below the block's top, and each later
    // line subtracts lineH.
    float baseline = r.y + r.height / 2 + block / 2 - ascent;
    // Dark words get a light halo and light words a dark one. The halo's opacity is scaled by the
    // text's own, so both fade together.
    const bool dark = c.r + c.g + c.b < 1.5f;
    const Color haloColor = dark ? Color{1, 1, 1, 0.55f * c.a} : Color{0, 0, 0, 0.6f * c.a};
    float inkX0 = r.xMax(), inkX1 = r.x;
    for (std::string_view line : lines_) {
        const float w = font_.Measure(line, px);
        float x = r.x + pad;
        if (align == Align::Center) x = r.x + (r.width - w) / 2;
        // Whole pixels, here and for the baseline, keep the baked glyphs on the pixel grid; at a
        // fraction they would be sampled between pixels and blur.
        x = std::round(x);
        inkX0 = std::min(inkX0, x);
        inkX1 = std::max(inkX1, x + w);
        const float by = std::round(baseline);
        glyphs_.clear();
        // Laid out on a baseline of 0 with y growing downwards. The quads below flip that by
        // taking by - g.y1 as their lower edge.
        font_.Layout(line, px, x, 0, glyphs_);
        // Pass 0 is the halo, shifted right and down by an eighteenth of the size (2 pixels at 36
        // px, at least 1), and pass 1 the words. The whole line's halo goes first, so no letter is
        // covered by its neighbour's halo.
        for (int pass = halo ? 0 : 1; pass < 2; ++pass) {
            const float off = pass == 0 ? std::max(1.0f, static_cast<float>(px) / 18) : 0;
            const Color col = pass == 0 ? haloColor : c;
            for (const GlyphQuad& g : glyphs_)
                prims_.push_back({{g.x0 + off, by - g.y1 - off, g.x1 - g.x0, g.y1 - g.y0},
                                  {col.r, col.g, col.b, col.a},
                                  {g.u0, g.v0, g.u1, g.v1},
                                  {static_cast<float>(kGlyph), 0, 0, 0}});
        }
        baseline -= lineH;
    }
    // Worked out afresh because the loop has moved baseline down past the last line.
    const float top = r.y + r.height / 2 + block / 2;
    return {inkX0, top - block, std::max(0.0f, inkX1 - inkX0), block};
}

// Picks the shader a prim needs, which is also what Batch groups by. A radius under half a pixel
// counts as square.
PrimShader ShaderOf(const UiPrim& p) {
    const int mode = static_cast<int>(p.params[0]);
    if (mode == kGlyph) return PrimShader::Glyph;
    // Square and upright: its edges fall along the pixels' own, no shape to work out.
    if (mode == kBox && p.params[1] < 0.5f && p.params[3] == 0) return PrimShader::Plain;
    return PrimShader::Shape;
}

namespace {

// The screen box a prim's pixels lie in, turned or not.
Rect Bounds(const UiPrim& p) {
    // A turned box needs a larger upright one: 100 by 20 turned a quarter circle gives 20 by 100
    // about the same centre. For an angle of 0 this is the rect itself.
    const float c = std::fabs(std::cos(p.params[3])), s = std::fabs(std::sin(p.params[3]));
    const float hw = (p.rect[2] * c + p.rect[3] * s) / 2, hh = (p.rect[2] * s + p.rect[3] * c) / 2;
    const float cx = p.rect[0] + p.rect[2] / 2, cy = p.rect[1] + p.rect[3] / 2;
    return {cx - hw, cy - hh, 2 * hw, 2 * hh};
}

// Strict comparisons: boxes that only share an edge do not overlap, so neighbours side by side can
// still be reordered.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

Rect Union(const Rect& a, const Rect& b) {
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.xMax(), b.xMax()) - x0, std::max(a.yMax(), b.yMax()) - y0};
}

}  // namespace

// Gathers prims of one shader into runs, changing their order only where they do not overlap.
// Given a plain box, a word elsewhere and a second plain box clear of the word, the second box
// joins the first: two draws instead of three. Segments are handled one by one, since each has its
// own clip. next_ chains the prims of a run by index, with -1 at the end.
void Painter::Batch() {
    batched_.clear();
    draws_.clear();
    next_.assign(prims_.size(), -1);
    bounds_.resize(prims_.size());
    for (const UiSegment& seg : segments_) {
        runs_.clear();
        for (int i = seg.first; i < seg.first + seg.count; ++i) {
            const UiPrim& p = prims_[static_cast<size_t>(i)];
            const PrimShader shader = ShaderOf(p);
            const Rect b = bounds_[static_cast<size_t>(i)] = Bounds(p);
            // The latest run holding a prim this one covers: it must be drawn after that.
            int after = -1;
            // Searches from the newest run back, so the first hit is the latest one. A run's joint
            // bounds rule out most of the walking through its prims.
            for (int r = static_cast<int>(runs_.size()) - 1; r >= 0 && after < 0; --r) {
                const Run& run = runs_[static_cast<size_t>(r)];
                if (!Overlap(run.bounds, b)) continue;
                for (int j = run.head; j >= 0; j = next_[static_cast<size_t>(j)])
                    if (Overlap(bounds_[static_cast<size_t>(j)], b)) {
                        after = r;
                        break;
                    }
            }
            // Into the last run of its shader when nothing it covers is drawn later.
            int into = -1;
            // Run `after` itself may be joined, because a prim added at its tail is still drawn
            // after the one it covers. Going to any earlier run would put it underneath.
            for (int r = static_cast<int>(runs_.size()) - 1; r >= std::max(after, 0); --r)
                if (runs_[static_cast<size_t>(r)].shader == shader) {
                    into = r;
                    break;
                }
            if (into < 0) {
                // A new run goes at the end, after everything it might cover, with this prim as
                // both head and tail.
                runs_.push_back({shader, b, i, i, 1});
                continue;
            }
            Run& run = runs_[static_cast<size_t>(into)];
            next_[static_cast<size_t>(run.tail)] = i;
            run.tail = i;
            run.bounds = Union(run.bounds, b);
            ++run.count;
        }
        for (const Run& run : runs_) {
            // Recorded before the prims are copied, since the present size of batched_ is where
            // this draw begins.
            draws_.push_back({static_cast<int>(batched_.size()), run.count, run.shader, seg.clip, seg.clipRect});
            for (int j = run.head; j >= 0; j = next_[static_cast<size_t>(j)]) batched_.push_back(prims_[static_cast<size_t>(j)]);
        }
    }
}

// Closes the open segment by setting its count and opens one at the current end of prims_. A new
// segment's count stays 0 until the next call closes it, or until Paint or Notice sets it. A
// segment left empty yields no draws.
void Painter::StartSegment(bool clip, Rect r) {
    if (!segments_.empty()) segments_.back().count = static_cast<int>(prims_.size()) - segments_.back().first;
    segments_.push_back({static_cast<int>(prims_.size()), 0, clip, r});
}

// The pad's focus: a bright frame round the button, over everything, clear of
// the button's own colours, with a dark edge so it reads on light panels too.
void Painter::FocusRing(Rect r) {
    // At scale 1 the blue band lies 5 to 10 pixels outside the button, and the dark frame under it
    // 3 to 12, which leaves 2 dark pixels on either side of the blue and 3 clear ones next to the
    // button.
    const float s = scale_, gap = 5 * s, w = 5 * s, edge = 2 * s;
    const Rect o{r.x - gap - w, r.y - gap - w, r.width + 2 * (gap + w), r.height + 2 * (gap + w)};
    // The side bars are shortened by the two horizontal ones, so the corners are not painted
    // twice.
    auto frame = [&](Rect f, float width, Color c) {
        Box({f.x, f.y, f.width, width}, c);
        Box({f.x, f.yMax() - width, f.width, width}, c);
        Box({f.x, f.y + width, width, f.height - 2 * width}, c);
        Box({f.xMax() - width, f.y + width, width, f.height - 2 * width}, c);
    };
    frame({o.x - edge, o.y - edge, o.width + 2 * edge, o.height + 2 * edge}, w + 2 * edge, kInk);
    frame(o, w, kFocus);
}

// Rebuilds the whole list, back to front: backdrop, the quads in the order given, then the focus
// frame. Only a pointer to v is kept in view_, for Quad to use while painting. The time drives
// nothing but the text caret's blinking.
void Painter::Paint(const engine::FrameView& v, double seconds) {
    // A frame whose text sizes fill the atlas starts it again part-way, which spoils
    // the texts laid out before: then it is painted once more on the fresh atlas.
    for (int pass = 0; pass < 2; ++pass) {
        const uint64_t resets = font_.resets();
        prims_.clear();
        segments_.clear();
        view_ = &v;
        scale_ = v.uiScale > 0 ? v.uiScale : 1;
        // A segment must be open before the first prim, since Batch reaches prims only through
        // segments.
        StartSegment(false, {});
        // Menus without a camera stand on a sky of their own.
        if (!v.camera.valid) Box({0, 0, v.screen.x, v.screen.y}, {0.38f, 0.62f, 0.86f, 1}, 0, 0.6f);
        for (const UiQuad& q : v.ui) Quad(q, seconds);
        if (v.focusShown) FocusRing(v.focusRect);
        // Minimap may have opened further segments, so this closes whichever is last.
        segments_.back().count = static_cast<int>(prims_.size()) - segments_.back().first;
        // No reset during the pass means every glyph position still holds. The second pass is kept
        // as it is, so a frame that overflows even a fresh atlas cannot loop here.
        if (font_.resets() == resets) break;
    }
}

// Adds a message strip over a painted frame. It needs Paint first, for the open segment it
// extends, and must come before Batch. That last segment is never clipped, because Minimap reopens
// an unclipped one when done, so the strip shows whole.
void Painter::Notice(std::string_view text, const engine::FrameView& v) {
    const float px = static_cast<float>(engine::TextSize::Body) * v.textUnit;
    // The strip takes at most 90% of the screen: 1000 wide with 20 px text gives 520 by 48,
    // starting at x = 240.
    const float h = px * 2.4f, w = std::min(v.screen.x * 0.9f, px * 26);
    const Rect strip{(v.screen.x - w) / 2, v.safeArea.y + px, w, h};
    Box(strip, {0.05f, 0.06f, 0.1f, 0.9f}, h / 2);
    Text(text, strip, kWhite, px, Align::Center, false, true);
    segments_.back().count = static_cast<int>(prims_.size()) - segments_.back().first;
}

// Draws a picture by name from boxes, discs, rings and text. The first matching branch wins and an
// unknown name reaches the last one, so a missing picture still shows something. pressed matters
// only to the driving controls.
void Painter::Picture(std::string_view name, Rect r, Color tint, bool pressed) {
    const float s = scale_;
    const Color t = tint;
    if (name == "panel" || name == "notice") {
        Box(ShadowBand(r, 5 * s, 18 * s), kShadow, 18 * s);
        Box(r, Mul(kPanel, t), 18 * s, 0.05f);
        // An accent strip over the top 3%. Box cuts its radius to half the strip's height: on a
        // panel 400 high that is 12 high with radius 6.
        Box(Sub(r, 0, 0.97f, 1, 0.03f), WithAlpha(kAccent, t.a), 18 * s);
    } else if (name == "flash") {
        Box(r, {1, 1, 1, t.a});
    } else if (name == "dial") {
        Box({r.x, r.y - 3 * s, r.width, r.height}, kShadow, 12 * s);
        Box(r, {0.08f, 0.1f, 0.14f, 0.8f * t.a}, 12 * s);
    } else if (name == "warning_badge") {
        Box({r.x, r.y - 3 * s, r.width, r.height}, kShadow, 8 * s);
        Box(r, {1, 0.6f, 0.1f, t.a}, 8 * s);
    } else if (name == "time_gauge" || name == "fuel_gauge" || name == "progress") {
        // Drawn by Quad with its fill.
    } else if (name == "loading_background") {
        Box(r, {0.14f, 0.36f, 0.62f, 1}, 0, 0.7f);
    } else if (name == "logo") {
        // A bus from the side: body, windows, door, wheels.
        Rect b = Fit(r, 2.4f, 1.2f);
        Box(Sub(b, 0.02f, 0.2f, 0.96f, 0.72f), {1, 0.74f, 0.12f, 1}, 0.12f * b.height, 0.2f);
        for (int i = 0; i < 5; ++i)
            Box(Sub(b, 0.08f + 0.15f * static_cast<float>(i), 0.55f, 0.12f, 0.25f), {0.16f, 0.24f, 0.34f, 1},
                0.03f * b.height);
        Box(Sub(b, 0.84f, 0.3f, 0.09f, 0.5f), {0.16f, 0.24f, 0.34f, 1}, 0.03f * b.height);
        Box(Sub(b, 0.02f, 0.4f, 0.96f, 0.06f), {0.12f, 0.32f, 0.72f, 1});
        for (float x : {0.2f, 0.72f}) {
            // The frame is twice as wide as high, so 0.18 of the width equals 0.36 of the height:
            // on 200 by 100 both are 36, and the tyre is round.
            Disc(Sub(b, x - 0.09f, 0.02f, 0.18f, 0.36f), kInk);
            Disc(Sub(b, x - 0.04f, 0.11f, 0.08f, 0.18f), kGreyed);
        }
    } else if (name == "radio_on" || name == "radio_off") {
        Rect d = Inset(Fit(r, 1, 1), 4 * s);
        Ring(d, kInk, 3 * s);
        if (name == "radio_on") Disc(Inset(d, d.width * 0.25f), {0.1f, 0.5f, 0.9f, 1});
    } else if (name == "lock") {
        Box(r, {0.1f, 0.1f, 0.14f, 0.45f}, 12 * s);
        // The padlock stands at the left, beside what it locks.
        Rect p = Fit(Sub(r, 0, 0, std::min(1.0f, r.height / std::max(r.width, 1.0f)), 1), 1, 1);
        // For a row of 300 by 100 the square at the left is 100 wide, and this leaves 44 for the
        // lock. The limits above stop a zero width from dividing and a tall rect from reaching
        // beyond its own side.
        p = Inset(p, p.width * 0.28f);
        // The shackle is a full ring from 0.35 to 0.95 of the height; the body drawn next reaches
        // 0.55 and hides its lower part.
        Ring(Sub(p, 0.2f, 0.35f, 0.6f, 0.6f), {0.92f, 0.92f, 0.9f, 1}, 0.09f * p.width);
        Box(Sub(p, 0.1f, 0.0f, 0.8f, 0.55f), {0.95f, 0.78f, 0.2f, 1}, 0.1f * p.width);
        Disc(Sub(p, 0.42f, 0.2f, 0.16f, 0.16f), kInk);
    } else if (name == "coin") {
        Rect d = Fit(r, 1, 1);
        Disc({d.x, d.y - 2 * s, d.width, d.height}, kShadow);
        Disc(d, {0.98f, 0.76f, 0.12f, 1});
        Ring(Inset(d, d.width * 0.14f), {0.8f, 0.52f, 0.05f, 1}, d.width * 0.08f);
        Disc(Sub(d, 0.3f, 0.55f, 0.16f, 0.16f), {1, 0.95f, 0.7f, 0.9f});
    } else if (name == "ad_badge") {
        Box(r, {1, 0.85f, 0.1f, 1}, 6 * s);
        Text("AD", r, kInk, r.height * 0.7f, Align::Center, false);
    } else if (name.starts_with("badge_")) {
        Box(r, {1, 0.85f, 0.1f, 1}, 6 * s);
        // Drops the "badge_" prefix and prints the rest, so "badge_NEW" shows NEW.
        Text(name.substr(6), r, kInk, r.height * 0.6f, Align::Center, false);
    } else if (name == "outline") {
        const float w = 4 * s;
        const Color c{0.1f, 0.55f, 1, 1};
        Box({r.x, r.y, r.width, w}, c);
        Box({r.x, r.yMax() - w, r.width, w}, c);
        Box({r.x, r.y, w, r.height}, c);
        Box({r.xMax() - w, r.y, w, r.height}, c);
    } else if (name == "pointing_hand") {
        Rect d = Fit(r, 1, 1);
        Disc(d, {1, 1, 1, 0.9f});
        Text("\xE2\x96\xB2", d, {0.9f, 0.3f, 0.1f, 1}, d.height * 0.6f, Align::Center, false);
    } else if (name == "SteeringWheel") {
        Rect d = Fit(r, 1, 1);
        Ring(d, {0.15f, 0.15f, 0.18f, 0.9f}, d.width * 0.12f);
    } else if (name == "Gas" || name == "Brake" || name == "Left" || name == "Right" || name == "Handbrake" ||
               name == "horn" || name == "headlight" || name == "indicator_left" || name == "indicator_right" ||
               name == "star") {
        const bool round = name == "horn" || name == "headlight";
        const bool lamp = name.starts_with("indicator_");
        Color base = name == "Gas"         ? Color{0.25f, 0.72f, 0.35f, 0.92f}
                     : name == "Brake"     ? Color{0.85f, 0.25f, 0.2f, 0.92f}
                     : name == "Handbrake" ? Color{0.55f, 0.4f, 0.85f, 0.92f}
                     : lamp                ? Color{0.1f, 0.85f, 0.3f, 1}
                     : name == "star"      ? Color{1, 0.8f, 0.1f, 1}
                                           : Color{0.22f, 0.24f, 0.3f, 0.85f};
        if (!IsWhite(t)) base = Mul(base, t);
        if (pressed) base = Darker(base, 0.75f);
        // Indicators and stars are the bare character with a halo and have no button body, so they
        // leave here.
        if (lamp || name == "star") {
            Text(Icon(name), r, base, r.height * 0.95f, Align::Center, true);
            return;
        }
        // The shadow is built from the moved body and follows it. A Button has already been
        // lowered by Quad and sinks 4 units in all, a Pedal only these 2.
        Rect body = pressed ? Rect{r.x, r.y - 2 * s, r.width, r.height} : r;
        if (round) {
            body = Fit(body, 1, 1);
            Disc({body.x, body.y - 3 * s, body.width, body.height}, kShadow);
            Disc(body, base);
        } else {
            Box(ShadowBand(body, 4 * s, 14 * s), kShadow, 14 * s);
            Box(body, base, 14 * s, 0.3f);
            if (name == "Gas" || name == "Brake")
                for (int i = 0; i < 3; ++i)
                    Box(Sub(body, 0.2f, 0.18f + 0.12f * static_cast<float>(i), 0.6f, 0.04f), {0, 0, 0, 0.25f});
        }
        Text(Icon(name), body, kWhite, body.height * 0.4f, Align::Center, false);
    } else if (name.starts_with("flag_")) {
        const std::string_view c = name.substr(5);
        Rect f = Fit(r, 3, 2);
        auto h3 = [&](Color a, Color b, Color d) {  // three bands, top to bottom
            Box(Sub(f, 0, 2 / 3.0f, 1, 1 / 3.0f), a);
            Box(Sub(f, 0, 1 / 3.0f, 1, 1 / 3.0f), b);
            Box(Sub(f, 0, 0, 1, 1 / 3.0f), d);
        };
        auto v3 = [&](Color a, Color b, Color d) {  // three bands, left to right
            Box(Sub(f, 0, 0, 1 / 3.0f, 1), a);
            Box(Sub(f, 1 / 3.0f, 0, 1 / 3.0f, 1), b);
            Box(Sub(f, 2 / 3.0f, 0, 1 / 3.0f, 1), d);
        };
        const Color red{0.85f, 0.1f, 0.15f, 1}, white{1, 1, 1, 1}, green{0.05f, 0.55f, 0.25f, 1}, blue{0.1f, 0.25f, 0.65f, 1};
        const Color black{0.05f, 0.05f, 0.05f, 1}, saffron{1, 0.6f, 0.2f, 1}, yellow{1, 0.85f, 0.1f, 1};
        if (c == "france") v3(blue, white, red);
        else if (c == "mexico") v3(green, white, red);
        else if (c == "canada") {
            v3(red, white, red);
            Disc(Sub(f, 0.42f, 0.35f, 0.16f, 0.3f), red);
        } else if (c == "india") {
            h3(saffron, white, green);
            Ring(Sub(f, 0.44f, 0.41f, 0.12f, 0.18f), blue, 0.015f * f.width);
        } else if (c == "egypt") h3(red, white, black);
        else if (c == "kenya") {
            h3(black, red, green);
            Box(Sub(f, 0, 0.3f, 1, 0.04f), white);
            Box(Sub(f, 0, 0.66f, 1, 0.04f), white);
        } else if (c == "japan") {
            Box(f, white);
            Disc(Fit(Sub(f, 0.3f, 0.2f, 0.4f, 0.6f), 1, 1), red);
        } else if (c == "brazil") {
            Box(f, green);
            Box(Sub(f, 0.2f, 0.2f, 0.6f, 0.6f), yellow, 0, 0, 0.785f);
            Disc(Fit(Sub(f, 0.3f, 0.25f, 0.4f, 0.5f), 1, 1), blue);
        } else if (c == "turkey") {
            Box(f, red);
            Disc(Fit(Sub(f, 0.2f, 0.25f, 0.3f, 0.5f), 1, 1), white);
            // A red disc over the white one, smaller and set to the right, leaves a crescent: on a
            // 300 by 200 flag a 78 wide disc covers a 90 wide one, with its centre 12 further
            // right. Pakistan's is made the same way in green.
            Disc(Fit(Sub(f, 0.26f, 0.3f, 0.26f, 0.4f), 1, 1), red);
        } else if (c == "pakistan") {
            Box(f, green);
            Box(Sub(f, 0, 0, 0.25f, 1), white);
            Disc(Fit(Sub(f, 0.45f, 0.25f, 0.3f, 0.5f), 1, 1), white);
            Disc(Fit(Sub(f, 0.5f, 0.3f, 0.26f, 0.44f), 1, 1), green);
        } else {
            // Any other country gets bands hashed from its name; the added character gives the
            // lower band a hash of its own.
            h3(HashColor(c), white, HashColor(std::string(c) + "!"));
        }
    } else if (name.starts_with("player_") || name.starts_with("avatar")) {
        // A face in a circle, with the picture's thing on it.
        Rect d = Fit(r, 1, 1);
        Disc(d, HashColor(name));
        Rect face = Sub(d, 0.22f, 0.14f, 0.56f, 0.62f);
        Disc(face, {0.96f, 0.8f, 0.65f, 1});
        Disc(Sub(face, 0.25f, 0.55f, 0.12f, 0.12f), kInk);
        Disc(Sub(face, 0.63f, 0.55f, 0.12f, 0.12f), kInk);
        Box(Sub(face, 0.35f, 0.25f, 0.3f, 0.06f), {0.6f, 0.2f, 0.2f, 1}, 2 * s);
        // Without an underscore find gives npos, and adding 1 wraps to 0, so the whole name is
        // compared, matches nothing and leaves a plain face.
        const std::string_view thing = name.substr(name.find('_') + 1);
        if (thing == "cap") Box(Sub(d, 0.2f, 0.68f, 0.6f, 0.16f), {0.15f, 0.35f, 0.8f, 1}, 6 * s);
        else if (thing == "glasses") {
            Ring(Sub(face, 0.15f, 0.47f, 0.3f, 0.26f), kInk, 2.5f * s);
            Ring(Sub(face, 0.55f, 0.47f, 0.3f, 0.26f), kInk, 2.5f * s);
        } else if (thing == "beard") Box(Sub(face, 0.15f, 0.0f, 0.7f, 0.28f), {0.35f, 0.22f, 0.12f, 1}, 10 * s);
        else if (thing == "curls") {
            for (int i = 0; i < 5; ++i)
                Disc(Sub(d, 0.18f + 0.13f * static_cast<float>(i), 0.7f, 0.16f, 0.16f), {0.3f, 0.18f, 0.1f, 1});
        } else if (thing == "scarf") Box(Sub(d, 0.22f, 0.1f, 0.56f, 0.12f), {0.85f, 0.15f, 0.2f, 1}, 6 * s);
        else if (thing == "headset") Ring(Sub(d, 0.14f, 0.3f, 0.72f, 0.6f), {0.15f, 0.15f, 0.18f, 1}, 5 * s);
    } else if (name.empty()) {
        // No picture means a flat box in the tint. Opaque white, the untinted case, becomes a
        // faint veil instead of a solid white block.
        if (!IsWhite(t) || t.a < 1) Box(r, t, 6 * s);
        else Box(r, {1, 1, 1, 0.3f}, 6 * s);
    } else if (name == "button") {
        // Reached from Image and Pedal quads; Quad draws a Button of this name itself.
        Box(r, t, 12 * s, 0.25f);
    } else {
        // A picture of our own for anything else (another game's tile): a vehicle
        // on a road under a sky in the picture's own colours.
        Box(ShadowBand(r, 3 * s, 10 * s), kShadow, 10 * s);
        // The suffix gives the vehicle its own hash and so its own colour. The tint goes into
        // nearly every part, so a greyed-out tile dims as a whole.
        const Color sky = Mul(HashColor(name), t), body = Mul(HashColor(std::string(name) + "#"), t);
        Box(r, sky, 10 * s, 0.35f);
        // On a wide tile the picture stands at the left, beside the tile's name.
        const Rect area = r.width > 1.8f * r.height ? Sub(r, 0.02f, 0.15f, 0.19f, 0.7f) : Inset(r, std::min(r.width, r.height) * 0.1f);
        // A 400 by 100 tile counts as wide: its area is 76 by 70 and the picture 76 by 47.5, which
        // leaves the right side free for the name.
        const Rect p = Fit(area, 1.6f, 1);
        Box(Sub(p, 0, 0, 1, 0.22f), Mul(Color{0.25f, 0.25f, 0.28f, 1}, t), 3 * s);
        Box(Sub(p, 0.1f, 0.09f, 0.8f, 0.04f), Mul(Color{0.95f, 0.9f, 0.5f, 1}, t));
        Box(Sub(p, 0.12f, 0.3f, 0.76f, 0.42f), body, 0.08f * p.height, 0.2f);
        Box(Sub(p, 0.18f, 0.5f, 0.5f, 0.16f), Mul(Color{0.75f, 0.88f, 0.98f, 1}, t), 0.03f * p.height);
        for (float x : {0.24f, 0.68f}) Disc(Sub(p, x, 0.16f, 0.16f, 0.25f), kInk);
    }
}

// Draws one quad according to its kind. r is a copy, so lowering a pressed button leaves the
// frame's own rect alone.
void Painter::Quad(const UiQuad& q, double seconds) {
    const float s = scale_;
    Rect r = q.rect;
    switch (q.kind) {
        case UiKind::Image:
            if (q.picture == "time_gauge" || q.picture == "fuel_gauge" || q.picture == "progress") {
                const float rad = r.height / 2;
                // The negative inset makes the dark trough 2 units larger on each side than the
                // bar it holds.
                Box(Inset(r, -2 * s), {0, 0, 0, 0.45f}, rad + 2 * s);
                const float f = std::clamp(q.fill, 0.0f, 1.0f);
                // Green above a half, amber above a quarter, red from there down; exactly 0.5 is
                // already amber. Fuel has no green and progress keeps one colour at any fill.
                Color c = f > 0.5f ? Color{0.25f, 0.8f, 0.3f, 1} : f > 0.25f ? Color{1, 0.78f, 0.15f, 1} : Color{0.92f, 0.2f, 0.15f, 1};
                if (q.picture == "fuel_gauge") c = f > 0.25f ? Color{1, 0.55f, 0.1f, 1} : Color{0.92f, 0.2f, 0.15f, 1};
                if (q.picture == "progress") c = kAccent;
                if (!IsWhite(q.color)) c = Mul(c, q.color);
                Box({r.x, r.y, r.width * f, r.height}, c, rad, 0.4f);
            } else {
                Picture(q.picture, r, q.color, false);
            }
            break;
        case UiKind::Button: {
            if (q.pressed) r.y -= 2 * s;
            if (q.picture.empty() || q.picture == "button") {
                // The order matters: a disabled button is grey whatever colour it asked for, and
                // pressing darkens whichever colour was chosen.
                Color c = IsWhite(q.color) ? kAccent : q.color;
                if (!q.interactable) c = kGreyed;
                if (q.pressed) c = Darker(c, 0.8f);
                const float rad = std::min(r.height / 2, 16 * s);
                // The drop shrinks from 4 to 1 while the button sinks by 2, so it seems to come
                // closer to the panel.
                Box(ShadowBand(r, (q.pressed ? 1 : 4) * s, rad), kShadow, rad);
                Box(r, c, std::min(r.height / 2, 16 * s), 0.3f);
            } else {
                Color t = q.color;
                // This is never white, so Picture does not take it for "no tint", and a disabled
                // picture is both darkened and slightly transparent.
                if (!q.interactable) t = Mul(t, {0.6f, 0.6f, 0.6f, 0.8f});
                Picture(q.picture, r, t, q.pressed);
            }
            break;
        }
        case UiKind::Pedal: Picture(q.picture, r, q.color, q.pressed); break;
        case UiKind::Text: {
            Color c = q.color;
            if (q.target && !q.interactable) c = WithAlpha(c, 0.5f);
            // A text with no size of its own starts at 48 units, and Text shrinks it from there if
            // needed.
            const float px = q.fontSize > 0 ? static_cast<float>(q.fontSize) : 48 * s;
            if (q.onWorld && view_->camera.valid) {
                // Over the world a text reads on a dark plate of its own, by day or night.
                const size_t at = prims_.size();
                // The words come first because the plate is sized from the box they turn out to
                // cover; `at` remembers where they begin in prims_.
                const Rect ink = Text(q.text, r, kWhite, px, Align::Center, false, true);
                if (ink.width > 0) {
                    // At 40 px the margin is 12, which makes the plate 24 wider and 12 higher than
                    // the words.
                    const float m = std::max(3.0f, 0.3f * px);
                    Rect plate{ink.x - m, ink.y - m * 0.5f, ink.width + 2 * m, ink.height + m};
                    // Holds the plate inside the text's own rect, so it does not spread over its
                    // neighbours.
                    plate.x = std::max(plate.x, r.x), plate.width = std::min(plate.xMax(), r.xMax()) - plate.x;
                    plate.y = std::max(plate.y, r.y), plate.height = std::min(plate.yMax(), r.yMax()) - plate.y;
                    // This must be the only prim added after the words: the rotation below moves
                    // just the last one to position `at` and shifts the glyphs up by one.
                    Box(plate, kPlate, std::min(plate.height / 2, 10 * s));
                    // The plate goes under the words just drawn.
                    std::rotate(prims_.begin() + static_cast<std::ptrdiff_t>(at), prims_.end() - 1, prims_.end());
                }
            } else {
                // A caption stands on its button's own colour: no halo to fill.
                Text(q.text, r, c, px, Align::Center, !q.target, true);
            }
            break;
        }
        case UiKind::Slider: {
            const Rect track{r.x, r.y + r.height * 0.35f, r.width, r.height * 0.3f};
            Box(track, {0.2f, 0.2f, 0.24f, 0.5f}, track.height / 2);
            // value is taken as a fraction from 0 to 1 of the track's width.
            Box({track.x, track.y, track.width * q.value, track.height}, kAccent, track.height / 2);
            // A gauge (a slider no finger moves) is its bar alone: no knob to grab.
            if (q.gauge) break;
            const float d = r.height * 0.9f;
            // The knob's centre sits on the value, so at 0 and 1 half of it hangs over the end: on
            // a slider 40 high it is 36 wide and reaches 18 beyond.
            const float cx = r.x + r.width * q.value;
            Disc({cx - d / 2, r.y + (r.height - d) / 2 - 2 * s, d, d}, kShadow);
            Disc({cx - d / 2, r.y + (r.height - d) / 2, d, d}, q.pressed ? Darker(kWhite, 0.85f) : kWhite);
            Ring({cx - d / 2, r.y + (r.height - d) / 2, d, d}, Darker(kAccent, 0.8f), 2.5f * s);
            break;
        }
        case UiKind::InputField: {
            // The border is a larger box behind the white one, with 3 units showing all round.
            Box(Inset(r, -3 * s), q.focused ? Color{0.1f, 0.5f, 0.95f, 1} : Color{0.3f, 0.3f, 0.35f, 1}, 10 * s);
            Box(r, kWhite, 8 * s);
            const float typed = static_cast<float>(engine::TextSize::Body) * view_->textUnit;
            Text(q.text, r, kInk, typed, Align::Left, false, true);
            // The caret shows for the first 0.6 of each second.
            if (q.focused && std::fmod(seconds, 1.0) < 0.6) {
                // Text starts from this same rounded size; measuring at the unrounded one would
                // set the caret off from the end of the words.
                const int px = BakedPx(typed);
                float w = font_.Measure(q.text, px);
                // Holds the caret inside the field when the text is wider.
                w = std::min(w, r.width - 16 * s);
                Box({r.x + std::min(r.width * 0.04f, 8 * s) + w + 2 * s, r.y + r.height * 0.2f, 2.5f * s, r.height * 0.6f},
                    kInk);
            }
            break;
        }
        case UiKind::Wheel: {
            Rect d = Fit(r, 1, 1);
            const Color rim{0.15f, 0.15f, 0.18f, 0.9f};
            Ring(d, rim, d.width * 0.12f);
            const float angle = q.value * 1.6f;
            const float cx = d.x + d.width / 2, cy = d.y + d.height / 2;
            for (int k = 0; k < 3; ++k) {
                // Three spokes a third of a turn apart; the added quarter turn makes the first
                // point straight up when value is 0.
                const float a = angle + static_cast<float>(k) * 2.0944f + 1.5708f;
                const float len = d.width * 0.42f;
                // Box turns about its centre, so each spoke is placed half its length out from the
                // hub to make its inner end meet the middle.
                const float mx = cx + std::cos(a) * len / 2, my = cy + std::sin(a) * len / 2;
                Box({mx - len / 2, my - 0.05f * d.width, len, 0.1f * d.width}, rim, 0.05f * d.width, 0, a);
            }
            Disc(Inset(d, d.width * 0.38f), rim);
            break;
        }
        case UiKind::Minimap: Minimap(*view_, q); break;
    }
}

// Works in three layers: an unclipped frame, a clipped segment with ground, streets and route, and
// an unclipped one for markers and the bus. Quads painted afterwards carry on in that last
// segment.
void Painter::Minimap(const engine::FrameView& v, const UiQuad& q) {
    const float s = scale_;
    const Rect r = q.rect;
    // Drawn before the clip starts, since it extends 4 units beyond the rect and would be cut off.
    Box({r.x - 4 * s, r.y - 4 * s, r.width + 8 * s, r.height + 8 * s}, {1, 1, 1, 0.85f}, 14 * s);
    StartSegment(true, r);
    Box(r, {0.22f, 0.34f, 0.24f, 0.95f}, 0);
    const engine::MinimapFrame& m = v.minimap;
    const float half = std::min(r.width, r.height) / 2;
    // A half side of 100 pixels and a range of 50 metres give 2 pixels per metre. The minimum of 1
    // keeps a zero range from dividing.
    const float k = half / std::max(m.range, 1.0f);  // pixels per metre
    const float yaw = m.yaw * engine::kDegToRad;
    const float cs = std::cos(yaw), sn = std::sin(yaw);
    const float cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    // Heading up: world offsets turned by the heading.
    auto toMap = [&](float dx, float dz, float& mx, float& my) {
        // At yaw 0 world +z points up the map. At 90 degrees cs is 0 and sn is 1, so a point 1
        // metre along +x lands k pixels straight above the centre: what lies ahead is up.
        mx = cx + (dx * cs - dz * sn) * k;
        my = cy + (dx * sn + dz * cs) * k;
    };
    for (const engine::Drawable& d : v.drawables) {
        if (!d.onMinimap) continue;
        float mx = 0, my = 0;
        toMap(d.position.x - m.center.x, d.position.z - m.center.z, mx, my);
        // At least 2 pixels, so narrow things do not vanish at a long range.
        const float w = std::max(d.size.x * k, 2.0f), h = std::max(d.size.z * k, 2.0f);
        const float reach = std::max(w, h) / 2;
        // The clip would hide these anyway, but dropping them here spares Batch from comparing
        // them with everything else.
        if (mx + reach < r.x || mx - reach > r.xMax() || my + reach < r.y || my - reach > r.yMax()) continue;
        // Turned by the same yaw as the positions, so pieces that meet in the world still meet on
        // the map.
        Box({mx - w / 2, my - h / 2, w, h}, {0.55f, 0.55f, 0.58f, 1}, 0, 0, yaw);
    }
    // The way to the next stop, over the streets, in the stop's colour.
    if (v.mapRoute.size() >= 2) {
        const float w = 5 * s;
        Color c = m.routeColor;
        c.a = 0.95f;
        float px = 0, py = 0;
        toMap(v.mapRoute[0].x - m.center.x, v.mapRoute[0].z - m.center.z, px, py);
        for (size_t i = 1; i < v.mapRoute.size(); ++i) {
            float qx = 0, qy = 0;
            toMap(v.mapRoute[i].x - m.center.x, v.mapRoute[i].z - m.center.z, qx, qy);
            const float len = std::hypot(qx - px, qy - py);
            // Steps under half a pixel get no bar, as their direction means little, but the disc
            // is still drawn and the route goes on from there. The bar is centred on the midpoint
            // because Box turns about the centre.
            if (len > 0.5f)
                Box({(px + qx) / 2 - len / 2, (py + qy) / 2 - w / 2, len, w}, c, 0, 0, std::atan2(qy - py, qx - px));
            // A disc as wide as the line fills the notch between two bars at a bend and rounds off
            // the end.
            Disc({qx - w / 2, qy - w / 2, w, w}, c);
            px = qx;
            py = qy;
        }
    }
    StartSegment(false, {});
    // Stops stay on the map's edge when far away, so the way there is always shown.
    for (const engine::MapMarkerView& mk : v.markers) {
        float mx = 0, my = 0;
        toMap(mk.position.x - m.center.x, mk.position.z - m.center.z, mx, my);
        // Measured from the shorter side, so on an oblong map the markers stay within a centred
        // square.
        const float lim = half - 8 * s;
        const float dx = mx - cx, dy = my - cy;
        const float far = std::max(std::fabs(dx), std::fabs(dy));
        // Scaling both offsets by one factor keeps the direction true: with a limit of 92, an
        // offset of (184, 46) becomes (92, 23).
        if (far > lim) {
            mx = cx + dx * lim / far;
            my = cy + dy * lim / far;
        }
        Color c{1, 0.8f, 0.1f, 1};
        if (mk.icon.find("Pickup") != std::string_view::npos) c = {0.2f, 0.9f, 0.3f, 1};
        // Tested after Pickup and on its own, so an icon naming both ends up blue; one naming
        // neither stays yellow.
        if (mk.icon.find("Dropoff") != std::string_view::npos) c = {0.2f, 0.6f, 1, 1};
        const float dd = 14 * s;
        Disc({mx - dd / 2 - 2 * s, my - dd / 2 - 2 * s, dd + 4 * s, dd + 4 * s}, kWhite);
        Disc({mx - dd / 2, my - dd / 2, dd, dd}, c);
    }
    // The bus, pointing the way it heads on the map (up, unless the map lags a
    // turn or north is up): a body with a bright nose.
    const float turn = (m.targetYaw - m.yaw) * engine::kDegToRad;
    // A turn of 0 gives (0, 1), straight up, and 90 degrees gives (1, 0), to the right. atan2
    // converts this to the angle Box needs, whose long side lies along x when unturned.
    const float fx = std::sin(turn), fy = std::cos(turn);  // its nose, on screen
    const float len = 16 * s, wide = 9 * s;
    Box({cx - len / 2 - 1.5f * s, cy - wide / 2 - 1.5f * s, len + 3 * s, wide + 3 * s}, kWhite, 4 * s, 0,
        std::atan2(fy, fx));
    Box({cx - len / 2, cy - wide / 2, len, wide}, {1, 0.8f, 0.1f, 1}, 3 * s, 0, std::atan2(fy, fx));
    const float nose = 6 * s;
    // Set 0.42 of the length from the centre along the heading: at scale 1 that is 6.7 pixels out,
    // so the nose sticks out a little beyond the body's end at 8.
    Disc({cx + fx * len * 0.42f - nose / 2, cy + fy * len * 0.42f - nose / 2, nose, nose}, {0.95f, 0.25f, 0.1f, 1});
}

}  // namespace host
