/*
 * Bakes glyphs of one TrueType font into a shared atlas on demand, one set per pixel size, and
 * turns UTF-8 text into quads with atlas coordinates. Load reads the file and Reset opens the
 * packing context; after that Bake adds a size the first time Layout, Ascent or Descent needs it.
 * When a size does not fit, Bake wipes every size and tries again, and the rise in resets_ tells
 * callers that quads made earlier are stale.
 */
#include "host/font.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace host {

namespace {

// Latin letters with their accents, and the few symbols the screens use.
constexpr int kFirst = 32, kLast = 383;
// The order matters: Bake packs the symbols in this order and Find takes the glyph at the same
// index.
constexpr int kSymbols[] = {0x2605, 0x2606, 0x25B2, 0x25BC, 0x25C0, 0x25B6, 0x266A, 0x266B, 0x2713, 0x2715,
                            0x2190, 0x2192, 0x2191, 0x2193, 0x2022, 0x2026, 0x20AC, 0x2600, 0x263C, 0xFFFD};

}  // namespace

// Defined here so that the header needs no stb types. info keeps a pointer into file_, and ctx one
// into atlas_, so neither buffer may be reallocated while this is in use.
struct Font::Packer {
    stbtt_pack_context ctx{};
    stbtt_fontinfo info{};
};

struct Font::Size {
    // Indexed by code point minus kFirst: 'A' (65) is entry 33 of 352.
    std::vector<stbtt_packedchar> latin = std::vector<stbtt_packedchar>(kLast - kFirst + 1);
    std::vector<stbtt_packedchar> symbols = std::vector<stbtt_packedchar>(std::size(kSymbols));
    // In pixels at the baked size, both positive.
    float ascent = 0, descent = 0;
};

Font::Font() = default;

// Has to be in this file, where Size and Packer are complete types, so that the unique_ptrs can
// delete them.
Font::~Font() {
    if (packer_) stbtt_PackEnd(&packer_->ctx);
}

bool Font::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read the font " + file.string();
        return false;
    }
    file_.assign(std::istreambuf_iterator<char>(in), {});
    packer_ = std::make_unique<Packer>();
    if (!stbtt_InitFont(&packer_->info, file_.data(), stbtt_GetFontOffsetForIndex(file_.data(), 0))) {
        error = file.string() + " is not a TrueType font";
        // Without a packer Bake returns null and Measure zero, so a failed load draws no text.
        packer_.reset();
        return false;
    }
    atlas_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    // Comes after atlas_ has its size, since Reset hands its address to the packing context.
    Reset();
    loaded_ = true;
    return true;
}

void Font::Reset() {
    if (!packer_) return;
    std::fill(atlas_.begin(), atlas_.end(), 0);
    sizes_.clear();
    // On the first call ctx is still zeroed, so there are only null pointers to free here.
    stbtt_PackEnd(&packer_->ctx);
    // The 1 is a texel of padding, which keeps neighbouring glyphs from bleeding into each other.
    stbtt_PackBegin(&packer_->ctx, atlas_.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr);
    stbtt_PackSetOversampling(&packer_->ctx, 1, 1);
    ++version_;
}

// The returned pointer belongs to sizes_ and dies at the next Reset, so use it before baking
// another size.
Font::Size* Font::Bake(int px) {
    px = std::clamp(px, 6, 160);
    if (auto it = sizes_.find(px); it != sizes_.end()) return it->second.get();
    if (!packer_) return nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A new Size for each attempt, because a failed packing may have filled in part of the
        // last one.
        auto s = std::make_unique<Size>();
        stbtt_pack_range ranges[2]{};
        ranges[0].font_size = static_cast<float>(px);
        ranges[0].first_unicode_codepoint_in_range = kFirst;
        ranges[0].num_chars = kLast - kFirst + 1;
        ranges[0].chardata_for_range = s->latin.data();
        ranges[1].font_size = static_cast<float>(px);
        ranges[1].array_of_unicode_codepoints = const_cast<int*>(kSymbols);
        ranges[1].num_chars = static_cast<int>(std::size(kSymbols));
        ranges[1].chardata_for_range = s->symbols.data();
        // Zero when even one glyph found no room.
        if (stbtt_PackFontRanges(&packer_->ctx, file_.data(), 0, ranges, 2)) {
            int a = 0, d = 0, gap = 0;
            stbtt_GetFontVMetrics(&packer_->info, &a, &d, &gap);
            const float scale = stbtt_ScaleForPixelHeight(&packer_->info, static_cast<float>(px));
            s->ascent = static_cast<float>(a) * scale;
            // The font's descent is negative below the baseline, hence the sign change.
            s->descent = static_cast<float>(-d) * scale;
            ++version_;
            Size* raw = s.get();
            sizes_[px] = std::move(s);
            return raw;
        }
        // The atlas is full of sizes no longer drawn: start it again.
        Reset();
        ++resets_;
    }
    return nullptr;
}

// Needs i < s.size(), as the first byte is read unchecked. It moves i by at least one, so decoding
// loops end. Example: E2 98 85 starts with 2, then becomes 0x98, then 0x2605.
uint32_t Font::NextCodepoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i++);
    if (c < 0x80) return c;
    int extra = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0xFFFD;
    }
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed and starts the next character: C3 41 gives U+FFFD,
        // then 'A'.
        if (i >= s.size() || (b(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (b(i++) & 0x3F);
    }
    return cp;
}

namespace {

const stbtt_packedchar* Find(const std::vector<stbtt_packedchar>& latin, const std::vector<stbtt_packedchar>& symbols,
                             uint32_t cp) {
    if (cp >= static_cast<uint32_t>(kFirst) && cp <= static_cast<uint32_t>(kLast)) return &latin[cp - kFirst];
    for (size_t k = 0; k < std::size(kSymbols); ++k)
        if (static_cast<uint32_t>(kSymbols[k]) == cp) return &symbols[k];
    return &latin['?' - kFirst];
}

}  // namespace

float Font::Measure(std::string_view text, int px) {
    // From the font's metrics, without baking: fitting a text tries several sizes,
    // and baking each would fill the atlas (at a phone's pixel ratio within a frame,
    // and a reset then spoils the glyphs already laid out).
    if (!packer_) return 0;
    px = std::clamp(px, 6, 160);
    const float scale = stbtt_ScaleForPixelHeight(&packer_->info, static_cast<float>(px));
    // Must accept the same code points as Find, or the measured width would differ from the drawn
    // one.
    auto known = [](uint32_t cp) {
        if (cp >= static_cast<uint32_t>(kFirst) && cp <= static_cast<uint32_t>(kLast)) return true;
        return std::find(std::begin(kSymbols), std::end(kSymbols), static_cast<int>(cp)) != std::end(kSymbols);
    };
    float w = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        if (!known(cp)) cp = '?';
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&packer_->info, static_cast<int>(cp), &advance, &bearing);
        w += static_cast<float>(advance) * scale;
    }
    return w;
}

void Font::Layout(std::string_view text, int px, float x, float y, std::vector<GlyphQuad>& out) {
    const int baked = std::min(px, kMaxBakedPx);
    Size* s = Bake(baked);
    if (!s) return;
    // A text at 96 is baked at 72 and its quads are enlarged by 1.33.
    const float k = static_cast<float>(px) / static_cast<float>(baked);
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodepoint(text, i);
        const stbtt_packedchar* pc = Find(s->latin, s->symbols, cp);
        // A space moves the pen but needs no quad.
        if (cp != ' ') {
            const float inv = 1.0f / kAtlasSize;
            out.push_back({x + pc->xoff * k, y + pc->yoff * k, x + pc->xoff2 * k, y + pc->yoff2 * k, pc->x0 * inv,
                           pc->y0 * inv, pc->x1 * inv, pc->y1 * inv});
        }
        x += pc->xadvance * k;
    }
}

float Font::Ascent(int px) {
    const int baked = std::min(px, kMaxBakedPx);
    Size* s = Bake(baked);
    // With no baked size the estimates here and in Descent add up to px, so line heights stay
    // usable.
    return s ? s->ascent * static_cast<float>(px) / static_cast<float>(baked) : static_cast<float>(px) * 0.8f;
}

float Font::Descent(int px) {
    const int baked = std::min(px, kMaxBakedPx);
    Size* s = Bake(baked);
    return s ? s->descent * static_cast<float>(px) / static_cast<float>(baked) : static_cast<float>(px) * 0.2f;
}

}  // namespace host
