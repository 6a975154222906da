/*
 * Checks the table of encoders: a row is looked up by kind and by token, and its names, dialog
 * title and argument function are compared with literal values. The argument function is called
 * through the table with a filled state, which shows that the row is wired to the right command
 * line and not just that the command line is right.
 */
#include <core/Encoders.h>
#include <core/Startup.h>

#include <RowName.h>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Args = std::vector<std::string>;

struct EncoderRow {
    const char* name;
    EncoderKind kind;
    const char* token;
    const char* settingName;
    const char* locateTitle;
    const char* bundledName;
    Args argv; // with the state below
};

class EncoderTable : public testing::TestWithParam<EncoderRow> {};

// The rows speak exactly the names, titles and command lines the program has always used.
TEST_P(EncoderTable, RowSpeaksTheEncodersOwnNamesAndCommandLine) {
    const EncoderRow& row = GetParam();
    EncodingState state;
    FillTables(state);
    state.InputPath = "/my waves/song.wav";
    state.OutputPath = "/my waves/song.mp3";
    state.L3EncPath = "/enc/L3ENC.EXE";
    state.TOMPGPath = "/enc/TOMPG.EXE";
    // Position 19 is 160 and position 3 is 32000. Neither is the default, so an argument function
    // that ignored the state would be noticed.
    state.BitrateIndex = 19;
    state.SamplerateIndex = 3;

    const Encoder& encoder = EncoderOf(row.kind);

    EXPECT_EQ(encoder.kind, row.kind);
    EXPECT_EQ(encoder.token, row.token);
    // Compares addresses: both lookups must lead to the same table entry, not to an equal copy.
    EXPECT_EQ(EncoderByToken(row.token), &encoder);
    EXPECT_EQ(encoder.settingName, row.settingName);
    EXPECT_EQ(encoder.locateTitle, row.locateTitle);
    EXPECT_EQ(encoder.bundledName, row.bundledName);
    EXPECT_EQ(encoder.arguments(state), row.argv);
}

INSTANTIATE_TEST_SUITE_P(
    Encoders, EncoderTable,
    testing::Values(
        EncoderRow{"L3ENC", EncoderKind::L3ENC, "L3ENC", "L3EncPath", "Where is L3ENC.EXE?", "vantrel-l3enc",
                   Args{"/enc/L3ENC.EXE", "/my waves/song.wav", "/my waves/song.mp3", "-br", "160000", "-sr", "32000"}},
        EncoderRow{"TOMPG", EncoderKind::TOMPG, "TOMPG", "TOMPGPath", "Where is TOMPG.EXE?", "vantrel-tompg",
                   Args{"/enc/TOMPG.EXE", "/my waves/song.wav", "/my waves/song.mp3", "-B80"}}),
    test::RowName{});

// A fresh EncodingState must agree with the first table entry. Tokens match exactly, without
// folding case or trimming, so "l3enc" and "TOMPG " find nothing and give a null pointer, which
// callers have to expect.
TEST(EncoderTable, ListsTheDefaultFirstAndKnowsNoOtherToken) {
    ASSERT_EQ(Encoders().size(), 2U);
    EXPECT_EQ(Encoders().front().kind, EncodingState{}.Encoder);
    for (const char* token : {"", "l3enc", "LAME", "TOMPG "}) {
        EXPECT_EQ(EncoderByToken(token), nullptr) << token;
    }
}

} // namespace
} // namespace vantrel
