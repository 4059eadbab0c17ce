// Outside text in a log line: short, escaped, always one line.
#include <gtest/gtest.h>

#include <string>

#include "platform/log.h"

namespace {

using engine::Debug;
using engine::LogQuote;

struct QuoteCase {
    const char* name;
    // A std::string rather than a C string, so that a case can hold a null byte; the NulByte row
    // passes the length 3 for that reason.
    std::string in;
    // Limits the input bytes that are quoted, not the output: with 8, eight x's are kept and the
    // quotes and the size note come on top.
    size_t max;
    std::string out;
};

// Makes the test framework print the short name instead of the fields, one of which is ten million
// bytes long.
void PrintTo(const QuoteCase& c, std::ostream* os) { *os << c.name; }

class LogQuoteTest : public testing::TestWithParam<QuoteCase> {};

TEST_P(LogQuoteTest, QuotesAShortEscapedPrefix) { EXPECT_EQ(LogQuote(GetParam().in, GetParam().max), GetParam().out); }

// CutBetweenCharacters allows 3 bytes of two-byte characters, so one whole character is kept
// rather than one and a half. The split literals in WholeUtf8 stop the hex escape from swallowing
// the letters "be" and "e", which are hex digits too.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogQuoteTest,
    testing::Values(QuoteCase{"Plain", "Bus 7", 64, "\"Bus 7\""},
                    QuoteCase{"QuotesAndBackslashes", "a\"b\\c", 64, "\"a\\\"b\\\\c\""},
                    QuoteCase{"TerminalControls", "\x1b[2J\r\n\tok", 64, "\"\\x1b[2J\\r\\n\\tok\""},
                    QuoteCase{"NulByte", std::string("a\0b", 3), 64, "\"a\\x00b\""},
                    QuoteCase{"BrokenUtf8", "\xff\xc3(\xed\xa0\x80", 64, "\"\\xff\\xc3(\\xed\\xa0\\x80\""},
                    QuoteCase{"WholeUtf8", "\xC3\x9C" "berlandstra\xC3\x9F" "e", 64,
                              "\"\xC3\x9C" "berlandstra\xC3\x9F" "e\""},
                    QuoteCase{"TenMegabytes", std::string(10'000'000, 'x'), 8, "\"xxxxxxxx\"... (10000000 bytes)"},
                    QuoteCase{"CutBetweenCharacters", "\xC3\xA4\xC3\xA4\xC3\xA4", 3, "\"\xC3\xA4\"... (6 bytes)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Log, EveryEntryIsOneBoundedLine) {
    Debug::Clear();
    Debug::LogWarning("first\nsecond\r\x1b[31m");
    Debug::LogError(std::string(10'000'000, 'y'));
    const auto& e = Debug::Entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, "first\\nsecond\\r\\x1b[31m");
    EXPECT_LT(e[1].text.size(), 5000u);
    EXPECT_TRUE(e[1].text.ends_with("... (10000000 bytes)")) << e[1].text.substr(e[1].text.size() - 40);
}

}  // namespace
