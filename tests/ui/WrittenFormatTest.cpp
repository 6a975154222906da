/*
 * Checks that an encoder's message about a changed bitrate or sample rate is turned into a note
 * for the user, and that other lines give none. Each row passes one line to WrittenFormatNote and
 * compares the result as a whole.
 */
#include <ui/WrittenFormat.h>

#include <RowName.h>

#include <gtest/gtest.h>

namespace vantrel::console {
namespace {

struct NoteCase {
    const char* name;
    std::string line;
    // Empty when the line is not such a message.
    std::optional<std::string> note;
};

class WrittenFormat : public testing::TestWithParam<NoteCase> {};

TEST_P(WrittenFormat, NamesWhatWasWritten) {
    EXPECT_EQ(WrittenFormatNote(GetParam().line), GetParam().note);
}

// The note puts the rate really used first: "144 ... encoding at 128" becomes "Written at 128 ...:
// 144 ...". A bitrate such as 72.5 keeps its fraction. A trailing space does no harm, but the same
// message quoted inside another line must not count.
INSTANTIATE_TEST_SUITE_P(
    Lines, WrittenFormat,
    testing::Values(
        NoteCase{"Bitrate", "vantrel-l3enc: 144 kbit/s cannot be written at 44100 Hz; encoding at 128 kbit/s",
                 "Written at 128 kbit/s: 144 kbit/s cannot be stored at 44100 Hz"},
        NoteCase{"HalfBitrate", "vantrel-tompg: 72.5 kbit/s cannot be written at 32000 Hz; encoding at 64 kbit/s",
                 "Written at 64 kbit/s: 72.5 kbit/s cannot be stored at 32000 Hz"},
        NoteCase{"Samplerate", "vantrel-l3enc: MPEG audio cannot carry 22000 Hz; encoding at 22050 Hz",
                 "Written at 22050 Hz: MPEG audio cannot store 22000 Hz"},
        NoteCase{"TrailingSpace", "vantrel-l3enc: MPEG audio cannot carry 96000 Hz; encoding at 48000 Hz ",
                 "Written at 48000 Hz: MPEG audio cannot store 96000 Hz"},
        NoteCase{"FormatLine", "vantrel-l3enc: in.wav -> out.mp3, 128 kbit/s, 44100 Hz, stereo", std::nullopt},
        NoteCase{"QuotedInAnotherLine", "echo: said \"x: 1 kbit/s cannot be written at 2 Hz; encoding at 3 kbit/s\"",
                 std::nullopt},
        NoteCase{"Empty", "", std::nullopt}),
    test::RowName{});

} // namespace
} // namespace vantrel::console
