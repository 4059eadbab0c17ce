/*
 * Gives a test a scratch directory, plants raw bytes or a SQLite database in it, and reads back
 * what was left behind: file contents, databases moved aside and warnings in the log. TempDir owns
 * the directory and removes it on leaving scope, so paths built from it must not be used after
 * that. Failures go through gtest, so call the helpers from a running test.
 */
#pragma once
// Helpers the store's test files share: scratch folders, files, the log.
#include <sqlite3.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"

namespace engine {
inline void PrintTo(const PrefValue& v, std::ostream* os) {
    switch (v.kind) {
        case PrefValue::Kind::Int: *os << "Int(" << v.i << ")"; break;
        case PrefValue::Kind::Float: *os << "Float(" << v.f << ")"; break;
        case PrefValue::Kind::Text: *os << "Text(\"" << v.s << "\")"; break;
    }
}
}  // namespace engine

namespace prefs_test {

namespace fs = std::filesystem;
using engine::PrefMap;
using engine::PrefValue;

// Sorted, so a failing comparison prints readably.
inline std::map<std::string, PrefValue> Sorted(const PrefMap& m) { return {m.begin(), m.end()}; }

inline std::vector<std::string> Warnings() {
    std::vector<std::string> w;
    for (const engine::LogEntry& e : engine::Debug::Entries())
        if (e.level == engine::LogLevel::Warning) w.push_back(e.text);
    return w;
}

class TempDir {
public:
    // mkdtemp writes the real name over the X's in place, so it needs the string's own buffer, and
    // path_ can be taken only afterwards.
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "prefs-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) ADD_FAILURE() << "mkdtemp failed";
        path_ = tmpl;
    }
    ~TempDir() {
        // With an error_code, remove_all reports a filesystem error there instead of throwing it
        // out of the destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
};

// A missing file and an empty one both give an empty string.
inline std::string ReadFile(const fs::path& p) {
    if (!fs::is_regular_file(p)) return {};
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> r;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with("prefs.sqlite.corrupt-")) r.push_back(e.path());
    std::sort(r.begin(), r.end());
    return r;
}

inline void MakeDatabase(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

}  // namespace prefs_test
