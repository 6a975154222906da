#include "WithoutWindow.h"

#include <platform/Stopping.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::console {

namespace {

using Clock = std::chrono::steady_clock;

// Where the kernel has no pidfd, the encoder's end is looked for this often.
constexpr int ExitPollMs = 100;

// A line longer than this is kept only up to here: it is for a notice.
constexpr std::size_t LineLimit = 4096;

enum class Passed { Some, NothingNow, Closed };

// The encoder's last line, from its output as it comes: a carriage return starts the line anew, as a progress
// figure rewritten in place does on a terminal.
class LastLine {
public:
    void add(std::string_view bytes) {
        for (const char byte : bytes) {
            if (byte == '\n' || byte == '\r') {
                keep();
                current_.clear();
            } else if (current_.size() < LineLimit) {
                current_ += byte;
            }
        }
    }
    std::string last() {
        keep();
        return last_;
    }

private:
    void keep() {
        if (current_.find_first_not_of(" \t") != std::string::npos) {
            last_ = current_.substr(0, current_.find_last_not_of(" \t") + 1);
        }
    }

    std::string current_;
    std::string last_;
};

// One read from the terminal, written on to stderr whole while stderr takes it.
Passed PassOn(int terminal, LastLine& line) {
    char buffer[65536];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got < 0) {
        // EIO: every program on the terminal's far end has closed it.
        return errno == EAGAIN || errno == EINTR ? Passed::NothingNow : Passed::Closed;
    }
    if (got == 0) {
        return Passed::Closed;
    }
    line.add(std::string_view(buffer, static_cast<std::size_t>(got)));
    for (ssize_t done = 0; done < got;) {
        const ssize_t written = ::write(STDERR_FILENO, buffer + done, static_cast<std::size_t>(got - done));
        // EPIPE (SIGPIPE is ignored): nobody reads our stderr any more, and the rest goes unsaid.
        if (written < 0 && errno != EINTR) {
            break;
        }
        done += written > 0 ? written : 0;
    }
    return Passed::Some;
}

int PollTimeout(bool exitReadable, std::optional<Clock::time_point> killAt) {
    int timeout = exitReadable ? -1 : ExitPollMs;
    if (killAt) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*killAt - Clock::now()).count();
        const int bounded = static_cast<int>(std::max<decltype(left)>(left, 0));
        timeout = timeout < 0 ? bounded : std::min(timeout, bounded);
    }
    return timeout;
}

} // namespace

WindowlessEnd RunWithoutWindow(const EncoderOnPty& encoder, const StopRequests& requests, const std::string& outputPath,
                               bool outputExisted) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, encoder.pid, 0));
    bool reading = true;
    bool stopping = false;
    std::optional<Clock::time_point> killAt;
    std::optional<int> status;
    LastLine line;
    while (!status) {
        pollfd watched[] = {{reading ? encoder.terminal : -1, POLLIN, 0},
                            {pidfd, POLLIN, 0},
                            {stopping ? -1 : requests.fd(), POLLIN, 0}};
        ::poll(watched, 3, PollTimeout(pidfd >= 0, killAt));
        if (watched[2].revents != 0) {
            stopping = true;
            ::killpg(encoder.pid, SIGTERM);
            killAt = Clock::now() + StopGrace;
        }
        if (killAt && Clock::now() >= *killAt) {
            ::killpg(encoder.pid, SIGKILL);
            killAt.reset();
        }
        if (watched[0].revents != 0) {
            reading = PassOn(encoder.terminal, line) != Passed::Closed;
        }
        int waitStatus = 0;
        const pid_t ended = ::waitpid(encoder.pid, &waitStatus, WNOHANG);
        if (ended == encoder.pid) {
            status = waitStatus;
        } else if (ended < 0 && errno != EINTR) {
            // Someone else reaped it: its status is lost, and there is nothing left to wait for.
            status = W_EXITCODE(127, 0);
        }
    }
    // What the encoder wrote last, up to what its terminal holds now: a program it left behind may keep the
    // terminal open, and is not waited for.
    while (reading && PassOn(encoder.terminal, line) == Passed::Some) {
    }
    ::close(encoder.terminal);
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    if (stopping) {
        RemoveIfCreated(outputPath, outputExisted);
    }
    return {*status, line.last()};
}

} // namespace vantrel::console
