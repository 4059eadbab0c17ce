#pragma once
// Helpers the window tests share: tools on the machine, files the game wrote, and
// the screenshots it saved. The including file includes stb_image.h (with its
// implementation) ahead of this header.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace window_support {

namespace fs = std::filesystem;

inline bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// For the shell: the test's own temp and build paths, which hold no quotes.
inline std::string Quote(const fs::path& p) {
    std::string q = "'";
    q += p.string();
    q += '\'';
    return q;
}

// A saved screenshot, as RGB.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool Load(const fs::path& p) {
        int n = 0;
        unsigned char* data = stbi_load(p.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        px.assign(data, data + static_cast<size_t>(w) * h * 3);
        stbi_image_free(data);
        return true;
    }
    // x from the left, y from the bottom (as the UI's rects are).
    const unsigned char* At(int x, int y) const { return &px[(static_cast<size_t>(h - 1 - y) * w + x) * 3]; }
    static float Luma(const unsigned char* p) { return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]; }
    float Luma(int x, int y) const { return Luma(At(x, y)); }
};

}  // namespace window_support
