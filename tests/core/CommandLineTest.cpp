/*
 * Checks the bitrate and sample rate lists, the argument list that each encoder's row builds from
 * an EncodingState, and the rule that derives an output name from an input name. The argument rows
 * give list positions rather than values, so they rest on the order that the first test pins. The
 * output name rows need no state: they compare one text with another.
 */
#include <core/Encoders.h>
#include <core/Startup.h>
#include <core/Tables.h>

#include <RowName.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

TEST(Tables, HoldTheEntriesAndDefaultsOfTheLists) {
    const Args& bitrates = BitrateTable();
    // Stops the test on a wrong size, since the indexing below would read past the end of a
    // shorter list. Twenty entries make 0 to 19 the valid positions, and the argument rows below
    // use both ends.
    ASSERT_EQ(bitrates.size(), 20U);
    EXPECT_EQ(bitrates.front(), " 8");
    EXPECT_EQ(bitrates[1], " 16");
    EXPECT_EQ(bitrates[DefaultBitrateIndex], " 128");
    EXPECT_EQ(bitrates.back(), " 160");
    EXPECT_EQ(SamplerateTable(), (Args{"8000", "11500", "22000", "32000", "44100"}));
    EXPECT_EQ(SamplerateTable()[DefaultSamplerateIndex], "44100");
}

// One selection and what both encoders make of it. Position 15 holds " 128": L3ENC gets it without
// the space and with three zeros, "128000", while TOMPG gets half of it, "-B64".
struct CommandCase {
    const char* name;
    std::string input;
    std::string output;
    // Signed, as -1 stands for nothing selected. The entry then reads as empty: L3ENC is given
    // "000" and an empty sample rate, and TOMPG "-B0", with no argument dropped.
    std::int16_t bitrateIndex;
    std::int16_t samplerateIndex;
    Args l3encArgs;
    Args tompgArgs;
};

class CommandLines : public testing::TestWithParam<CommandCase> {};

// Through the encoders' rows, as a run builds its launch.
TEST_P(CommandLines, AreTheArgumentsEachEncoderStartsWith) {
    const CommandCase& c = GetParam();
    EncodingState state;
    FillTables(state);
    state.L3EncPath = "C:\\ENC\\L3ENC.EXE";
    state.TOMPGPath = "C:\\ENC\\TOMPG.EXE";
    state.InputPath = c.input;
    state.OutputPath = c.output;
    state.BitrateIndex = c.bitrateIndex;
    state.SamplerateIndex = c.samplerateIndex;

    // Whole lists are compared, so a missing, extra or moved argument fails. The first element is
    // the encoder's own path, and a path with spaces has to stay one element without added quotes.
    EXPECT_EQ(EncoderOf(EncoderKind::L3ENC).arguments(state), c.l3encArgs);
    EXPECT_EQ(EncoderOf(EncoderKind::TOMPG).arguments(state), c.tompgArgs);
}

const std::string L3 = "C:\\ENC\\L3ENC.EXE";
const std::string TO = "C:\\ENC\\TOMPG.EXE";
const std::string In = "C:\\WAV\\SONG.WAV";
const std::string Out = "C:\\WAV\\SONG.mp3";

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Examples, CommandLines,
    testing::Values(
        CommandCase{"Defaults", In, Out, 15, 4,
                    {L3, In, Out, "-br", "128000", "-sr", "44100"}, {TO, In, Out, "-B64"}},
        CommandCase{"SmallestBitrate", In, Out, 0, 4,
                    {L3, In, Out, "-br", "8000", "-sr", "44100"}, {TO, In, Out, "-B4"}},
        CommandCase{"LargestBitrate", In, Out, 19, 4,
                    {L3, In, Out, "-br", "160000", "-sr", "44100"}, {TO, In, Out, "-B80"}},
        CommandCase{"Samplerate11500LeavesTOMPGAlone", In, Out, 15, 1,
                    {L3, In, Out, "-br", "128000", "-sr", "11500"}, {TO, In, Out, "-B64"}},
        CommandCase{"EmptyPathsStayEmptyArguments", "", "", 15, 4,
                    {L3, "", "", "-br", "128000", "-sr", "44100"}, {TO, "", "", "-B64"}},
        CommandCase{"PathsWithSpacesStayWholeAndUnquoted", "C:\\MY WAVES\\A.WAV", "C:\\MY WAVES\\A.mp3", 15, 4,
                    {L3, "C:\\MY WAVES\\A.WAV", "C:\\MY WAVES\\A.mp3", "-br", "128000", "-sr", "44100"},
                    {TO, "C:\\MY WAVES\\A.WAV", "C:\\MY WAVES\\A.mp3", "-B64"}},
        CommandCase{"NothingSelectedReadsAsEmptyEntries", In, Out, -1, -1,
                    {L3, In, Out, "-br", "000", "-sr", ""}, {TO, In, Out, "-B0"}}),
    test::RowName{});
// clang-format on

struct OutputNameCase {
    const char* name;
    std::string input;
    std::string output;
};

class OutputName : public testing::TestWithParam<OutputNameCase> {};

// The rule counts characters and does not look for a dot. "SONG.WAV" loses "WAV" and keeps its
// dot, "SONG.WAVE" becomes "SONG.Wmp3", and "SONG.AU" loses the dot as well and becomes "SONGmp3".
TEST_P(OutputName, CutsThreeCharactersAndAddsMp3) {
    EXPECT_EQ(OutputNameFor(GetParam().input), GetParam().output);
}

// A closing quote counts as one of the three characters, so an input ending in WAV" keeps its W.
// Names of up to three characters are cut whole. The accented rows tell characters from bytes:
// "Noël" has to lose "oël", which is four bytes, and a cut of three bytes would leave "No".
INSTANTIATE_TEST_SUITE_P(Rule, OutputName,
                         testing::Values(OutputNameCase{"Wav", "C:\\WAV\\SONG.WAV", "C:\\WAV\\SONG.mp3"},
                                         OutputNameCase{"Wave", "C:\\WAV\\SONG.WAVE", "C:\\WAV\\SONG.Wmp3"},
                                         OutputNameCase{"Au", "C:\\WAV\\SONG.AU", "C:\\WAV\\SONGmp3"},
                                         OutputNameCase{"Mp3GivesItself", "/music/song.mp3", "/music/song.mp3"},
                                         OutputNameCase{"QuotedKeepsOpeningQuote", "\"C:\\MY WAVES\\SONG.WAV\"",
                                                        "\"C:\\MY WAVES\\SONG.Wmp3"},
                                         OutputNameCase{"TwoNamesCountAsOneText", "A.WAV B.WAV", "A.WAV B.mp3"},
                                         OutputNameCase{"ExactlyThree", "abc", "mp3"},
                                         OutputNameCase{"TwoCharactersAllCut", "ab", "mp3"},
                                         OutputNameCase{"OneCharacterAllCut", "a", "mp3"},
                                         OutputNameCase{"Empty", "", "mp3"},
                                         OutputNameCase{"CountsCharactersNotBytes", "/music/No\u00ebl", "/music/Nmp3"},
                                         OutputNameCase{"ShortMultibyteAllCut", "\u00e9\u00e9", "mp3"}),
                         test::RowName{});

} // namespace
} // namespace vantrel
