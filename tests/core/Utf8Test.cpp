/*
 * Runs utf8::FirstCharacter over a table of byte strings that lie on both sides of the limits of
 * UTF-8. A row gives the bytes, the length expected for the sequence at their start and the code
 * it stands for, and one parameterized test compares these with the result. The code is left
 * unchecked where the expected length is 0.
 */
#include <core/Utf8.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vantrel {
namespace {

using namespace std::string_literals;

struct SequenceCase {
    const char* name;
    std::string bytes;
    std::size_t length; // 0: the bytes start with no valid sequence
    // Rows that expect no sequence leave it out; a valid NUL has code 0 as well, so length alone
    // tells the two apart.
    char32_t code = 0;
};

class FirstCharacterOf : public testing::TestWithParam<SequenceCase> {};

TEST_P(FirstCharacterOf, TakesOnlyWellFormedSequences) {
    const utf8::Character character = utf8::FirstCharacter(GetParam().bytes);
    EXPECT_EQ(character.length, GetParam().length);
    if (GetParam().length > 0) {
        EXPECT_EQ(character.code, GetParam().code);
    }
}

// Worked row: in c3 a9 the lead gives 3 and the continuation 0x29, so the code is 3 * 64 + 0x29 =
// 0xE9, and the z is not counted. The NUL needs the s suffix, since a string made from the plain
// literal would end before it and be empty.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, FirstCharacterOf,
    testing::Values(
        SequenceCase{"Empty", "", 0}, SequenceCase{"Nul", "\0"s, 1, 0}, SequenceCase{"HighestAscii", "\x7f", 1, 0x7F},
        SequenceCase{"OnlyTheFirstCharacter", "\xc3\xa9z", 2, 0xE9}, SequenceCase{"LowestContinuationAlone", "\x80", 0},
        SequenceCase{"HighestContinuationAlone", "\xbf", 0}, SequenceCase{"OverlongLeadC0", "\xc0\x80", 0},
        SequenceCase{"OverlongLeadC1", "\xc1\xbf", 0}, SequenceCase{"LowestTwoBytes", "\xc2\x80", 2, 0x80},
        SequenceCase{"HighestTwoBytes", "\xdf\xbf", 2, 0x7FF}, SequenceCase{"TwoBytesCutShort", "\xc2", 0},
        SequenceCase{"SecondByteBelowContinuations", "\xc2\x7f", 0},
        SequenceCase{"SecondByteAboveContinuations", "\xc2\xc0", 0},
        SequenceCase{"OverlongThreeBytes", "\xe0\x9f\xbf", 0},
        SequenceCase{"LowestThreeBytes", "\xe0\xa0\x80", 3, 0x800},
        SequenceCase{"BelowTheSurrogates", "\xed\x9f\xbf", 3, 0xD7FF},
        SequenceCase{"LowestSurrogate", "\xed\xa0\x80", 0}, SequenceCase{"HighestSurrogate", "\xed\xbf\xbf", 0},
        SequenceCase{"AboveTheSurrogates", "\xee\x80\x80", 3, 0xE000},
        SequenceCase{"HighestThreeBytes", "\xef\xbf\xbf", 3, 0xFFFF}, SequenceCase{"ThreeBytesCutShort", "\xe2\x82", 0},
        SequenceCase{"ThirdByteNoContinuation", "\xe2\x82\x41", 0},
        SequenceCase{"OverlongFourBytes", "\xf0\x8f\xbf\xbf", 0},
        SequenceCase{"LowestFourBytes", "\xf0\x90\x80\x80", 4, 0x10000},
        SequenceCase{"HighestCodePoint", "\xf4\x8f\xbf\xbf", 4, 0x10FFFF},
        SequenceCase{"PastTheHighestCodePoint", "\xf4\x90\x80\x80", 0}, SequenceCase{"LeadF5", "\xf5\x80\x80\x80", 0},
        SequenceCase{"LeadFF", "\xff", 0}, SequenceCase{"FourBytesCutShort", "\xf0\x9f\x8e", 0},
        SequenceCase{"FourthByteNoContinuation", "\xf0\x9f\x8e\xc0", 0}),
    test::RowName{});

} // namespace
} // namespace vantrel
