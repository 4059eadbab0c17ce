#pragma once
// The crash child's writes, a pure function of the frame number. The parent
// replays them to know exactly what the store holds after any whole frame.
#include <cstdint>
#include <string>

namespace prefs_crash {

// Frame n's changes, through anything with the store's setters. Every value
// names its frame, so a state mixing two frames cannot pass for either.
template <class Store>
void WriteFrame(Store& s, uint64_t n) {
    const auto i = static_cast<int32_t>(n);
    const std::string num = std::to_string(n);
    // Now and then start over, rewriting in the same frame.
    if (n % 97 == 0) s.DeleteAll();
    s.SetInt("frame", i);
    s.SetFloat("half", static_cast<float>(n) * 0.5f);
    s.SetString("name", std::string("f").append(num));
    s.SetInt(std::string("slot").append(1, static_cast<char>('0' + n % 8)), i);
    if (n % 3 == 0) s.SetInt("three", i / 3);
    if (n % 5 == 0) s.SetString("five", std::string(n % 40, 'x').append(num));
    if (n % 7 == 0) s.SetFloat("seven", -static_cast<float>(n));
    // Written on the eve of each erase only: had the erase been lost or
    // misordered, this would show for a long stretch of frames.
    if (n % 97 == 96) s.SetInt("eve", i);
    // Same key, other kind, every other frame.
    if (n % 2) s.SetInt("mixed", i);
    else s.SetString("mixed", num);
}

}  // namespace prefs_crash
