#include "PosixProcessStarter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel {

namespace {

// Everything the forked children use is made here, before fork: between fork and exec only
// async-signal-safe calls are allowed, and the parent may have other threads.
struct ChildSetup {
    std::vector<char*> argv;
    int devNull = -1;
    int errorPipe[2] = {-1, -1};
    sigset_t emptyMask{};
    struct sigaction defaultAction {};
};

[[noreturn]] void FailChild(int errorWrite) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorWrite, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void ExecGrandchild(const ChildSetup& setup) {
    for (int signal = 1; signal < NSIG; ++signal) {
        // Dispositions the caller ignored would otherwise survive exec; SIGKILL and SIGSTOP just refuse.
        ::sigaction(signal, &setup.defaultAction, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &setup.emptyMask, nullptr);
    if (::dup2(setup.devNull, STDIN_FILENO) < 0) {
        FailChild(setup.errorPipe[1]);
    }
    ::execv(setup.argv[0], setup.argv.data());
    FailChild(setup.errorPipe[1]);
}

// The middle child gives the encoder a session of its own, away from our terminal, and exits at once so that
// the encoder is adopted by init instead of becoming a zombie of ours when it ends.
[[noreturn]] void RunMiddleChild(const ChildSetup& setup) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0) {
        FailChild(setup.errorPipe[1]);
    }
    if (grandchild == 0) {
        ExecGrandchild(setup);
    }
    ::_exit(0);
}

void CloseAll(ChildSetup& setup) {
    for (int fd : {setup.devNull, setup.errorPipe[0], setup.errorPipe[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

LaunchResult Refused(int error) {
    return LaunchResult{false, std::strerror(error)};
}

} // namespace

LaunchResult PosixProcessStarter::start(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return Refused(ENOENT);
    }
    ChildSetup setup;
    for (const std::string& argument : argv) {
        setup.argv.push_back(const_cast<char*>(argument.c_str()));
    }
    setup.argv.push_back(nullptr);
    sigemptyset(&setup.emptyMask);
    setup.defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&setup.defaultAction.sa_mask);

    setup.devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (setup.devNull < 0 || ::pipe2(setup.errorPipe, O_CLOEXEC) < 0) {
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

    ::close(setup.errorPipe[1]);
    setup.errorPipe[1] = -1;
    // The write end closes on a successful exec; otherwise a child sends its errno first. Waiting here before
    // reaping the middle child, which has ended by then, saves the parent one wake-up.
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(setup.errorPipe[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    CloseAll(setup);
    if (got == sizeof childError) {
        return Refused(childError);
    }
    return LaunchResult{true, {}};
}

} // namespace vantrel
