#pragma once

#include <chrono>
#include <string>

namespace vantrel::console {

// How long an encoder that was asked to stop (SIGTERM to its process group) gets before it is killed.
inline constexpr std::chrono::milliseconds StopGrace = std::chrono::seconds(3);

// The signals that end a console from outside (SIGTERM, SIGINT, SIGHUP: a logout, a closed terminal, a lost
// desktop), turned into bytes on a pipe, so that the console stops its encoder before it ends itself, with or
// without its window. One object per process; its handlers stay installed for the process's life.
class StopRequests {
public:
    StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

    // Readable once a signal has come: one byte, the signal's number, per signal.
    int fd() const { return read_; }
    // The first of those signals that came, 0 while none has.
    static int received();
    // Ends the process by that signal, as it would have ended without a handler.
    [[noreturn]] static void endBySignal();

private:
    int read_ = -1;
};

// Whether something (a file, a link, anything) is at this path now.
bool PathExists(const std::string& path);

// Removes the output of a run that was stopped, when the run created it: a file that was there before the encoder
// started stays, whatever the encoder did to it.
void RemoveIfCreated(const std::string& path, bool existedBefore);

} // namespace vantrel::console
