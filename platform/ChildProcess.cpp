#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantrel {

namespace {

// Everything a forked child uses is made here, before fork: between fork and exec only async-signal-safe calls are
// allowed, and the parent may have other threads.
struct Prepared {
    explicit Prepared(const ChildOptions& childOptions)
        : options(childOptions) {
        for (const std::string& argument : options.argv) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        sigemptyset(&emptyMask);
        sigfillset(&allSignals);
        defaultAction.sa_handler = SIG_DFL;
        sigemptyset(&defaultAction.sa_mask);
    }
    ~Prepared() {
        for (int fd : {devNull, reportPipe[0], reportPipe[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    const ChildOptions& options;
    std::vector<char*> argv;
    sigset_t emptyMask{};
    sigset_t allSignals{};
    struct sigaction defaultAction {};
    pid_t caller = ::getpid();
    int devNull = -1;
    int reportPipe[2] = {-1, -1};
};

std::string DefaultSearchPath() {
    const std::size_t length = ::confstr(_CS_PATH, nullptr, 0);
    std::string path(length, '\0');
    ::confstr(_CS_PATH, path.data(), length);
    path.resize(length == 0 ? 0 : length - 1);
    return path;
}

ChildStart Refused(int error) {
    ChildStart refused;
    refused.reported = true;
    refused.report = {ReportFromStarter, error};
    return refused;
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

void Reap(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

[[noreturn]] void FailChild(int reportWrite) {
    WriteReport(reportWrite, {ReportFromStarter, errno});
    ::_exit(127);
}

[[noreturn]] void ExecProgram(const Prepared& setup) {
    const ChildOptions& options = setup.options;
    int report = setup.reportPipe[1];
    if (!options.terminal.empty()) {
        // A session leader that opens a terminal without O_NOCTTY makes it its controlling terminal.
        const int terminal = ::open(options.terminal.c_str(), O_RDWR);
        if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) < 0 || ::dup2(terminal, STDOUT_FILENO) < 0 ||
            ::dup2(terminal, STDERR_FILENO) < 0) {
            FailChild(report);
        }
        if (terminal > STDERR_FILENO) {
            ::close(terminal);
        }
    }
    if (::dup2(setup.devNull, STDIN_FILENO) < 0) {
        FailChild(report);
    }
    if (options.passReport) {
        // dup2 onto itself would keep close-on-exec, so clear it by hand in that case.
        if (report == ConsoleReportFd ? ::fcntl(report, F_SETFD, 0) < 0 : ::dup2(report, ConsoleReportFd) < 0) {
            FailChild(report);
        }
        report = ConsoleReportFd;
    }
    ::execv(setup.argv[0], setup.argv.data());
    FailChild(report);
}

[[noreturn]] void RunChild(const Prepared& setup) {
    // Every signal back to its default handling (the caller may have ignored some, and that would survive exec).
    for (int signal = 1; signal < NSIG; ++signal) {
        // SIGKILL and SIGSTOP just refuse.
        ::sigaction(signal, &setup.defaultAction, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &setup.emptyMask, nullptr);
    // A caller already gone has missed the kernel's signal.
    if (setup.options.diesWithCaller && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != setup.caller)) {
        FailChild(setup.reportPipe[1]);
    }
    if (::setsid() < 0) {
        FailChild(setup.reportPipe[1]);
    }
    if (setup.options.parent == ChildOptions::Parent::Detached) {
        // The middle process ends at once, and init adopts the program.
        const pid_t program = ::fork();
        if (program < 0) {
            FailChild(setup.reportPipe[1]);
        }
        if (program > 0) {
            ::_exit(0);
        }
    }
    ExecProgram(setup);
}

ChildStart Fork(Prepared& setup) {
    setup.devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (setup.devNull < 0 || ::pipe2(setup.reportPipe, O_CLOEXEC) < 0) {
        return Refused(errno);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return Refused(errno);
    }
    if (child == 0) {
        RunChild(setup);
    }
    ::close(setup.reportPipe[1]);
    setup.reportPipe[1] = -1;
    // A successful exec closes the write end unless it is passed on; a failing child reports first. Reading before
    // reaping a middle process, which has ended by then, saves the caller one wake-up.
    ChildStart start;
    start.reported = ReadReport(setup.reportPipe[0], start.report);
    const bool failed = start.reported && start.report.from == ReportFromStarter && start.report.error != 0;
    if (setup.options.parent == ChildOptions::Parent::Detached || failed) {
        Reap(child);
    } else {
        start.pid = child;
    }
    return start;
}

// No middle process, no copy of the caller's memory: posix_spawn reports a failed exec itself.
ChildStart Spawn(Prepared& setup) {
    const bool passReport = setup.options.passReport;
    if (passReport && ::pipe2(setup.reportPipe, O_CLOEXEC) < 0) {
        return Refused(errno);
    }
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    ::posix_spawnattr_init(&attributes);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    ::posix_spawnattr_setsigdefault(&attributes, &setup.allSignals);
    ::posix_spawnattr_setsigmask(&attributes, &setup.emptyMask);
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (passReport) {
        // Onto itself, glibc clears close-on-exec.
        ::posix_spawn_file_actions_adddup2(&actions, setup.reportPipe[1], ConsoleReportFd);
    }
    pid_t program = -1;
    const int error = ::posix_spawn(&program, setup.argv[0], &actions, &attributes, setup.argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return Refused(error);
    }
    ChildStart start;
    start.pid = program;
    if (passReport) {
        ::close(setup.reportPipe[1]);
        setup.reportPipe[1] = -1;
        start.reported = ReadReport(setup.reportPipe[0], start.report);
    }
    return start;
}

} // namespace

ChildStart StartChild(const ChildOptions& options) {
    if (options.argv.empty()) {
        return Refused(ENOENT);
    }
    Prepared setup(options);
    const bool spawnable =
        options.parent == ChildOptions::Parent::Ours && options.terminal.empty() && !options.diesWithCaller;
    return spawnable ? Spawn(setup) : Fork(setup);
}

void WriteReport(int fd, const LaunchReport& report) {
    [[maybe_unused]] const ssize_t written = ::write(fd, &report, sizeof report);
}

std::string FindOnPath(const std::string& name) {
    const char* variable = std::getenv("PATH");
    const std::string folders = variable != nullptr ? variable : DefaultSearchPath();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = folders.find(':', start);
        const std::string folder = folders.substr(start, end == std::string::npos ? end : end - start);
        // An empty entry stands for the current folder, as it does for exec.
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
        if (end == std::string::npos) {
            return {};
        }
        start = end + 1;
    }
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace vantrel
