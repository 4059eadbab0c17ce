/*
 * Reads a scene's UI file into entries and answers which entry applies to an object's path and
 * where each repeated item sits. Load checks every key while filling a separate layout and
 * replaces this one only when the whole file passed, so a bad file leaves the earlier layout in
 * place. Exact keys go into a hash map and keys with '*' into a list that Find tries with
 * PathMatches; both hold indexes into the entries. Find returns pointers into that vector, so a
 * later successful Load invalidates them.
 */
#include "scenes/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace scenes {

using nlohmann::ordered_json;

namespace {

UiRect Stepped(UiRect r, const UiEntry& e, int index) {
    const engine::Vector2 step = e.step;
    const int columns = e.columns;
    if (index <= 0) return r;
    // With 3 columns, item 7 lands in column 1, row 2: one step.x across and two step.y down. With
    // 0 columns step.y is never applied.
    const int col = columns > 0 ? index % columns : index;
    const int row = columns > 0 ? index / columns : 0;
    const engine::Vector2 d{step.x * static_cast<float>(col), step.y * static_cast<float>(row)};
    r.min = {r.min.x + d.x, r.min.y + d.y};
    r.max = {r.max.x + d.x, r.max.y + d.y};
    return r;
}

}  // namespace

// An entry without a rect fills its parent, since a default UiRect runs from 0 to 1.
UiRect UiEntry::RectOf(int index) const { return Stepped(rect.value_or(UiRect{}), *this, index); }

UiRect UiEntry::PhoneRectOf(int index) const {
    return Stepped(phone ? *phone : rect.value_or(UiRect{}), *this, index);
}

bool PathMatches(const std::string& pattern, const std::string& path) {
    // Glob with backtracking to the last '*', which never swallows a '/'.
    size_t p = 0, s = 0, star = std::string::npos, mark = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star matches nothing at first; mark is where its run ends so far.
            star = p++;
            mark = s;
        } else if (p < pattern.size() && pattern[p] == path[s]) {
            ++p;
            ++s;
        } else if (star != std::string::npos && path[mark] != '/') {
            p = star + 1;
            s = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

bool ReadNumbers(const ordered_json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        // Screen fractions and steps: anything beyond this (or not finite) is a typo
        // that would not even fit a float.
        if (!j[i].is_number() || !(std::fabs(j[i].get<double>()) <= 1000)) return false;
        out[i] = static_cast<float>(j[i].get<double>());
    }
    return true;
}

// One entry's fields; an unknown field is an error, so a misspelt one never goes unnoticed.
std::string ReadEntry(const ordered_json& j, UiEntry& e) {
    if (!j.is_object()) return "must be an object";
    for (const auto& [field, v] : j.items()) {
        if (field == "caption" || field == "text") {
            if (!v.is_string()) return field + " must be a text";
            (field == "caption" ? e.caption : e.text) = v.get<std::string>();
        } else if (field == "rect" || field == "phone") {
            float r[4];
            if (!ReadNumbers(v, 4, r)) return field + " must be four numbers [x0, y0, x1, y1]";
            // Equal edges pass, so a rect may have no width or no height.
            if (r[0] > r[2] || r[1] > r[3]) return field + " must not end before it starts";
            (field == "rect" ? e.rect : e.phone) = UiRect{{r[0], r[1]}, {r[2], r[3]}};
        } else if (field == "size") {
            if (!v.is_string() || (v != "title" && v != "body" && v != "small"))
                return "size must be \"title\", \"body\" or \"small\"";
            e.size = v.get<std::string>();
        } else if (field == "layered") {
            if (!v.is_boolean()) return "layered must be true or false";
            e.layered = v.get<bool>();
        } else if (field == "step") {
            float s[2];
            if (!ReadNumbers(v, 2, s)) return "step must be two numbers [dx, dy]";
            e.step = {s[0], s[1]};
        } else if (field == "columns") {
            // An explicit 0 is refused; leaving the field out is how an entry gets a single row.
            if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<int64_t>() > 100)
                return "columns must be a whole number from 1 to 100";
            e.columns = v.get<int>();
        } else {
            return "unknown field " + engine::LogQuote(field);
        }
    }
    // Checked after the loop because the two fields may come in either order.
    if (e.caption && e.text) return "has both a caption and a text";
    return {};
}

}  // namespace

bool UiLayout::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    // With exceptions off, a syntax error gives a discarded value, which the next test turns into
    // a message.
    const ordered_json j = ordered_json::parse(in, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        error = file.string() + " is not a JSON object";
        return false;
    }
    UiLayout out;
    for (const auto& [key, v] : j.items()) {
        UiEntry e;
        e.key = key;
        std::string problem;
        if (key.empty() || key.front() == '/' || key.back() == '/' || key.find("//") != std::string::npos)
            problem = "is not an object path";
        else
            problem = ReadEntry(v, e);
        if (!problem.empty()) {
            error = file.string() + ": " + engine::LogQuote(key) + " " + problem;
            return false;
        }
        // Taken before the push, so it is the position the entry is about to get. An index stays
        // valid when the vector reallocates, where a pointer would not.
        const size_t index = out.entries_.size();
        if (key.find('*') != std::string::npos) out.patterns_.push_back(index);
        else out.exact_.emplace(key, index);
        out.entries_.push_back(std::move(e));
    }
    *this = std::move(out);
    return true;
}

const UiEntry* UiLayout::Find(const std::string& path, bool repeated) const {
    if (auto it = exact_.find(path); it != exact_.end()) return &entries_[it->second];
    if (!repeated) return nullptr;
    const UiEntry* best = nullptr;
    size_t bestLiteral = 0;
    for (size_t i : patterns_) {
        const UiEntry& e = entries_[i];
        if (!PathMatches(e.key, path)) continue;
        const size_t literal = e.key.size() - static_cast<size_t>(std::count(e.key.begin(), e.key.end(), '*'));
        if (!best || literal > bestLiteral) {
            best = &e;
            bestLiteral = literal;
        }
    }
    return best;
}

}  // namespace scenes
