/*
 * Checks that OneLine turns any of these texts into one printable line: control characters and
 * bytes that are not valid UTF-8 become visible escapes, while valid text passes unchanged. Each
 * row pairs an input with its exact output.
 */
#include <platform/OneLine.h>

#include <RowName.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using namespace std::string_literals;

struct LineCase {
    const char* name;
    std::string text;
    std::string line;
};

class OneLineOf : public testing::TestWithParam<LineCase> {};

// Backslashes are not doubled, so the result is for reading and cannot be turned back reliably.
TEST_P(OneLineOf, EscapesControlsAndBrokenUtf8Only) {
    EXPECT_EQ(OneLine(GetParam().text), GetParam().line);
}

// The row with a NUL needs the s suffix, since a plain literal would end there. Literals are split
// after \x9b because the digits of "31m" would otherwise join the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineOf,
    testing::Values(LineCase{"Plain", "/home/u/My Music/l3enc.exe", "/home/u/My Music/l3enc.exe"},
                    LineCase{"BackslashesKept", "C:\\ENC\\L3ENC.EXE", "C:\\ENC\\L3ENC.EXE"},
                    LineCase{"Newlines", "/a\nb\r\nc", "/a\\nb\\r\\nc"}, LineCase{"Tab", "a\tb", "a\\tb"},
                    LineCase{"EscapeSequence", "/x\x1b[2J\x1b]0;owned\x07", "/x\\e[2J\\e]0;owned\\x07"},
                    LineCase{"NulAndDelete", "a\0b\x7f"s, "a\\x00b\\x7f"},
                    LineCase{"C1Control",
                             "a\xc2\x9b"
                             "31m",
                             "a\\xc2\\x9b31m"},
                    LineCase{"LoneCsiByte",
                             "a\x9b"
                             "31m",
                             "a\\x9b31m"},
                    LineCase{"Utf8Kept", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb5 \xc2\xa0",
                             "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x8e\xb5 \xc2\xa0"},
                    LineCase{"OverlongNewline", "a\xc0\x8a", "a\\xc0\\x8a"},
                    LineCase{"Surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
                    LineCase{"CutShortAtTheEnd", "a\xe2\x82", "a\\xe2\\x82"},
                    LineCase{"PastUnicode", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}),
    test::RowName{});

} // namespace
} // namespace vantrel
