#pragma once
// Text for the window: a TrueType font baked into one atlas at the pixel sizes the
// screen asks for, so text is crisp at any window size and pixel density. UTF-8 in;
// characters the font lacks come out as '?'. No GL here: the renderer uploads the
// atlas when it changes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct GlyphQuad {
    float x0, y0, x1, y1;  // pixels, y down from the baseline's line top
    float u0, v0, u1, v1;
};

class Font {
public:
    static constexpr int kAtlasSize = 2048;
    // Larger texts are drawn from this size, magnified: a phone's frame at three
    // pixels to a dp would otherwise bake more big sizes than the atlas holds.
    static constexpr int kMaxBakedPx = 72;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    // Reads the font file; false with a reason when it cannot be used.
    bool Load(const std::filesystem::path& file, std::string& error);

    // Width in pixels of `text` at `px` (baking that size if needed).
    float Measure(std::string_view text, int px);
    // Glyph quads of `text` at `px` from the pen position (x, baseline y, y down).
    void Layout(std::string_view text, int px, float x, float y, std::vector<GlyphQuad>& out);
    // Line metrics at `px`: ascent above and descent below the baseline (both positive).
    float Ascent(int px);
    float Descent(int px);

    const uint8_t* atlas() const { return atlas_.data(); }
    // Grows each time the atlas changes, so the renderer knows to upload it again.
    uint64_t version() const { return version_; }
    // Grows each time a full atlas is started again: glyphs laid out before then
    // point at what is no longer there.
    uint64_t resets() const { return resets_; }

    // Decodes one UTF-8 character from `s` at `i`, advancing `i`; bad bytes give U+FFFD.
    static uint32_t NextCodepoint(std::string_view s, size_t& i);

private:
    struct Size;
    Size* Bake(int px);
    void Reset();
    std::vector<unsigned char> file_;
    std::vector<uint8_t> atlas_;
    std::map<int, std::unique_ptr<Size>> sizes_;
    struct Packer;
    std::unique_ptr<Packer> packer_;
    uint64_t version_ = 1, resets_ = 0;
    bool loaded_ = false;
};

}  // namespace host
