/*
 * Starts an encoder or takes over a running one, signals its process group and reaps it with
 * non-blocking waitpid() calls. stop() sets killAt_, update() acts on it and passes the wait
 * status to finishReaping(), and end() loops over update() until that has happened. A negative
 * pid_ or a set waitStatus_ turns all three into no-ops, so a pid that has been reaped is not
 * signalled again.
 */
#include "EncoderRun.h"

#include "EncoderOnPty.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vantrel {

namespace {

// How often end() looks for the encoder's end.
constexpr std::chrono::milliseconds EndPoll{10};

bool PathExists(const std::string& path) {
    // lstat() does not follow links, so even a dangling link counts as present and is kept after a
    // stop.
    struct stat status {};
    return !path.empty() && ::lstat(path.c_str(), &status) == 0;
}

int OpenPidfd(pid_t pid) {
    return pid < 0 ? -1 : static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

EncoderRun* endingAtExit = nullptr;

void EndRunAtExit() {
    if (endingAtExit != nullptr) {
        endingAtExit->end();
    }
}

} // namespace

// The path is checked before StartOnPty(), since afterwards the encoder may have created the file
// itself.
EncoderRun::EncoderRun(const std::vector<std::string>& argv, std::string outputPath, std::chrono::milliseconds grace)
    : outputPath_(std::move(outputPath))
    , outputExisted_(PathExists(outputPath_))
    , grace_(grace) {
    const EncoderOnPty started = StartOnPty(argv);
    error_ = started.error;
    pid_ = started.pid;
    terminal_ = started.terminal;
    pidfd_ = OpenPidfd(pid_);
}

EncoderRun::EncoderRun(Handover handover, std::chrono::milliseconds grace)
    : pid_(handover.pid)
    , terminal_(handover.terminal)
    , pidfd_(OpenPidfd(handover.pid))
    , outputPath_(std::move(handover.outputPath))
    , outputExisted_(handover.outputExisted)
    , grace_(grace) {}

EncoderRun::~EncoderRun() {
    if (endingAtExit == this) {
        endingAtExit = nullptr;
    }
    end(SIGHUP);
    if (terminal_ >= 0) {
        ::close(terminal_);
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
}

void EncoderRun::stop(int signal) {
    if (stopped_ || pid_ < 0 || waitStatus_) {
        return;
    }
    stopped_ = true;
    ::killpg(pid_, signal);
    killAt_ = Clock::now() + grace_;
}

std::optional<std::chrono::milliseconds> EncoderRun::untilKill() const {
    if (!killAt_) {
        return std::nullopt;
    }
    // Rounded up so that a poll does not wake early and spin: 0.4 ms left gives 1, a passed
    // deadline 0.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(*killAt_ - Clock::now()),
                    std::chrono::milliseconds::zero());
}

bool EncoderRun::update() {
    if (pid_ < 0 || waitStatus_) {
        return false;
    }
    if (killAt_ && Clock::now() >= *killAt_) {
        ::killpg(pid_, SIGKILL);
        // Cleared so that SIGKILL is sent once and untilKill() stops returning zero while the
        // encoder is dying.
        killAt_.reset();
    }
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
        finishReaping(status);
        return true;
    }
    // EINTR is left to the next call; another error, such as ECHILD, means there is no status to
    // wait for.
    if (ended < 0 && errno != EINTR) {
        finishReaping(W_EXITCODE(127, 0));
        return true;
    }
    return false;
}

void EncoderRun::end(int signal) {
    if (pid_ < 0 || waitStatus_) {
        return;
    }
    stop(signal);
    while (!update()) {
        std::this_thread::sleep_for(EndPoll);
    }
}

EncoderRun::Handover EncoderRun::release() {
    if (endingAtExit == this) {
        endingAtExit = nullptr;
    }
    Handover handover{pid_, terminal_, std::move(outputPath_), outputExisted_};
    // With pid_ at -1 the destructor's end() returns at once, leaving the encoder to its next
    // owner.
    pid_ = -1;
    terminal_ = -1;
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    return handover;
}

void EncoderRun::endAtExit(EncoderRun* run) {
    // A static initializer runs once, so repeated calls register a single exit handler.
    static const bool registered = std::atexit(EndRunAtExit) == 0;
    static_cast<void>(registered);
    endingAtExit = run;
}

void EncoderRun::finishReaping(int waitStatus) {
    waitStatus_ = waitStatus;
    killAt_.reset();
    if (stopped_ && !outputExisted_ && !outputPath_.empty()) {
        ::unlink(outputPath_.c_str());
    }
}

} // namespace vantrel
