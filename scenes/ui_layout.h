#pragma once
// Captions, texts and rects of a scene's UI, as a designer edits them in
// content/ui/<scene>.json, keyed by object path ("Menu/Garage/PlayButton").
// The builders create the objects and wire them; this says where they sit and
// what they read. See content/ui/README.md for the format.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace scenes {

struct UiRect {
    engine::Vector2 min{0, 0}, max{1, 1};
};

struct UiEntry {
    std::string key;
    std::optional<std::string> caption;  // a button's caption
    std::optional<std::string> text;     // a text object's content
    std::optional<UiRect> rect;          // anchors in 0..1 of the parent
    std::optional<UiRect> phone;         // the same on a phone-sized screen, when it differs
    // Repeated objects (a row or grid made in a loop): item i sits at
    // rect + step * (i % columns, i / columns).
    // The text's role in the type scale: "title", "body" or "small" (unset: a
    // screen's Title is a title, any other text body).
    std::optional<std::string> size;
    // Drawn over its siblings on purpose (a badge on a corner, a marker on a
    // picture): the layout check lets it overlap them.
    bool layered = false;
    engine::Vector2 step{0, 0};
    int columns = 0;  // 0: one row

    // The rect of item `index` (0 for a single object), and its phone rect (the
    // plain one when there is none). Both move by the same step.
    UiRect RectOf(int index) const;
    UiRect PhoneRectOf(int index) const;
};

class UiLayout {
public:
    // Reads one file; on failure returns false with a message naming the file and key.
    bool Load(const std::filesystem::path& file, std::string& error);

    // The entry for the object at `path`. Objects made in a loop pass `repeated`:
    // they may also take a key with '*' (any run of characters within one path
    // segment); the exact key wins, then the pattern with the most literal text.
    const UiEntry* Find(const std::string& path, bool repeated = false) const;

    const std::vector<UiEntry>& entries() const { return entries_; }

private:
    std::vector<UiEntry> entries_;
    std::unordered_map<std::string, size_t> exact_;
    std::vector<size_t> patterns_;
};

// Whether `path` matches `pattern`, '*' standing for any run of characters within a segment.
bool PathMatches(const std::string& pattern, const std::string& path);

}  // namespace scenes
