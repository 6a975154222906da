#include "PosixProcessStarter.h"

#include "ExecSetup.h"
#include <core/LaunchReport.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace vantrel {

namespace {

// Everything the forked children use is made here, before fork: between fork and exec only
// async-signal-safe calls are allowed, and the parent may have other threads.
struct ChildSetup {
    explicit ChildSetup(const std::vector<std::string>& argv)
        : exec(argv) {}

    ExecSetup exec;
    int devNull = -1;
    int reportPipe[2] = {-1, -1};
    // The console finds the pipe's write end on ConsoleReportFd; a direct start keeps it close-on-exec.
    bool passReportPipe = false;
};

[[noreturn]] void FailChild(int reportWrite) {
    const LaunchReport report{ReportFromStarter, errno};
    [[maybe_unused]] const ssize_t written = ::write(reportWrite, &report, sizeof report);
    ::_exit(127);
}

[[noreturn]] void ExecGrandchild(const ChildSetup& setup) {
    setup.exec.resetSignals();
    if (::dup2(setup.devNull, STDIN_FILENO) < 0) {
        FailChild(setup.reportPipe[1]);
    }
    int report = setup.reportPipe[1];
    if (setup.passReportPipe) {
        // dup2 onto itself would keep close-on-exec, so clear it by hand in that case.
        if (report == ConsoleReportFd ? ::fcntl(report, F_SETFD, 0) < 0 : ::dup2(report, ConsoleReportFd) < 0) {
            FailChild(report);
        }
        report = ConsoleReportFd;
    }
    ::execv(setup.exec.argv()[0], setup.exec.argv());
    FailChild(report);
}

// The middle child gives the program a session of its own, away from our terminal, and exits at once so that
// the program is adopted by init instead of becoming a zombie of ours when it ends.
[[noreturn]] void RunMiddleChild(const ChildSetup& setup) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
        FailChild(setup.reportPipe[1]);
    }
    if (grandchild == 0) {
        ExecGrandchild(setup);
    }
    ::_exit(0);
}

void CloseAll(ChildSetup& setup) {
    for (int fd : {setup.devNull, setup.reportPipe[0], setup.reportPipe[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

LaunchResult Refused(int error) {
    return LaunchResult{false, std::strerror(error)};
}

// Reads one whole report; false at the end of the pipe before one came.
bool ReadReport(int fd, LaunchReport& report) {
    std::size_t got = 0;
    auto* bytes = reinterpret_cast<char*>(&report);
    while (got < sizeof report) {
        const ssize_t n = ::read(fd, bytes + got, sizeof report - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

LaunchResult Spawn(const std::vector<std::string>& argv, bool throughConsole) {
    if (argv.empty()) {
        return Refused(ENOENT);
    }
    ChildSetup setup(argv);
    setup.passReportPipe = throughConsole;

    setup.devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (setup.devNull < 0 || ::pipe2(setup.reportPipe, O_CLOEXEC) < 0) {
        const int error = errno;
        CloseAll(setup);
        return Refused(error);
    }

    const pid_t middle = ::fork();
    if (middle < 0) {
        const int error = errno;
        CloseAll(setup);
        return Refused(error);
    }
    if (middle == 0) {
        RunMiddleChild(setup);
    }

    ::close(setup.reportPipe[1]);
    setup.reportPipe[1] = -1;
    // A direct start closes the write end on a successful exec; a failing child reports first. The console reports
    // once it has started the encoder. Waiting here before reaping the middle child, which has ended by then, saves
    // the parent one wake-up.
    LaunchReport report{};
    const bool reported = ReadReport(setup.reportPipe[0], report);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    CloseAll(setup);
    if (!reported) {
        return throughConsole ? LaunchResult{false, "the encoder's console window ended before it started the encoder"}
                              : LaunchResult{true, {}};
    }
    if (report.error == 0) {
        return LaunchResult{true, {}};
    }
    if (throughConsole && report.from == ReportFromStarter) {
        return LaunchResult{false, "cannot start its console window " + argv[0] + ": " + std::strerror(report.error)};
    }
    return Refused(report.error);
}

} // namespace

PosixProcessStarter::PosixProcessStarter(std::string consolePath)
    : consolePath_(std::move(consolePath)) {}

std::vector<std::string> PosixProcessStarter::ConsoleArguments(const std::string& consolePath, const Launch& launch) {
    std::vector<std::string> argv{consolePath,
                                  "--report-fd",
                                  std::to_string(ConsoleReportFd),
                                  "--encoder-name",
                                  launch.encoderName,
                                  "--output",
                                  launch.outputPath,
                                  "--"};
    argv.insert(argv.end(), launch.argv.begin(), launch.argv.end());
    return argv;
}

LaunchResult PosixProcessStarter::start(const Launch& launch) {
    // A console that is not there (a partial install) must not keep the encoder from starting.
    if (consolePath_.empty() || launch.argv.empty() || ::access(consolePath_.c_str(), X_OK) != 0) {
        return Spawn(launch.argv, false);
    }
    return Spawn(ConsoleArguments(consolePath_, launch), true);
}

} // namespace vantrel
