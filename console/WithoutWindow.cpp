#include "WithoutWindow.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <string_view>
#include <unistd.h>

namespace vantrel::console {

namespace {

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

// Until the run has something for update(): its end without a pidfd is looked for, and a kill that waits is due.
int PollTimeout(const EncoderRun& run) {
    int timeout = run.exitFd() >= 0 ? -1 : static_cast<int>(EncoderRun::ExitPoll.count());
    if (const auto left = run.untilKill()) {
        const int bounded = static_cast<int>(left->count());
        timeout = timeout < 0 ? bounded : std::min(timeout, bounded);
    }
    return timeout;
}

} // namespace

WindowlessEnd RunWithoutWindow(EncoderRun& run, const StopRequests& requests) {
    bool reading = true;
    LastLine line;
    while (!run.update()) {
        pollfd watched[] = {{reading ? run.terminal() : -1, POLLIN, 0},
                            {run.exitFd(), POLLIN, 0},
                            {run.stopped() ? -1 : requests.fd(), POLLIN, 0}};
        ::poll(watched, 3, PollTimeout(run));
        if (watched[2].revents != 0) {
            run.stop();
        }
        if (watched[0].revents != 0) {
            reading = PassOn(run.terminal(), line) != Passed::Closed;
        }
    }
    // What the encoder wrote last, up to what its terminal holds now: a program it left behind may keep the
    // terminal open, and is not waited for.
    while (reading && PassOn(run.terminal(), line) == Passed::Some) {
    }
    return {*run.waitStatus(), line.last()};
}

} // namespace vantrel::console
