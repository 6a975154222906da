// The real vantrel-console, mostly without a window (no display is named): it passes the encoder's output on, ends
// with the encoder's status without spinning, and takes its encoder along however it is ended.
#include <Processes.h>
#include <RowName.h>
#include <TempDir.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vantrel::console {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;
using namespace std::chrono_literals;

// Starts the console over an encoder (the fake one by default), with no display unless these settings of its
// environment name one, its stderr into `errors`.
pid_t StartConsole(const Settings& settings, const std::string& output, const std::string& errors,
                   const std::string& encoder = VANTREL_CONSOLE_FAKE_ENCODER) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        for (const auto& [name, value] : settings) {
            ::setenv(name.c_str(), value.c_str(), 1);
        }
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        std::vector<std::string> argv{
            VANTREL_CONSOLE_PROGRAM, "--encoder-name", "L3ENC", "--output", output, "--", encoder, "in.wav", output};
        ::execv(argv[0].c_str(), test::ExecVector(argv).data());
        ::_exit(127);
    }
    return pid;
}

// Whether a process still runs with this text among its arguments: the fake encoder names its output.
bool RunsWith(const std::string& argument) {
    const std::vector<std::string> lines = test::RunningCommandLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(argument) != std::string::npos && line.find(VANTREL_CONSOLE_PROGRAM) == std::string::npos;
    });
}

bool Eventually(const auto& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// An encoder that writes 100 kB in one write and ends at once, while the console is still reading: the console
// used to spin on a terminal that had hung up, its encoder's status lost, in most runs.
TEST(ConsoleWithoutWindow, EndsWithTheStatusAfterABurst) {
    test::TempDir dir;
    for (int run = 0; run < 10; ++run) {
        rusage before{};
        ::getrusage(RUSAGE_CHILDREN, &before);
        const pid_t console = StartConsole({{"VANTREL_FAKE_ENCODER_BURST", "100000"}}, dir.path("SONG.mp3"),
                                           dir.path("errors"), VANTREL_FAKE_ENCODER);

        ASSERT_EQ(test::WaitForEnd(console, 30s), 3) << "run " << run;
        rusage after{};
        ::getrusage(RUSAGE_CHILDREN, &after);
        EXPECT_EQ(test::ReadAll(dir.path("errors")), std::string(100000, 'x')) << "run " << run;
        EXPECT_LT(CpuSeconds(after) - CpuSeconds(before), 2.0) << "run " << run;
    }
}

// A launcher may leave SIGCHLD ignored, which the console inherits: the kernel would then reap the encoder itself,
// and its status would be lost.
TEST(ConsoleWithoutWindow, KeepsTheStatusWhenStartedWithChildSignalsIgnored) {
    test::TempDir dir;
    const auto previous = std::signal(SIGCHLD, SIG_IGN);
    const pid_t console = StartConsole({{"FAKE_STATUS", "3"}}, dir.path("SONG.mp3"), dir.path("errors"));
    std::signal(SIGCHLD, previous);

    EXPECT_EQ(test::WaitForEnd(console, 30s), 3) << test::ReadAll(dir.path("errors"));
}

struct EndCase {
    std::string name;
    int signal;
    bool stubborn;      // the encoder ignores SIGTERM as well as SIGHUP
    bool outputExisted; // before the run
};

class ConsoleEndedBySignal : public testing::TestWithParam<EndCase> {};

TEST_P(ConsoleEndedBySignal, TakesItsEncoderAlong) {
    const EndCase& row = GetParam();
    test::TempDir dir;
    const std::string output = dir.path("SONG.mp3");
    if (row.outputExisted) {
        std::ofstream(output) << "earlier";
    }
    Settings settings{{"FAKE_HOLD", dir.path("hold")}, {"FAKE_NOHUP", "1"}, {"FAKE_CREATE", "1"}};
    if (row.stubborn) {
        settings.emplace_back("FAKE_STUBBORN", "1");
    }
    const pid_t console = StartConsole(settings, output, dir.path("errors"));
    ASSERT_TRUE(Eventually([&] { return test::ReadAll(dir.path("errors")).find("42%") != std::string::npos; }));

    ::kill(console, row.signal);

    EXPECT_EQ(test::WaitForEnd(console, 30s), 128 + row.signal);
    EXPECT_TRUE(Eventually([&] { return !RunsWith(output); })) << "the encoder outlived its console";
    if (row.signal != SIGKILL) {
        EXPECT_EQ(std::filesystem::exists(output), row.outputExisted);
    }
    std::ofstream(dir.path("hold")).put('\n');
}

INSTANTIATE_TEST_SUITE_P(Signals, ConsoleEndedBySignal,
                         testing::Values(EndCase{"Term", SIGTERM, false, false},
                                         EndCase{"TermToAnEncoderThatIgnoresIt", SIGTERM, true, false},
                                         EndCase{"TermKeepsAnEarlierOutput", SIGTERM, false, true},
                                         EndCase{"Interrupt", SIGINT, false, false},
                                         EndCase{"HangUp", SIGHUP, false, false},
                                         EndCase{"Kill", SIGKILL, false, false}),
                         test::RowName{});

// An X server of its own, stopped by the test.
class XServer {
public:
    XServer() {
        const test::StartedServer server =
            test::StartServer({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "640x480x24"}, 3);
        pid_ = server.pid;
        // Appended rather than concatenated: GCC 12 warns of an overlap in ":" + std::string at -O3 (-Wrestrict).
        if (!server.said.empty()) {
            display_ = ":";
            display_ += std::to_string(std::atoi(server.said.c_str()));
        }
    }
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return display_; }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Qt ends the program with exit() when its X server goes away: the encoder, which ignores the hang-up of its closing
// terminal, is stopped first, and the output it created removed.
TEST(ConsoleWithAWindow, LostDisplayStopsTheEncoder) {
    if (!test::OnPath("Xvfb") || !test::OnPath("xdotool")) {
        GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    test::TempDir dir;
    XServer server;
    ASSERT_FALSE(server.display().empty());
    const std::string output = dir.path("SONG.mp3");
    const pid_t console = StartConsole({{"DISPLAY", server.display()},
                                        {"QT_QPA_PLATFORM", "xcb"},
                                        {"FAKE_HOLD", dir.path("hold")},
                                        {"FAKE_NOHUP", "1"},
                                        {"FAKE_CREATE", "1"}},
                                       output, dir.path("errors"));
    const std::string findWindow =
        "DISPLAY=" + server.display() + " xdotool search --name 'SONG\\.mp3 - L3ENC' >/dev/null";
    ASSERT_TRUE(Eventually([&] { return std::system(findWindow.c_str()) == 0; }))
        << "the console said: " << test::ReadAll(dir.path("errors"));

    server.stop();

    EXPECT_TRUE(test::WaitForEnd(console, 30s).has_value());
    EXPECT_TRUE(Eventually([&] { return !RunsWith(output); })) << "the encoder outlived its console";
    EXPECT_FALSE(std::filesystem::exists(output));
    std::ofstream(dir.path("hold")).put('\n');
}

} // namespace
} // namespace vantrel::console
