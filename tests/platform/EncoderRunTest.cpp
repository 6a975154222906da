// One encoder run from its start to its reaping, over the console's fake encoder (a script that records the signals
// it gets) on a real pseudo-terminal: how each way of ending it stops, kills, reaps and cleans up.
#include <platform/EncoderRun.h>

#include <Processes.h>
#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using Settings = std::vector<std::pair<std::string, std::string>>;

constexpr auto Grace = 300ms;

class EncoderRunTest : public testing::Test {
protected:
    std::string hold() const { return dir.path("hold"); }
    std::string signals() const { return dir.path("signals"); }
    std::string output() const { return dir.path("SONG.mp3"); }
    bool outputThere() const { return std::filesystem::exists(output()); }

    // The fake encoder with these FAKE_... settings, holding at 42% until hold() exists, recording its signals.
    std::unique_ptr<EncoderRun> start(Settings settings) {
        settings.insert(settings.end(), {{"FAKE_HOLD", hold()}, {"FAKE_SIGNALS", signals()}});
        for (const auto& [name, value] : settings) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        auto run = std::make_unique<EncoderRun>(
            std::vector<std::string>{VANTREL_CONSOLE_FAKE_ENCODER, "in.wav", output()}, output(), Grace);
        for (const auto& setting : settings) {
            ::unsetenv(setting.first.c_str());
        }
        return run;
    }

    // Until the fake encoder has reached its hold, as its terminal shows.
    static bool Holding(const EncoderRun& run) {
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (seen.find("42%") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd terminal{run.terminal(), POLLIN, 0};
            char buffer[4096];
            if (::poll(&terminal, 1, 100) > 0) {
                const ssize_t got = ::read(run.terminal(), buffer, sizeof buffer);
                seen.append(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
            }
        }
        return seen.find("42%") != std::string::npos;
    }

    // update() until it reaps, as an owner's loop would; how many calls said they reaped.
    static int UpdateUntilReaped(EncoderRun& run) {
        int reaped = 0;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!run.waitStatus() && std::chrono::steady_clock::now() < deadline) {
            reaped += run.update() ? 1 : 0;
            std::this_thread::sleep_for(5ms);
        }
        for (int i = 0; i < 3; ++i) {
            reaped += run.update() ? 1 : 0;
        }
        return reaped;
    }

    static bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

    test::TempDir dir;
};

struct StopCase {
    std::string name;
    bool stubborn;      // the encoder ignores SIGTERM
    bool outputExisted; // before the start
    int signal;         // what ended it
};

class Stopping : public EncoderRunTest, public testing::WithParamInterface<StopCase> {};

TEST_P(Stopping, EndsTheEncoderAndRemovesOnlyAnOutputItCreated) {
    const StopCase& row = GetParam();
    if (row.outputExisted) {
        std::ofstream(output()) << "earlier";
    }
    const auto run = start({{"FAKE_CREATE", "1"}, {"FAKE_STUBBORN", row.stubborn ? "1" : ""}});
    ASSERT_EQ(run->error(), 0);
    ASSERT_TRUE(Holding(*run));

    run->stop();
    run->stop();

    EXPECT_TRUE(run->stopped());
    EXPECT_EQ(UpdateUntilReaped(*run), 1);
    ASSERT_TRUE(run->waitStatus());
    EXPECT_EQ(test::ExitCode(*run->waitStatus()), 128 + row.signal);
    EXPECT_EQ(test::ReadAll(signals()), "TERM\n") << "asked once";
    EXPECT_EQ(outputThere(), row.outputExisted);
    EXPECT_FALSE(run->untilKill());
}

INSTANTIATE_TEST_SUITE_P(Runs, Stopping,
                         testing::Values(StopCase{"Created", false, false, SIGTERM},
                                         StopCase{"ThereBefore", false, true, SIGTERM},
                                         StopCase{"IgnoringTermIsKilledAfterTheGrace", true, false, SIGKILL},
                                         StopCase{"IgnoringTermKeepsWhatWasThere", true, true, SIGKILL}),
                         test::RowName{});

TEST_F(EncoderRunTest, AnEndOfItsOwnKeepsTheOutputAndIsReapedOnce) {
    const auto run = start({{"FAKE_CREATE", "1"}, {"FAKE_STATUS", "3"}});
    ASSERT_TRUE(Holding(*run));
    EXPECT_FALSE(run->untilKill());

    std::ofstream(hold()).put('\n');

    EXPECT_EQ(UpdateUntilReaped(*run), 1);
    EXPECT_EQ(test::ExitCode(*run->waitStatus()), 3);
    EXPECT_FALSE(run->stopped());
    EXPECT_TRUE(outputThere());
    run->stop();
    EXPECT_FALSE(run->stopped()) << "an ended run is not stopped after";
    EXPECT_EQ(test::ReadAll(signals()), "");
}

TEST_F(EncoderRunTest, TheGraceIsWhatIsLeftBeforeTheKill) {
    const auto run = start({{"FAKE_STUBBORN", "1"}});
    ASSERT_TRUE(Holding(*run));

    run->stop();

    const auto left = run->untilKill();
    ASSERT_TRUE(left);
    EXPECT_LE(*left, Grace);
    EXPECT_GT(*left, 0ms);
    EXPECT_FALSE(run->update()) << "no kill before the grace has passed";
    EXPECT_TRUE(Alive(run->pid()));
}

// A run torn down with its encoder still running (the console's window goes with the session) takes no orphan
// along, and leaves no half-written output.
TEST_F(EncoderRunTest, TearingDownARunningRunHangsUpAndReaps) {
    auto run = start({{"FAKE_CREATE", "1"}});
    ASSERT_TRUE(Holding(*run));
    const pid_t pid = run->pid();

    run.reset();

    EXPECT_EQ(test::ReadAll(signals()), "HUP\n");
    EXPECT_FALSE(Alive(pid)) << "reaped, not a zombie";
    EXPECT_FALSE(outputThere());
}

TEST_F(EncoderRunTest, AnEncoderReapedElsewhereCountsAsLost) {
    const auto run = start({});
    ASSERT_TRUE(Holding(*run));
    std::ofstream(hold()).put('\n');
    ASSERT_EQ(::waitpid(run->pid(), nullptr, 0), run->pid());

    EXPECT_TRUE(run->update());

    EXPECT_EQ(test::ExitCode(*run->waitStatus()), 127);
}

TEST_F(EncoderRunTest, AHandedOverRunIsTheNewOwnersAlone) {
    auto first = start({{"FAKE_CREATE", "1"}});
    ASSERT_TRUE(Holding(*first));
    const pid_t pid = first->pid();

    EncoderRun::Handover handover = first->release();
    first.reset();

    EXPECT_TRUE(Alive(pid)) << "the released run stopped nothing";
    EXPECT_EQ(test::ReadAll(signals()), "");
    EXPECT_EQ(handover.pid, pid);
    EXPECT_FALSE(handover.outputExisted);
    EncoderRun second(std::move(handover), Grace);
    second.stop();
    EXPECT_EQ(UpdateUntilReaped(second), 1);
    EXPECT_EQ(test::ExitCode(*second.waitStatus()), 128 + SIGTERM);
    EXPECT_FALSE(outputThere());
}

TEST_F(EncoderRunTest, AProgramThatCannotStartSaysWhy) {
    EncoderRun run(std::vector<std::string>{dir.path("missing")}, output(), Grace);

    EXPECT_EQ(run.error(), ENOENT);
    EXPECT_EQ(run.terminal(), -1);
    EXPECT_FALSE(run.update());
}

// Qt ends the process with exit() from inside its event loop when its X server goes away: the run is ended all the
// same, as the owner's own end would.
TEST_F(EncoderRunTest, AnExitThatSkipsTheOwnerEndsTheRun) {
    const pid_t console = ::fork();
    ASSERT_GE(console, 0);
    if (console == 0) {
        static std::unique_ptr<EncoderRun> run = start({{"FAKE_CREATE", "1"}});
        EncoderRun::endAtExit(run.get());
        if (!Holding(*run)) {
            std::_Exit(2);
        }
        std::exit(0);
    }
    EXPECT_EQ(test::WaitForEnd(console, 20s), 0);
    EXPECT_EQ(test::ReadAll(signals()), "TERM\n");
    EXPECT_FALSE(outputThere());
}

} // namespace
} // namespace vantrel
