/*
 * Checks that the log stores each message with its level, leaves percent signs in the text
 * untouched, and finds entries by a part of their text.
 */
#include <gtest/gtest.h>

#include "platform/log.h"

using namespace engine;

TEST(Log, CapturesLevelsAndTextAsData) {
    Debug::Clear();
    Debug::Log("plain %s %d");
    Debug::LogWarning("careful");
    Debug::LogError("broken");
    const auto& e = Debug::Entries();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].text, "plain %s %d");
    EXPECT_EQ(e[1].level, LogLevel::Warning);
    EXPECT_EQ(e[2].level, LogLevel::Error);
    EXPECT_TRUE(Debug::Contains("care"));
    EXPECT_FALSE(Debug::Contains("missing"));
}
