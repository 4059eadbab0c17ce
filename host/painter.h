#pragma once
// The 2D half of the renderer: turns the frame view's UI quads into boxes, discs,
// rings and glyphs (all one kind of instance), in order, split where the minimap
// clips. Pictures (icons, flags, avatars) are drawn here in code: no art files.
#include <string_view>
#include <vector>

#include "host/font.h"
#include "platform/present.h"

namespace host {

struct UiPrim {
    float rect[4];    // x, y, width, height in pixels, y up
    float color[4];
    float uv[4];      // glyphs: atlas u0, v0 (top), u1, v1 (bottom)
    float params[4];  // mode, corner radius, gradient or ring width, rotation (radians)
};

enum PrimMode { kBox = 0, kGlyph = 1, kDisc = 2, kRing = 3 };

struct UiSegment {
    int first = 0, count = 0;
    bool clip = false;
    engine::Rect clipRect;
};

// What a prim needs of the shader, each kind its own program: a software renderer
// pays on every pixel for every path one shader could take.
enum class PrimShader { Plain, Glyph, Shape };  // a square box; a glyph; rounded boxes, discs, rings
PrimShader ShaderOf(const UiPrim& p);

// Prims of one shader drawn in one call, with the segment's clip.
struct UiDraw {
    int first = 0, count = 0;
    PrimShader shader = PrimShader::Plain;
    bool clip = false;
    engine::Rect clipRect;
};

class Painter {
public:
    explicit Painter(Font& font) : font_(font) {}

    // Fills prims and segments from the view (both cleared first).
    void Paint(const engine::FrameView& v, double seconds);
    const std::vector<UiPrim>& prims() const { return prims_; }
    // A notice in a dark strip over the bottom of the screen, over everything painted.
    void Notice(std::string_view text, const engine::FrameView& v);
    const std::vector<UiSegment>& segments() const { return segments_; }
    // The prims regrouped into as few draws of one shader as keep every two prims that
    // overlap in their order (the rest may trade places), and those draws in order.
    void Batch();
    const std::vector<UiPrim>& batched() const { return batched_; }
    const std::vector<UiDraw>& draws() const { return draws_; }

    // Building blocks, public for the pictures.
    void Box(engine::Rect r, engine::Color c, float radius = 0, float gradient = 0, float angle = 0);
    void Disc(engine::Rect r, engine::Color c);
    void Ring(engine::Rect r, engine::Color c, float width);
    enum class Align { Left, Center };
    // Text fitted into `r`: as large as `maxPx` allows, wrapped onto lines when the
    // rect is tall enough, shrunk until it fits; never spills out of the rect.
    // `exact`: start at maxPx whatever the rect's height (a text of the type scale).
    // Returns the box the words cover.
    engine::Rect Text(std::string_view text, engine::Rect r, engine::Color c, float maxPx, Align align = Align::Center,
                      bool halo = true, bool exact = false);
    float scale() const { return scale_; }

    // The pixel size a text of `px` is drawn at (sizes are baked in a few steps).
    static int BakedPx(float px);
    // `text` at `px` broken at spaces into as few lines as the width of `r` needs;
    // true when every line fits its width and the lines fit its height.
    static bool Wrap(Font& font, std::string_view text, int px, engine::Rect r, std::vector<std::string_view>& lines);
    // The inner width a text has in `r` at `px` (a small margin each side).
    static float InnerWidth(engine::Rect r, int px);

private:
    void Quad(const engine::UiQuad& q, double seconds);
    void Picture(std::string_view name, engine::Rect r, engine::Color tint, bool pressed);
    void Minimap(const engine::FrameView& v, const engine::UiQuad& q);
    void FocusRing(engine::Rect r);
    void StartSegment(bool clip, engine::Rect r);
    Font& font_;
    float scale_ = 1;
    const engine::FrameView* view_ = nullptr;
    std::vector<UiPrim> prims_;
    std::vector<UiSegment> segments_;
    std::vector<UiPrim> batched_;
    std::vector<UiDraw> draws_;
    struct Run {
        PrimShader shader;
        engine::Rect bounds;
        int head = -1, tail = -1, count = 0;  // its prims, linked through next_
    };
    std::vector<Run> runs_;
    std::vector<int> next_;
    std::vector<engine::Rect> bounds_;
    std::vector<GlyphQuad> glyphs_;
    std::vector<std::string_view> lines_;
};

}  // namespace host
