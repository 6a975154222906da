#include "EncoderOnPty.h"

#include <platform/ChildProcess.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vantrel {

namespace {

// A console window's usual size, for encoders that lay out their progress by the terminal's width.
constexpr unsigned short Columns = 80;
constexpr unsigned short Rows = 25;

EncoderOnPty Failed(int error, int terminal) {
    if (terminal >= 0) {
        ::close(terminal);
    }
    EncoderOnPty failed;
    failed.error = error;
    return failed;
}

} // namespace

EncoderOnPty StartOnPty(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return Failed(ENOENT, -1);
    }
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0) {
        return Failed(errno, terminal);
    }
    char name[128];
    if (::ptsname_r(terminal, name, sizeof name) != 0) {
        return Failed(errno, terminal);
    }
    const winsize size{Rows, Columns, 0, 0};
    ::ioctl(terminal, TIOCSWINSZ, &size);

    ChildOptions options;
    options.argv = argv;
    options.parent = ChildOptions::Parent::Ours;
    options.terminal = name;
    // The console stops the encoder's process group however it ends, unless it is killed outright: then the kernel
    // does, for the encoder itself.
    options.diesWithCaller = true;
    const ChildStart start = StartChild(options);
    if (start.reported) {
        return Failed(start.report.error, terminal);
    }
    ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
    EncoderOnPty started;
    started.pid = start.pid;
    started.terminal = terminal;
    return started;
}

} // namespace vantrel
