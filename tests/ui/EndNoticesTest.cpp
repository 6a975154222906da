// What the notices of an encoding's end say, from the window and from a console without one.
#include <ui/EndNotices.h>

#include <RowName.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>

namespace vantrel::console {
namespace {

using std::chrono::milliseconds;

struct TookRow {
    std::string name;
    milliseconds took;
    std::string said;
};

class Took : public testing::TestWithParam<TookRow> {};

// The wording has three ranges: below 1000 ms no figure, below 60'000 ms seconds with one decimal,
// and from there minutes and whole seconds. Figures are cut, not rounded: 59'999 ms reads 59.9 s,
// not 60.0 s, and 125'700 ms is 2 minutes with 5.7 s over, said as 5 s.
TEST_P(Took, ReadsAsAPersonWouldSayIt) {
    EXPECT_EQ(TookText(GetParam().took), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(Durations, Took,
                         testing::Values(TookRow{"Nothing", milliseconds(0), "in under a second"},
                                         TookRow{"AFewMilliseconds", milliseconds(40), "in under a second"},
                                         TookRow{"JustUnderASecond", milliseconds(999), "in under a second"},
                                         TookRow{"ASecond", milliseconds(1000), "after 1.0 s"},
                                         TookRow{"TenthsThatHavePassed", milliseconds(12'390), "after 12.3 s"},
                                         TookRow{"JustUnderAMinute", milliseconds(59'999), "after 59.9 s"},
                                         TookRow{"AMinute", milliseconds(60'000), "after 1 min 0 s"},
                                         TookRow{"LongerThanAMinute", milliseconds(125'700), "after 2 min 5 s"}),
                         test::RowName{});

// The note stands on a line of its own; the folder and the time share the last line.
TEST(EndNotices, ReadyNamesTheNotesTheFolderAndTheTime) {
    const NoticeText ready = ReadyText("SONG.mp3", "/home/me/Music", milliseconds(300),
                                       {"Written at 128 kbit/s: 144 kbit/s cannot be stored at 44100 Hz"});
    EXPECT_EQ(ready.summary, "SONG.mp3 is ready");
    EXPECT_EQ(ready.body, "Written at 128 kbit/s: 144 kbit/s cannot be stored at 44100 Hz\n"
                          "In /home/me/Music, in under a second");
}

TEST(EndNotices, FailureGivesTheEncodersLastLineAndHowItEnded) {
    // W_EXITCODE builds a raw wait status with the exit code shifted left by eight bits, so 2
    // arrives as 512 and must still be said as 2.
    EXPECT_EQ(FailedText("SONG.mp3", "vantrel-l3enc: no input file named (usage: ...)", W_EXITCODE(2, 0)).body,
              "vantrel-l3enc: no input file named (usage: ...)\nThe encoder ended with status 2.");
    // A signal sits in the low bits of the status. With no last line from the encoder, the body
    // starts with the ending itself, without an empty line above it.
    const NoticeText killed = FailedText("SONG.mp3", "", W_EXITCODE(0, SIGKILL));
    EXPECT_EQ(killed.summary, "Encoding SONG.mp3 failed");
    EXPECT_EQ(killed.body, "The encoder was ended by signal 9 (Killed).");
    EXPECT_EQ(FailedText("", "", W_EXITCODE(2, 0)).summary, "Encoding failed") << "Start with both fields empty";
}

} // namespace
} // namespace vantrel::console
