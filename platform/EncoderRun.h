#pragma once

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vantrel {

// How long an encoder that was asked to stop gets before it is killed.
inline constexpr std::chrono::milliseconds StopGrace = std::chrono::seconds(3);

// One encoder run of the console, from its start to its reaping: the encoder's process, in a session and process
// group of its own on a pseudo-terminal of its own; its pidfd; the terminal's near end; the output it writes. A stop
// asks the whole process group to end and kills it once the grace period has passed; a run that was stopped removes
// its output once the encoder has ended, when the run created it (a file that was there before the start stays,
// whatever the encoder did to it). The encoder is reaped exactly once.
//
// A run has one owner at a time: the console, or the console window it hands the run over to. The owner watches
// terminal() and exitFd() in its own loop and calls update() when either has something.
class EncoderRun {
public:
    using Clock = std::chrono::steady_clock;

    // What one owner gives the next, in this process: all that the run needs to go on.
    struct Handover {
        pid_t pid = -1;
        int terminal = -1;
        std::string outputPath;
        bool outputExisted = false;
    };

    // Where the kernel has no pidfd, an owner calls update() this often.
    static constexpr std::chrono::milliseconds ExitPoll{100};

    // Notes whether the output is there, then starts argv on a pseudo-terminal of its own (platform/EncoderOnPty.h).
    // error() tells when it did not start.
    EncoderRun(const std::vector<std::string>& argv, std::string outputPath,
               std::chrono::milliseconds grace = StopGrace);
    // Takes over a run that another owner has released.
    explicit EncoderRun(Handover handover, std::chrono::milliseconds grace = StopGrace);
    EncoderRun(const EncoderRun&) = delete;
    EncoderRun& operator=(const EncoderRun&) = delete;
    // An encoder still running is ended as end(SIGHUP) ends it: the hang-up it would get from a closing terminal.
    ~EncoderRun();

    // The exec's errno when the encoder did not start, otherwise 0.
    int error() const { return error_; }
    pid_t pid() const { return pid_; }
    // Non-blocking; closed with the run.
    int terminal() const { return terminal_; }
    // Readable once the encoder has ended; -1 where the kernel has no pidfd (see ExitPoll).
    int exitFd() const { return pidfd_; }
    const std::string& outputPath() const { return outputPath_; }

    // Asks the encoder's process group to end, by SIGTERM unless told otherwise. Only the first stop asks.
    void stop(int signal = SIGTERM);
    // Whether a stop has asked the encoder to end, whether or not it has ended since.
    bool stopped() const { return stopped_; }
    // How long until update() has a kill to make, for a poll's timeout or a timer; none when no kill waits.
    std::optional<std::chrono::milliseconds> untilKill() const;
    // Makes a kill that is due, and reaps the encoder once it has ended: true on the one call that reaped it. An
    // encoder that someone else reaped counts as ended with status 127, its own being lost.
    bool update();
    // The encoder's wait status, once it has been reaped.
    std::optional<int> waitStatus() const { return waitStatus_; }

    // Stops the encoder (by `signal`) and waits until it has ended, killing it after the grace period: for an owner
    // that cannot wait in a loop of its own any more. Nothing when the encoder has been reaped.
    void end(int signal = SIGTERM);

    // Gives the run to another owner, which takes it over with the constructor above; this object then holds nothing.
    Handover release();

    // Until it is called with null, an exit of the process that never comes back to the run's owner (Qt ends the
    // process with exit() from inside its event loop when its X server goes away) first ends `run` as end() does.
    // One run per process; a run that is released or destroyed is forgotten.
    static void endAtExit(EncoderRun* run);

private:
    void finishReaping(int waitStatus);

    pid_t pid_ = -1;
    int terminal_ = -1;
    int pidfd_ = -1;
    int error_ = 0;
    std::string outputPath_;
    bool outputExisted_ = false;
    std::chrono::milliseconds grace_;
    bool stopped_ = false;
    std::optional<Clock::time_point> killAt_;
    std::optional<int> waitStatus_;
};

} // namespace vantrel
