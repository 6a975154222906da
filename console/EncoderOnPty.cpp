#include "EncoderOnPty.h"

#include <platform/ExecSetup.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace vantrel::console {

namespace {

using vantrel::ExecSetup;

// A console window's usual size, for encoders that lay out their progress by the terminal's width.
constexpr unsigned short Columns = 80;
constexpr unsigned short Rows = 25;

// Everything the child uses is made before fork: between fork and exec only async-signal-safe calls are allowed.
struct ChildSetup {
    explicit ChildSetup(const std::vector<std::string>& argv)
        : exec(argv) {}

    ExecSetup exec;
    const char* terminalName = nullptr;
    pid_t console = ::getpid();
    int devNull = -1;
    int errorPipe[2] = {-1, -1};
};

[[noreturn]] void FailChild(int errorWrite) {
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(errorWrite, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void ExecOnTerminal(const ChildSetup& setup) {
    setup.exec.resetSignals();
    // The console stops the encoder's process group however it ends, unless it is killed outright: then the
    // kernel does, for the encoder itself. A console already gone has missed that.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != setup.console) {
        FailChild(setup.errorPipe[1]);
    }
    // A session leader that opens a terminal without O_NOCTTY makes it its controlling terminal.
    if (::setsid() < 0) {
        FailChild(setup.errorPipe[1]);
    }
    const int terminal = ::open(setup.terminalName, O_RDWR);
    if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) < 0 || ::dup2(setup.devNull, STDIN_FILENO) < 0 ||
        ::dup2(terminal, STDOUT_FILENO) < 0 || ::dup2(terminal, STDERR_FILENO) < 0) {
        FailChild(setup.errorPipe[1]);
    }
    if (terminal > STDERR_FILENO) {
        ::close(terminal);
    }
    ::execv(setup.exec.argv()[0], setup.exec.argv());
    FailChild(setup.errorPipe[1]);
}

void Close(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

EncoderOnPty Failed(int error, ChildSetup& setup, int& terminal) {
    Close(setup.devNull);
    Close(setup.errorPipe[0]);
    Close(setup.errorPipe[1]);
    Close(terminal);
    EncoderOnPty failed;
    failed.error = error;
    return failed;
}

} // namespace

EncoderOnPty StartOnPty(const std::vector<std::string>& argv) {
    ChildSetup setup(argv);
    int terminal = -1;
    if (argv.empty()) {
        return Failed(ENOENT, setup, terminal);
    }
    terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        return Failed(errno, setup, terminal);
    }
    char name[128];
    if (::ptsname_r(terminal, name, sizeof name) != 0) {
        return Failed(errno, setup, terminal);
    }
    const winsize size{Rows, Columns, 0, 0};
    ::ioctl(terminal, TIOCSWINSZ, &size);

    setup.terminalName = name;
    setup.devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (setup.devNull < 0 || ::pipe2(setup.errorPipe, O_CLOEXEC) < 0) {
        return Failed(errno, setup, terminal);
    }

    const pid_t child = ::fork();
    if (child < 0) {
        return Failed(errno, setup, terminal);
    }
    if (child == 0) {
        ExecOnTerminal(setup);
    }
    Close(setup.errorPipe[1]);
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(setup.errorPipe[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    if (got == sizeof error) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        return Failed(error, setup, terminal);
    }
    Close(setup.devNull);
    Close(setup.errorPipe[0]);
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    EncoderOnPty started;
    started.pid = child;
    started.terminal = terminal;
    return started;
}

} // namespace vantrel::console
